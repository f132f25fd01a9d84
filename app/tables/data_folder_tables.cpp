#include "app/tables/data_folder_tables.h"

#include <strings.h>

#include <sstream>

namespace app {

namespace {

// One statement per table, each followed by its secondary indexes.
constexpr char kMakeTableA[] = R"sql(
CREATE TABLE IF NOT EXISTS Head
(
  法人名 CHARACTER(40),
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
CREATE INDEX IF NOT EXISTS Lcode ON denpyou1 (Lcode, FlgT);
CREATE INDEX IF NOT EXISTS Rcode ON denpyou1 (Rcode, FlgT);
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
  A00 SMALLINT,
  A01 SMALLINT,
  A02 SMALLINT,
  A03 SMALLINT,
  A04 SMALLINT,
  A05 SMALLINT,
  A06 SMALLINT,
  A07 SMALLINT,
  A08 SMALLINT,
  A09 SMALLINT,
  A10 SMALLINT,
  A11 SMALLINT,
  A12 SMALLINT,
  A13 SMALLINT,
  A14 SMALLINT,
  A15 SMALLINT,
  A16 SMALLINT,
  A17 SMALLINT,
  A18 SMALLINT,
  A19 SMALLINT,
  A20 SMALLINT,
  A21 SMALLINT,
  A22 SMALLINT,
  A23 SMALLINT,
  A24 SMALLINT,
  A25 SMALLINT,
  B00 SMALLINT,
  B01 SMALLINT,
  B02 SMALLINT,
  B03 SMALLINT,
  B04 SMALLINT,
  B05 SMALLINT,
  B06 SMALLINT,
  B07 SMALLINT,
  B08 SMALLINT,
  B09 SMALLINT,
  B10 SMALLINT,
  B11 SMALLINT,
  B12 SMALLINT,
  B13 SMALLINT,
  B14 SMALLINT,
  B15 SMALLINT,
  B16 SMALLINT,
  B17 SMALLINT,
  B18 SMALLINT,
  B19 SMALLINT,
  B20 SMALLINT,
  B21 SMALLINT,
  B22 SMALLINT,
  B23 SMALLINT,
  B24 SMALLINT,
  B25 SMALLINT,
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
  A00 SMALLINT,
  A01 SMALLINT,
  A02 SMALLINT,
  A03 SMALLINT,
  A04 SMALLINT,
  A05 SMALLINT,
  A06 SMALLINT,
  A07 SMALLINT,
  A08 SMALLINT,
  A09 SMALLINT,
  A10 SMALLINT,
  A11 SMALLINT,
  A12 SMALLINT,
  A13 SMALLINT,
  A14 SMALLINT,
  A15 SMALLINT,
  A16 SMALLINT,
  A17 SMALLINT,
  A18 SMALLINT,
  A19 SMALLINT,
  A20 SMALLINT,
  A21 SMALLINT,
  A22 SMALLINT,
  A23 SMALLINT,
  A24 SMALLINT,
  A25 SMALLINT,
  code CHARACTER(5),
  PRIMARY KEY (SNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS CCode ON kamoku2 (FlgC, code);
CREATE INDEX IF NOT EXISTS FlgCBcode ON kamoku2 (FlgC, FlgB, SNo);
CREATE TABLE IF NOT EXISTS hojokamoku
(
  kamoku_CD CHARACTER(5),
  hojo_CD CHARACTER(3),
  補助科目名 CHARACTER(20),
  PRIMARY KEY (kamoku_CD, hojo_CD) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS Mkamoku
(
  B_ID SMALLINT,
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
  PRIMARY KEY (B_ID, code) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBcode ON Mkamoku (B_ID, FlgC, FlgB, code);
CREATE TABLE IF NOT EXISTS Mkamoku2
(
  B_ID SMALLINT,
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
  PRIMARY KEY (B_ID, SNo) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE INDEX IF NOT EXISTS FlgCBcode ON Mkamoku2 (B_ID, FlgC, FlgB, SNo);
CREATE INDEX IF NOT EXISTS CCode ON Mkamoku2 (B_ID, FlgC, code);
CREATE TABLE IF NOT EXISTS Mhojokamoku
(
  B_ID SMALLINT,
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
  PRIMARY KEY (B_ID, kamoku_CD, hojo_CD) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS Regist2
(
  ID INTEGER,
  S1 VARCHAR(50),
  S2 VARCHAR(50),
  S3 VARCHAR(50),
  S4 VARCHAR(50),
  S5 VARCHAR(50),
  S6 VARCHAR(50),
  S7 VARCHAR(50),
  S8 VARCHAR(50),
  S9 VARCHAR(50),
  S10 VARCHAR(50),
  S11 VARCHAR(50),
  S12 VARCHAR(50),
  S13 VARCHAR(50),
  S14 VARCHAR(50),
  S15 VARCHAR(50),
  S16 VARCHAR(50),
  S17 VARCHAR(50),
  S18 VARCHAR(50),
  S19 VARCHAR(50),
  S20 VARCHAR(50),
  P1 INTEGER,
  P2 INTEGER,
  P3 INTEGER,
  P4 INTEGER,
  P5 INTEGER,
  P6 INTEGER,
  P7 INTEGER,
  P8 INTEGER,
  P9 INTEGER,
  P10 INTEGER,
  P11 INTEGER,
  P12 INTEGER,
  P13 INTEGER,
  P14 INTEGER,
  P15 INTEGER,
  P16 INTEGER,
  P17 INTEGER,
  P18 INTEGER,
  P19 INTEGER,
  P20 INTEGER,
  F1 FLOAT,
  F2 FLOAT,
  F3 FLOAT,
  F4 FLOAT,
  F5 FLOAT,
  F6 FLOAT,
  F7 FLOAT,
  F8 FLOAT,
  F9 FLOAT,
  F10 FLOAT,
  D1 DATE,
  D2 DATE,
  D3 DATE,
  D4 DATE,
  D5 DATE,
  D6 DATE,
  D7 DATE,
  D8 DATE,
  D9 DATE,
  D10 DATE,
  PRIMARY KEY (ID) COMPRESS FULL
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS kariire
(
  kamoku_CD CHARACTER(5),
  hojo_CD CHARACTER(3),
  bumon INTEGER,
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
  補助金 MONEY,
  利率 CHARACTER(5),
  利息 MONEY,
  利息補助 MONEY,
  返済期限 CHARACTER(15),
  使途 CHARACTER(20),
  種類 CHARACTER(20),
  地番 CHARACTER(20),
  帳簿価額 MONEY,
  PRIMARY KEY (kamoku_CD, hojo_CD) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS syohizei
(
  zeiID INTEGER,
  zeimei CHARACTER(20),
  zeiritu FLOAT,
  kubun INTEGER,
  P1 FLOAT,
  P2 FLOAT,
  P3 FLOAT,
  P4 FLOAT,
  P5 FLOAT,
  S1 CHARACTER(20),
  S2 CHARACTER(20),
  S3 CHARACTER(20),
  PRIMARY KEY (zeiID) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
)sql";

// zeiID (rate generation × 10 + class), name, factor, class; then the factor
// in percent, the national rate in percent, and the local tax's ratio to the
// national tax as numerator and denominator. P5 and S1 to S3 stay empty.
constexpr const char* kSyohizeiSeed[] = {
    "0,非課税科目,1.05,0,105,4,25,100,,,,",
    "1,課税科目,1.05,1,105,4,25,100,,,,",
    "2,課税個別対応科目,1.05,2,105,4,25,100,,,,",
    "3,使途特定の特定収入,1.05,3,105,4,25,100,,,,",
    "4,使途不特定の特定収入,1.05,4,105,4,25,100,,,,",
    "10,非課税科目,1.08,0,108,6.3,17,63,,,,",
    "11,課税科目,1.08,1,108,6.3,17,63,,,,",
    "12,課税個別対応科目,1.08,2,108,6.3,17,63,,,,",
    "13,使途特定の特定収入,1.08,3,108,6.3,17,63,,,,",
    "14,使途不特定の特定収入,1.08,4,108,6.3,17,63,,,,",
    "20,非課税科目,1.1,0,110,7.8,22,78,,,,",
    "21,課税科目,1.1,1,110,7.8,22,78,,,,",
    "22,課税個別対応科目,1.1,2,110,7.8,22,78,,,,",
    "23,使途特定の特定収入,1.1,3,110,7.8,22,78,,,,",
    "24,使途不特定の特定収入,1.1,4,110,7.8,22,78,,,,",
};

}  // namespace

const platform::Cp932String& MakeTableAScript() {
  static const platform::Cp932String script = platform::Cp932String::FromUtf8(kMakeTableA);
  return script;
}

namespace {

// The table a statement of the script makes or indexes: the word after
// "CREATE TABLE IF NOT EXISTS", or after "ON" in an index statement.
std::string StatementTable(const std::string& statement) {
  std::istringstream words(statement);
  std::string word, previous, table;
  bool index = false;
  while (words >> word) {
    if (word == "INDEX") index = true;
    if (!index && previous == "EXISTS") return word;
    if (index && previous == "ON") return word;
    previous = word;
  }
  return {};
}

}  // namespace

platform::Cp932String MakeTableAScriptFor(const std::vector<std::string>& tables) {
  std::string script;
  std::istringstream statements(kMakeTableA);
  for (std::string statement; std::getline(statements, statement, ';');) {
    const std::string table = StatementTable(statement);
    for (const std::string& wanted : tables)
      if (!table.empty() && strcasecmp(table.c_str(), wanted.c_str()) == 0) script += statement + ";";
  }
  return platform::Cp932String::FromUtf8(script);
}

const std::vector<platform::Cp932String>& SyohizeiSeedLines() {
  static const std::vector<platform::Cp932String> lines = [] {
    std::vector<platform::Cp932String> result;
    for (const char* line : kSyohizeiSeed) result.push_back(platform::Cp932String::FromUtf8(line));
    return result;
  }();
  return lines;
}

}  // namespace app
