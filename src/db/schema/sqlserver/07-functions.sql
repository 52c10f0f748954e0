-- Functions keep the settings they are created with.
SET ANSI_NULLS ON;
SET QUOTED_IDENTIFIER ON;

GO

-- Whole years from a birth date to a date: the difference of the years, less one while the day and
-- month of the birth are still ahead (a birthday on 29 February comes on 1 March in other years).
-- NULL when either date is NULL.
CREATE FUNCTION dbo.age (@birth datetime, @on_date datetime)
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
END;
