-- Register intake.

-- name: table_columns
-- engine: sqlite
SELECT name, type, CASE WHEN pk = 1 AND upper(type) = 'INTEGER' THEN 1 ELSE 0 END AS is_identity
FROM pragma_table_info(:TABLE)

-- name: table_columns
-- engine: sqlserver
SELECT c.name,
       TYPE_NAME(c.user_type_id)
       + CASE WHEN TYPE_NAME(c.user_type_id) IN ('numeric', 'decimal')
              THEN '(' + CAST(c.precision AS varchar(3)) + ',' + CAST(c.scale AS varchar(3)) + ')' ELSE '' END AS type,
       CAST(c.is_identity AS int) AS is_identity
FROM sys.columns AS c
WHERE c.object_id = OBJECT_ID(:TABLE)
ORDER BY c.column_id
