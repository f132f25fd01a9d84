/*
 * Builds column lists and table layouts as plain values, with no state kept between calls. Small
 * makers turn a name into a single column, Numbered writes out a numbered run, and Joined puts
 * runs one after the other into the list a layout takes. The order in which columns stand in these
 * lists is the order CreateStatements writes them, so moving an entry changes the table that gets
 * created. Names are UTF-8 and are used literally, full-width digits included.
 */
#include "app/tables/shared_columns.h"

#include <utility>

namespace app {

TColumn Text(const char* name, int size) { return {name, TColumnType::Character, size}; }
TColumn VarText(const char* name, int size) { return {name, TColumnType::Varchar, size}; }
TColumn Int(const char* name) { return {name, TColumnType::Integer, 0}; }
TColumn Small(const char* name) { return {name, TColumnType::Smallint, 0}; }
TColumn Money(const char* name) { return {name, TColumnType::Money, 0}; }
TColumn Real(const char* name) { return {name, TColumnType::Float, 0}; }
TColumn Day(const char* name) { return {name, TColumnType::Date, 0}; }
TColumn Flag(const char* name) { return {name, TColumnType::Boolean, 0}; }

// The columns come out in the order of `names`; an empty list gives an empty run, which Joined
// accepts.
TColumns Integers(std::initializer_list<const char*> names) {
  TColumns columns;
  for (const char* name : names) columns.push_back(Int(name));
  return columns;
}

TColumns Moneys(std::initializer_list<const char*> names) {
  TColumns columns;
  for (const char* name : names) columns.push_back(Money(name));
  return columns;
}

TTableLayout Table(const char* name, TColumns columns, std::vector<std::string> key,
                   std::vector<TIndexLayout> indexes) {
  // Filled by position: the `false` lands in CompressFull, between the key and the indexes. A
  // member added to or moved within TTableLayout has to be matched here.
  return {name, std::move(columns), std::move(key), false, std::move(indexes)};
}

TColumns HeaderColumns(int corporation_size) {
  // Two numbering styles meet here: `PM1` to `PM5` take ASCII digits, while the `職印` run takes
  // full-width ones, `職印１` to `職印５`. The `chk` run starts at 0 and so makes six columns.
  return Joined({
      {Text("法人名", corporation_size), Text("施設名", 40), Text("代表者", 20), Text("郵便番号", 10),
       Text("住所", 40), Text("電話", 15)},
      Numbered("PM", 1, 5, TColumnType::Integer),
      {Day("会計期首"), Day("自期日"), Day("至期日"), Text("PassWord", 10), Text("PathName1", 30),
       Text("PathName2", 30)},
      Numbered("職印", 1, 5, TColumnType::Character, 8, TNumbering::FullWidth),
      {Text("開始科目code", 5), Text("開始科目名", 40), Text("終了科目code", 5), Text("終了科目名", 40),
       Text("開始補助code1", 5), Text("開始補助code2", 3), Text("終了補助code1", 5), Text("終了補助code2", 3),
       Text("K1", 40), Text("K2", 20), Text("K3", 40), Text("K4", 20)},
      Numbered("chk", 0, 5, TColumnType::Boolean),
  });
}

TColumns JournalLineColumns() {
  return {Int("SNo"),        Int("Sub_No"),     Day("hizuke"),       Text("Lcode", 5),    Text("Rcode", 5),
          Text("LHcode", 3), Text("RHcode", 3), Money("Lkingaku"),   Money("Rkingaku"),   Text("tekiyou1", 40),
          Text("tekiyou2", 40), Small("LflgS"), Small("RflgS"),      Small("FlgT"),       Small("FlgU"),
          Small("FlgV"),     Small("FlgW")};
}

TColumns AccountFlagColumns(TColumnType type) {
  TColumns columns;
  // Thirteen columns, in this order. Their size is 0, so `type` has to be one that is written
  // without a length.
  for (const char* letter : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "AN"})
    columns.push_back({std::string("Flg") + letter, type, 0});
  return columns;
}

// Makes 26 columns. The leading zero is part of the name: the sixth is `A05`, not `A5`.
TColumns AllocationColumns() { return Numbered("A", 0, 25, TColumnType::Smallint, 0, TNumbering::TwoDigits); }

// `note_type` should be a text type, since ColumnTypeText writes the 40 for CHARACTER and VARCHAR
// and drops it for the rest.
TColumns BudgetColumns(TColumnType note_type) {
  return Joined({
      {Money("当初予算")},
      Numbered("補正額", 1, 5, TColumnType::Money, 0, TNumbering::FullWidth),
      {Money("予算"), Money("前年度予算"), Money("予算増減額"), Money("期首繰越"), Money("前残高"), Money("借方"),
       Money("貸方"), Money("残高"), Money("残高合計"), Money("差異"), Real("比"), Money("次年度予算"),
       Money("予算増減額２"), {"注記", note_type, 40}, {"注記２", note_type, 40}},
  });
}

TColumns ActualsColumns() { return {Money("前年実績"), Money("差異２"), Real("実績比")}; }

TColumns SubAccountTotalColumns() {
  return {Money("予算"), Money("期首繰越"), Money("前残高"), Money("借方"),  Money("貸方"),
          Money("残高"), Money("残高合計"), Money("差異"),   Real("比")};
}

TColumns ReportLineColumns(const char* total) {
  return {Money("予算"), Money("前残高"), Money(total), Money("予算差異")};
}

// `texts` is the number of the last `S` column, so 0 leaves that run out. SettingsColumns(3, 50)
// gives `S1` to `S3` as VARCHAR(50) and 1 + 3 + 20 + 10 + 10 = 44 columns in all.
TColumns SettingsColumns(int texts, int text_size) {
  return Joined({
      {Int("ID")},
      Numbered("S", 1, texts, TColumnType::Varchar, text_size),
      Numbered("P", 1, 20, TColumnType::Integer),
      Numbered("F", 1, 10, TColumnType::Float),
      Numbered("D", 1, 10, TColumnType::Date),
  });
}

TColumns DepartmentColumns() {
  return Joined({
      {Int("code"), VarText("Bumonmei", 40), VarText("Path", 200)},
      Numbered("F", 1, 15, TColumnType::Integer),
      Numbered("S", 1, 5, TColumnType::Varchar, 10),
  });
}

}  // namespace app
