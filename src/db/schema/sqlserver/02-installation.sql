-- The own organisation: one row, written once at the first start.
CREATE TABLE dbo.OPTIONS (
    MCOD nvarchar(6) NOT NULL CONSTRAINT PK_OPTIONS PRIMARY KEY
);

GO

-- Organisations that can run the program; the identity keeps the order rows were added in.
CREATE TABLE dbo.MCOD (
    ID   int          IDENTITY(1,1) NOT NULL CONSTRAINT PK_MCOD PRIMARY KEY,
    COD  nvarchar(6)  NOT NULL CONSTRAINT UQ_MCOD_COD UNIQUE,
    TIP  nvarchar(1)  NULL,
    NAME nvarchar(50) NULL
);

GO

-- Mapping schemas of the bulk load, one per format version and file kind. Not unique on purpose:
-- the loader refuses a version and kind with two rows instead of guessing.
CREATE TABLE dbo.shems (
    ID      int           IDENTITY(1,1) NOT NULL CONSTRAINT PK_shems PRIMARY KEY,
    version nvarchar(10)  NOT NULL,
    tip     nvarchar(1)   NOT NULL,  -- L, H, T or D
    xsd     nvarchar(max) NULL
);
CREATE INDEX IX_shems_version_tip ON dbo.shems (version, tip);
