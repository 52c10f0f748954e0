-- The universal report. The batch is a template: the dialog replaces its marker comments with
-- fragments of its choices (field expressions of Report_Universal rows and bound parameters only)
-- before sending it; a marker left alone stays a harmless comment. The last statement gives the
-- report's rows. SQLite keeps the work table as a temporary table of the connection, and sums with
-- total() so that every sum is a real number whatever its first row (a driver types a column by it).
-- The group sums are joined outer: with only the main services counted, a group whose cases all
-- lost their first service to a condition still shows its cases and services.
-- Comments stay out of the blocks: through SQLite's ODBC driver a block opening with one failed.

-- name: reports_universal_batch
-- engine: sqlserver
SET NOCOUNT ON;
IF OBJECT_ID ('tempdb.dbo.#tt') IS NOT NULL
 DROP TABLE #tt;
declare @OnlySLUCH varchar(1), @KD varchar(1);
set  @OnlySLUCH=:OnlySLUCH;
set  @KD=:KD;
create table #tt (
Level1 varchar(254),
Level2 varchar(254),
Level3 varchar(254),
Registr_FIO_Id integer,
SLUCH_Id integer,
USL_Id integer,
USL_KOL_USL numeric(15,2),
USL_SUMV_USL numeric(18,2),
SUMP numeric(18,2),
SANK_MEE numeric(18,2),
SANK_MEK numeric(18,2),
SANK_EKMP numeric(18,2));
insert into #tt (Level1, Level2, Level3, Registr_FIO_Id, SLUCH_Id, USL_Id, USL_KOL_USL, USL_SUMV_USL,
SUMP, SANK_MEE, SANK_MEK, SANK_EKMP)
select
/*Level1*/ 
as Level1,
/*Level2*/ 
as Level2,
/*Level3*/ 
as Level3,
isnull(pers_identify,0) as Registr_FIO_Id,
Sluch_id_sluch as SLUCH_Id,
case when IDSERV_first is null and @OnlySLUCH='1' then null else usl_Id_usl end as USL_Id,
case when IDSERV_first is null and @OnlySLUCH='1' then 0 when @KD='1' then Z_SL_KD_Z else USL_KOL_USL end as USL_KOL_USL,
/*OnlySluch1*/ USL_SUMV_USL,
case when IDSERV_first is null then 0 else isnull(SLUCH_SUM_M-isnull(SANK_OUT,0),0) end as SUMP,
case when IDSERV_first is null then 0 else isnull(sank_mee_out,0) end as SANK_MEE,
case when IDSERV_first is null then 0 else isnull(sank_mek_out,0) end as SANK_MEK,
case when IDSERV_first is null then 0 else isnull(sank_ekmp_out,0) end as SANK_EKMP
from vAll tt
where (1=1) and usl_code_usl not like 'A16%' /*USL_OK*/
/*Date*/
/*Field*/
/*SCHET*/
/*SMO*/
/*MTR*/
;
CREATE NONCLUSTERED INDEX ittLevel1 ON #tt (Level1 ASC, Level2 ASC, Level3 ASC)
WITH (STATISTICS_NORECOMPUTE = OFF, SORT_IN_TEMPDB = OFF, DROP_EXISTING = OFF, IGNORE_DUP_KEY = OFF,
ONLINE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = OFF);
CREATE NONCLUSTERED INDEX ittRegistr_FIO ON #tt (Registr_FIO_Id ASC)
WITH (STATISTICS_NORECOMPUTE = OFF, SORT_IN_TEMPDB = OFF, DROP_EXISTING = OFF, IGNORE_DUP_KEY = OFF,
ONLINE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = OFF);
CREATE NONCLUSTERED INDEX ittSLUCH_FIO ON #tt (SLUCH_Id ASC)
WITH (STATISTICS_NORECOMPUTE = OFF, SORT_IN_TEMPDB = OFF, DROP_EXISTING = OFF, IGNORE_DUP_KEY = OFF,
ONLINE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = OFF);
select a.PeopleAll, a.SLUCHAll, l1.PeopleLevel1, l1.SLUCHLevel1, l2.PeopleLevel2, l2.SLUCHLevel2,
count(distinct t.Registr_FIO_Id) as PeopleLevel3, count(distinct t.SLUCH_Id) as SLUCHLevel3,
t.Level1, t.Level2, t.Level3,
count(distinct t.USL_Id) as Chislo_USL, sum(t.USL_KOL_USL) as KOL_USL, sum(t.USL_SUMV_USL) as SUMV_USL,
s1.SUMP_1, s1.MEE_1, s1.MEK_1, s1.EKMP_1,
s2.SUMP_2, s2.MEE_2, s2.MEK_2, s2.EKMP_2,
s3.SUMP_3, s3.MEE_3, s3.MEK_3, s3.EKMP_3,
sa.SUMP_A, sa.MEE_A, sa.MEK_A, sa.EKMP_A
from #tt t
cross join (select count(distinct Registr_FIO_Id) as PeopleAll, count(distinct SLUCH_Id) as SLUCHAll from #tt) a
join (select Level1, count(distinct Registr_FIO_Id) as PeopleLevel1, count(distinct SLUCH_Id) as SLUCHLevel1
      from #tt group by Level1) l1
  on isnull(l1.Level1,'<<<|||>>>') = isnull(t.Level1,'<<<|||>>>')
join (select Level1, Level2, count(distinct Registr_FIO_Id) as PeopleLevel2, count(distinct SLUCH_Id) as SLUCHLevel2
      from #tt group by Level1, Level2) l2
  on isnull(l2.Level1,'<<<|||>>>') = isnull(t.Level1,'<<<|||>>>')
 and isnull(l2.Level2,'<<<|||>>>') = isnull(t.Level2,'<<<|||>>>')
cross join (select sum(SUMP) as SUMP_A, sum(SANK_MEE) as MEE_A, sum(SANK_MEK) as MEK_A, sum(SANK_EKMP) as EKMP_A
      from #tt as t0 where USL_Id = (select min(USL_Id) from #tt as t2 where t0.SLUCH_Id = t2.SLUCH_Id)) sa
left join (select Level1, sum(SUMP) as SUMP_1, sum(SANK_MEE) as MEE_1, sum(SANK_MEK) as MEK_1, sum(SANK_EKMP) as EKMP_1
      from #tt as t0 /*OnlySluch2*/ group by Level1) s1
  on isnull(s1.Level1,'<<<|||>>>') = isnull(t.Level1,'<<<|||>>>')
left join (select Level1, Level2, sum(SUMP) as SUMP_2, sum(SANK_MEE) as MEE_2, sum(SANK_MEK) as MEK_2, sum(SANK_EKMP) as EKMP_2
      from #tt as t0 /*OnlySluch3*/ group by Level1, Level2) s2
  on isnull(s2.Level1,'<<<|||>>>') = isnull(t.Level1,'<<<|||>>>')
 and isnull(s2.Level2,'<<<|||>>>') = isnull(t.Level2,'<<<|||>>>')
left join (select Level1, Level2, Level3, sum(SUMP) as SUMP_3, sum(SANK_MEE) as MEE_3, sum(SANK_MEK) as MEK_3, sum(SANK_EKMP) as EKMP_3
      from #tt as t0 /*OnlySluch4*/ group by Level1, Level2, Level3) s3
  on isnull(s3.Level1,'<<<|||>>>') = isnull(t.Level1,'<<<|||>>>')
 and isnull(s3.Level2,'<<<|||>>>') = isnull(t.Level2,'<<<|||>>>')
 and isnull(s3.Level3,'<<<|||>>>') = isnull(t.Level3,'<<<|||>>>')
group by t.Level1, t.Level2, t.Level3, a.PeopleAll, a.SLUCHAll, l1.PeopleLevel1, l1.SLUCHLevel1,
l2.PeopleLevel2, l2.SLUCHLevel2, s1.SUMP_1, s1.MEE_1, s1.MEK_1, s1.EKMP_1, s2.SUMP_2, s2.MEE_2, s2.MEK_2, s2.EKMP_2,
s3.SUMP_3, s3.MEE_3, s3.MEK_3, s3.EKMP_3, sa.SUMP_A, sa.MEE_A, sa.MEK_A, sa.EKMP_A
order by t.Level1, t.Level2, t.Level3;

-- name: reports_universal_batch
-- engine: sqlite
DROP TABLE IF EXISTS temp.tt;
create temp table tt (
Level1 varchar(254),
Level2 varchar(254),
Level3 varchar(254),
Registr_FIO_Id integer,
SLUCH_Id integer,
USL_Id integer,
USL_KOL_USL numeric(15,2),
USL_SUMV_USL numeric(18,2),
SUMP numeric(18,2),
SANK_MEE numeric(18,2),
SANK_MEK numeric(18,2),
SANK_EKMP numeric(18,2));
insert into temp.tt (Level1, Level2, Level3, Registr_FIO_Id, SLUCH_Id, USL_Id, USL_KOL_USL, USL_SUMV_USL,
SUMP, SANK_MEE, SANK_MEK, SANK_EKMP)
select
/*Level1*/ 
as Level1,
/*Level2*/ 
as Level2,
/*Level3*/ 
as Level3,
ifnull(pers_identify,0) as Registr_FIO_Id,
Sluch_id_sluch as SLUCH_Id,
case when IDSERV_first is null and :OnlySLUCH='1' then null else usl_Id_usl end as USL_Id,
case when IDSERV_first is null and :OnlySLUCH='1' then 0 when :KD='1' then Z_SL_KD_Z else USL_KOL_USL end as USL_KOL_USL,
/*OnlySluch1*/ USL_SUMV_USL,
case when IDSERV_first is null then 0 else ifnull(SLUCH_SUM_M-ifnull(SANK_OUT,0),0) end as SUMP,
case when IDSERV_first is null then 0 else ifnull(sank_mee_out,0) end as SANK_MEE,
case when IDSERV_first is null then 0 else ifnull(sank_mek_out,0) end as SANK_MEK,
case when IDSERV_first is null then 0 else ifnull(sank_ekmp_out,0) end as SANK_EKMP
from vAll tt
where (1=1) and usl_code_usl not like 'A16%' /*USL_OK*/
/*Date*/
/*Field*/
/*SCHET*/
/*SMO*/
/*MTR*/
;
CREATE INDEX temp.ittLevel1 ON tt (Level1 ASC, Level2 ASC, Level3 ASC);
CREATE INDEX temp.ittRegistr_FIO ON tt (Registr_FIO_Id ASC);
CREATE INDEX temp.ittSLUCH_FIO ON tt (SLUCH_Id ASC);
select a.PeopleAll, a.SLUCHAll, l1.PeopleLevel1, l1.SLUCHLevel1, l2.PeopleLevel2, l2.SLUCHLevel2,
g.PeopleLevel3, g.SLUCHLevel3, g.Level1, g.Level2, g.Level3, g.Chislo_USL, g.KOL_USL, g.SUMV_USL,
s1.SUMP_1, s1.MEE_1, s1.MEK_1, s1.EKMP_1,
s2.SUMP_2, s2.MEE_2, s2.MEK_2, s2.EKMP_2,
s3.SUMP_3, s3.MEE_3, s3.MEK_3, s3.EKMP_3,
sa.SUMP_A, sa.MEE_A, sa.MEK_A, sa.EKMP_A
from (select Level1, Level2, Level3, count(distinct Registr_FIO_Id) as PeopleLevel3, count(distinct SLUCH_Id) as SLUCHLevel3,
      count(distinct USL_Id) as Chislo_USL, total(USL_KOL_USL) as KOL_USL, total(USL_SUMV_USL) as SUMV_USL
      from temp.tt group by Level1, Level2, Level3) g
cross join (select count(distinct Registr_FIO_Id) as PeopleAll, count(distinct SLUCH_Id) as SLUCHAll from temp.tt) a
join (select Level1, count(distinct Registr_FIO_Id) as PeopleLevel1, count(distinct SLUCH_Id) as SLUCHLevel1
      from temp.tt group by Level1) l1
  on ifnull(l1.Level1,'<<<|||>>>') = ifnull(g.Level1,'<<<|||>>>')
join (select Level1, Level2, count(distinct Registr_FIO_Id) as PeopleLevel2, count(distinct SLUCH_Id) as SLUCHLevel2
      from temp.tt group by Level1, Level2) l2
  on ifnull(l2.Level1,'<<<|||>>>') = ifnull(g.Level1,'<<<|||>>>')
 and ifnull(l2.Level2,'<<<|||>>>') = ifnull(g.Level2,'<<<|||>>>')
cross join (select total(SUMP) as SUMP_A, total(SANK_MEE) as MEE_A, total(SANK_MEK) as MEK_A, total(SANK_EKMP) as EKMP_A
      from temp.tt as t0 where USL_Id = (select min(USL_Id) from temp.tt as t2 where t0.SLUCH_Id = t2.SLUCH_Id)) sa
left join (select Level1, total(SUMP) as SUMP_1, total(SANK_MEE) as MEE_1, total(SANK_MEK) as MEK_1, total(SANK_EKMP) as EKMP_1
      from temp.tt as t0 /*OnlySluch2*/ group by Level1) s1
  on ifnull(s1.Level1,'<<<|||>>>') = ifnull(g.Level1,'<<<|||>>>')
left join (select Level1, Level2, total(SUMP) as SUMP_2, total(SANK_MEE) as MEE_2, total(SANK_MEK) as MEK_2, total(SANK_EKMP) as EKMP_2
      from temp.tt as t0 /*OnlySluch3*/ group by Level1, Level2) s2
  on ifnull(s2.Level1,'<<<|||>>>') = ifnull(g.Level1,'<<<|||>>>')
 and ifnull(s2.Level2,'<<<|||>>>') = ifnull(g.Level2,'<<<|||>>>')
left join (select Level1, Level2, Level3, total(SUMP) as SUMP_3, total(SANK_MEE) as MEE_3, total(SANK_MEK) as MEK_3, total(SANK_EKMP) as EKMP_3
      from temp.tt as t0 /*OnlySluch4*/ group by Level1, Level2, Level3) s3
  on ifnull(s3.Level1,'<<<|||>>>') = ifnull(g.Level1,'<<<|||>>>')
 and ifnull(s3.Level2,'<<<|||>>>') = ifnull(g.Level2,'<<<|||>>>')
 and ifnull(s3.Level3,'<<<|||>>>') = ifnull(g.Level3,'<<<|||>>>')
order by g.Level1, g.Level2, g.Level3;

-- name: reports_universal_values1
select distinct

as Name
from vAll
where (1=1)
/*Date*/and(SLUCH_Date_2 between :DateIn and :DateOut)
/*SCHET*/
/*SMO*/
order by Name

-- name: reports_universal_values2
select distinct

as Name
from vAll
where (1=1)
/*Date*/and(SLUCH_Date_2 between :DateIn and :DateOut)
/*Field*/
/*SCHET*/
/*SMO*/
/*MTR*/
order by Name


-- name: reports_universal_fields
select * 
from Report_Universal
order by Name

-- name: reports_universal_level2
select * from Report_Universal
where field <> :Level1
order by Name

-- name: reports_universal_level3
-- engine: sqlserver
declare @Level1 nvarchar(400), @Level2 nvarchar(400);
set @Level1=:Level1;
set @Level2=:Level2;
select * from Report_Universal
where field <> @Level1 and field <> @Level2
order by Name

-- name: reports_universal_level3
-- engine: sqlite
select * from Report_Universal
where field <> :Level1 and field <> :Level2
order by Name

-- name: reports_universal_invoices
-- engine: sqlserver
select id_files, CODE_MO + ' ' + cast(YEAR as varchar(4)) + ' ' + cast(MONTH as varchar(2)) + ' ' + isnull(PLAT, '')
 + ' № ' + isnull(NSCHET, '') + ' от ' + isnull(convert(varchar(10), DSCHET, 104), '') as Name
from FILES
order by YEAR desc, MONTH desc, CODE_MO, PLAT

-- name: reports_universal_invoices
-- engine: sqlite
select id_files, CODE_MO || ' ' || YEAR || ' ' || MONTH || ' ' || ifnull(PLAT, '')
 || ' № ' || ifnull(NSCHET, '') || ' от ' || ifnull(strftime('%d.%m.%Y', DSCHET), '') as Name
from FILES
order by YEAR desc, MONTH desc, CODE_MO, PLAT

-- name: reports_universal_insurers
select distinct plat from files

-- name: reports_universal_org_name
select NAME from MCOD where COD = :COD

-- name: reports_universal_field_type
-- engine: sqlserver
select top 0

as v
from vAll

-- name: reports_universal_field_type
-- engine: sqlite
select v from (select

as v
from vAll) as t where v is not null limit 1
