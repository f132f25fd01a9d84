/*
 * Declares the work folder's tables as data and turns them into creation scripts. The helpers in
 * the unnamed namespace give column groups that several tables share, and Joined strings them
 * together with a table's own columns, so an edit to one helper changes several tables at once. In
 * a Table call the list after the columns names the key fields, and the list after that the
 * further indexes. The work tables and the survey-form tables are kept in two separate lists, each
 * with its own script, and both lists and scripts are built once, at the first call.
 */
#include "app/tables/work_folder_tables.h"

#include "app/tables/shared_columns.h"

namespace app {

namespace {

// A survey-form table: lines by `FlgI` with the department amounts.
TTableLayout SurveyFormTable(const char* name) {
  // Five leading columns, twenty department amounts and the name make 26 columns; both survey-form
  // tables take this shape and differ in name alone.
  return Table(name,
               Joined({{Int("FlgI"), Int("FlgA"), Int("FlgB"), Int("FlgC"), Money("部門合計")},
                       Numbered("部門", 1, 20, TColumnType::Money, 0, TNumbering::FullWidth),
                       {VarText("科目名", 80)}}),
               {"FlgI"});
}

// Fifteen amounts, shared by `tukibetu` and `tukibetu2`, so that the two keep the same months.
TColumns MonthColumns() { return Numbered("M", 1, 15, TColumnType::Money); }

// The department, budget and balance columns of the breakdown by department.
TColumns BreakdownColumns() {
  // Sixty columns in three runs of twenty: the departments come first, then their budgets, then
  // their balances. The three amounts of one department are therefore twenty columns apart, not
  // side by side.
  return Joined({Numbered("部門", 1, 20, TColumnType::Money, 0, TNumbering::FullWidth),
                 Numbered("予算", 1, 20, TColumnType::Money, 0, TNumbering::FullWidth),
                 Numbered("残高", 1, 20, TColumnType::Money, 0, TNumbering::FullWidth)});
}

TColumns AccountColumns() { return Joined({{Text("code", 5), Text("科目名", 40)}, AccountFlagColumns()}); }
// Fund lines are keyed by `SNo`, not by `code`, because a line such as a total may have no code.
// The tables built on this group add `code` as a column of their own at the end and reach it
// through the index `CCode`.
TColumns FundLineColumns() { return Joined({{Int("SNo"), Text("科目名", 40)}, AccountFlagColumns()}); }

}  // namespace

// The order of this list is the order of the script. Tables that start with `B_ID` hold one set of
// rows per department, so their keys and indexes start with `B_ID` too; without it the same
// account could not stand under two departments.
const std::vector<TTableLayout>& WorkFolderLayouts() {
  // An index name does not tell its columns: `FlgCBcode` ends in `code` for `kamoku` but in `SNo`
  // for `kamoku2`. Ending in a key field gives rows of equal `FlgC` and `FlgB` a fixed order.
  // `Mkamoku` and its companions use the varying text types where `kamoku` uses the fixed ones,
  // and `wkBmn` has 30 department columns where the breakdown tables have 20, so a column group
  // cannot simply be swapped between them.
  static const std::vector<TTableLayout> layouts = {
      Table("Head", HeaderColumns(100), {}),
      Table("denpyou1", JournalLineColumns(), {"SNo", "Sub_No"}, {{"hizuke", {"hizuke", "SNo", "Sub_No"}}}),
      Table("kamoku", Joined({AccountColumns(), BudgetColumns(TColumnType::Character), ActualsColumns()}), {"code"},
            {{"FlgCBcode", {"FlgC", "FlgB", "code"}}}),
      Table("kamoku2", Joined({FundLineColumns(), BudgetColumns(TColumnType::Character), {Text("code", 5)}}),
            {"SNo"},
            {{"FlgCBcode", {"FlgC", "FlgB", "SNo"}}, {"CCode", {"FlgC", "code"}}, {"FlgH", {"FlgH"}}}),
      Table("hojokamoku",
            Joined({{Text("kamoku_CD", 5), Text("hojo_CD", 3), Text("補助科目名", 20)}, SubAccountTotalColumns()}),
            {"kamoku_CD", "hojo_CD"}),
      Table("tukibetu", Joined({AccountColumns(), ReportLineColumns("月合計"), MonthColumns()}), {"code"},
            {{"FlgCBcode", {"FlgC", "FlgB", "code"}}}),
      Table("tukibetu2", Joined({FundLineColumns(), ReportLineColumns("月合計"), MonthColumns(), {Text("code", 5)}}),
            {"SNo"}, {{"FlgCBcode", {"FlgC", "FlgB", "SNo"}}, {"CCode", {"FlgC", "code"}}}),
      Table("Bumonbetu", Joined({AccountColumns(), ReportLineColumns("部門合計"), BreakdownColumns()}), {"code"},
            {{"FlgCBcode", {"FlgC", "FlgB", "code"}}}),
      Table("Bumonbetu2",
            Joined({FundLineColumns(), ReportLineColumns("部門合計"), BreakdownColumns(), {Text("code", 5)}}),
            {"SNo"}, {{"FlgCBSNo", {"FlgC", "FlgB", "SNo"}}, {"CCode", {"FlgC", "code"}}}),
      Table("WKTBL0", {Small("renNo"), Text("code1", 5), Small("F")}, {"renNo"}),
      Table("WKTBL1", {Text("code1", 5), Small("renNo"), Text("code2", 5), Small("F")}, {"code1", "renNo"}),
      Table("TEKIYOU", {Text("code1", 5), Text("code2", 5), Small("RenNo"), Text("摘要名", 60), Small("BMNFlg")},
            {"code1", "code2", "RenNo"}),
      Table("DMemH", {Int("GID"), Int("ID"), Text("Name", 20)}, {"GID", "ID"}),
      Table("DMem",
            Joined({{Int("GID")}, JournalLineColumns(),
                    {Text("Lkamoku", 40), Text("Rkamoku", 40), Text("LHkamoku", 20), Text("RHkamoku", 20),
                     Text("Bumonmei", 20)}}),
            {"GID", "SNo", "Sub_No"}, {{"hizuke", {"hizuke"}}}),
      Table("InputMoto",
            {Int("SNo"), Int("Sub_No"), Day("hizuke"), Text("ACode", 5), Text("AHCode", 3), Text("BCode", 5),
             Text("BHcode", 3), Money("Okingaku"), Money("Ikingaku"), Text("tekiyou1", 40), Text("tekiyou2", 40),
             Small("LflgS"), Small("RflgS"), Small("FlgT"), Small("FlgU"), Small("FlgV"), Small("FlgW")},
            {"SNo", "Sub_No"}),
      Table("wdenpyo",
            Joined({JournalLineColumns(),
                    {Text("Lkamokumei", 40), Text("Rkamokumei", 40), Text("LHkamokumei", 20), Text("RHkamokumei", 20),
                     Flag("chkmdy")}}),
            {"SNo", "Sub_No"}, {{"hizuke", {"hizuke", "SNo", "Sub_No"}}}),
      Table("wkBmn",
            Joined({{Int("SNo")}, AccountColumns(), ReportLineColumns("部門合計"),
                    Numbered("部門", 1, 30, TColumnType::Money, 0, TNumbering::FullWidth)}),
            {"SNo"}, {{"Code", {"Code"}}, {"FlgCBSNo", {"FlgC", "FlgB", "SNo"}}, {"CCode", {"FlgC", "code"}}}),
      Table("Mkamoku",
            Joined({{Small("B_ID"), VarText("code", 5), VarText("科目名", 40)}, AccountFlagColumns(),
                    BudgetColumns(TColumnType::Varchar), ActualsColumns(), {Int("SNo")}}),
            {"B_ID", "code"}, {{"FlgCBcode", {"B_ID", "FlgC", "FlgB", "code"}}}),
      Table("Mkamoku2",
            Joined({{Small("B_ID"), Int("SNo"), VarText("科目名", 40)}, AccountFlagColumns(),
                    BudgetColumns(TColumnType::Varchar), {VarText("code", 5)}}),
            {"B_ID", "SNo"}, {{"FlgCBcode", {"B_ID", "FlgC", "FlgB", "SNo"}}, {"CCode", {"B_ID", "FlgC", "code"}}}),
      Table("Mhojokamoku",
            Joined({{Small("B_ID"), VarText("kamoku_CD", 5), VarText("hojo_CD", 3), VarText("補助科目名", 20)},
                    SubAccountTotalColumns()}),
            {"B_ID", "kamoku_CD", "hojo_CD"}),
      Table("BUMON", DepartmentColumns(), {"code"}),
  };
  return layouts;
}

const std::vector<TTableLayout>& SurveyFormLayouts() {
  static const std::vector<TTableLayout> layouts = {SurveyFormTable("CBumonbetu"), SurveyFormTable("CBumonbetu2")};
  return layouts;
}

const platform::Cp932String& MakeTableWScript() {
  // Covers the whole list, so a table added to WorkFolderLayouts enters the script without a
  // change here.
  static const platform::Cp932String script = CreateScript(WorkFolderLayouts());
  return script;
}

const platform::Cp932String& CBumonbetuTBQryWScript() {
  // Built from its own list, which keeps these two tables out of the work-folder script.
  static const platform::Cp932String script = CreateScript(SurveyFormLayouts());
  return script;
}

}  // namespace app
