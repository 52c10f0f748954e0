-- Report fields of the universal report: an expression over vAll and its display name.
-- The dialog keeps a field in a varchar(100) variable, hence the width.
CREATE TABLE Report_Universal (
    ID    INTEGER PRIMARY KEY AUTOINCREMENT,
    field nvarchar(100) NOT NULL,
    Name  nvarchar(250) NOT NULL
);
