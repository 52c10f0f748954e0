-- Start-up, sign-in and the own organisation.

-- name: options_own_code
SELECT MCOD FROM OPTIONS

-- name: mcod_by_code
SELECT * FROM MCOD WHERE COD = :COD

-- name: mcod_list
SELECT COD, TIP, NAME FROM MCOD

-- name: options_insert
INSERT INTO OPTIONS (MCOD) VALUES (:MCOD)
