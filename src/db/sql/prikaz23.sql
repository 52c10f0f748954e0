-- Order No. 23: the reference tables refilled whole from a file, the six reference packets, and
-- the case return. The case return's work tables are the connection's own (#tables; temp tables
-- on SQLite), made by statements without parameters so that SQL Server keeps them for the
-- statements after. Comments stay out of the blocks.

-- name: prikaz23_reference_clear_TKOMO_2
DELETE FROM TKOMO_2

-- name: prikaz23_reference_insert_TKOMO_2
INSERT INTO TKOMO_2 (IDUMP, IDOTD, LPU, PROF, KOEF_D, DATEBEG, DATEEND) VALUES (:IDUMP, :IDOTD, :LPU, :PROF, :KOEF_D, :DATEBEG, :DATEEND)

-- name: prikaz23_reference_clear_TLVL
DELETE FROM TLVL

-- name: prikaz23_reference_insert_TLVL
INSERT INTO TLVL (lpu, TIP_L, LVL, dateend) VALUES (:lpu, :TIP_L, :LVL, :dateend)

-- name: prikaz23_reference_clear_TLVLKOEF
DELETE FROM TLVLKOEF

-- name: prikaz23_reference_insert_TLVLKOEF
INSERT INTO TLVLKOEF (IDUMP, TIP_L, LVL, KOEF_U, DATEBEG, DATEEND) VALUES (:IDUMP, :TIP_L, :LVL, :KOEF_U, :DATEBEG, :DATEEND)

-- name: prikaz23_reference_clear_TBST
DELETE FROM TBST

-- name: prikaz23_reference_insert_TBST
INSERT INTO TBST (ID, IDUMP, BZTSZ, DATEBEG, DATEEND) VALUES (:ID, :IDUMP, :BZTSZ, :DATEBEG, :DATEEND)

-- name: prikaz23_reference_clear_TSUKOEF
DELETE FROM TSUKOEF

-- name: prikaz23_reference_insert_TSUKOEF
INSERT INTO TSUKOEF (IDUMP, K_KSG, KOEF_Z, KOEF_U, DATEBEG, DATEEND) VALUES (:IDUMP, :K_KSG, :KOEF_Z, :KOEF_U, :DATEBEG, :DATEEND)

-- name: prikaz23_reference_clear_TSLKOEF
DELETE FROM TSLKOEF

-- name: prikaz23_reference_insert_TSLKOEF
INSERT INTO TSLKOEF (IDSL, NPR, ZKOEF, USLKOEF, DATEBEG, DATEEND, ksg) VALUES (:IDSL, :NPR, :ZKOEF, :USLKOEF, :DATEBEG, :DATEEND, :ksg)
-- name: prikaz23_packet_otdmo
SELECT IDUMP, IDOTD, LPU, PROF, KOEF_D, DATEBEG, DATEEND FROM TKOMO_2 WHERE KOEF_D <> 0 ORDER BY LPU, IDOTD, DATEBEG

-- name: prikaz23_packet_kusmov
-- engine: sqlserver
SELECT 3826 + ROW_NUMBER() OVER (ORDER BY d.IDOTD, d.TIP_L, d.LVL, d.DATEBEG) AS IDUR,
       d.IDOTD, d.TIP_L, d.LVL, d.DATEBEG, d.DATEEND
FROM (SELECT DISTINCT k.IDOTD, l.TIP_L, l.LVL, k.DATEBEG, k.DATEEND
      FROM dbo.TLVL AS l
      JOIN dbo.TKOMO_2 AS k ON k.LPU = l.lpu
      WHERE k.KOEF_D <> 0 AND k.DATEBEG <= COALESCE(l.dateend, CONVERT(datetime, '20990101', 112))
        AND k.DATEBEG >= CONVERT(datetime, '20180101', 112)) AS d
ORDER BY IDUR

-- name: prikaz23_packet_kusmov
-- engine: sqlite
SELECT 3826 + ROW_NUMBER() OVER (ORDER BY d.IDOTD, d.TIP_L, d.LVL, d.DATEBEG) AS IDUR,
       d.IDOTD, d.TIP_L, d.LVL, d.DATEBEG, d.DATEEND
