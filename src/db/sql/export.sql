-- The list of loaded registers.

-- name: export_qry_files
select * from 
(select ff.id_files,id_zglv_pers,ff.Filename , CODE,CODE_MO,YEAR,MONTH,NSCHET,DSCHET,SUMMAV,CreateDate,COMENTS, exp_date
from ZGLV_PERS zf join
files ff on filename1=ff.filename) tt
where
/*FILTER*/ (1<>1)
;
