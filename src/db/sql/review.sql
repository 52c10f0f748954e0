-- Lists of the case review screens. Their lines are kept as the screens' filters expect them:
-- the filter row replaces the line that begins with the filter marker.
-- Comments stay out of the blocks: through SQLite's ODBC driver a block opening with one failed.
-- review_qry_usl titles the services as the services grid shows them; review_qry_sank carries the
-- sanction's `id` for its update and delete; review_sank_totals gives S and N of the payment
-- recomputation over every case of the completed case. review_qry_view reads the browser's columns
-- and the fields its commands take from the current or the marked cases (acts, identification
-- request, group edit, sanctions): a listing of every field of the view took 6 KB a case.

-- name: review_qry_view
SELECT
Files_name_file, Files_nschet, Files_dschet, Files_data, Files_code, Files_code_mo, Files_year, Files_month,
Files_PLAT, Files_SUMMAV, Files_SUMMAP, Files_SANK_MEK, Files_SANK_MEE, Files_SANK_EKMP, Files_COMENTS,
Pacient_vpolis, Pacient_spolis, Pacient_npolis, Pers_fam, Pers_im, Pers_ot, Pers_w, Pers_DR, Pers_Socpol,
pers_address, Pers_fam_p, Pers_im_p, Pers_ot_p, Pers_w_p, Pers_dr_p, Pers_mr, Pers_doctype, Pers_docser,
Pers_docnum, Pers_snils, Pers_comentp, Pacient_smo, Pacient_smo_ogrn, Pacient_smo_ok, Pacient_smo_nam,
Pacient_novor, pers_PhysicalInability, pers_Disability, Sluch_sum_m, Z_SL_oplata, sunk_s_osn, SANK_OUT,
Z_SL_usl_ok, Z_SL_vidpom, Z_SL_FOR_POM, Sluch_profil, Sluch_det, Sluch_nhistory, sluch_kd, Sluch_date_1,
Sluch_date_2, Sluch_ds1, Sluch_P_CEL, Z_SL_rslt, Z_SL_rslt_d, Z_SL_ishod, Sluch_prvs, Sluch_iddokt, Z_SL_idsp,
Sluch_comentsl, Usl_tarif, USL_KOL_USL, Usl_code_usl, code_usl_hir, proc_taf, Sluch_profil_k, Sluch_FileName_a,
Files_createdate, ENP_FROM_FFOMS, R_OKATO, R_POLIS, Sluch_DN, SLUCH_ID_SLUCH, Z_SL_ID_Z_SL, NAM_MOK, ruk,
Z_SL_SUMV, sluch_DS1_n, sluch_DS2, z_sl_FOR_POM_n, z_sl_PRVS_n, z_sl_RSLT_n
FROM vView
WHERE
/*Filter*/ 1<>1
and IDSERV_first is not null
and SL_ID_first is not null;

-- name: review_expertise_files
SELECT *
FROM Files
WHERE
/*Filter*/ 1=1 

-- name: review_reexpert_qry_all
select * from vAll_Re
where 
/*Filter*/ 1=2 

-- name: review_qry_usl
SELECT
    LPU AS "МО",
    LPU_1 AS "МО1",
    PODR AS "Подразделение",
    PROFIL AS "Профиль",
    DET AS "Детский профиль",
    DATE_IN AS "Дата началаа",
    DATE_OUT AS "Дата окончания",
    DS AS "Дианоз",
    CODE_USL AS "Код услуги",
    KOL_USL AS "Количество усчлуг",
    TARIF AS "Тариф",
    SUMV_USL AS "Сумма",
    PRVS AS "Специальность врача",
    CODE_MD AS "Код врача",
    NPL AS "НПЛ",
    VID_VME AS "Вид вмешательства",
    P_OTK AS "Признак отказа"
FROM USL
WHERE ID_SLUCH = :ID
ORDER BY ID_USL

-- name: review_qry_sank
SELECT id, sluch_id, S_CODE, S_SUM, S_TIP, S_OSN, S_IST, S_COM
FROM SANK
WHERE sluch_id = :ID
ORDER BY id

-- name: review_sank_insert
INSERT INTO SANK (sluch_id, S_CODE, S_SUM, S_TIP, S_OSN, S_IST, S_COM)
VALUES (:SLUCH, :S_CODE, :S_SUM, :S_TIP, :S_OSN, :S_IST, :S_COM)

-- name: review_sank_update
UPDATE SANK
SET sluch_id = :SLUCH, S_CODE = :S_CODE, S_SUM = :S_SUM, S_TIP = :S_TIP, S_OSN = :S_OSN, S_IST = :S_IST,
    S_COM = :S_COM
WHERE id = :ID

-- name: review_sank_delete
DELETE FROM SANK WHERE id = :ID

-- name: review_sank_totals
SELECT COALESCE(SUM(k.S_SUM), 0) AS S, COUNT(k.id) AS N
FROM SLUCH AS s
JOIN SANK AS k ON k.sluch_id = s.ID_SLUCH
WHERE s.ID_Z_SL = :ID

-- name: review_zsl_sumv
SELECT SUMV FROM Z_SL WHERE ID_Z_SL = :ID

-- name: review_set_oplata
UPDATE Z_SL SET OPLATA = :OPLATA WHERE ID_Z_SL = :ID

-- name: review_delete_newest_sank
DELETE FROM SANK WHERE id = (SELECT MAX(id) FROM SANK WHERE sluch_id = :ID_S)

-- name: review_case_sank_count
SELECT COUNT(*) AS N, MIN(id) AS ID FROM SANK WHERE sluch_id = :SLUCH

-- name: review_case_sank_delete
DELETE FROM SANK WHERE sluch_id = :SLUCH

-- name: review_group_sank_update
UPDATE SANK SET S_SUM = :S_SUM, S_TIP = :S_TIP, S_OSN = :S_OSN, S_COM = :S_COM WHERE id = :ID

-- name: review_case_columns
SELECT *
FROM vView
WHERE 1<>1

-- name: review_case_field
SELECT /*Field*/ NULL
FROM vView
WHERE SLUCH_ID_SLUCH = :ID