FROM (SELECT DISTINCT k.IDOTD, l.TIP_L, l.LVL, k.DATEBEG, k.DATEEND
      FROM TLVL AS l
      JOIN TKOMO_2 AS k ON k.LPU = l.lpu
      WHERE k.KOEF_D <> 0 AND k.DATEBEG <= COALESCE(l.dateend, '2099-01-01 00:00:00.000')
        AND k.DATEBEG >= '2018-01-01 00:00:00.000') AS d
ORDER BY IDUR

-- name: prikaz23_packet_kusmoz
SELECT IDUMP, TIP_L, LVL, KOEF_U, DATEBEG, DATEEND FROM TLVLKOEF ORDER BY DATEBEG, LVL, IDUMP, TIP_L

-- name: prikaz23_packet_bzst
SELECT ROW_NUMBER() OVER (ORDER BY ID, IDUMP, DATEBEG) AS IDBZTS, IDUMP, BZTSZ, DATEBEG, DATEEND
FROM TBST ORDER BY ID, IDUMP, DATEBEG

-- name: prikaz23_packet_zupr
SELECT IDUMP, K_KSG, KOEF_Z, KOEF_U, DATEBEG, DATEEND FROM TSUKOEF ORDER BY IDUMP, K_KSG, DATEBEG

-- name: prikaz23_packet_slk
SELECT IDSL, NPR, ZKOEF, USLKOEF, DATEBEG, DATEEND FROM TSLKOEF ORDER BY IDSL, DATEBEG, ksg

-- name: prikaz23_journal
-- engine: sqlserver
SELECT ID AS code, FILENAME AS filename, YEAR AS year, MONTH AS month, DATA AS data,
       DAY(EOMONTH(DATEFROMPARTS(CAST(YEAR AS int), CAST(MONTH AS int), 1))) AS day
FROM dbo.Prikaz23_journal WHERE FILENAME LIKE :LISTED ORDER BY DATA, ID

-- name: prikaz23_journal
-- engine: sqlite
SELECT ID AS code, FILENAME AS filename, YEAR AS year, MONTH AS month, DATA AS data,
       CAST(strftime('%d', YEAR || '-' || MONTH || '-01', '+1 month', '-1 day') AS integer) AS day
FROM Prikaz23_journal WHERE FILENAME LIKE :LISTED ORDER BY DATA, ID

-- name: prikaz23_departments
SELECT IDOTD, IDUMP, DATEBEG, DATEEND FROM TKOMO_2

-- name: prikaz23_coefficients
SELECT ksg, IDSL, ZKOEF, DATEBEG, DATEEND FROM TSLKOEF WHERE ksg IS NOT NULL ORDER BY ksg, IDSL, DATEBEG

-- name: prikaz23_work_create
-- engine: sqlserver
IF OBJECT_ID('tempdb..#p23_cand') IS NOT NULL DROP TABLE #p23_cand;
IF OBJECT_ID('tempdb..#pvt') IS NOT NULL DROP TABLE #pvt;
CREATE TABLE #p23_cand (id int NOT NULL, person int NOT NULL, ds varchar(10) NULL, d2 datetime NOT NULL,
                        cond int NOT NULL);
CREATE TABLE #pvt (id int NOT NULL PRIMARY KEY, day int NOT NULL);
INSERT INTO #p23_cand (id, person, ds, d2, cond)
SELECT DISTINCT z.ID_Z_SL, p.identify, s.DS1, s.DATE_2, z.USL_OK
FROM dbo.Z_SL AS z
JOIN dbo.SLUCH AS s ON s.ID_Z_SL = z.ID_Z_SL
JOIN dbo.PACIENT AS pa ON pa.ID_PACIENT = z.ID_PACIENT
JOIN dbo.PERS AS p ON p.ID_PERS = pa.ID_PERS
WHERE z.USL_OK IN (1, 2) AND p.identify IS NOT NULL AND s.DATE_2 IS NOT NULL;
CREATE INDEX ix_p23_cand ON #p23_cand (person, cond, ds, d2)

