/*
 * Builds the columns, keys and indexes of the scratch tables as layout values; nothing here opens
 * or creates a table. The fixed layouts declared here are function-local statics, built on the
 * first call and returned by reference, so callers share one object. The journal copies and
 * voucher templates are looked up in the folders' own layout lists, and small helpers supply the
 * column groups that repeat within or between tables.
 */
#include "app/tables/scratch_layouts.h"

#include <string>

#include "app/tables/data_folder_tables.h"
#include "app/tables/shared_columns.h"
#include "app/tables/work_folder_tables.h"

namespace app {

namespace {

// A chart row as the check list copies it: code and name with the side after
// them (`codeL`, `kamokuL`), seven flags with the side before (`LFlgA`).
TColumns CheckListGroup(const std::string& side) {
  TColumns columns = {{"code" + side, TColumnType::Character, 5}, {"kamoku" + side, TColumnType::Character, 40}};
  // Columns are added in this order, with `FlgE` before `FlgD` and no `FlgF`.
  for (const char* flag : {"FlgA", "FlgB", "FlgC", "FlgE", "FlgD", "FlgG", "FlgH"})
    columns.push_back({side + flag, TColumnType::Integer, 0});
  return columns;
}

// A voucher line as the prints show it: codes, names, amounts, texts, the
// department's name and the flags.
TColumns PrintedLineColumns() {
  // Shared by VoucherPrintLayout and JournalBookLayout, so a column changed here changes both
  // tables named `WTBL8`.
  return {Int("SNo"),           Int("Sub_No"),        Day("hizuke"),        Text("Lcode", 5),    Text("Rcode", 5),
          Text("LHcode", 3),    Text("RHcode", 3),    Text("Lkamoku", 40),  Text("Rkamoku", 40), Text("LHkamoku", 20),
          Text("RHkamoku", 20), Money("Lkingaku"),    Money("Rkingaku"),    Text("tekiyou1", 40), Text("tekiyou2", 40),
          Text("Bumonmei", 80), Text("LflgS", 2),     Text("RflgS", 2),     Small("FlgT"),       Small("FlgU"),
          Small("FlgV"),        Small("FlgW"),        Small("FlgC")};
}

// Takes the layout of `denpyou1` under another name, so a column or index added to the journal
// reaches both copies without an edit here.
TTableLayout JournalNamed(const char* name) { return FindLayout(DataFolderLayouts(), "denpyou1").Named(name); }

}  // namespace

const TTableLayout& JournalCopyLayout() {
  static const TTableLayout layout = JournalNamed("WTBL7");
  return layout;
}

const TTableLayout& CarriedJournalLayout() {
  static const TTableLayout layout = JournalNamed("w$$$");
  return layout;
}

const TTableLayout& DescriptionTotalsLayout() {
  // The key has three parts, so one code and description can have a separate row for each `FlgC`
  // value.
  static const TTableLayout layout =
      Table("WTBL7",
            Joined({{Text("code", 5), Int("FlgC"), Text("tekiyoumei", 40)},
                    Moneys({"kin0", "kinL", "kinR", "kin1", "kin2"}),
                    {Int("Cnt")}}),
            {"code", "FlgC", "tekiyoumei"});
  return layout;
}

const TTableLayout& AccountCheckListLayout() {
  // The side in the names keeps the three groups of nine columns from clashing. The key is `code`
  // alone, so `codeL` and `codeR` may repeat between rows.
  static const TTableLayout layout =
      Table("WTBL", Joined({CheckListGroup(""), CheckListGroup("L"), CheckListGroup("R")}), {"code"});
  return layout;
}

const TTableLayout& DescriptionLinesLayout() {
  // `SNo` alone identifies a line; `tekimeiID` has only a secondary index, since many lines can
  // share one description.
  static const TTableLayout layout =
      Table("WTBL",
            Joined({Integers({"SNo", "ID", "SubID"}),
                    {Text("tekimeiID", 40), Day("hizuke"), Text("tekimei", 40), Text("aitekamoku", 40)},
                    Moneys({"kurikoshi", "Lkin", "Rkin"}),
                    {Text("Phizuke", 10), Text("PID", 10)}}),
            {"SNo"}, {{"tekimeiID", {"tekimeiID"}}});
  return layout;
}

const TTableLayout& GeneralLedgerLayout() {
  namespace size = ledger_field_size;
  // The sizes come from the header's constants, so the code that cuts the texts and the columns
  // that hold them change together. No key is declared.
  static const TTableLayout layout =
      Table("WTBL2",
            {Int("SNo"), Int("Denpyou_No"), Day("hizuke"), Text("tekiyou1", size::kTekiyou),
             Text("tekiyou2", size::kTekiyou), Text("Ahojokamoku", size::kHojokamoku), Money("Lkingaku"),
             Money("Rkingaku"), Money("zandaka"), Text("aitekamoku", size::kAitekamoku),
             Text("aiteCode", size::kAiteCode), Text("Bhojokamoku", size::kHojokamoku), Small("Flg"), Small("Sub_No"),
             Text("Bumonmei", size::kBumonmei), Text("zei", size::kZei)},
            {});
  return layout;
}

// Returned by value, because the name and columns depend on the arguments; a static would keep
// those of the first call. `SNo` needs to be unique only within one `Code`.
TTableLayout FundLedgerLayout(const char* name, bool with_flg) {
  TColumns columns = {Int("Code"),        Int("SNo"),          Text("kamoku", 40),   Int("Denpyou_No"),
                      Int("denpyou_Sub"), Day("hizuke"),       Text("tekiyou1", 82), Text("tekiyou2", 40),
                      Money("Lkingaku"),  Money("Rkingaku"),   Money("zandaka"),     Text("aiteCode", 5),
                      Text("aitekamoku", 40), Int("FlgC")};
  // Added last, so the fourteen columns before it keep the same positions in both variants.
  if (with_flg) columns.push_back(Int("Flg"));
  return Table(name, columns, {"Code", "SNo"});
}

const TTableLayout& FundCheckLayout() {
  static const TTableLayout layout =
      Table("WK05",
            Joined({{Int("kamoku_ID"), Text("kamokumei", 40)}, Integers({"FlgA", "FlgB", "FlgC", "FlgH"}),
                    Numbered("kin", 1, 6, TColumnType::Money)}),
            {"kamoku_ID"});
  return layout;
}

const TTableLayout& VoucherEntryLayout() {
  static const TTableLayout layout =
      Table("wkdenpyo",
            Joined({{Int("SNo"), Real("Sub_No"), Day("Hizuke"), Text("Lcode", 5), Text("Rcode", 5), Text("LHcode", 3),
                     Text("RHcode", 3), Text("Lkamoku", 40), Text("Rkamoku", 40), Text("LHkamoku", 20),
                     Text("RHkamoku", 20), Money("LKingaku"), Money("RKingaku"), Text("tekiyou1", 40),
                     Text("tekiyou2", 40)},
                    Integers({"LflgF", "RflgF", "LflgS", "RflgS"}),
                    {Text("LkubunS", 10), Text("RkubunS", 10)},
                    Integers({"flgT", "flgU", "flgV", "flgW", "flgBumon"}),
                    {Text("Bumonmei", 20)}}),
            {"SNo", "Sub_No"});
  return layout;
}

const TTableLayout& VoucherCheckLayout() {
  // `SNo` is numbered by the table itself, so the same voucher line can be listed more than once.
  static const TTableLayout layout =
      Table("WTBL10",
            Joined({{{"SNo", TColumnType::AutoInc, 0}}, Integers({"BumonCD", "denpyoNo", "denpyoSub"}),
                    {Text("LkamokuCD", 14), Text("RkamokuCD", 14), Text("LHkamokuCD", 14), Text("RHkamokuCD", 14),
                     Day("hizuke"), Money("Lkingaku"), Money("Rkingaku"), Text("Memo", 20)}}),
            {"SNo"});
  return layout;
}

const TTableLayout& VoucherPrintLayout() {
  // The key is the added pair `SNo1`, `SNo2`; the line's own `SNo` and `Sub_No` are plain columns
  // here and may repeat.
  static const TTableLayout layout =
      Table("WTBL8", Joined({{Int("SNo1"), Int("SNo2")}, PrintedLineColumns()}), {"SNo1", "SNo2"},
            {{"hizuke", {"hizuke"}}});
  return layout;
}

const TTableLayout& JournalBookLayout() {
  // With no added pair, the voucher's own numbers are the key, so a line can appear only once.
  static const TTableLayout layout =
      Table("WTBL8", PrintedLineColumns(), {"SNo", "Sub_No"}, {{"hizuke", {"hizuke"}}});
  return layout;
}

const TTableLayout& CodeReplacementLayout() {
  // Keyed by the old code: each has one replacement, while several old codes may share a new one.
  static const TTableLayout layout = Table("Conv$$", {Text("OldCode", 5), Text("NewCode", 5)}, {"OldCode"});
  return layout;
}

const TTableLayout& OpeningSheetLayout() {
  // One row holds a left and a right account side by side, each with four amounts and six flags,
  // paired only by `SNo`.
  static const TTableLayout layout =
      Table("WTBL9",
            Joined({{Int("SNo"), Text("Lcode", 5), Text("Lkamoku", 40)}, Numbered("Lkin", 1, 4, TColumnType::Money),
                    {Text("Rcode", 5), Text("Rkamoku", 40)}, Numbered("Rkin", 1, 4, TColumnType::Money),
                    {Small("LflgA"), Small("LflgB"), Small("LflgC"), Small("LflgD"), Small("LflgE"), Small("LflgF"),
                     Small("RflgA"), Small("RflgB"), Small("RflgC"), Small("RflgD"), Small("RflgE"), Small("RflgF")}}),
            {"SNo"});
  return layout;
}

const TTableLayout& RevisedBudgetLayout() {
  // Keyed by row number and not by `code`, so a code may appear on several rows.
  static const TTableLayout layout =
      Table("WKTBL",
            Joined({{Int("SNo"), Text("code", 10), Text("kamokumei", 40)},
                    Integers({"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"}),
                    Numbered("kin", 1, 4, TColumnType::Money), {Text("Memo", 40)}}),
            {"SNo"});
  return layout;
}

// Looked up by name rather than declared again, so the columns are those of the work folder's own
// list.
const TTableLayout& TemplateHeadsLayout() { return FindLayout(WorkFolderLayouts(), "DMemH"); }

const TTableLayout& TemplateLinesLayout() { return FindLayout(WorkFolderLayouts(), "DMem"); }

}  // namespace app
