-- Inter-territorial settlement database, read by the file list and the reports.
-- Tables of a database that other software owns on a production server: created only when
-- missing, never altered.

-- Entries exported into inter-territorial settlement, pointing back at this program's rows.
IF OBJECT_ID(N'dbo.Pacient', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.Pacient (
        ID                  int         IDENTITY(1,1) NOT NULL CONSTRAINT PK_Pacient PRIMARY KEY,
        FileName            varchar(26) NULL,  -- FILES.FILENAME of the exported register
        Korvalis_ID_Pacient int         NULL,
        SMO_OK              nvarchar(5) NULL  -- territory of insurance
    );
    CREATE INDEX IX_Pacient_FileName ON dbo.Pacient (FileName);
    CREATE INDEX IX_Pacient_Korvalis_ID_Pacient ON dbo.Pacient (Korvalis_ID_Pacient);
END;

GO

-- Cases exported into inter-territorial settlement.
IF OBJECT_ID(N'dbo.sluch', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.sluch (
        ID                int IDENTITY(1,1) NOT NULL CONSTRAINT PK_sluch PRIMARY KEY,
        Korvalis_id_sluch int NULL
    );
    CREATE INDEX IX_sluch_Korvalis_id_sluch ON dbo.sluch (Korvalis_id_sluch);
END;

GO

-- Answer files imported from the funds of insurance; cases refer to them by SLUCH.FileName_a.
IF OBJECT_ID(N'dbo.AFromTFOMS', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.AFromTFOMS (
        ID             int           IDENTITY(1,1) NOT NULL CONSTRAINT PK_AFromTFOMS PRIMARY KEY,
        ImportFileName nvarchar(100) NULL,
        importdate     datetime      NULL
    );
    CREATE INDEX IX_AFromTFOMS_ImportFileName ON dbo.AFromTFOMS (ImportFileName);
END;

GO

-- Format-control answer files imported from the funds of insurance.
IF OBJECT_ID(N'dbo.F3_FLK_ZL_LIST', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.F3_FLK_ZL_LIST (
        ID             int           IDENTITY(1,1) NOT NULL CONSTRAINT PK_F3_FLK_ZL_LIST PRIMARY KEY,
        ImportFileName nvarchar(100) NULL,
        importdate     datetime      NULL
    );
    CREATE INDEX IX_F3_FLK_ZL_LIST_ImportFileName ON dbo.F3_FLK_ZL_LIST (ImportFileName);
END;
