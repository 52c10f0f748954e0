-- The files of a register for the fund, built by the server: the personal-data file and the
-- main file with the results of control. Values are written as the client writes them: numbers
-- without trailing zeros, dates without a time, empty texts left out.
SET ANSI_NULLS ON;
SET QUOTED_IDENTIFIER ON;

GO

-- A number without trailing zeros: 1500.50 gives 1500.5, 100.00 gives 100.
CREATE FUNCTION dbo.export_number (@v numeric(28, 8))
RETURNS varchar(40)
AS
BEGIN
    IF @v IS NULL
        RETURN NULL;
    DECLARE @t varchar(40) = CONVERT(varchar(40), @v);
    IF CHARINDEX('.', @t) > 0
    BEGIN
        WHILE RIGHT(@t, 1) = '0'
            SET @t = LEFT(@t, LEN(@t) - 1);
        IF RIGHT(@t, 1) = '.'
            SET @t = LEFT(@t, LEN(@t) - 1);
    END;
    RETURN CASE WHEN @t = '-0' THEN '0' ELSE @t END;
END;

GO

-- The personal-data file of a header, sent by the own organisation (OPTIONS, MCOD) to the fund
-- "T79" (the fund's own to the other party of the loaded register) for the register's period.
-- A register keeps the packet number of an earlier export;
-- otherwise it takes the next one of its period. No row when the header or its register is missing.
CREATE FUNCTION dbo.exportL (@id_zglv_pers int)
RETURNS TABLE
AS
RETURN
WITH r AS (
    SELECT TOP (1) f.NAME_FILE, f.YEAR, f.MONTH, z.VERSION AS pers_version,
        COALESCE(f.Nomer, (SELECT COALESCE(MAX(x.Nomer), 0) + 1 FROM FILES AS x
                           WHERE x.YEAR = f.YEAR AND x.MONTH = f.MONTH)) AS nomer,
        (SELECT TOP (1) LTRIM(RTRIM(m.COD)) FROM OPTIONS AS o
         JOIN MCOD AS m ON LTRIM(RTRIM(m.COD)) = LTRIM(RTRIM(o.MCOD))) AS own_code,
        (SELECT TOP (1) UPPER(LEFT(LTRIM(m.TIP), 1)) FROM OPTIONS AS o
         JOIN MCOD AS m ON LTRIM(RTRIM(m.COD)) = LTRIM(RTRIM(o.MCOD))) AS own_type
    FROM ZGLV_PERS AS z
    JOIN FILES AS f ON f.FILENAME = z.FILENAME1
    WHERE z.ID_ZGLV_PERS = @id_zglv_pers
    ORDER BY f.ID_FILES
), p AS (
    -- The loaded name read as HPiNiPpNp_...: a kind letter in front is set aside, then the sender
    -- (type letter and a code of 2, 6 or 5 characters) and the receiver up to the "_".
    SELECT r.*, COALESCE(NULLIF(r.own_type, ''), 'S') + COALESCE(r.own_code, '') AS own,
        CASE WHEN LEN(r.NAME_FILE) > 2 AND SUBSTRING(r.NAME_FILE, 3, 1) NOT LIKE '[0-9]'
             THEN SUBSTRING(r.NAME_FILE, 2, LEN(r.NAME_FILE)) ELSE r.NAME_FILE END AS nm
    FROM r
), q AS (
    SELECT p.*, CASE UPPER(SUBSTRING(p.nm, 2, 1)) WHEN 'T' THEN 2 WHEN 'M' THEN 6 WHEN 'S' THEN 5 END AS code_len
    FROM p
), s AS (
    SELECT q.*, UPPER(SUBSTRING(q.nm, 2, 1 + q.code_len)) AS loaded_sender,
        CASE WHEN CHARINDEX('_', q.nm, 3 + q.code_len) > 0
             THEN UPPER(SUBSTRING(q.nm, 3 + q.code_len, CHARINDEX('_', q.nm, 3 + q.code_len) - 3 - q.code_len))
        END AS loaded_receiver
    FROM q
), t AS (
    -- The fund receives everyone's files but its own: those go to the other party of the loaded
    -- register, to the fund only when that name cannot be read.
    SELECT s.*, CASE WHEN s.loaded_sender = 'T79' THEN s.loaded_receiver ELSE s.loaded_sender END AS other
    FROM s
), n AS (
    SELECT t.*,
        t.own + CASE WHEN t.own = 'T79' AND t.code_len IS NOT NULL AND NULLIF(t.other, '') IS NOT NULL
                          AND t.other <> 'T79' THEN t.other ELSE 'T79' END + '_'
            + RIGHT('0' + CAST(t.YEAR % 100 AS varchar(2)), 2) + RIGHT('0' + CAST(t.MONTH AS varchar(2)), 2)
            + CAST(t.nomer AS varchar(12)) AS body,
        -- The kind letters: H, T, D... and DP, DV... (a digit follows a single letter).
        UPPER(CASE WHEN LEN(t.NAME_FILE) > 2 AND SUBSTRING(t.NAME_FILE, 3, 1) NOT LIKE '[0-9]'
                   THEN LEFT(t.NAME_FILE, 2) ELSE LEFT(t.NAME_FILE, 1) END) AS kind
    FROM t
)
SELECT
    N'<?xml version="1.0" encoding="windows-1251"?>' + CAST((
        SELECT
            (SELECT COALESCE(NULLIF(n.pers_version, ''), '3.1') AS VERSION,
                CONVERT(char(10), GETDATE(), 23) AS DATA, 'L' + n.body AS FILENAME, n.kind + n.body AS FILENAME1
             FOR XML PATH('ZGLV'), TYPE),
            (SELECT
            NULLIF(p.ID_PAC, '') AS ID_PAC,
            NULLIF(p.FAM, '') AS FAM,
            NULLIF(p.IM, '') AS IM,
            NULLIF(p.OT, '') AS OT,
            p.W AS W,
            CONVERT(char(10), p.DR, 23) AS DR,
            (SELECT LTRIM(RTRIM(d.value)) AS DOST FROM STRING_SPLIT(p.DOST, ',') AS d
              WHERE LTRIM(RTRIM(d.value)) <> '' FOR XML PATH(''), TYPE),
            NULLIF(p.TEL, '') AS TEL,
            NULLIF(p.FAM_P, '') AS FAM_P,
            NULLIF(p.IM_P, '') AS IM_P,
            NULLIF(p.OT_P, '') AS OT_P,
            p.W_P AS W_P,
            CONVERT(char(10), p.DR_P, 23) AS DR_P,
            (SELECT LTRIM(RTRIM(d.value)) AS DOST_P FROM STRING_SPLIT(p.DOST_P, ',') AS d
              WHERE LTRIM(RTRIM(d.value)) <> '' FOR XML PATH(''), TYPE),
            NULLIF(p.MR, '') AS MR,
            NULLIF(p.DOCTYPE, '') AS DOCTYPE,
            NULLIF(p.DOCSER, '') AS DOCSER,
            NULLIF(p.DOCNUM, '') AS DOCNUM,
            CONVERT(char(10), p.DOCDATE, 23) AS DOCDATE,
            NULLIF(p.DOCORG, '') AS DOCORG,
            NULLIF(p.SNILS, '') AS SNILS,
            NULLIF(p.OKATOG, '') AS OKATOG,
            NULLIF(p.OKATOP, '') AS OKATOP,
            NULLIF(p.COMENTP, '') AS COMENTP
             FROM PERS AS p WHERE p.ID_ZGLV_PERS = @id_zglv_pers ORDER BY p.ID_PERS
             FOR XML PATH('PERS'), TYPE)
        FOR XML PATH('PERS_LIST'), TYPE) AS nvarchar(max)) AS XML,
    'L' + n.body AS FL,
    n.kind + n.body AS FL1,
    n.nomer
FROM n;

GO

-- The main file of a register with the results of control: the payment decision, the accepted
-- sum of each completed case (its sum less its sanctions) and the sanctions by kind.
CREATE FUNCTION dbo.export_main (@id_files int, @fl1 nvarchar(50))
RETURNS nvarchar(max)
AS
BEGIN
    DECLARE @sank TABLE (ID_Z_SL int PRIMARY KEY, total numeric(15, 2));
    INSERT INTO @sank (ID_Z_SL, total)
    SELECT s.ID_Z_SL, SUM(COALESCE(k.S_SUM, 0))
    FROM SANK AS k JOIN SLUCH AS s ON s.ID_SLUCH = k.sluch_id
    JOIN Z_SL AS z ON z.ID_Z_SL = s.ID_Z_SL JOIN PACIENT AS p ON p.ID_PACIENT = z.ID_PACIENT
    WHERE p.ID_FILES = @id_files
    GROUP BY s.ID_Z_SL;

    DECLARE @x nvarchar(max) = CAST((
        SELECT
            (SELECT COALESCE(NULLIF(f.VERSION, ''), '3.1') AS VERSION, CONVERT(char(10), GETDATE(), 23) AS DATA,
                @fl1 AS FILENAME,
                (SELECT COUNT(*) FROM Z_SL AS z JOIN PACIENT AS p ON p.ID_PACIENT = z.ID_PACIENT
                 WHERE p.ID_FILES = @id_files) AS SD_Z
             FOR XML PATH('ZGLV'), TYPE),
            (SELECT
            f.CODE AS CODE,
            NULLIF(f.CODE_MO, '') AS CODE_MO,
            f.YEAR AS YEAR,
            f.MONTH AS MONTH,
            NULLIF(f.NSCHET, '') AS NSCHET,
            CONVERT(char(10), f.DSCHET, 23) AS DSCHET,
            NULLIF(f.PLAT, '') AS PLAT,
            dbo.export_number(f.SUMMAV) AS SUMMAV,
            NULLIF(f.COMENTS, '') AS COMENTS,
                COALESCE(dbo.export_number((SELECT SUM(COALESCE(z.SUMV, 0) - COALESCE(k.total, 0))
                    FROM Z_SL AS z JOIN PACIENT AS p ON p.ID_PACIENT = z.ID_PACIENT
                    LEFT JOIN @sank AS k ON k.ID_Z_SL = z.ID_Z_SL WHERE p.ID_FILES = @id_files)), '0') AS SUMMAP,
                COALESCE(dbo.export_number((SELECT SUM(k.S_SUM) FROM SANK AS k JOIN SLUCH AS s ON s.ID_SLUCH = k.sluch_id
                    JOIN Z_SL AS z ON z.ID_Z_SL = s.ID_Z_SL JOIN PACIENT AS p ON p.ID_PACIENT = z.ID_PACIENT
                    WHERE p.ID_FILES = @id_files AND k.S_TIP = 1)), '0') AS SANK_MEK,
                COALESCE(dbo.export_number((SELECT SUM(k.S_SUM) FROM SANK AS k JOIN SLUCH AS s ON s.ID_SLUCH = k.sluch_id
                    JOIN Z_SL AS z ON z.ID_Z_SL = s.ID_Z_SL JOIN PACIENT AS p ON p.ID_PACIENT = z.ID_PACIENT
                    WHERE p.ID_FILES = @id_files AND k.S_TIP = 2)), '0') AS SANK_MEE,
                COALESCE(dbo.export_number((SELECT SUM(k.S_SUM) FROM SANK AS k JOIN SLUCH AS s ON s.ID_SLUCH = k.sluch_id
                    JOIN Z_SL AS z ON z.ID_Z_SL = s.ID_Z_SL JOIN PACIENT AS p ON p.ID_PACIENT = z.ID_PACIENT
                    WHERE p.ID_FILES = @id_files AND k.S_TIP = 3)), '0') AS SANK_EKMP
             FOR XML PATH('SCHET'), TYPE),
            (SELECT
            p.N_ZAP AS N_ZAP,
            p.PR_NOV AS PR_NOV,
                (SELECT
                NULLIF(p.ID_PAC, '') AS ID_PAC,
                p.VPOLIS AS VPOLIS,
                NULLIF(p.SPOLIS, '') AS SPOLIS,
                NULLIF(p.NPOLIS, '') AS NPOLIS,
                NULLIF(p.ENP, '') AS ENP,
                NULLIF(p.ST_OKATO, '') AS ST_OKATO,
                NULLIF(p.SMO, '') AS SMO,
                NULLIF(p.SMO_OGRN, '') AS SMO_OGRN,
                NULLIF(p.SMO_OK, '') AS SMO_OK,
                NULLIF(p.SMO_NAM, '') AS SMO_NAM,
                p.INV AS INV,
                p.MSE AS MSE,
                NULLIF(p.NOVOR, '') AS NOVOR,
                p.VNOV_D AS VNOV_D
                 FOR XML PATH('PACIENT'), TYPE),
                (SELECT
                z.IDCASE AS IDCASE,
                z.USL_OK AS USL_OK,
                z.VIDPOM AS VIDPOM,
                z.FOR_POM AS FOR_POM,
                NULLIF(z.NPR_MO, '') AS NPR_MO,
                CONVERT(char(10), z.NPR_DATE, 23) AS NPR_DATE,
                NULLIF(z.LPU, '') AS LPU,
                CONVERT(char(10), z.DATE_Z_1, 23) AS DATE_Z_1,
                CONVERT(char(10), z.DATE_Z_2, 23) AS DATE_Z_2,
                z.KD_Z AS KD_Z,
                (SELECT LTRIM(RTRIM(d.value)) AS VNOV_M FROM STRING_SPLIT(z.VNOV_M, ',') AS d
                  WHERE LTRIM(RTRIM(d.value)) <> '' FOR XML PATH(''), TYPE),
                z.RSLT AS RSLT,
                z.ISHOD AS ISHOD,
                z.OS_SLUCH AS OS_SLUCH,
                z.VB_P AS VB_P,
                    (SELECT
                    NULLIF(s.SL_ID, '') AS SL_ID,
                    NULLIF(s.LPU_1, '') AS LPU_1,
                    s.PODR AS PODR,
                    s.PROFIL AS PROFIL,
                    s.PROFIL_K AS PROFIL_K,
                    s.DET AS DET,
                    NULLIF(s.P_CEL, '') AS P_CEL,
                    NULLIF(s.NHISTORY, '') AS NHISTORY,
                    s.P_PER AS P_PER,
                    CONVERT(char(10), s.DATE_1, 23) AS DATE_1,
                    CONVERT(char(10), s.DATE_2, 23) AS DATE_2,
                    s.KD AS KD,
                    dbo.export_number(s.WEI) AS WEI,
                    NULLIF(s.DS0, '') AS DS0,
                    NULLIF(s.DS1, '') AS DS1,
                    NULLIF(s.DS2, '') AS DS2,
                    NULLIF(s.DS3, '') AS DS3,
                    s.C_ZAB AS C_ZAB,
                    s.DN AS DN,
                    NULLIF(s.CODE_MES1, '') AS CODE_MES1,
                    NULLIF(s.CODE_MES2, '') AS CODE_MES2,
                    s.REAB AS REAB,
                    s.PRVS AS PRVS,
                    NULLIF(s.VERS_SPEC, '') AS VERS_SPEC,
                    NULLIF(s.IDDOKT, '') AS IDDOKT,
                    dbo.export_number(s.ED_COL) AS ED_COL,
                    dbo.export_number(s.TARIF) AS TARIF,
                    dbo.export_number(s.SUM_M) AS SUM_M,
                        (SELECT
                        u.IDSERV AS IDSERV,
                        NULLIF(u.LPU, '') AS LPU,
                        NULLIF(u.LPU_1, '') AS LPU_1,
                        u.PODR AS PODR,
                        u.PROFIL AS PROFIL,
                        NULLIF(u.VID_VME, '') AS VID_VME,
                        u.DET AS DET,
                        CONVERT(char(10), u.DATE_IN, 23) AS DATE_IN,
                        CONVERT(char(10), u.DATE_OUT, 23) AS DATE_OUT,
                        NULLIF(u.DS, '') AS DS,
                        NULLIF(u.CODE_USL, '') AS CODE_USL,
                        dbo.export_number(u.KOL_USL) AS KOL_USL,
                        dbo.export_number(u.TARIF) AS TARIF,
                        dbo.export_number(u.SUMV_USL) AS SUMV_USL,
                        u.PRVS AS PRVS,
                        NULLIF(u.CODE_MD, '') AS CODE_MD,
                        u.NPL AS NPL,
                        NULLIF(u.COMENTU, '') AS COMENTU
                         FROM USL AS u WHERE u.ID_SLUCH = s.ID_SLUCH ORDER BY u.ID_USL
                         FOR XML PATH('USL'), TYPE),
                        NULLIF(s.COMENTSL, '') AS COMENTSL
                     FROM SLUCH AS s WHERE s.ID_Z_SL = z.ID_Z_SL ORDER BY s.ID_SLUCH
                     FOR XML PATH('SL'), TYPE),
                z.IDSP AS IDSP,
                dbo.export_number(z.SUMV) AS SUMV,
                z.OPLATA AS OPLATA,
                    COALESCE(dbo.export_number(COALESCE(z.SUMV, 0) - COALESCE(t.total, 0)), '0') AS SUMP,
                    (SELECT
                    NULLIF(k.S_CODE, '') AS S_CODE,
                    dbo.export_number(k.S_SUM) AS S_SUM,
                    k.S_TIP AS S_TIP,
                    NULLIF(k.SL_ID, '') AS SL_ID,
                    k.S_OSN AS S_OSN,
                    CONVERT(char(10), k.DATE_ACT, 23) AS DATE_ACT,
                    NULLIF(k.NUM_ACT, '') AS NUM_ACT,
                    (SELECT LTRIM(RTRIM(d.value)) AS CODE_EXP FROM STRING_SPLIT(k.CODE_EXP, ',') AS d
                      WHERE LTRIM(RTRIM(d.value)) <> '' FOR XML PATH(''), TYPE),
                    NULLIF(k.S_COM, '') AS S_COM,
                    k.S_IST AS S_IST
                     FROM SANK AS k JOIN SLUCH AS s ON s.ID_SLUCH = k.sluch_id
                     WHERE s.ID_Z_SL = z.ID_Z_SL ORDER BY k.id
                     FOR XML PATH('SANK'), TYPE),
                    dbo.export_number(t.total) AS SANK_IT
                 FROM Z_SL AS z LEFT JOIN @sank AS t ON t.ID_Z_SL = z.ID_Z_SL
                 WHERE z.ID_PACIENT = p.ID_PACIENT ORDER BY z.ID_Z_SL
                 FOR XML PATH('Z_SL'), TYPE)
             FROM PACIENT AS p WHERE p.ID_FILES = @id_files ORDER BY p.ID_PACIENT
             FOR XML PATH('ZAP'), TYPE)
        FROM FILES AS f WHERE f.ID_FILES = @id_files
        FOR XML PATH('ZL_LIST'), TYPE) AS nvarchar(max));
    RETURN N'<?xml version="1.0" encoding="windows-1251"?>' + @x;
END;

GO

-- The three kinds of main file share one builder: the kind is in the name already.
CREATE FUNCTION dbo.exportHM (@id_files int, @fl1 nvarchar(50))
RETURNS nvarchar(max)
AS
BEGIN
    RETURN dbo.export_main(@id_files, @fl1);
END;

GO

CREATE FUNCTION dbo.exportVMP (@id_files int, @fl1 nvarchar(50))
RETURNS nvarchar(max)
AS
BEGIN
    RETURN dbo.export_main(@id_files, @fl1);
END;

GO

CREATE FUNCTION dbo.exportDisp (@id_files int, @fl1 nvarchar(50))
RETURNS nvarchar(max)
AS
BEGIN
    RETURN dbo.export_main(@id_files, @fl1);
END;
