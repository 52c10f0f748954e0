-- Lists of the case review screens. Their lines are kept as the screens' filters expect them:
-- the filter row replaces the line that begins with the filter marker.

-- name: review_qry_view
SELECT
*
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
