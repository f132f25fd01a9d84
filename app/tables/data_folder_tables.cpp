/*
 * Declares the tables of a fiscal year's folder once, as layouts, and derives the creation scripts
 * from them. MakeTableAScript covers the whole list and MakeTableAScriptFor a selection, so both
 * give a table the same fields and keys. The layouts, the full script and the seed lines are built
 * at the first call and kept for the life of the program, which lets callers hold the returned
 * references.
 */
#include "app/tables/data_folder_tables.h"

#include <strings.h>

#include "app/tables/shared_columns.h"

namespace app {

namespace {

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

// The tables whose key starts with B_ID hold rows per department, while kamoku, kamoku2 and
// hojokamoku have the same account keys without it. In denpyou1 the hizuke index goes on with SNo
// and Sub_No, so lines of one date come in number order. The list order is the order of the
// statements in the scripts.
const std::vector<TTableLayout>& DataFolderLayouts() {
  static const std::vector<TTableLayout> layouts = {
      Table("Head", HeaderColumns(40), {}),
      Table("denpyou1", JournalLineColumns(), {"SNo", "Sub_No"},
            {{"hizuke", {"hizuke", "SNo", "Sub_No"}}, {"Lcode", {"Lcode", "FlgT"}}, {"Rcode", {"Rcode", "FlgT"}}}),
      Table("BUMON", DepartmentColumns(), {"code"}),
      Table("kamoku",
            Joined({{Text("code", 5), Text("科目名", 40)}, AccountFlagColumns(), AllocationColumns(),
                    Numbered("B", 0, 25, TColumnType::Smallint, 0, TNumbering::TwoDigits)}),
            {"code"}, {{"FlgCBcode", {"FlgC", "FlgB", "code"}}}),
      Table("kamoku2",
            Joined({{Int("SNo"), Text("科目名", 40)}, AccountFlagColumns(), AllocationColumns(), {Text("code", 5)}}),
            {"SNo"}, {{"CCode", {"FlgC", "code"}}, {"FlgCBcode", {"FlgC", "FlgB", "SNo"}}}),
      Table("hojokamoku", {Text("kamoku_CD", 5), Text("hojo_CD", 3), Text("補助科目名", 20)}, {"kamoku_CD", "hojo_CD"}),
      Table("Mkamoku",
            Joined({{Small("B_ID"), Text("code", 5), Text("科目名", 40)}, AccountFlagColumns(),
                    BudgetColumns(TColumnType::Character), ActualsColumns()}),
            {"B_ID", "code"}, {{"FlgCBcode", {"B_ID", "FlgC", "FlgB", "code"}}}),
      Table("Mkamoku2",
            Joined({{Small("B_ID"), Int("SNo"), Text("科目名", 40)}, AccountFlagColumns(),
                    BudgetColumns(TColumnType::Character), {Text("code", 5)}}),
            {"B_ID", "SNo"}, {{"FlgCBcode", {"B_ID", "FlgC", "FlgB", "SNo"}}, {"CCode", {"B_ID", "FlgC", "code"}}}),
      Table("Mhojokamoku",
            Joined({{Small("B_ID"), Text("kamoku_CD", 5), Text("hojo_CD", 3), Text("補助科目名", 20)},
                    SubAccountTotalColumns()}),
            {"B_ID", "kamoku_CD", "hojo_CD"}),
      {"Regist2", SettingsColumns(20, 50), {"ID"}, true, {}},
      Table("kariire",
            Joined({{Text("kamoku_CD", 5), Text("hojo_CD", 3), Int("bumon"), Text("補助科目名", 20)},
                    SubAccountTotalColumns(),
                    {Money("補助金"), Text("利率", 5), Money("利息"), Money("利息補助"), Text("返済期限", 15),
                     Text("使途", 20), Text("種類", 20), Text("地番", 20), Money("帳簿価額")}}),
            {"kamoku_CD", "hojo_CD"}),
      Table("syohizei",
            Joined({{Int("zeiID"), Text("zeimei", 20), Real("zeiritu"), Int("kubun")},
                    Numbered("P", 1, 5, TColumnType::Float), Numbered("S", 1, 3, TColumnType::Character, 20)}),
            {"zeiID"}),
  };
  return layouts;
}

const platform::Cp932String& MakeTableAScript() {
  static const platform::Cp932String script = CreateScript(DataFolderLayouts());
  return script;
}

// The outer loop runs over the layouts, so the order of the argument does not matter: {"mkamoku",
// "bumon"} yields BUMON first, then Mkamoku. A name that matches no layout adds nothing and raises
// no error, so a misspelt one shows up only as a table that was not made.
platform::Cp932String MakeTableAScriptFor(const std::vector<std::string>& tables) {
  std::vector<TTableLayout> wanted;
  for (const TTableLayout& layout : DataFolderLayouts()) {
    for (const std::string& name : tables)
      if (strcasecmp(layout.Name.c_str(), name.c_str()) == 0) wanted.push_back(layout);
  }
  return CreateScript(wanted);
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
