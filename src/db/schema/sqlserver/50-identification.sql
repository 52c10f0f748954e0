-- Findings recorded by the identification answer.

-- dbo.expert_sank_out: records on the case a sanction of the kind @s_tip with reason @code, the
-- comment, the case's SUM_M and source 1, or updates the one it already carries for that kind and
-- reason (a case is called once per service, and an answer may be loaded again); then the payment
-- status of the completed case follows from all its sanctions.
CREATE PROCEDURE dbo.expert_sank_out
    @id_z_sl int,
    @id_sluch int,
    @s_tip int,
    @code varchar(10),
    @comment varchar(250)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @osn int = CAST(@code AS int);

    UPDATE k SET S_SUM = s.SUM_M, S_COM = @comment, S_IST = 1
    FROM SANK AS k
    JOIN SLUCH AS s ON s.ID_SLUCH = k.sluch_id
    WHERE k.sluch_id = @id_sluch AND k.S_TIP = @s_tip AND k.S_OSN = @osn;

    IF @@ROWCOUNT = 0
        INSERT INTO SANK (sluch_id, S_CODE, S_SUM, S_TIP, S_OSN, S_IST, S_COM)
        SELECT ID_SLUCH, UPPER(CONVERT(varchar(36), NEWID())), SUM_M, @s_tip, @osn, 1, @comment
        FROM SLUCH WHERE ID_SLUCH = @id_sluch;

    DECLARE @s numeric(15, 2), @n int, @v numeric(15, 2);
    SELECT @s = COALESCE(SUM(k.S_SUM), 0), @n = COUNT(k.id)
    FROM SLUCH AS s JOIN SANK AS k ON k.sluch_id = s.ID_SLUCH
    WHERE s.ID_Z_SL = @id_z_sl;
    SELECT @v = SUMV FROM Z_SL WHERE ID_Z_SL = @id_z_sl;

    -- The payment status as after an entry on the sanctions page, except that a total above the
    -- billed sum does not delete the finding just recorded: the status is then left as it was.
    IF @s = @v
        UPDATE Z_SL SET OPLATA = 2 WHERE ID_Z_SL = @id_z_sl;
    IF @s < @v AND @s <> 0
        UPDATE Z_SL SET OPLATA = 3 WHERE ID_Z_SL = @id_z_sl;
    IF @n < 1
        UPDATE Z_SL SET OPLATA = 1 WHERE ID_Z_SL = @id_z_sl;
END
