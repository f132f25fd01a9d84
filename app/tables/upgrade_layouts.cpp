#include "app/tables/upgrade_layouts.h"

#include <cstdio>
#include <string>

namespace app {

namespace {

constexpr char kMdfHead[] = R"sql(
CREATE TABLE IF NOT EXISTS Head$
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
)sql";

constexpr char kBumonUpgrade[] = R"sql(
CREATE TABLE IF NOT EXISTS BUMON$
(
  code INTEGER,
  Bumonmei CHARACTER(40),
  Path CHARACTER(200),
  F1 INTEGER,
  F2 INTEGER,
  F3 INTEGER,
  PRIMARY KEY (code) COMPRESS NONE
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
)sql";

constexpr char kRegistUpgrade[] = R"sql(
CREATE TABLE IF NOT EXISTS Regist$
(
  ID INTEGER,
  S1 VARCHAR(100),
  S2 VARCHAR(100),
  S3 VARCHAR(100),
  S4 VARCHAR(100),
  S5 VARCHAR(100),
  S6 VARCHAR(100),
  S7 VARCHAR(100),
  S8 VARCHAR(100),
  S9 VARCHAR(100),
  S10 VARCHAR(100),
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
)sql";

constexpr char kMakekamoku2[] = R"sql(
CREATE TABLE IF NOT EXISTS kamoku2$$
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
CREATE INDEX IF NOT EXISTS CCode ON kamoku2$$ (FlgC, code);
CREATE INDEX IF NOT EXISTS FlgCBcode ON kamoku2$$ (FlgC, FlgB, SNo);
)sql";

// Column names stand bare: the SQL dialect reads a double-quoted text in a
// column definition as a text constant, not as a name.
constexpr char kHeadMAddPathName3[] = R"sql(Alter Table "HeadM" Add PathName3 CHARACTER(100))sql";
constexpr char kMkamokuAddActuals[] =
    R"sql(Alter Table Mkamoku Add 前年実績 MONEY, Add 差異２ MONEY,ADD 実績比 FLOAT)sql";
constexpr char kTekiyouAddBMNFlg[] = R"sql(Alter Table "TEKIYOU" Add BMNFlg SMALLINT)sql";

}  // namespace

const platform::Cp932String& MdfHeadScript() {
  static const platform::Cp932String script = platform::Cp932String::FromUtf8(kMdfHead);
  return script;
}

const platform::Cp932String& BumonUpgradeScript() {
  static const platform::Cp932String script = platform::Cp932String::FromUtf8(kBumonUpgrade);
  return script;
}

const platform::Cp932String& RegistUpgradeScript() {
  static const platform::Cp932String script = platform::Cp932String::FromUtf8(kRegistUpgrade);
  return script;
}

const platform::Cp932String& Makekamoku2Script() {
  static const platform::Cp932String script = platform::Cp932String::FromUtf8(kMakekamoku2);
  return script;
}

const platform::Cp932String& HeadMAddPathName3() {
  static const platform::Cp932String statement = platform::Cp932String::FromUtf8(kHeadMAddPathName3);
  return statement;
}

const platform::Cp932String& MkamokuAddActuals() {
  static const platform::Cp932String statement = platform::Cp932String::FromUtf8(kMkamokuAddActuals);
  return statement;
}

// "Alter Table kamoku " followed by "Add B%.2d Integer, " for 00 to 25: the
// item list ends at the statement's end after the last comma.
const platform::Cp932String& JournalAddCodeIndexes() {
  static const platform::Cp932String statements(
      "CREATE INDEX IF NOT EXISTS Lcode ON denpyou1 (Lcode, FlgT);\n"
      "CREATE INDEX IF NOT EXISTS Rcode ON denpyou1 (Rcode, FlgT)");
  return statements;
}

const platform::Cp932String& KamokuAddDisplayMarks() {
  static const platform::Cp932String statement = [] {
    std::string text = "Alter Table kamoku ";
    for (int number = 0; number <= 25; ++number) {
      char clause[32];
      std::snprintf(clause, sizeof clause, "Add B%.2d Integer, ", number);
      text += clause;
    }
    return platform::Cp932String(text);
  }();
  return statement;
}

const platform::Cp932String& TekiyouAddBMNFlg() {
  static const platform::Cp932String statement = platform::Cp932String::FromUtf8(kTekiyouAddBMNFlg);
  return statement;
}

}  // namespace app
