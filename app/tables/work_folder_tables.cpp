#include "app/tables/work_folder_tables.h"

namespace app {

namespace {

constexpr char kCBumonbetuTBQryW[] = R"sql(
CREATE TABLE IF NOT EXISTS CBumonbetu
(
  FlgI INTEGER,
  FlgA INTEGER,
  FlgB INTEGER,
  FlgC INTEGER,
  部門合計 MONEY,
  部門１ MONEY,
  部門２ MONEY,
  部門３ MONEY,
  部門４ MONEY,
  部門５ MONEY,
  部門６ MONEY,
  部門７ MONEY,
  部門８ MONEY,
  部門９ MONEY,
  部門１０ MONEY,
  部門１１ MONEY,
  部門１２ MONEY,
  部門１３ MONEY,
  部門１４ MONEY,
  部門１５ MONEY,
  部門１６ MONEY,
  部門１７ MONEY,
  部門１８ MONEY,
  部門１９ MONEY,
  部門２０ MONEY,
  科目名 VARCHAR(80),
  PRIMARY KEY (FlgI) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS CBumonbetu2
(
  FlgI INTEGER,
  FlgA INTEGER,
  FlgB INTEGER,
  FlgC INTEGER,
  部門合計 MONEY,
  部門１ MONEY,
  部門２ MONEY,
  部門３ MONEY,
  部門４ MONEY,
  部門５ MONEY,
  部門６ MONEY,
  部門７ MONEY,
  部門８ MONEY,
  部門９ MONEY,
  部門１０ MONEY,
  部門１１ MONEY,
  部門１２ MONEY,
  部門１３ MONEY,
  部門１４ MONEY,
  部門１５ MONEY,
  部門１６ MONEY,
  部門１７ MONEY,
  部門１８ MONEY,
  部門１９ MONEY,
  部門２０ MONEY,
  科目名 VARCHAR(80),
  PRIMARY KEY (FlgI) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
)sql";

constexpr char kMakeTableW[] = R"sql(
CREATE TABLE IF NOT EXISTS Head
(
  法人名 CHARACTER(100),
  施設名 CHARACTER(40),
  代表者 CHARACTER(20),
  郵便番号 CHARACTER(10),
  住所 CHARACTER(40),
  電話 CHARACTER(15),
  PM1 INTEGER,
  PM2 INTEGER,
  PM3 INTEGER,
  PM4 INTEGER,
  PM5 INTEGER,
  会計期首 DATE,
  自期日 DATE,
  至期日 DATE,
  PassWord CHARACTER(10),
  PathName1 CHARACTER(30),
  PathName2 CHARACTER(30),
  職印１ CHARACTER(8),
  職印２ CHARACTER(8),
  職印３ CHARACTER(8),
  職印４ CHARACTER(8),
  職印５ CHARACTER(8),
  開始科目code CHARACTER(5),
  開始科目名 CHARACTER(40),
  終了科目code CHARACTER(5),
  終了科目名 CHARACTER(40),
  開始補助code1 CHARACTER(5),
  開始補助code2 CHARACTER(3),
  終了補助code1 CHARACTER(5),
  終了補助code2 CHARACTER(3),
  K1 CHARACTER(40),
  K2 CHARACTER(20),
  K3 CHARACTER(40),
  K4 CHARACTER(20),
  chk0 BOOLEAN,
  chk1 BOOLEAN,
  chk2 BOOLEAN,
  chk3 BOOLEAN,
  chk4 BOOLEAN,
  chk5 BOOLEAN,
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS denpyou1
(
  SNo INTEGER,
  Sub_No INTEGER,
  hizuke DATE,
  Lcode CHARACTER(5),
  Rcode CHARACTER(5),
  LHcode CHARACTER(3),
  RHcode CHARACTER(3),
  Lkingaku MONEY,
  Rkingaku MONEY,
  tekiyou1 CHARACTER(40),
  tekiyou2 CHARACTER(40),
  LflgS SMALLINT,
  RflgS SMALLINT,
  FlgT SMALLINT,
  FlgU SMALLINT,
  FlgV SMALLINT,
  FlgW SMALLINT,
  PRIMARY KEY (SNo, Sub_No) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS hizuke ON denpyou1 (hizuke, SNo, Sub_No);
CREATE TABLE IF NOT EXISTS kamoku
(
  code CHARACTER(5),
  科目名 CHARACTER(40),
  FlgA SMALLINT,
  FlgB SMALLINT,
  FlgC SMALLINT,
  FlgD SMALLINT,
  FlgE SMALLINT,
  FlgF SMALLINT,
  FlgG SMALLINT,
  FlgH SMALLINT,
  FlgI SMALLINT,
  FlgJ SMALLINT,
  FlgK SMALLINT,
  FlgL SMALLINT,
  FlgAN SMALLINT,
  当初予算 MONEY,
  補正額１ MONEY,
  補正額２ MONEY,
  補正額３ MONEY,
  補正額４ MONEY,
  補正額５ MONEY,
  予算 MONEY,
  前年度予算 MONEY,
  予算増減額 MONEY,
  期首繰越 MONEY,
  前残高 MONEY,
  借方 MONEY,
  貸方 MONEY,
  残高 MONEY,
  残高合計 MONEY,
  差異 MONEY,
  比 FLOAT,
  次年度予算 MONEY,
  予算増減額２ MONEY,
  注記 CHARACTER(40),
  注記２ CHARACTER(40),
  前年実績 MONEY,
  差異２ MONEY,
  実績比 FLOAT,
  PRIMARY KEY (code) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBcode ON kamoku (FlgC, FlgB, code);
CREATE TABLE IF NOT EXISTS kamoku2
(
  SNo INTEGER,
  科目名 CHARACTER(40),
  FlgA SMALLINT,
  FlgB SMALLINT,
  FlgC SMALLINT,
  FlgD SMALLINT,
  FlgE SMALLINT,
  FlgF SMALLINT,
  FlgG SMALLINT,
  FlgH SMALLINT,
  FlgI SMALLINT,
  FlgJ SMALLINT,
  FlgK SMALLINT,
  FlgL SMALLINT,
  FlgAN SMALLINT,
  当初予算 MONEY,
  補正額１ MONEY,
  補正額２ MONEY,
  補正額３ MONEY,
  補正額４ MONEY,
  補正額５ MONEY,
  予算 MONEY,
  前年度予算 MONEY,
  予算増減額 MONEY,
  期首繰越 MONEY,
  前残高 MONEY,
  借方 MONEY,
  貸方 MONEY,
  残高 MONEY,
  残高合計 MONEY,
  差異 MONEY,
  比 FLOAT,
  次年度予算 MONEY,
  予算増減額２ MONEY,
  注記 CHARACTER(40),
  注記２ CHARACTER(40),
  code CHARACTER(5),
  PRIMARY KEY (SNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBcode ON kamoku2 (FlgC, FlgB, SNo);
CREATE INDEX IF NOT EXISTS CCode ON kamoku2 (FlgC, code);
CREATE INDEX IF NOT EXISTS FlgH ON kamoku2 (FlgH);
CREATE TABLE IF NOT EXISTS hojokamoku
(
  kamoku_CD CHARACTER(5),
  hojo_CD CHARACTER(3),
  補助科目名 CHARACTER(20),
  予算 MONEY,
  期首繰越 MONEY,
  前残高 MONEY,
  借方 MONEY,
  貸方 MONEY,
  残高 MONEY,
  残高合計 MONEY,
  差異 MONEY,
  比 FLOAT,
  PRIMARY KEY (kamoku_CD, hojo_CD) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS tukibetu
(
  code CHARACTER(5),
  科目名 CHARACTER(40),
  FlgA SMALLINT,
  FlgB SMALLINT,
  FlgC SMALLINT,
  FlgD SMALLINT,
  FlgE SMALLINT,
  FlgF SMALLINT,
  FlgG SMALLINT,
  FlgH SMALLINT,
  FlgI SMALLINT,
  FlgJ SMALLINT,
  FlgK SMALLINT,
  FlgL SMALLINT,
  FlgAN SMALLINT,
  予算 MONEY,
  前残高 MONEY,
  月合計 MONEY,
  予算差異 MONEY,
  M1 MONEY,
  M2 MONEY,
  M3 MONEY,
  M4 MONEY,
  M5 MONEY,
  M6 MONEY,
  M7 MONEY,
  M8 MONEY,
  M9 MONEY,
  M10 MONEY,
  M11 MONEY,
  M12 MONEY,
  M13 MONEY,
  M14 MONEY,
  M15 MONEY,
  PRIMARY KEY (code) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBcode ON tukibetu (FlgC, FlgB, code);
CREATE TABLE IF NOT EXISTS tukibetu2
(
  SNo INTEGER,
  科目名 CHARACTER(40),
  FlgA SMALLINT,
  FlgB SMALLINT,
  FlgC SMALLINT,
  FlgD SMALLINT,
  FlgE SMALLINT,
  FlgF SMALLINT,
  FlgG SMALLINT,
  FlgH SMALLINT,
  FlgI SMALLINT,
  FlgJ SMALLINT,
  FlgK SMALLINT,
  FlgL SMALLINT,
  FlgAN SMALLINT,
  予算 MONEY,
  前残高 MONEY,
  月合計 MONEY,
  予算差異 MONEY,
  M1 MONEY,
  M2 MONEY,
  M3 MONEY,
  M4 MONEY,
  M5 MONEY,
  M6 MONEY,
  M7 MONEY,
  M8 MONEY,
  M9 MONEY,
  M10 MONEY,
  M11 MONEY,
  M12 MONEY,
  M13 MONEY,
  M14 MONEY,
  M15 MONEY,
  code CHARACTER(5),
  PRIMARY KEY (SNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBcode ON tukibetu2 (FlgC, FlgB, SNo);
CREATE INDEX IF NOT EXISTS CCode ON tukibetu2 (FlgC, code);
CREATE TABLE IF NOT EXISTS Bumonbetu
(
  code CHARACTER(5),
  科目名 CHARACTER(40),
  FlgA SMALLINT,
  FlgB SMALLINT,
  FlgC SMALLINT,
  FlgD SMALLINT,
  FlgE SMALLINT,
  FlgF SMALLINT,
  FlgG SMALLINT,
  FlgH SMALLINT,
  FlgI SMALLINT,
  FlgJ SMALLINT,
  FlgK SMALLINT,
  FlgL SMALLINT,
  FlgAN SMALLINT,
  予算 MONEY,
  前残高 MONEY,
  部門合計 MONEY,
  予算差異 MONEY,
  部門１ MONEY,
  部門２ MONEY,
  部門３ MONEY,
  部門４ MONEY,
  部門５ MONEY,
  部門６ MONEY,
  部門７ MONEY,
  部門８ MONEY,
  部門９ MONEY,
  部門１０ MONEY,
  部門１１ MONEY,
  部門１２ MONEY,
  部門１３ MONEY,
  部門１４ MONEY,
  部門１５ MONEY,
  部門１６ MONEY,
  部門１７ MONEY,
  部門１８ MONEY,
  部門１９ MONEY,
  部門２０ MONEY,
  予算１ MONEY,
  予算２ MONEY,
  予算３ MONEY,
  予算４ MONEY,
  予算５ MONEY,
  予算６ MONEY,
  予算７ MONEY,
  予算８ MONEY,
  予算９ MONEY,
  予算１０ MONEY,
  予算１１ MONEY,
  予算１２ MONEY,
  予算１３ MONEY,
  予算１４ MONEY,
  予算１５ MONEY,
  予算１６ MONEY,
  予算１７ MONEY,
  予算１８ MONEY,
  予算１９ MONEY,
  予算２０ MONEY,
  残高１ MONEY,
  残高２ MONEY,
  残高３ MONEY,
  残高４ MONEY,
  残高５ MONEY,
  残高６ MONEY,
  残高７ MONEY,
  残高８ MONEY,
  残高９ MONEY,
  残高１０ MONEY,
  残高１１ MONEY,
  残高１２ MONEY,
  残高１３ MONEY,
  残高１４ MONEY,
  残高１５ MONEY,
  残高１６ MONEY,
  残高１７ MONEY,
  残高１８ MONEY,
  残高１９ MONEY,
  残高２０ MONEY,
  PRIMARY KEY (code) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBcode ON Bumonbetu (FlgC, FlgB, code);
CREATE TABLE IF NOT EXISTS Bumonbetu2
(
  SNo INTEGER,
  科目名 CHARACTER(40),
  FlgA SMALLINT,
  FlgB SMALLINT,
  FlgC SMALLINT,
  FlgD SMALLINT,
  FlgE SMALLINT,
  FlgF SMALLINT,
  FlgG SMALLINT,
  FlgH SMALLINT,
  FlgI SMALLINT,
  FlgJ SMALLINT,
  FlgK SMALLINT,
  FlgL SMALLINT,
  FlgAN SMALLINT,
  予算 MONEY,
  前残高 MONEY,
  部門合計 MONEY,
  予算差異 MONEY,
  部門１ MONEY,
  部門２ MONEY,
  部門３ MONEY,
  部門４ MONEY,
  部門５ MONEY,
  部門６ MONEY,
  部門７ MONEY,
  部門８ MONEY,
  部門９ MONEY,
  部門１０ MONEY,
  部門１１ MONEY,
  部門１２ MONEY,
  部門１３ MONEY,
  部門１４ MONEY,
  部門１５ MONEY,
  部門１６ MONEY,
  部門１７ MONEY,
  部門１８ MONEY,
  部門１９ MONEY,
  部門２０ MONEY,
  予算１ MONEY,
  予算２ MONEY,
  予算３ MONEY,
  予算４ MONEY,
  予算５ MONEY,
  予算６ MONEY,
  予算７ MONEY,
  予算８ MONEY,
  予算９ MONEY,
  予算１０ MONEY,
  予算１１ MONEY,
  予算１２ MONEY,
  予算１３ MONEY,
  予算１４ MONEY,
  予算１５ MONEY,
  予算１６ MONEY,
  予算１７ MONEY,
  予算１８ MONEY,
  予算１９ MONEY,
  予算２０ MONEY,
  残高１ MONEY,
  残高２ MONEY,
  残高３ MONEY,
  残高４ MONEY,
  残高５ MONEY,
  残高６ MONEY,
  残高７ MONEY,
  残高８ MONEY,
  残高９ MONEY,
  残高１０ MONEY,
  残高１１ MONEY,
  残高１２ MONEY,
  残高１３ MONEY,
  残高１４ MONEY,
  残高１５ MONEY,
  残高１６ MONEY,
  残高１７ MONEY,
  残高１８ MONEY,
  残高１９ MONEY,
  残高２０ MONEY,
  code CHARACTER(5),
  PRIMARY KEY (SNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBSNo ON Bumonbetu2 (FlgC, FlgB, SNo);
CREATE INDEX IF NOT EXISTS CCode ON Bumonbetu2 (FlgC, code);
CREATE TABLE IF NOT EXISTS WKTBL0
(
  renNo SMALLINT,
  code1 CHARACTER(5),
  F SMALLINT,
  PRIMARY KEY (renNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS WKTBL1
(
  code1 CHARACTER(5),
  renNo SMALLINT,
  code2 CHARACTER(5),
  F SMALLINT,
  PRIMARY KEY (code1, renNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS TEKIYOU
(
  code1 CHARACTER(5),
  code2 CHARACTER(5),
  RenNo SMALLINT,
  摘要名 CHARACTER(60),
  BMNFlg SMALLINT,
  PRIMARY KEY (code1, code2, RenNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS DMemH
(
  GID INTEGER,
  ID INTEGER,
  Name CHARACTER(20),
  PRIMARY KEY (GID, ID) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS DMem
(
  GID INTEGER,
  SNo INTEGER,
  Sub_No INTEGER,
  hizuke DATE,
  Lcode CHARACTER(5),
  Rcode CHARACTER(5),
  LHcode CHARACTER(3),
  RHcode CHARACTER(3),
  Lkingaku MONEY,
  Rkingaku MONEY,
  tekiyou1 CHARACTER(40),
  tekiyou2 CHARACTER(40),
  LflgS SMALLINT,
  RflgS SMALLINT,
  FlgT SMALLINT,
  FlgU SMALLINT,
  FlgV SMALLINT,
  FlgW SMALLINT,
  Lkamoku CHARACTER(40),
  Rkamoku CHARACTER(40),
  LHkamoku CHARACTER(20),
  RHkamoku CHARACTER(20),
  Bumonmei CHARACTER(20),
  PRIMARY KEY (GID, SNo, Sub_No) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS hizuke ON DMem (hizuke);
CREATE TABLE IF NOT EXISTS InputMoto
(
  SNo INTEGER,
  Sub_No INTEGER,
  hizuke DATE,
  ACode CHARACTER(5),
  AHCode CHARACTER(3),
  BCode CHARACTER(5),
  BHcode CHARACTER(3),
  Okingaku MONEY,
  Ikingaku MONEY,
  tekiyou1 CHARACTER(40),
  tekiyou2 CHARACTER(40),
  LflgS SMALLINT,
  RflgS SMALLINT,
  FlgT SMALLINT,
  FlgU SMALLINT,
  FlgV SMALLINT,
  FlgW SMALLINT,
  PRIMARY KEY (SNo, Sub_No) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS wdenpyo
(
  SNo INTEGER,
  Sub_No INTEGER,
  hizuke DATE,
  Lcode CHARACTER(5),
  Rcode CHARACTER(5),
  LHcode CHARACTER(3),
  RHcode CHARACTER(3),
  Lkingaku MONEY,
  Rkingaku MONEY,
  tekiyou1 CHARACTER(40),
  tekiyou2 CHARACTER(40),
  LflgS SMALLINT,
  RflgS SMALLINT,
  FlgT SMALLINT,
  FlgU SMALLINT,
  FlgV SMALLINT,
  FlgW SMALLINT,
  Lkamokumei CHARACTER(40),
  Rkamokumei CHARACTER(40),
  LHkamokumei CHARACTER(20),
  RHkamokumei CHARACTER(20),
  chkmdy BOOLEAN,
  PRIMARY KEY (SNo, Sub_No) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS hizuke ON wdenpyo (hizuke, SNo, Sub_No);
CREATE TABLE IF NOT EXISTS wkBmn
(
  SNo INTEGER,
  code CHARACTER(5),
  科目名 CHARACTER(40),
  FlgA SMALLINT,
  FlgB SMALLINT,
  FlgC SMALLINT,
  FlgD SMALLINT,
  FlgE SMALLINT,
  FlgF SMALLINT,
  FlgG SMALLINT,
  FlgH SMALLINT,
  FlgI SMALLINT,
  FlgJ SMALLINT,
  FlgK SMALLINT,
  FlgL SMALLINT,
  FlgAN SMALLINT,
  予算 MONEY,
  前残高 MONEY,
  部門合計 MONEY,
  予算差異 MONEY,
  部門１ MONEY,
  部門２ MONEY,
  部門３ MONEY,
  部門４ MONEY,
  部門５ MONEY,
  部門６ MONEY,
  部門７ MONEY,
  部門８ MONEY,
  部門９ MONEY,
  部門１０ MONEY,
  部門１１ MONEY,
  部門１２ MONEY,
  部門１３ MONEY,
  部門１４ MONEY,
  部門１５ MONEY,
  部門１６ MONEY,
  部門１７ MONEY,
  部門１８ MONEY,
  部門１９ MONEY,
  部門２０ MONEY,
  部門２１ MONEY,
  部門２２ MONEY,
  部門２３ MONEY,
  部門２４ MONEY,
  部門２５ MONEY,
  部門２６ MONEY,
  部門２７ MONEY,
  部門２８ MONEY,
  部門２９ MONEY,
  部門３０ MONEY,
  PRIMARY KEY (SNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS Code ON wkBmn (Code);
CREATE INDEX IF NOT EXISTS FlgCBSNo ON wkBmn (FlgC, FlgB, SNo);
CREATE INDEX IF NOT EXISTS CCode ON wkBmn (FlgC, code);
CREATE TABLE IF NOT EXISTS Mkamoku
(
  B_ID SMALLINT,
  code VARCHAR(5),
  科目名 VARCHAR(40),
  FlgA SMALLINT,
  FlgB SMALLINT,
  FlgC SMALLINT,
  FlgD SMALLINT,
  FlgE SMALLINT,
  FlgF SMALLINT,
  FlgG SMALLINT,
  FlgH SMALLINT,
  FlgI SMALLINT,
  FlgJ SMALLINT,
  FlgK SMALLINT,
  FlgL SMALLINT,
  FlgAN SMALLINT,
  当初予算 MONEY,
  補正額１ MONEY,
  補正額２ MONEY,
  補正額３ MONEY,
  補正額４ MONEY,
  補正額５ MONEY,
  予算 MONEY,
  前年度予算 MONEY,
  予算増減額 MONEY,
  期首繰越 MONEY,
  前残高 MONEY,
  借方 MONEY,
  貸方 MONEY,
  残高 MONEY,
  残高合計 MONEY,
  差異 MONEY,
  比 FLOAT,
  次年度予算 MONEY,
  予算増減額２ MONEY,
  注記 VARCHAR(40),
  注記２ VARCHAR(40),
  前年実績 MONEY,
  差異２ MONEY,
  実績比 FLOAT,
  SNo INTEGER,
  PRIMARY KEY (B_ID, code) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBcode ON Mkamoku (B_ID, FlgC, FlgB, code);
CREATE TABLE IF NOT EXISTS Mkamoku2
(
  B_ID SMALLINT,
  SNo INTEGER,
  科目名 VARCHAR(40),
  FlgA SMALLINT,
  FlgB SMALLINT,
  FlgC SMALLINT,
  FlgD SMALLINT,
  FlgE SMALLINT,
  FlgF SMALLINT,
  FlgG SMALLINT,
  FlgH SMALLINT,
  FlgI SMALLINT,
  FlgJ SMALLINT,
  FlgK SMALLINT,
  FlgL SMALLINT,
  FlgAN SMALLINT,
  当初予算 MONEY,
  補正額１ MONEY,
  補正額２ MONEY,
  補正額３ MONEY,
  補正額４ MONEY,
  補正額５ MONEY,
  予算 MONEY,
  前年度予算 MONEY,
  予算増減額 MONEY,
  期首繰越 MONEY,
  前残高 MONEY,
  借方 MONEY,
  貸方 MONEY,
  残高 MONEY,
  残高合計 MONEY,
  差異 MONEY,
  比 FLOAT,
  次年度予算 MONEY,
  予算増減額２ MONEY,
  注記 VARCHAR(40),
  注記２ VARCHAR(40),
  code VARCHAR(5),
  PRIMARY KEY (B_ID, SNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBcode ON Mkamoku2 (B_ID, FlgC, FlgB, SNo);
CREATE INDEX IF NOT EXISTS CCode ON Mkamoku2 (B_ID, FlgC, code);
CREATE TABLE IF NOT EXISTS Mhojokamoku
(
  B_ID SMALLINT,
  kamoku_CD VARCHAR(5),
  hojo_CD VARCHAR(3),
  補助科目名 VARCHAR(20),
  予算 MONEY,
  期首繰越 MONEY,
  前残高 MONEY,
  借方 MONEY,
  貸方 MONEY,
  残高 MONEY,
  残高合計 MONEY,
  差異 MONEY,
  比 FLOAT,
  PRIMARY KEY (B_ID, kamoku_CD, hojo_CD) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS BUMON
(
  code INTEGER,
  Bumonmei VARCHAR(40),
  Path VARCHAR(200),
  F1 INTEGER,
  F2 INTEGER,
  F3 INTEGER,
  F4 INTEGER,
  F5 INTEGER,
  F6 INTEGER,
  F7 INTEGER,
  F8 INTEGER,
  F9 INTEGER,
  F10 INTEGER,
  F11 INTEGER,
  F12 INTEGER,
  F13 INTEGER,
  F14 INTEGER,
  F15 INTEGER,
  S1 VARCHAR(10),
  S2 VARCHAR(10),
  S3 VARCHAR(10),
  S4 VARCHAR(10),
  S5 VARCHAR(10),
  PRIMARY KEY (code) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
)sql";

}  // namespace

const platform::Cp932String& MakeTableWScript() {
  static const platform::Cp932String script = platform::Cp932String::FromUtf8(kMakeTableW);
  return script;
}

const platform::Cp932String& CBumonbetuTBQryWScript() {
  static const platform::Cp932String script = platform::Cp932String::FromUtf8(kCBumonbetuTBQryW);
  return script;
}

}  // namespace app
