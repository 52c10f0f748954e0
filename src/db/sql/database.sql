-- Statements about the database itself.

-- name: database_version
-- engine: sqlserver
SELECT CAST(value AS nvarchar(100)) AS value
FROM fn_listextendedproperty(:NAME, NULL, NULL, NULL, NULL, NULL, NULL)

-- name: database_version
-- engine: sqlite
SELECT value FROM korvalis_properties WHERE object_name = '' AND name = :NAME

-- name: database_exists
-- engine: sqlserver
SELECT CASE WHEN DB_ID(:NAME) IS NULL THEN 0 ELSE 1 END AS found

-- name: database_exists
-- engine: sqlite
SELECT count(*) AS found FROM pragma_database_list WHERE name = :NAME

-- name: last_identity
-- engine: sqlserver
SELECT CAST(@@IDENTITY AS int) AS id

-- name: last_identity
-- engine: sqlite
SELECT last_insert_rowid() AS id
