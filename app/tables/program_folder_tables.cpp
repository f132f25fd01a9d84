#include "app/tables/program_folder_tables.h"

#include "engine/components/kura_table.h"

namespace app {

namespace {

constexpr char kMakeHeadM[] = R"sql(
CREATE TABLE IF NOT EXISTS HeadM
(
  法人名 CHARACTER(100),
  施設名 CHARACTER(100),
  代表者 CHARACTER(20),
  郵便番号 CHARACTER(15),
  住所 CHARACTER(100),
  電話 CHARACTER(15),
  PM1 INTEGER,
  PM2 INTEGER,
  PM3 INTEGER,
  PM4 INTEGER,
  PM5 INTEGER,
  PM6 INTEGER,
  PM7 INTEGER,
  PM8 INTEGER,
  PM9 INTEGER,
  PM10 INTEGER,
  PM11 INTEGER,
  PM12 INTEGER,
  PM13 INTEGER,
  PM14 INTEGER,
  PM15 INTEGER,
  PassWord CHARACTER(10),
  PassWord1 CHARACTER(10),
  PassWord2 CHARACTER(10),
  PassCheck BOOLEAN,
  PathName1 CHARACTER(100),
  PathName2 CHARACTER(100),
  PathName3 CHARACTER(100),
  LANGUAGE "ANSI Standard" SORT "Default Order"
  USER MAJOR VERSION 1
);
CREATE TABLE IF NOT EXISTS Regist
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

}  // namespace

const platform::Cp932String& MakeHeadMScript() {
  static const platform::Cp932String script = platform::Cp932String::FromUtf8(kMakeHeadM);
  return script;
}

void DefinePathRec(kura::TKuraTable& table) {
  table.FieldDefs().Clear();
  table.FieldDefs().Add("No", platform::ftInteger);
  table.FieldDefs().Add(platform::Cp932String::FromUtf8("会計年度").bytes(), platform::ftString, 50);
  table.FieldDefs().Add(platform::Cp932String::FromUtf8("データパス名").bytes(), platform::ftString, 100);
  table.IndexDefs().Clear();
  table.IndexDefs().Add("", "No", platform::ixPrimary);
}

}  // namespace app
