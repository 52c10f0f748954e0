-- Register intake.

-- name: table_columns
-- engine: sqlite
SELECT name, type, CASE WHEN pk = 1 AND upper(type) = 'INTEGER' THEN 1 ELSE 0 END AS is_identity,
       CASE WHEN dflt_value IS NULL THEN 0 ELSE 1 END AS has_default
FROM pragma_table_info(:TABLE)

-- name: table_columns
-- engine: sqlserver
SELECT c.name,
       TYPE_NAME(c.user_type_id)
       + CASE WHEN TYPE_NAME(c.user_type_id) IN ('numeric', 'decimal')
              THEN '(' + CAST(c.precision AS varchar(3)) + ',' + CAST(c.scale AS varchar(3)) + ')'
              WHEN TYPE_NAME(c.user_type_id) IN ('nvarchar', 'nchar', 'varchar', 'char')
              THEN '(' + CASE WHEN c.max_length = -1 THEN 'max'
                              WHEN TYPE_NAME(c.user_type_id) IN ('nvarchar', 'nchar') THEN CAST(c.max_length / 2 AS varchar(5))
                              ELSE CAST(c.max_length AS varchar(5)) END + ')'
              ELSE '' END AS type,
       CAST(c.is_identity AS int) AS is_identity,
       CASE WHEN c.default_object_id = 0 THEN 0 ELSE 1 END AS has_default
FROM sys.columns AS c
WHERE c.object_id = OBJECT_ID(:TABLE)
ORDER BY c.column_id

-- name: all_table_columns
-- engine: sqlite
SELECT m.name AS tbl, p.name, p.type, CASE WHEN p.pk = 1 AND upper(p.type) = 'INTEGER' THEN 1 ELSE 0 END AS is_identity,
       CASE WHEN p.dflt_value IS NULL THEN 0 ELSE 1 END AS has_default
FROM sqlite_master AS m, pragma_table_info(m.name) AS p
WHERE m.type = 'table'
ORDER BY m.name, p.cid

-- name: all_table_columns
-- engine: sqlserver
SELECT t.name AS tbl, c.name,
       TYPE_NAME(c.user_type_id)
       + CASE WHEN TYPE_NAME(c.user_type_id) IN ('numeric', 'decimal')
              THEN '(' + CAST(c.precision AS varchar(3)) + ',' + CAST(c.scale AS varchar(3)) + ')'
              WHEN TYPE_NAME(c.user_type_id) IN ('nvarchar', 'nchar', 'varchar', 'char')
              THEN '(' + CASE WHEN c.max_length = -1 THEN 'max'
                              WHEN TYPE_NAME(c.user_type_id) IN ('nvarchar', 'nchar') THEN CAST(c.max_length / 2 AS varchar(5))
                              ELSE CAST(c.max_length AS varchar(5)) END + ')'
              ELSE '' END AS type,
       CAST(c.is_identity AS int) AS is_identity,
       CASE WHEN c.default_object_id = 0 THEN 0 ELSE 1 END AS has_default
FROM sys.columns AS c
JOIN sys.tables AS t ON t.object_id = c.object_id
WHERE t.schema_id = SCHEMA_ID()
ORDER BY t.name, c.column_id

-- name: shems_insert
INSERT INTO shems (version, tip, xsd) VALUES (:VERSION, :TIP, :XSD)

-- name: shems_find
SELECT xsd FROM shems WHERE version = :VERSION AND tip = :TIP

-- name: personal_file_loaded
SELECT count(*) AS n FROM ZGLV_PERS WHERE FILENAME = :FILENAME OR MD5 = :MD5

-- name: personal_file_delete
DELETE FROM ZGLV_PERS WHERE FILENAME = :FILENAME

-- name: main_file_completed_cases
SELECT count(*) AS n FROM Z_SL WHERE ID_PACIENT IN (SELECT ID_PACIENT FROM PACIENT WHERE ID_FILES = :ID_FILES)

-- name: link_entries_to_persons
UPDATE PACIENT
SET ID_PERS = (SELECT min(p.ID_PERS) FROM PERS AS p
               WHERE p.ID_ZGLV_PERS = :ID_ZGLV_PERS AND p.ID_PAC = PACIENT.ID_PAC)
WHERE ID_FILES = :ID_FILES

-- name: link_sanctions_to_cases
-- engine: sqlserver
-- A sanction goes to the case its (first) SL_ID names, else to the first case of its completed case.
UPDATE SANK
SET sluch_id = COALESCE(
        (SELECT min(s.ID_SLUCH) FROM SLUCH AS s
         WHERE s.ID_Z_SL = SANK.ID_Z_SL AND s.SL_ID = LEFT(SANK.SL_ID, CHARINDEX(',', SANK.SL_ID + ',') - 1)),
        (SELECT min(s.ID_SLUCH) FROM SLUCH AS s WHERE s.ID_Z_SL = SANK.ID_Z_SL))
WHERE sluch_id IS NULL
  AND ID_Z_SL IN (SELECT z.ID_Z_SL FROM Z_SL AS z JOIN PACIENT AS pa ON pa.ID_PACIENT = z.ID_PACIENT
                  WHERE pa.ID_FILES = :ID_FILES)

-- name: link_sanctions_to_cases
-- engine: sqlite
UPDATE SANK
SET sluch_id = COALESCE(
        (SELECT min(s.ID_SLUCH) FROM SLUCH AS s
         WHERE s.ID_Z_SL = SANK.ID_Z_SL AND s.SL_ID = substr(SANK.SL_ID, 1, instr(SANK.SL_ID || ',', ',') - 1)),
        (SELECT min(s.ID_SLUCH) FROM SLUCH AS s WHERE s.ID_Z_SL = SANK.ID_Z_SL))
WHERE sluch_id IS NULL
  AND ID_Z_SL IN (SELECT z.ID_Z_SL FROM Z_SL AS z JOIN PACIENT AS pa ON pa.ID_PACIENT = z.ID_PACIENT
                  WHERE pa.ID_FILES = :ID_FILES)
