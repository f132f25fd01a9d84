/*
 * Describes tables as data: small helpers build lists of columns, Joined strings the lists
 * together, and Table puts a name and the key columns to the result. The helpers hold runs of
 * columns that several tables repeat, so a change in one reaches each table that uses it. Nothing
 * here opens or creates a table.
 */
#include "app/tables/link_layouts.h"

#include "app/tables/shared_columns.h"

namespace app {

namespace {

// The names of the two sides of a link row: the product's code and name,
// then the linked school account's.
TColumns LinkSides() {
  return {Text("Skamoku_CD", 5), Text("Skamokumei", 40), Text("Gkamoku_CD", 5), Text("Gkamokumei", 40)};
}

// The five flags a link keeps of each side: `FlgA`, `FlgB`, `FlgC`, `FlgG`,
// `FlgH` with the side's prefix ("", "S", "G").
TColumns LinkFlags(const std::string& prefix) {
  TColumns columns;
  // The prefix goes first: "S" gives SFlgA, SFlgB, SFlgC, SFlgG and SFlgH, while "" gives plain
  // FlgA and so on.
  for (const char* letter : {"A", "B", "C", "G", "H"}) columns.push_back({prefix + "Flg" + letter, TColumnType::Integer, 0});
  return columns;
}

// The fund-line link tables share one layout.
TTableLayout FundLinkTable(const char* name) {
  // Sixteen columns: three for each side, led by a number that LinkSides lacks, then five flags
  // for S and five for G.
  return Table(name,
               Joined({{Int("Skamoku_SNo"), Text("Skamoku_CD", 5), Text("Skamokumei", 40), Int("Gkamoku_SNo"),
                        Text("Gkamoku_CD", 5), Text("Gkamokumei", 40)},
                       LinkFlags("S"), LinkFlags("G")}),
               {"Skamoku_SNo"});
}

// SDkamoku, SDkamoku2, SDMkamoku and SDMkamoku2 take their flags from here, so these stay alike in
// number and type.
TColumns ProductFlags() { return AccountFlagColumns(TColumnType::Integer); }

}  // namespace

const std::vector<TTableLayout>& LinkLayouts() {
  // Built at the first call; the reference stays good until the program ends.
  static const std::vector<TTableLayout> layouts = {
      Table("Link", Joined({LinkSides(), LinkFlags("")}), {"Skamoku_CD"}),
      Table("LinkD", Joined({LinkSides(), LinkFlags("S"), LinkFlags("G")}), {"Skamoku_CD"}),
      FundLinkTable("LinkCF"),
      FundLinkTable("LinkCFD"),
  };
  return layouts;
}

const std::vector<TTableLayout>& LinkScratchLayouts() {
  // Position counts: `code` comes first in SDkamoku but last in SDkamoku2 and SDMkamoku2, so
  // columns cannot be regrouped without losing the match with the files read into them.
  static const std::vector<TTableLayout> layouts = {
      Table("SDBumon",
            Joined({{Int("code"), VarText("bumonmei", 40)}, Numbered("P", 1, 3, TColumnType::Integer),
                    Numbered("S", 1, 2, TColumnType::Varchar, 40)}),
            {"code"}),
      Table("SDkamoku", Joined({{VarText("code", 5), VarText("科目名", 40)}, ProductFlags()}), {"code"}),
      Table("SDkamoku2", Joined({{Int("SNo"), VarText("科目名", 40)}, ProductFlags(), {VarText("code", 5)}}), {"SNo"}),
      Table("SDMkamoku",
            Joined({{Int("BID"), VarText("code", 5), VarText("科目名", 40)}, ProductFlags(),
                    {Real("期首繰越"), Real("前年実績")}}),
            {"BID", "code"}),
      Table("SDMkamoku2",
            Joined({{Int("BID"), Int("SNo"), VarText("科目名", 40)}, ProductFlags(), {Real("当初予算")},
                    Numbered("補正額", 1, 5, TColumnType::Float, 0, TNumbering::FullWidth),
                    {Real("予算"), Real("前年度予算"), Real("予算増減額"), Real("次年度予算"), Real("予算増減額２"),
                     VarText("注記", 40), VarText("注記２", 40), VarText("code", 5)}}),
            {"BID", "SNo"}),
      Table("SDdenpyou1",
            {Int("SNo"), Int("Sub_No"), Day("hizuke"), VarText("Lcode", 5), VarText("Rcode", 5), VarText("LHcode", 3),
             VarText("RHcode", 3), Real("Lkingaku"), Real("Rkingaku"), VarText("tekiyou1", 40), VarText("tekiyou2", 40),
             Int("LflgS"), Int("RflgS"), Int("FlgT"), Int("FlgU"), Int("FlgV"), Int("FlgW")},
            {"SNo", "Sub_No"}),
  };
  return layouts;
}

}  // namespace app
