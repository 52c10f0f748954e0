-- Regional register of insured persons, read by the monitoring returns.
-- Tables of a database that other software owns on a production server: created only when
-- missing, never altered.

-- Persons of the regional register, with the organisation and doctor of attachment.
CREATE TABLE IF NOT EXISTS people (
    id        INTEGER PRIMARY KEY AUTOINCREMENT,
    fam       nvarchar(40),
    im        nvarchar(40),
    ot        nvarchar(40),
    dr        datetime,
    w         int,
    ds        datetime,  -- date of death
    lpu       nvarchar(6),
    ss_doctor nvarchar(14),
    enp       nvarchar(16)
);
CREATE INDEX IF NOT EXISTS IX_people_fam_im_ot_dr ON people (fam, im, ot, dr);
CREATE INDEX IF NOT EXISTS IX_people_lpu_ss_doctor ON people (lpu, ss_doctor);

GO

-- Policies of a person and their validity.
CREATE TABLE IF NOT EXISTS polis (
    id    INTEGER PRIMARY KEY AUTOINCREMENT,
    pid   int      NOT NULL,  -- people.id
    dbeg  datetime,
    dstop datetime
);
CREATE INDEX IF NOT EXISTS IX_polis_pid ON polis (pid);
