-- The returns also compute ages over the rows of this database; the function is the same as in the
-- main database, created only when this database has none of its own.
IF OBJECT_ID(N'dbo.age') IS NULL
    EXEC (N'CREATE FUNCTION dbo.age (@birth datetime, @on_date datetime)
RETURNS int
WITH SCHEMABINDING
AS
BEGIN
    RETURN CASE
        WHEN @birth IS NULL OR @on_date IS NULL THEN NULL
        ELSE DATEDIFF(year, @birth, @on_date)
             - CASE WHEN MONTH(@on_date) * 100 + DAY(@on_date) < MONTH(@birth) * 100 + DAY(@birth)
                    THEN 1 ELSE 0 END
    END;
END;');