-- name: prikaz23_work_create
-- engine: sqlite
DROP TABLE IF EXISTS temp.p23_cand;
DROP TABLE IF EXISTS temp.pvt;
CREATE TEMP TABLE p23_cand (id integer NOT NULL, person integer NOT NULL, ds varchar(10), d2 datetime NOT NULL,
                            cond integer NOT NULL);
CREATE TEMP TABLE pvt (id integer NOT NULL PRIMARY KEY, day integer NOT NULL);
INSERT INTO temp.p23_cand (id, person, ds, d2, cond)
SELECT DISTINCT z.ID_Z_SL, p.identify, s.DS1, s.DATE_2, z.USL_OK
FROM Z_SL AS z
JOIN SLUCH AS s ON s.ID_Z_SL = z.ID_Z_SL
JOIN PACIENT AS pa ON pa.ID_PACIENT = z.ID_PACIENT
JOIN PERS AS p ON p.ID_PERS = pa.ID_PERS
WHERE z.USL_OK IN (1, 2) AND p.identify IS NOT NULL AND s.DATE_2 IS NOT NULL;
CREATE INDEX temp.ix_p23_cand ON p23_cand (person, cond, ds, d2)

-- name: prikaz23_work_fill
-- engine: sqlserver
INSERT INTO #pvt (id, day)
SELECT a.id, MIN(DATEDIFF(day, b.d2, a.d2))
FROM #p23_cand AS a
JOIN #p23_cand AS b
  ON b.person = a.person AND b.cond = a.cond AND b.ds = a.ds AND b.id <> a.id AND b.d2 < a.d2
WHERE a.d2 BETWEEN :DATE_1 AND :DATE_2
  AND DATEDIFF(day, b.d2, a.d2) BETWEEN 1 AND 30
GROUP BY a.id

-- name: prikaz23_work_fill
-- engine: sqlite
INSERT INTO temp.pvt (id, day)
SELECT a.id, MIN(CAST(julianday(date(a.d2)) - julianday(date(b.d2)) AS integer))
FROM temp.p23_cand AS a
JOIN temp.p23_cand AS b
  ON b.person = a.person AND b.cond = a.cond AND b.ds = a.ds AND b.id <> a.id AND b.d2 < a.d2
WHERE a.d2 BETWEEN :DATE_1 AND :DATE_2
  AND julianday(date(a.d2)) - julianday(date(b.d2)) BETWEEN 1 AND 30
GROUP BY a.id

-- name: prikaz23_cases
-- engine: sqlserver
SELECT v.PACIENT_VPOLIS AS VPOLIS, v.PACIENT_SPOLIS AS SPOLIS, v.PACIENT_NPOLIS AS NPOLIS, v.PERS_W AS W,
       v.PERS_DR AS DR, v.SLUCH_ID_SLUCH AS IDCASE, v.Z_SL_FOR_POM AS FOR_POM, v.Z_SL_LPU AS LPU,
       v.SLUCH_DATE_1 AS DATE_1, v.SLUCH_DATE_2 AS DATE_2, v.SLUCH_DS1 AS DS1, v.SLUCH_DS2 AS DS2,
       v.Z_SL_RSLT AS RSLT, v.Z_SL_USL_OK AS USL_OK, v.USL_CODE_USL AS CODE, v.code_usl_hir AS HIR,
       v.Z_SL_SUMV AS SUMV, v.USL_ID_USL AS IDSERV,
       v.USL_KOL_USL AS KOL_USL, v.USL_SUMV_USL AS SUMV_USL, p.day AS PVT_DAY
