-- Report fields of the universal report: an expression over vAll and its display name.
-- The dialog keeps a field in a varchar(100) variable, hence the width.
CREATE TABLE dbo.Report_Universal (
    ID    int           IDENTITY(1,1) NOT NULL CONSTRAINT PK_Report_Universal PRIMARY KEY,
    field nvarchar(100) NOT NULL,
    Name  nvarchar(250) NOT NULL
);
