-- Regional register of insured persons, read by the monitoring returns.
-- Tables of a database that other software owns on a production server: created only when
-- missing, never altered.

-- Persons of the regional register, with the organisation and doctor of attachment.
IF OBJECT_ID(N'dbo.people', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.people (
        id        int          IDENTITY(1,1) NOT NULL CONSTRAINT PK_people PRIMARY KEY,
        fam       nvarchar(40) NULL,
        im        nvarchar(40) NULL,
        ot        nvarchar(40) NULL,
        dr        datetime     NULL,
        w         int          NULL,
        ds        datetime     NULL,  -- date of death
        lpu       nvarchar(6)  NULL,
        ss_doctor nvarchar(14) NULL,
        enp       nvarchar(16) NULL
    );
    CREATE INDEX IX_people_fam_im_ot_dr ON dbo.people (fam, im, ot, dr);
    CREATE INDEX IX_people_lpu_ss_doctor ON dbo.people (lpu, ss_doctor);
END;

GO

-- Policies of a person and their validity.
IF OBJECT_ID(N'dbo.polis', N'U') IS NULL
BEGIN
    CREATE TABLE dbo.polis (
        id    int      IDENTITY(1,1) NOT NULL CONSTRAINT PK_polis PRIMARY KEY,
        pid   int      NOT NULL,  -- people.id
        dbeg  datetime NULL,
        dstop datetime NULL
    );
    CREATE INDEX IX_polis_pid ON dbo.polis (pid);
END;