FROM dbo.vAll AS v
LEFT JOIN #pvt AS p ON p.id = v.Z_SL_ID_Z_SL
WHERE v.SLUCH_DATE_2 BETWEEN :DATE_1 AND :DATE_2
  AND v.Z_SL_USL_OK IN (1, 2)
  AND COALESCE(v.Z_SL_OPLATA, 1) <> 2
  AND v.IDSERV_first IS NOT NULL AND LEN(v.USL_CODE_USL) > 7
  AND (SUBSTRING(v.USL_CODE_USL, 1, 2) IN ('88', '80', '90', '91', '92', '81', '83', '93', '94', '95')
       OR v.USL_CODE_USL IN ('A1805002', 'A1805002002', 'A1805002001', 'A1805011001', 'A1830001'))
  AND COALESCE(v.code_usl_hir, '') NOT IN ('A1623034014', 'B01001009')
  AND v.PERS_W IS NOT NULL
ORDER BY v.SLUCH_ID_SLUCH, v.USL_ID_USL

-- name: prikaz23_cases
-- engine: sqlite
SELECT v.PACIENT_VPOLIS AS VPOLIS, v.PACIENT_SPOLIS AS SPOLIS, v.PACIENT_NPOLIS AS NPOLIS, v.PERS_W AS W,
       v.PERS_DR AS DR, v.SLUCH_ID_SLUCH AS IDCASE, v.Z_SL_FOR_POM AS FOR_POM, v.Z_SL_LPU AS LPU,
       v.SLUCH_DATE_1 AS DATE_1, v.SLUCH_DATE_2 AS DATE_2, v.SLUCH_DS1 AS DS1, v.SLUCH_DS2 AS DS2,
       v.Z_SL_RSLT AS RSLT, v.Z_SL_USL_OK AS USL_OK, v.USL_CODE_USL AS CODE, v.code_usl_hir AS HIR,
       v.Z_SL_SUMV AS SUMV, v.USL_ID_USL AS IDSERV,
       v.USL_KOL_USL AS KOL_USL, v.USL_SUMV_USL AS SUMV_USL, p.day AS PVT_DAY
FROM vAll AS v
LEFT JOIN temp.pvt AS p ON p.id = v.Z_SL_ID_Z_SL
WHERE v.SLUCH_DATE_2 BETWEEN :DATE_1 AND :DATE_2
  AND v.Z_SL_USL_OK IN (1, 2)
  AND COALESCE(v.Z_SL_OPLATA, 1) <> 2
  AND v.IDSERV_first IS NOT NULL AND length(v.USL_CODE_USL) > 7
  AND (substr(v.USL_CODE_USL, 1, 2) IN ('88', '80', '90', '91', '92', '81', '83', '93', '94', '95')
       OR v.USL_CODE_USL IN ('A1805002', 'A1805002002', 'A1805002001', 'A1805011001', 'A1830001'))
  AND COALESCE(v.code_usl_hir, '') NOT IN ('A1623034014', 'B01001009')
  AND v.PERS_W IS NOT NULL
ORDER BY v.SLUCH_ID_SLUCH, v.USL_ID_USL

-- name: prikaz23_mek
-- engine: sqlserver
SELECT k.sluch_id AS IDCASE, k.S_SUM AS S_SUM
FROM dbo.SANK AS k
JOIN dbo.SLUCH AS s ON s.ID_SLUCH = k.sluch_id
WHERE k.S_TIP = 1 AND k.S_SUM IS NOT NULL AND s.DATE_2 BETWEEN :DATE_1 AND :DATE_2

-- name: prikaz23_mek
-- engine: sqlite
SELECT k.sluch_id AS IDCASE, k.S_SUM AS S_SUM
FROM SANK AS k
JOIN SLUCH AS s ON s.ID_SLUCH = k.sluch_id
WHERE k.S_TIP = 1 AND k.S_SUM IS NOT NULL AND s.DATE_2 BETWEEN :DATE_1 AND :DATE_2

-- name: prikaz23_work_drop
-- engine: sqlserver
IF OBJECT_ID('tempdb..#pvt') IS NOT NULL DROP TABLE #pvt;
IF OBJECT_ID('tempdb..#p23_cand') IS NOT NULL DROP TABLE #p23_cand

-- name: prikaz23_work_drop
-- engine: sqlite
DROP TABLE IF EXISTS temp.pvt;
DROP TABLE IF EXISTS temp.p23_cand
