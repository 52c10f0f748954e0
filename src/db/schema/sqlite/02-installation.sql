-- The own organisation: one row, written once at the first start.
CREATE TABLE OPTIONS (
    MCOD nvarchar(6) NOT NULL PRIMARY KEY
);

GO

-- Organisations that can run the program; the identity keeps the order rows were added in.
CREATE TABLE MCOD (
    ID   INTEGER PRIMARY KEY AUTOINCREMENT,
    COD  nvarchar(6)  NOT NULL UNIQUE,
    TIP  nvarchar(1),
    NAME nvarchar(50)
);

GO

-- Mapping schemas of the bulk load, one per format version and file kind. Not unique on purpose:
-- the loader refuses a version and kind with two rows instead of guessing.
CREATE TABLE shems (
    ID      INTEGER PRIMARY KEY AUTOINCREMENT,
    version nvarchar(10) NOT NULL,
    tip     nvarchar(1)  NOT NULL,  -- L, H, T or D
    xsd     text
);
CREATE INDEX IX_shems_version_tip ON shems (version, tip);
