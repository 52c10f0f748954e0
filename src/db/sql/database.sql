-- Statements about the database itself.

-- name: database_version
-- engine: sqlserver
SELECT CAST(value AS nvarchar(100)) AS value
FROM fn_listextendedproperty(N'Версия', DEFAULT, DEFAULT, DEFAULT, DEFAULT, DEFAULT, DEFAULT)

-- name: database_version
-- engine: sqlite
SELECT value FROM korvalis_properties WHERE object_name = '' AND name = 'Версия'

-- name: database_exists
-- engine: sqlserver
SELECT CASE WHEN DB_ID(:NAME) IS NULL THEN 0 ELSE 1 END AS found

-- name: database_exists
-- engine: sqlite
SELECT count(*) AS found FROM pragma_database_list WHERE name = :NAME
