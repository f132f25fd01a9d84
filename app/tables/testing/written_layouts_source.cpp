/*
 * Holds the table descriptions as one text constant, which WrittenLayouts splits into folders and
 * tables and ParseTable reads by fixed patterns. The wording and punctuation are therefore a
 * format and not free prose: a changed phrase, a missing full stop or a wrong count makes the
 * reading fail. The order of fields within a table and of columns within a key carries over into
 * the layouts, while tables and indexes are sorted after reading and may stand in any order. Some
 * table names occur under several titles with different layouts, so a change has to be made under
 * the right one.
 */
#include "app/tables/testing/written_layouts.h"

namespace app::testing {

// Each table as its description gives it: fields in table order (a run
// "`X1` to `X5` (5 fields, TYPE)" stands for X1, X2 ... X5), the primary key
// with its compression, and the secondary indexes. A line that starts with
// two spaces continues the one before.
const char* WrittenLayoutsSource() {
  // The returned pointer refers to a string literal, which lives as long as the program and must
  // not be freed. Quotes and backticks need no escaping in it. When editing, adjust the count in
  // the heading too, with runs counted in full: `HeadM` has 6 single fields, 15 from `PM1` to
  // `PM15`, 4 more single ones and 3 from `PathName1` to `PathName3`, which makes 28. Wrap only
  // where a single space belongs, and indent by exactly two spaces, since a third would stay in
  // the joined text.
  return R"layouts(
[program]
`HeadM` (28 fields): `法人名` CHARACTER(100), `施設名` CHARACTER(100), `代表者` CHARACTER(20),
  `郵便番号` CHARACTER(15), `住所` CHARACTER(100), `電話` CHARACTER(15), `PM1` to `PM15` (15 fields,
  INTEGER), `PassWord` CHARACTER(10), `PassWord1` CHARACTER(10), `PassWord2` CHARACTER(10),
  `PassCheck` BOOLEAN, `PathName1` to `PathName3` (3 fields, CHARACTER(100)). No primary key.
`Regist` (51 fields): `ID` INTEGER, `S1` to `S10` (10 fields, VARCHAR(50)),
  `P1` to `P20` (20 fields, INTEGER), `F1` to `F10` (10 fields, FLOAT), `D1` to `D10` (10 fields,
  DATE). Primary key (`ID`), compression full.
`PathRec` (3 fields): `No` INTEGER, `会計年度` CHARACTER(50),
  `データパス名` CHARACTER(100). Primary key (`No`), compression none.
[data]
`Head` (40 fields): `法人名` CHARACTER(40), `施設名` CHARACTER(40), `代表者` CHARACTER(20),
  `郵便番号` CHARACTER(10), `住所` CHARACTER(40), `電話` CHARACTER(15), `PM1` to `PM5` (5 fields, INTEGER),
  `会計期首` DATE, `自期日` DATE, `至期日` DATE, `PassWord` CHARACTER(10), `PathName1` CHARACTER(30),
  `PathName2` CHARACTER(30), `職印１` to `職印５` (5 fields, CHARACTER(8)), `開始科目code` CHARACTER(5),
  `開始科目名` CHARACTER(40), `終了科目code` CHARACTER(5), `終了科目名` CHARACTER(40), `開始補助code1` CHARACTER(5),
  `開始補助code2` CHARACTER(3), `終了補助code1` CHARACTER(5), `終了補助code2` CHARACTER(3), `K1` CHARACTER(40),
  `K2` CHARACTER(20), `K3` CHARACTER(40), `K4` CHARACTER(20), `chk0` to `chk5` (6 fields,
  BOOLEAN). No primary key.
`denpyou1` (17 fields): `SNo` INTEGER, `Sub_No` INTEGER, `hizuke` DATE, `Lcode` CHARACTER(5),
  `Rcode` CHARACTER(5), `LHcode` CHARACTER(3), `RHcode` CHARACTER(3), `Lkingaku` MONEY,
  `Rkingaku` MONEY, `tekiyou1` CHARACTER(40), `tekiyou2` CHARACTER(40), `LflgS` SMALLINT,
  `RflgS` SMALLINT, `FlgT` SMALLINT, `FlgU` SMALLINT, `FlgV` SMALLINT,
  `FlgW` SMALLINT. Primary key (`SNo`, `Sub_No`), compression none. Indexes: "hizuke" on (`hizuke`,
  `SNo`, `Sub_No`).
`BUMON` (23 fields): `code` INTEGER, `Bumonmei` VARCHAR(40), `Path` VARCHAR(200),
  `F1` to `F15` (15 fields, INTEGER), `S1` to `S5` (5 fields, VARCHAR(10)). Primary key (`code`),
  compression none.
`kamoku` (67 fields): `code` CHARACTER(5), `科目名` CHARACTER(40), `FlgA` SMALLINT, `FlgB` SMALLINT,
  `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT, `FlgG` SMALLINT,
  `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT, `FlgL` SMALLINT,
  `FlgAN` SMALLINT, `A00` to `A25` (26 fields, SMALLINT), `B00` to `B25` (26 fields,
  SMALLINT). Primary key (`code`), compression none. Indexes: "FlgCBcode" on (`FlgC`, `FlgB`,
  `code`).
`kamoku2` (42 fields): `SNo` INTEGER, `科目名` CHARACTER(40), `FlgA` SMALLINT, `FlgB` SMALLINT,
  `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT, `FlgG` SMALLINT,
  `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT, `FlgL` SMALLINT,
  `FlgAN` SMALLINT, `A00` to `A25` (26 fields, SMALLINT), `code` CHARACTER(5). Primary key (`SNo`),
  compression none. Indexes: "CCode" on (`FlgC`, `code`); "FlgCBcode" on (`FlgC`, `FlgB`, `SNo`).
`hojokamoku` (3 fields): `kamoku_CD` CHARACTER(5), `hojo_CD` CHARACTER(3),
  `補助科目名` CHARACTER(20). Primary key (`kamoku_CD`, `hojo_CD`), compression none.
`Mkamoku` (40 fields): `B_ID` SMALLINT, `code` CHARACTER(5), `科目名` CHARACTER(40), `FlgA` SMALLINT,
  `FlgB` SMALLINT, `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT,
  `FlgG` SMALLINT, `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT,
  `FlgL` SMALLINT, `FlgAN` SMALLINT, `当初予算` MONEY, `補正額１` to `補正額５` (5 fields, MONEY), `予算` MONEY,
  `前年度予算` MONEY, `予算増減額` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY,
  `残高合計` MONEY, `差異` MONEY, `比` FLOAT, `次年度予算` MONEY, `予算増減額２` MONEY, `注記` CHARACTER(40),
  `注記２` CHARACTER(40), `前年実績` MONEY, `差異２` MONEY, `実績比` FLOAT. Primary key (`B_ID`, `code`),
  compression none. Indexes: "FlgCBcode" on (`B_ID`, `FlgC`, `FlgB`, `code`).
`Mkamoku2` (38 fields): `B_ID` SMALLINT, `SNo` INTEGER, `科目名` CHARACTER(40), `FlgA` SMALLINT,
  `FlgB` SMALLINT, `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT,
  `FlgG` SMALLINT, `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT,
  `FlgL` SMALLINT, `FlgAN` SMALLINT, `当初予算` MONEY, `補正額１` to `補正額５` (5 fields, MONEY), `予算` MONEY,
  `前年度予算` MONEY, `予算増減額` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY,
  `残高合計` MONEY, `差異` MONEY, `比` FLOAT, `次年度予算` MONEY, `予算増減額２` MONEY, `注記` CHARACTER(40),
  `注記２` CHARACTER(40), `code` CHARACTER(5). Primary key (`B_ID`, `SNo`),
  compression none. Indexes: "FlgCBcode" on (`B_ID`, `FlgC`, `FlgB`, `SNo`); "CCode" on (`B_ID`,
  `FlgC`, `code`).
`Mhojokamoku` (13 fields): `B_ID` SMALLINT, `kamoku_CD` CHARACTER(5), `hojo_CD` CHARACTER(3),
  `補助科目名` CHARACTER(20), `予算` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY,
  `残高合計` MONEY, `差異` MONEY, `比` FLOAT. Primary key (`B_ID`, `kamoku_CD`, `hojo_CD`),
  compression none.
`Regist2` (61 fields): `ID` INTEGER, `S1` to `S20` (20 fields, VARCHAR(50)),
  `P1` to `P20` (20 fields, INTEGER), `F1` to `F10` (10 fields, FLOAT), `D1` to `D10` (10 fields,
  DATE). Primary key (`ID`), compression full.
`kariire` (22 fields): `kamoku_CD` CHARACTER(5), `hojo_CD` CHARACTER(3), `bumon` INTEGER,
  `補助科目名` CHARACTER(20), `予算` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY,
  `残高合計` MONEY, `差異` MONEY, `比` FLOAT, `補助金` MONEY, `利率` CHARACTER(5), `利息` MONEY, `利息補助` MONEY,
  `返済期限` CHARACTER(15), `使途` CHARACTER(20), `種類` CHARACTER(20), `地番` CHARACTER(20),
  `帳簿価額` MONEY. Primary key (`kamoku_CD`, `hojo_CD`), compression none.
`syohizei` (12 fields): `zeiID` INTEGER, `zeimei` CHARACTER(20), `zeiritu` FLOAT, `kubun` INTEGER,
  `P1` to `P5` (5 fields, FLOAT), `S1` to `S3` (3 fields, CHARACTER(20)). Primary key (`zeiID`),
  compression none.
[work]
`Head` (40 fields): `法人名` CHARACTER(100), `施設名` CHARACTER(40), `代表者` CHARACTER(20),
  `郵便番号` CHARACTER(10), `住所` CHARACTER(40), `電話` CHARACTER(15), `PM1` to `PM5` (5 fields, INTEGER),
  `会計期首` DATE, `自期日` DATE, `至期日` DATE, `PassWord` CHARACTER(10), `PathName1` CHARACTER(30),
  `PathName2` CHARACTER(30), `職印１` to `職印５` (5 fields, CHARACTER(8)), `開始科目code` CHARACTER(5),
  `開始科目名` CHARACTER(40), `終了科目code` CHARACTER(5), `終了科目名` CHARACTER(40), `開始補助code1` CHARACTER(5),
  `開始補助code2` CHARACTER(3), `終了補助code1` CHARACTER(5), `終了補助code2` CHARACTER(3), `K1` CHARACTER(40),
  `K2` CHARACTER(20), `K3` CHARACTER(40), `K4` CHARACTER(20), `chk0` to `chk5` (6 fields,
  BOOLEAN). No primary key.
`denpyou1` (17 fields): `SNo` INTEGER, `Sub_No` INTEGER, `hizuke` DATE, `Lcode` CHARACTER(5),
  `Rcode` CHARACTER(5), `LHcode` CHARACTER(3), `RHcode` CHARACTER(3), `Lkingaku` MONEY,
  `Rkingaku` MONEY, `tekiyou1` CHARACTER(40), `tekiyou2` CHARACTER(40), `LflgS` SMALLINT,
  `RflgS` SMALLINT, `FlgT` SMALLINT, `FlgU` SMALLINT, `FlgV` SMALLINT,
  `FlgW` SMALLINT. Primary key (`SNo`, `Sub_No`), compression none. Indexes: "hizuke" on (`hizuke`,
  `SNo`, `Sub_No`).
`kamoku` (39 fields): `code` CHARACTER(5), `科目名` CHARACTER(40), `FlgA` SMALLINT, `FlgB` SMALLINT,
  `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT, `FlgG` SMALLINT,
  `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT, `FlgL` SMALLINT,
  `FlgAN` SMALLINT, `当初予算` MONEY, `補正額１` to `補正額５` (5 fields, MONEY), `予算` MONEY, `前年度予算` MONEY,
  `予算増減額` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY, `残高合計` MONEY,
  `差異` MONEY, `比` FLOAT, `次年度予算` MONEY, `予算増減額２` MONEY, `注記` CHARACTER(40), `注記２` CHARACTER(40),
  `前年実績` MONEY, `差異２` MONEY, `実績比` FLOAT. Primary key (`code`),
  compression none. Indexes: "FlgCBcode" on (`FlgC`, `FlgB`, `code`).
`kamoku2` (37 fields): `SNo` INTEGER, `科目名` CHARACTER(40), `FlgA` SMALLINT, `FlgB` SMALLINT,
  `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT, `FlgG` SMALLINT,
  `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT, `FlgL` SMALLINT,
  `FlgAN` SMALLINT, `当初予算` MONEY, `補正額１` to `補正額５` (5 fields, MONEY), `予算` MONEY, `前年度予算` MONEY,
  `予算増減額` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY, `残高合計` MONEY,
  `差異` MONEY, `比` FLOAT, `次年度予算` MONEY, `予算増減額２` MONEY, `注記` CHARACTER(40), `注記２` CHARACTER(40),
  `code` CHARACTER(5). Primary key (`SNo`), compression none. Indexes: "FlgCBcode" on (`FlgC`,
  `FlgB`, `SNo`); "CCode" on (`FlgC`, `code`); "FlgH" on (`FlgH`).
`hojokamoku` (12 fields): `kamoku_CD` CHARACTER(5), `hojo_CD` CHARACTER(3), `補助科目名` CHARACTER(20),
  `予算` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY, `残高合計` MONEY,
  `差異` MONEY, `比` FLOAT. Primary key (`kamoku_CD`, `hojo_CD`), compression none.
`tukibetu` (34 fields): `code` CHARACTER(5), `科目名` CHARACTER(40), `FlgA` SMALLINT, `FlgB` SMALLINT,
  `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT, `FlgG` SMALLINT,
  `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT, `FlgL` SMALLINT,
  `FlgAN` SMALLINT, `予算` MONEY, `前残高` MONEY, `月合計` MONEY, `予算差異` MONEY, `M1` to `M15` (15 fields,
  MONEY). Primary key (`code`), compression none. Indexes: "FlgCBcode" on (`FlgC`, `FlgB`, `code`).
`tukibetu2` (35 fields): `SNo` INTEGER, `科目名` CHARACTER(40), `FlgA` SMALLINT, `FlgB` SMALLINT,
  `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT, `FlgG` SMALLINT,
  `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT, `FlgL` SMALLINT,
  `FlgAN` SMALLINT, `予算` MONEY, `前残高` MONEY, `月合計` MONEY, `予算差異` MONEY, `M1` to `M15` (15 fields,
  MONEY), `code` CHARACTER(5). Primary key (`SNo`),
  compression none. Indexes: "FlgCBcode" on (`FlgC`, `FlgB`, `SNo`); "CCode" on (`FlgC`, `code`).
`Bumonbetu` (79 fields): `code` CHARACTER(5), `科目名` CHARACTER(40), `FlgA` SMALLINT,
  `FlgB` SMALLINT, `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT,
  `FlgG` SMALLINT, `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT,
  `FlgL` SMALLINT, `FlgAN` SMALLINT, `予算` MONEY, `前残高` MONEY, `部門合計` MONEY, `予算差異` MONEY,
  `部門１` to `部門２０` (20 fields, MONEY), `予算１` to `予算２０` (20 fields, MONEY),
  `残高１` to `残高２０` (20 fields, MONEY). Primary key (`code`),
  compression none. Indexes: "FlgCBcode" on (`FlgC`, `FlgB`, `code`).
`Bumonbetu2` (80 fields): `SNo` INTEGER, `科目名` CHARACTER(40), `FlgA` SMALLINT, `FlgB` SMALLINT,
  `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT, `FlgG` SMALLINT,
  `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT, `FlgL` SMALLINT,
  `FlgAN` SMALLINT, `予算` MONEY, `前残高` MONEY, `部門合計` MONEY, `予算差異` MONEY,
  `部門１` to `部門２０` (20 fields, MONEY), `予算１` to `予算２０` (20 fields, MONEY),
  `残高１` to `残高２０` (20 fields, MONEY), `code` CHARACTER(5). Primary key (`SNo`),
  compression none. Indexes: "FlgCBSNo" on (`FlgC`, `FlgB`, `SNo`); "CCode" on (`FlgC`, `code`).
`WKTBL0` (3 fields): `renNo` SMALLINT, `code1` CHARACTER(5), `F` SMALLINT. Primary key (`renNo`),
  compression none.
`WKTBL1` (4 fields): `code1` CHARACTER(5), `renNo` SMALLINT, `code2` CHARACTER(5),
  `F` SMALLINT. Primary key (`code1`, `renNo`), compression none.
`TEKIYOU` (5 fields): `code1` CHARACTER(5), `code2` CHARACTER(5), `RenNo` SMALLINT,
  `摘要名` CHARACTER(60), `BMNFlg` SMALLINT. Primary key (`code1`, `code2`, `RenNo`), compression none.
`DMemH` (3 fields): `GID` INTEGER, `ID` INTEGER, `Name` CHARACTER(20). Primary key (`GID`, `ID`),
  compression none.
`DMem` (23 fields): `GID` INTEGER, `SNo` INTEGER, `Sub_No` INTEGER, `hizuke` DATE,
  `Lcode` CHARACTER(5), `Rcode` CHARACTER(5), `LHcode` CHARACTER(3), `RHcode` CHARACTER(3),
  `Lkingaku` MONEY, `Rkingaku` MONEY, `tekiyou1` CHARACTER(40), `tekiyou2` CHARACTER(40),
  `LflgS` SMALLINT, `RflgS` SMALLINT, `FlgT` SMALLINT, `FlgU` SMALLINT, `FlgV` SMALLINT,
  `FlgW` SMALLINT, `Lkamoku` CHARACTER(40), `Rkamoku` CHARACTER(40), `LHkamoku` CHARACTER(20),
  `RHkamoku` CHARACTER(20), `Bumonmei` CHARACTER(20). Primary key (`GID`, `SNo`, `Sub_No`),
  compression none. Indexes: "hizuke" on (`hizuke`).
`InputMoto` (17 fields): `SNo` INTEGER, `Sub_No` INTEGER, `hizuke` DATE, `ACode` CHARACTER(5),
  `AHCode` CHARACTER(3), `BCode` CHARACTER(5), `BHcode` CHARACTER(3), `Okingaku` MONEY,
  `Ikingaku` MONEY, `tekiyou1` CHARACTER(40), `tekiyou2` CHARACTER(40), `LflgS` SMALLINT,
  `RflgS` SMALLINT, `FlgT` SMALLINT, `FlgU` SMALLINT, `FlgV` SMALLINT,
  `FlgW` SMALLINT. Primary key (`SNo`, `Sub_No`), compression none.
`wdenpyo` (22 fields): `SNo` INTEGER, `Sub_No` INTEGER, `hizuke` DATE, `Lcode` CHARACTER(5),
  `Rcode` CHARACTER(5), `LHcode` CHARACTER(3), `RHcode` CHARACTER(3), `Lkingaku` MONEY,
  `Rkingaku` MONEY, `tekiyou1` CHARACTER(40), `tekiyou2` CHARACTER(40), `LflgS` SMALLINT,
  `RflgS` SMALLINT, `FlgT` SMALLINT, `FlgU` SMALLINT, `FlgV` SMALLINT, `FlgW` SMALLINT,
  `Lkamokumei` CHARACTER(40), `Rkamokumei` CHARACTER(40), `LHkamokumei` CHARACTER(20),
  `RHkamokumei` CHARACTER(20), `chkmdy` BOOLEAN. Primary key (`SNo`, `Sub_No`),
  compression none. Indexes: "hizuke" on (`hizuke`, `SNo`, `Sub_No`).
`wkBmn` (50 fields): `SNo` INTEGER, `code` CHARACTER(5), `科目名` CHARACTER(40), `FlgA` SMALLINT,
  `FlgB` SMALLINT, `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT,
  `FlgG` SMALLINT, `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT,
  `FlgL` SMALLINT, `FlgAN` SMALLINT, `予算` MONEY, `前残高` MONEY, `部門合計` MONEY, `予算差異` MONEY,
  `部門１` to `部門３０` (30 fields, MONEY). Primary key (`SNo`),
  compression none. Indexes: "Code" on (`Code`); "FlgCBSNo" on (`FlgC`, `FlgB`,
  `SNo`); "CCode" on (`FlgC`, `code`).
`Mkamoku` (41 fields): `B_ID` SMALLINT, `code` VARCHAR(5), `科目名` VARCHAR(40), `FlgA` SMALLINT,
  `FlgB` SMALLINT, `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT,
  `FlgG` SMALLINT, `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT,
  `FlgL` SMALLINT, `FlgAN` SMALLINT, `当初予算` MONEY, `補正額１` to `補正額５` (5 fields, MONEY), `予算` MONEY,
  `前年度予算` MONEY, `予算増減額` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY,
  `残高合計` MONEY, `差異` MONEY, `比` FLOAT, `次年度予算` MONEY, `予算増減額２` MONEY, `注記` VARCHAR(40),
  `注記２` VARCHAR(40), `前年実績` MONEY, `差異２` MONEY, `実績比` FLOAT, `SNo` INTEGER. Primary key (`B_ID`,
  `code`), compression none. Indexes: "FlgCBcode" on (`B_ID`, `FlgC`, `FlgB`, `code`).
`Mkamoku2` (38 fields): `B_ID` SMALLINT, `SNo` INTEGER, `科目名` VARCHAR(40), `FlgA` SMALLINT,
  `FlgB` SMALLINT, `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT,
  `FlgG` SMALLINT, `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT,
  `FlgL` SMALLINT, `FlgAN` SMALLINT, `当初予算` MONEY, `補正額１` to `補正額５` (5 fields, MONEY), `予算` MONEY,
  `前年度予算` MONEY, `予算増減額` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY,
  `残高合計` MONEY, `差異` MONEY, `比` FLOAT, `次年度予算` MONEY, `予算増減額２` MONEY, `注記` VARCHAR(40),
  `注記２` VARCHAR(40), `code` VARCHAR(5). Primary key (`B_ID`, `SNo`),
  compression none. Indexes: "FlgCBcode" on (`B_ID`, `FlgC`, `FlgB`, `SNo`); "CCode" on (`B_ID`,
  `FlgC`, `code`).
`Mhojokamoku` (13 fields): `B_ID` SMALLINT, `kamoku_CD` VARCHAR(5), `hojo_CD` VARCHAR(3),
  `補助科目名` VARCHAR(20), `予算` MONEY, `期首繰越` MONEY, `前残高` MONEY, `借方` MONEY, `貸方` MONEY, `残高` MONEY,
  `残高合計` MONEY, `差異` MONEY, `比` FLOAT. Primary key (`B_ID`, `kamoku_CD`, `hojo_CD`),
  compression none.
`BUMON` (23 fields): `code` INTEGER, `Bumonmei` VARCHAR(40), `Path` VARCHAR(200),
  `F1` to `F15` (15 fields, INTEGER), `S1` to `S5` (5 fields, VARCHAR(10)). Primary key (`code`),
  compression none.
`CBumonbetu` (26 fields): `FlgI` INTEGER, `FlgA` INTEGER, `FlgB` INTEGER, `FlgC` INTEGER,
  `部門合計` MONEY, `部門１` to `部門２０` (20 fields, MONEY), `科目名` VARCHAR(80). Primary key (`FlgI`),
  compression none.
`CBumonbetu2` (26 fields): `FlgI` INTEGER, `FlgA` INTEGER, `FlgB` INTEGER, `FlgC` INTEGER,
  `部門合計` MONEY, `部門１` to `部門２０` (20 fields, MONEY), `科目名` VARCHAR(80). Primary key (`FlgI`),
  compression none.
[link]
`Link` (9 fields): `Skamoku_CD` CHARACTER(5), `Skamokumei` CHARACTER(40), `Gkamoku_CD` CHARACTER(5),
  `Gkamokumei` CHARACTER(40), `FlgA` INTEGER, `FlgB` INTEGER, `FlgC` INTEGER, `FlgG` INTEGER,
  `FlgH` INTEGER. Primary key (`Skamoku_CD`), compression none.
`LinkCF` (16 fields): `Skamoku_SNo` INTEGER, `Skamoku_CD` CHARACTER(5), `Skamokumei` CHARACTER(40),
  `Gkamoku_SNo` INTEGER, `Gkamoku_CD` CHARACTER(5), `Gkamokumei` CHARACTER(40), `SFlgA` INTEGER,
  `SFlgB` INTEGER, `SFlgC` INTEGER, `SFlgG` INTEGER, `SFlgH` INTEGER, `GFlgA` INTEGER, `GFlgB` INTEGER,
  `GFlgC` INTEGER, `GFlgG` INTEGER, `GFlgH` INTEGER. Primary key (`Skamoku_SNo`), compression none.
`LinkD` (14 fields): `Skamoku_CD` CHARACTER(5), `Skamokumei` CHARACTER(40), `Gkamoku_CD` CHARACTER(5),
  `Gkamokumei` CHARACTER(40), `SFlgA` INTEGER, `SFlgB` INTEGER, `SFlgC` INTEGER, `SFlgG` INTEGER,
  `SFlgH` INTEGER, `GFlgA` INTEGER, `GFlgB` INTEGER, `GFlgC` INTEGER, `GFlgG` INTEGER,
  `GFlgH` INTEGER. Primary key (`Skamoku_CD`), compression none.
`LinkCFD` (16 fields): `Skamoku_SNo` INTEGER, `Skamoku_CD` CHARACTER(5), `Skamokumei` CHARACTER(40),
  `Gkamoku_SNo` INTEGER, `Gkamoku_CD` CHARACTER(5), `Gkamokumei` CHARACTER(40), `SFlgA` INTEGER,
  `SFlgB` INTEGER, `SFlgC` INTEGER, `SFlgG` INTEGER, `SFlgH` INTEGER, `GFlgA` INTEGER, `GFlgB` INTEGER,
  `GFlgC` INTEGER, `GFlgG` INTEGER, `GFlgH` INTEGER. Primary key (`Skamoku_SNo`), compression none.
[link scratch]
`SDBumon` (7 fields): `code` INTEGER, `bumonmei` VARCHAR(40), `P1` to `P3` (3 fields, INTEGER),
  `S1` to `S2` (2 fields, VARCHAR(40)). Primary key (`code`), compression none.
`SDkamoku` (15 fields): `code` VARCHAR(5), `科目名` VARCHAR(40), `FlgA` INTEGER, `FlgB` INTEGER, `FlgC` INTEGER, `FlgD` INTEGER,
  `FlgE` INTEGER, `FlgF` INTEGER, `FlgG` INTEGER, `FlgH` INTEGER, `FlgI` INTEGER, `FlgJ` INTEGER,
  `FlgK` INTEGER, `FlgL` INTEGER, `FlgAN` INTEGER. Primary key (`code`),
  compression none.
`SDkamoku2` (16 fields): `SNo` INTEGER, `科目名` VARCHAR(40), `FlgA` INTEGER, `FlgB` INTEGER, `FlgC` INTEGER, `FlgD` INTEGER,
  `FlgE` INTEGER, `FlgF` INTEGER, `FlgG` INTEGER, `FlgH` INTEGER, `FlgI` INTEGER, `FlgJ` INTEGER,
  `FlgK` INTEGER, `FlgL` INTEGER, `FlgAN` INTEGER, `code` VARCHAR(5).
  Primary key (`SNo`), compression none.
`SDMkamoku` (18 fields): `BID` INTEGER, `code` VARCHAR(5), `科目名` VARCHAR(40), `FlgA` INTEGER, `FlgB` INTEGER, `FlgC` INTEGER, `FlgD` INTEGER,
  `FlgE` INTEGER, `FlgF` INTEGER, `FlgG` INTEGER, `FlgH` INTEGER, `FlgI` INTEGER, `FlgJ` INTEGER,
  `FlgK` INTEGER, `FlgL` INTEGER, `FlgAN` INTEGER,
  `期首繰越` FLOAT, `前年実績` FLOAT. Primary key (`BID`, `code`), compression none.
`SDMkamoku2` (30 fields): `BID` INTEGER, `SNo` INTEGER, `科目名` VARCHAR(40), `FlgA` INTEGER, `FlgB` INTEGER, `FlgC` INTEGER, `FlgD` INTEGER,
  `FlgE` INTEGER, `FlgF` INTEGER, `FlgG` INTEGER, `FlgH` INTEGER, `FlgI` INTEGER, `FlgJ` INTEGER,
  `FlgK` INTEGER, `FlgL` INTEGER, `FlgAN` INTEGER,
  `当初予算` FLOAT, `補正額１` to `補正額５` (5 fields, FLOAT), `予算` FLOAT, `前年度予算` FLOAT, `予算増減額` FLOAT,
  `次年度予算` FLOAT, `予算増減額２` FLOAT, `注記` VARCHAR(40), `注記２` VARCHAR(40), `code` VARCHAR(5).
  Primary key (`BID`, `SNo`), compression none.
`SDdenpyou1` (17 fields): `SNo` INTEGER, `Sub_No` INTEGER, `hizuke` DATE, `Lcode` VARCHAR(5),
  `Rcode` VARCHAR(5), `LHcode` VARCHAR(3), `RHcode` VARCHAR(3), `Lkingaku` FLOAT, `Rkingaku` FLOAT,
  `tekiyou1` VARCHAR(40), `tekiyou2` VARCHAR(40), `LflgS` INTEGER, `RflgS` INTEGER, `FlgT` INTEGER,
  `FlgU` INTEGER, `FlgV` INTEGER, `FlgW` INTEGER. Primary key (`SNo`, `Sub_No`), compression none.
[upgrade]
`Head$` (40 fields): `法人名` CHARACTER(100), `施設名` CHARACTER(40), `代表者` CHARACTER(20),
  `郵便番号` CHARACTER(10), `住所` CHARACTER(40), `電話` CHARACTER(15), `PM1` to `PM5` (5 fields, INTEGER),
  `会計期首` DATE, `自期日` DATE, `至期日` DATE, `PassWord` CHARACTER(10), `PathName1` CHARACTER(30),
  `PathName2` CHARACTER(30), `職印１` to `職印５` (5 fields, CHARACTER(8)), `開始科目code` CHARACTER(5),
  `開始科目名` CHARACTER(40), `終了科目code` CHARACTER(5), `終了科目名` CHARACTER(40), `開始補助code1` CHARACTER(5),
  `開始補助code2` CHARACTER(3), `終了補助code1` CHARACTER(5), `終了補助code2` CHARACTER(3), `K1` CHARACTER(40),
  `K2` CHARACTER(20), `K3` CHARACTER(40), `K4` CHARACTER(20), `chk0` to `chk5` (6 fields,
  BOOLEAN). No primary key.
`BUMON$` (6 fields): `code` INTEGER, `Bumonmei` CHARACTER(40), `Path` CHARACTER(200),
  `F1` to `F3` (3 fields, INTEGER). Primary key (`code`), compression none.
`Regist$` (51 fields): `ID` INTEGER, `S1` to `S10` (10 fields, VARCHAR(100)),
  `P1` to `P20` (20 fields, INTEGER), `F1` to `F10` (10 fields, FLOAT), `D1` to `D10` (10 fields,
  DATE). Primary key (`ID`), compression full.
`kamoku2$$` (42 fields): `SNo` INTEGER, `科目名` CHARACTER(40), `FlgA` SMALLINT, `FlgB` SMALLINT,
  `FlgC` SMALLINT, `FlgD` SMALLINT, `FlgE` SMALLINT, `FlgF` SMALLINT, `FlgG` SMALLINT,
  `FlgH` SMALLINT, `FlgI` SMALLINT, `FlgJ` SMALLINT, `FlgK` SMALLINT, `FlgL` SMALLINT,
  `FlgAN` SMALLINT, `A00` to `A25` (26 fields, SMALLINT), `code` CHARACTER(5). Primary key (`SNo`),
  compression none. Indexes: "CCode" on (`FlgC`, `code`); "FlgCBcode" on (`FlgC`, `FlgB`, `SNo`).
)layouts";
}

}  // namespace app::testing
