/*
 * Declares the work tables' layouts as data, putting them together from column makers, Numbered
 * runs and Table. A layout with a fixed name is built once, on the first call of its function, and
 * handed out as a reference that stays valid until the program ends; callers who need a variant
 * copy it through Named, Without or Resized. The borrowing schedule takes its name from the caller
 * and is therefore built anew on each call. Nothing here checks that key and index columns exist
 * in the column list, so their spelling has to match it exactly.
 */
#include "app/tables/statement_layouts.h"

#include "app/tables/shared_columns.h"

namespace app {

namespace {

// The tax tables' amounts: `kin`, then `kin0` to `kin<last>`.
TColumns TaxAmounts(int last) { return Joined({{Money("kin")}, Numbered("kin", 0, last, TColumnType::Money)}); }

}  // namespace

// The index sorts by `FlgC`, then `FlgB`, then `code`, so rows of one flag pair stand together in
// code order. Renaming one of these columns means changing the index too.
const TTableLayout& StatementLinesLayout() {
  static const TTableLayout layout =
      Table("WTBL",
            Joined({{Text("code", 5), Text("科目名", 40)},
                    Integers({"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"}),
                    Moneys({"期首繰越", "前残高", "借方", "貸方", "残高", "残高合計", "差異"}),
                    {Real("比"), Text("tekiyou", 50), Int("ruikeikubun")}}),
            {"code"}, {{"FlgCBcode", {"FlgC", "FlgB", "code"}}});
  return layout;
}

// The key is the pair, so a `code` may recur as long as its `Subcode` differs.
const TTableLayout& BasicFundScheduleLayout() {
  static const TTableLayout layout =
      Table("kihonkinmeisai",
            Joined({{Text("code", 5), Text("Subcode", 3), Text("kamoku", 40)},
                    Moneys({"kumiireyou", "kumiire", "kumiiremi"}), {Text("tekiyou", 50)}}),
            {"code", "Subcode"});
  return layout;
}

// `ID` is a plain INTEGER and not AUTOINC: the code that appends rows has to supply a different
// number for each.
const TTableLayout& BasicFundJournalLayout() {
  static const TTableLayout layout =
      Table("kihonkin",
            Joined({{Int("ID"), Text("Hcode", 3), Int("gou"), Int("rui"), Text("meisyo", 40)},
                    Moneys({"youkumi", "kumi", "mikumi"}),
                    {Text("tekiyou", 60), Int("P1"), Int("P2"), Text("S1", 20), Text("S2", 20)}}),
            {"ID"});
  return layout;
}

const TTableLayout& PropertyInventoryLayout() {
  static const TTableLayout layout =
      Table("zaisan",
            Joined({{Text("code", 5), Text("科目名", 40)}, Integers({"FlgA", "FlgB", "FlgC"}),
                    {Money("残高"), Text("注記", 100)}}),
            {"code"});
  return layout;
}

// Keyed by `Code` alone, one row per item. The texts shared with `zaisan2B` (`品名`, `面積１`, `面積２`)
// have the same sizes in both layouts; keep them equal if values are carried from one table to the
// other.
const TTableLayout& PropertyItemsLayout() {
  static const TTableLayout layout =
      Table("zaisan2A",
            Joined({{Text("Code", 5), Text("品名", 50), Text("面積１", 10), Text("面積２", 10)},
                    Moneys({"取得価格", "減価償却額", "残高合計"}), Integers({"FlgA", "FlgB", "FlgC", "FlgD", "FlgE"})}),
            {"Code"});
  return layout;
}

// `SubNo` in the key lets one `Code` have several detail rows. `備考` is written as a bare column
// because the makers have none for MEMO; its size 0 is not used.
const TTableLayout& PropertyItemDetailsLayout() {
  static const TTableLayout layout =
      Table("zaisan2B",
            Joined({{Text("Code", 5), Int("SubNo"), Text("所属", 50), Text("品名", 50), Text("面積１", 10),
                     Text("面積２", 10)},
                    Moneys({"取得価格", "減価償却額", "残高合計"}), {{"備考", TColumnType::Memo, 0}}}),
            {"Code", "SubNo"});
  return layout;
}

// `code` alone is the key, so two rows that differ just in `kubun` cannot share a code.
const TTableLayout& FixedAssetScheduleLayout() {
  static const TTableLayout layout =
      Table("koteimeisai",
            Joined({{Text("code", 5), Int("kubun"), Text("kubunmei", 40)}, Integers({"FlgA", "FlgB", "FlgC"}),
                    {Text("kamoku", 40)}, Moneys({"kisyukin", "Rkin", "Lkin", "zankin", "ruikei", "saikin"}),
                    {Text("tekiyou", 50), Int("ruikeikubun")}}),
            {"code"});
  return layout;
}

// Keyed by the running `seq`, which leaves the pair `kamoku_CD` and `hojo_CD` free to appear in
// more than one row, unlike in BorrowingScheduleLayout.
const TTableLayout& BorrowingPrintLayout() {
  static const TTableLayout layout =
      Table("kariirePR",
            Joined({Integers({"seq", "A", "B", "G1", "G2"}), {Text("kamoku_CD", 5), Text("hojo_CD", 5), Text("kamoku", 40)},
                    Moneys({"kisyukin", "Rkin", "Lkin", "zankin"}),
                    {Text("Rkin2T", 20), Text("Lkin2T", 20), Text("tekiyou1", 20), Text("tekiyou2", 30),
                     Text("tekiyou3", 100)}}),
            {"seq"});
  return layout;
}

// Returned by value because the name varies: a function-local static would keep the name of the
// first call for all later ones. The text behind c_str() is copied into the layout, so `name` need
// not outlive the call.
TTableLayout BorrowingScheduleLayout(const std::string& name) {
  return Table(name.c_str(),
               Joined({{Text("kamoku_CD", 5), Text("hojo_CD", 5), Int("kubun"), Text("kubunmei", 40)},
                       Integers({"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"}),
                       {Text("kamoku", 40)},
                       Moneys({"kisyukin", "Lkin", "Lkin2", "Rkin", "Rkin2", "zankin", "ruikei", "saikin"}),
                       {Text("tekiyou1", 20), Text("tekiyou2", 30), Text("tekiyou3", 100), Int("ruikeikubun")}}),
               {"kamoku_CD", "hojo_CD"});
}

// TaxAmounts(13) gives `kin` and `kin0` to `kin13`, which is 15 amounts; with the other five
// columns the table has 20.
const TTableLayout& StandardTaxAccountsLayout() {
  static const TTableLayout layout =
      Table("WTBL9a",
            Joined({{Text("code", 5), Int("flgC"), Text("kamoku", 40), Int("flgF")}, TaxAmounts(13), {Int("kubun")}}),
            {"code"});
  return layout;
}

// One amount fewer than in `WTBL9a`: the run ends at `kin12`. The key is `SNo`, so `denpyoNo` and
// `code` may repeat from line to line.
const TTableLayout& StandardTaxLinesLayout() {
  static const TTableLayout layout =
      Table("WTBL9b",
            Joined({{Int("SNo"), Text("denpyoNo", 8), Text("code", 5), Text("kamoku", 20), Int("flgC"), Int("flgB"),
                     Text("tekiyo", 80)},
                    TaxAmounts(12), {Day("hizuke"), Int("kubun"), Real("zeikubun")}}),
            {"SNo"});
  return layout;
}

// Uses Numbered directly instead of TaxAmounts, so the amounts are `kin1` to `kin5`, without `kin`
// or `kin0`. SimplifiedTaxLayout declares the same table name with other columns, so one database
// can hold just one of the two at a time.
const TTableLayout& StandardTaxSpecificLayout() {
  static const TTableLayout layout =
      Table("WTBL9",
            Joined({{Int("SNo"), Text("code", 5), Text("kamoku", 40), Text("tekiyo", 80)},
                    Numbered("kin", 1, 5, TColumnType::Money), {Day("hizuke"), Int("kubun")}}),
            {"SNo"});
  return layout;
}

// Keyed by `code`, where the other `WTBL9` is keyed by `SNo`. TaxAmounts(6) gives eight amounts,
// `kin` and `kin0` to `kin6`.
const TTableLayout& SimplifiedTaxLayout() {
  static const TTableLayout layout = Table("WTBL9", Joined({{Text("code", 5), Text("kamoku", 40)}, TaxAmounts(6)}), {"code"});
  return layout;
}

// Shares the name `WTBL9b` with StandardTaxLinesLayout but has a single amount, `kin`. A table
// left from one layout does not fit code written for the other.
const TTableLayout& SimplifiedTaxLinesLayout() {
  static const TTableLayout layout =
      Table("WTBL9b",
            {Int("SNo"), Text("code", 5), Text("kamoku", 40), Text("FlgS", 5), Text("tekiyo", 60), Money("kin"),
             Day("hizuke")},
            {"SNo"});
  return layout;
}

// The empty key makes the script leave out the PRIMARY KEY clause, so the table itself does not
// refuse a second row with the same `SNo` and `SubNo`. The two numbered runs give `syokumei1` to
// `syokumei5` and `yobi1` to `yobi3`.
const TTableLayout& SlipLayout() {
  static const TTableLayout layout = Table(
      "Cyosyo",
      Joined({Integers({"SNo", "SubNo"}), {Day("hiduke")}, Integers({"bumon", "kubun"}),
              {VarText("kan", 40), VarText("kou", 40), VarText("moku", 40), VarText("setu", 40), Money("kin"),
               VarText("teki1", 40), VarText("teki2", 40)},
              Numbered("syokumei", 1, 5, TColumnType::Varchar, 12), Numbered("yobi", 1, 3, TColumnType::Varchar, 100),
              {VarText("Lcode", 5), VarText("Rcode", 5), VarText("LHcode", 5), VarText("RHcode", 5), Money("Lkin"),
               Money("Rkin"), VarText("Lteki1", 40), VarText("Rteki1", 40), VarText("Lteki2", 40),
               VarText("Rteki2", 40), VarText("kamokumei", 40), VarText("kan1", 40), VarText("kou1", 40),
               VarText("moku1", 40), VarText("setu1", 40), VarText("kamokumei1", 40), VarText("Lkamokumei", 40),
               VarText("Rkamokumei", 40)}}),
      {});
  return layout;
}

}  // namespace app
