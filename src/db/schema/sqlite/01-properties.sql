-- Extended properties as SQL Server keeps them, which SQLite lacks: object_name '' is the database
-- itself, otherwise the name of a table (the classifier tables keep type, version and date here).
CREATE TABLE korvalis_properties (
    object_name nvarchar(128)  NOT NULL DEFAULT '' COLLATE NOCASE,
    name        nvarchar(128)  NOT NULL COLLATE NOCASE,
    value       nvarchar(4000),
    PRIMARY KEY (object_name, name)
);

-- The program accepts a database of major version 2 and minor version 10 or later.
INSERT INTO korvalis_properties (object_name, name, value) VALUES ('', 'Версия', '2.10');
