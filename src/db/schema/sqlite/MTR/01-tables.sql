-- Inter-territorial settlement database, read by the file list and the reports.
-- Tables of a database that other software owns on a production server: created only when
-- missing, never altered.

-- Entries exported into inter-territorial settlement, pointing back at this program's rows.
CREATE TABLE IF NOT EXISTS Pacient (
    ID                  INTEGER PRIMARY KEY AUTOINCREMENT,
    FileName            varchar(26),  -- FILES.FILENAME of the exported register
    Korvalis_ID_Pacient int,
    SMO_OK              nvarchar(5)  -- territory of insurance
);
CREATE INDEX IF NOT EXISTS IX_Pacient_FileName ON Pacient (FileName);
CREATE INDEX IF NOT EXISTS IX_Pacient_Korvalis_ID_Pacient ON Pacient (Korvalis_ID_Pacient);

GO

-- Cases exported into inter-territorial settlement.
CREATE TABLE IF NOT EXISTS sluch (
    ID                INTEGER PRIMARY KEY AUTOINCREMENT,
    Korvalis_id_sluch int
);
CREATE INDEX IF NOT EXISTS IX_sluch_Korvalis_id_sluch ON sluch (Korvalis_id_sluch);

GO

-- Answer files imported from the funds of insurance; cases refer to them by SLUCH.FileName_a.
CREATE TABLE IF NOT EXISTS AFromTFOMS (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    ImportFileName nvarchar(100),
    importdate     datetime
);
CREATE INDEX IF NOT EXISTS IX_AFromTFOMS_ImportFileName ON AFromTFOMS (ImportFileName);

GO

-- Format-control answer files imported from the funds of insurance.
CREATE TABLE IF NOT EXISTS F3_FLK_ZL_LIST (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    ImportFileName nvarchar(100),
    importdate     datetime
);
CREATE INDEX IF NOT EXISTS IX_F3_FLK_ZL_LIST_ImportFileName ON F3_FLK_ZL_LIST (ImportFileName);
