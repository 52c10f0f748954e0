-- Identification of insured persons and the identification answer.

-- name: identification_lock
-- engine: sqlserver
-- Two workstations numbering at once would hand out the same fresh numbers.
SELECT TOP (0) ID_PERS FROM PERS WITH (TABLOCKX, HOLDLOCK)

-- name: identification_lock
-- engine: sqlite
-- The transaction is begun IMMEDIATE, which already keeps other writers out.
SELECT 0 AS locked WHERE 0 = 1

-- name: identification_persons
-- Equal name keys mean FAM, IM, OT and DR all present and equal by the column's own collation.
SELECT ID_PERS, identify,
       CASE WHEN FAM IS NULL OR IM IS NULL OR OT IS NULL OR DR IS NULL THEN NULL
            ELSE DENSE_RANK() OVER (ORDER BY FAM, IM, OT, DR) END AS name_key
FROM PERS
ORDER BY ID_PERS

-- name: identification_policies
-- The distinct policy rows of the persons that can match at all: series and number present, number
-- not empty. Equal keys mean equal series and number.
SELECT v.ID_PERS, v.identify, DENSE_RANK() OVER (ORDER BY v.spolis, v.npolis) AS policy_key
FROM (SELECT DISTINCT ID_PERS, spolis, npolis, identify FROM vIdentPers) AS v
WHERE v.spolis IS NOT NULL AND v.npolis IS NOT NULL AND v.npolis <> ''

-- name: identification_write
-- engine: sqlite
-- :NUMBERS is a JSON array of [ID_PERS, identify] pairs.
UPDATE PERS SET identify = j.n
FROM (SELECT json_extract(value, '$[0]') AS id, json_extract(value, '$[1]') AS n FROM json_each(:NUMBERS)) AS j
WHERE PERS.ID_PERS = j.id

-- name: identification_write
-- engine: sqlserver
UPDATE p SET identify = j.n
FROM PERS AS p
JOIN OPENJSON(:NUMBERS) WITH (id int '$[0]', n int '$[1]') AS j ON p.ID_PERS = j.id

-- name: identification_answer_case
UPDATE SLUCH SET R_OKATO = :R_OKATO, ENP_FROM_FFOMS = :ENP, R_POLIS = :R_POLIS
WHERE ID_SLUCH = :RECID

-- name: identification_answer_rows
SELECT Z_SL_ID_Z_SL, SLUCH_ID_SLUCH FROM vAll WHERE SLUCH_ID_SLUCH = :RECID

-- name: expert_sank_out
-- engine: sqlserver
EXEC dbo.expert_sank_out :Z_SL, :SLUCH, :TIP, :CODE, :COMMENT

-- name: expert_sank_out
-- engine: sqlite
-- As the server procedure: record or update the finding, then the payment status of the
-- completed case (amounts compared in cents: SQLite sums them as floating point).
UPDATE SANK SET S_SUM = (SELECT SUM_M FROM SLUCH WHERE ID_SLUCH = :SLUCH), S_COM = :COMMENT, S_IST = 1
WHERE sluch_id = :SLUCH AND S_TIP = :TIP AND S_OSN = CAST(:CODE AS INTEGER);
INSERT INTO SANK (sluch_id, S_CODE, S_SUM, S_TIP, S_OSN, S_IST, S_COM)
SELECT s.ID_SLUCH,
       substr(g, 1, 8) || '-' || substr(g, 9, 4) || '-4' || substr(g, 14, 3) || '-' ||
       substr('89AB', 1 + (abs(random()) % 4), 1) || substr(g, 18, 3) || '-' || substr(g, 21, 12),
       s.SUM_M, :TIP, CAST(:CODE AS INTEGER), 1, :COMMENT
FROM SLUCH AS s, (SELECT hex(randomblob(16)) AS g) AS r
WHERE s.ID_SLUCH = :SLUCH
  AND NOT EXISTS (SELECT 1 FROM SANK WHERE sluch_id = :SLUCH AND S_TIP = :TIP AND S_OSN = CAST(:CODE AS INTEGER));
UPDATE Z_SL SET OPLATA = 2
WHERE ID_Z_SL = :Z_SL
  AND round((SELECT COALESCE(SUM(k.S_SUM), 0) FROM SLUCH s JOIN SANK k ON k.sluch_id = s.ID_SLUCH
             WHERE s.ID_Z_SL = :Z_SL) * 100) = round(SUMV * 100);
UPDATE Z_SL SET OPLATA = 3
WHERE ID_Z_SL = :Z_SL
  AND round((SELECT COALESCE(SUM(k.S_SUM), 0) FROM SLUCH s JOIN SANK k ON k.sluch_id = s.ID_SLUCH
             WHERE s.ID_Z_SL = :Z_SL) * 100) < round(SUMV * 100)
  AND round((SELECT COALESCE(SUM(k.S_SUM), 0) FROM SLUCH s JOIN SANK k ON k.sluch_id = s.ID_SLUCH
             WHERE s.ID_Z_SL = :Z_SL) * 100) <> 0;
UPDATE Z_SL SET OPLATA = 1
WHERE ID_Z_SL = :Z_SL
  AND (SELECT count(*) FROM SLUCH s JOIN SANK k ON k.sluch_id = s.ID_SLUCH WHERE s.ID_Z_SL = :Z_SL) < 1
