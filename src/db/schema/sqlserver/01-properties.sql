-- The program accepts a database of major version 2 and minor version 10 or later.
EXEC sys.sp_addextendedproperty @name = N'Версия', @value = N'2.10';
