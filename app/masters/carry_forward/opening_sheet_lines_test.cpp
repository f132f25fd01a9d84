// The opening balance sheet's lines: the pairing of both sides, the options
// and the closing line by product code; and the work table it fills.

#include "app/masters/carry_forward/opening_sheet_lines.h"

#include <gtest/gtest.h>

#include "app/masters/carry_forward/testing/opening_fixture.h"
#include "engine/components/kura_table.h"

namespace app {
namespace {

// Builds one balance-sheet row whose name equals its code. flg_e and flg_g default to empty, so a
// chart entry spells them out only where the row is meant to be left out with the small items:
// 10300 carries FlgE 1 and 10400 carries FlgG 510, and both vanish from the layouts with
// SmallItems 1.
TSheetSource SheetRow(const char* code, int side, int level, TOpeningAmount opening, TOpeningFlag flg_e = {},
                      TOpeningFlag flg_g = {}) {
  TSheetSource row;
  row.code = code;
  row.name = code;
  row.FlgA = level;
  row.FlgB = 1;
  row.FlgC = side;
  row.FlgE = flg_e;
  row.FlgG = flg_g;
  row.Opening = opening;
  return row;
}

// The totals agree with the items: 100 + 200 + 10 gives 310 on the debit side, and the only credit
// item with an amount, 20100, gives 50. Two items, 10400 and 20200, have an empty balance to
// exercise the zero-account option, and 29800 at level 9 appears in none of the expected layouts.
std::vector<TSheetSource> SheetChart() {
  return {
      SheetRow("10000", 0, 3, 310),  SheetRow("10100", 0, 0, 100),        SheetRow("10200", 0, 0, 200),
      SheetRow("10300", 0, 0, 10, 1), SheetRow("10400", 0, 0, {}, {}, 510), SheetRow("19000", 0, 5, 310),
      SheetRow("20000", 1, 3, 50),   SheetRow("20100", 1, 0, 50),         SheetRow("20200", 1, 0, {}),
      SheetRow("20300", 1, 10, 260), SheetRow("29000", 1, 4, 50),         SheetRow("29800", 1, 9, {}),
      SheetRow("29900", 1, 5, 50),
  };
}

// "number:left|right" per line, codes or "" for an empty half.
std::vector<std::string> Layout(const TSheetLines& lines) {
  // Flattens the lines to texts so that one vector comparison checks the numbers, the pairing and
  // the empty halves together. A line with neither half reads "1000:|".
  std::vector<std::string> texts;
  for (const auto& [number, line] : lines)
    texts.push_back(std::to_string(number) + ":" + (line.left ? line.left->code : "") + "|" +
                    (line.right ? line.right->code : ""));
  return texts;
}

TEST(OpeningSheetPairing, SidesPairByPlaceAndTheTotalsCloseTheSheet) {
  struct Case {
    const char* name;
    const char* product;
    TSheetOptions options;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"small items left out: 3 debit and 5 credit rows", "vesQ7K3", {0, 1},
       {"1:10000|20000", "2:10100|20100", "3:10200|20200", "4:|20300", "5:|29000", "1000:19000|29900"}},
      {"everything printed, level 10 among the pairs", "vesQ7K3", {0, 0},
       {"1:10000|20000", "2:10100|20100", "3:10200|20200", "4:10300|20300", "5:10400|29000", "1000:19000|29900"}},
      {"zero accounts left out close up", "vesQ7K3", {1, 0},
       {"1:10000|20000", "2:10100|20100", "3:10200|20300", "4:10300|29000", "1000:19000|29900"}},
      {"level 5 among the pairs, no closing totals", "vesW8K3", {0, 1},
       {"1:10000|20000", "2:10100|20100", "3:10200|20200", "4:19000|20300", "5:|29000", "6:|29900", "1000:|"}},
      {"level 5 not printed at all", "vesT8K3", {0, 1},
       {"1:10000|20000", "2:10100|20100", "3:10200|20200", "4:|20300", "5:|29000", "1000:|"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Layout(PairOpeningSheet(SheetChart(), c.options, OpeningVariantOf(c.product))), c.lines) << c.name;
}

class OpeningSheetTableTest : public testing::OpeningFolderTest {
 protected:
  OpeningSheetTableTest() { WriteOpeningBook(); }
};

TEST_F(OpeningSheetTableTest, TheWorkTableHoldsBothHalvesAndTheClosingLine) {
  SetOpening(1, "10100", 700);
  SetOpening(1, "19000", 700);
  SetOpening(1, "20100", 700);
  SetOpening(1, "29900", 700);
  kura::TKuraTable source;
  const std::vector<TSheetSource> rows = ReadSheetSources(source, 1);
  EXPECT_EQ(rows.size(), 11u) << "the activity row is no balance-sheet row";
  WriteOpeningSheetTable(PairOpeningSheet(rows, {}, OpeningVariantOf("vesQ7K3")));
  // The second run has to replace the rows of the first; if they stayed in the table, the count of
  // 6 below could not hold.
  WriteOpeningSheetTable(PairOpeningSheet(rows, {}, OpeningVariantOf("vesQ7K3")));  // made again
  const auto lines = Rows("WWW", "SELECT SNo, Lcode, Lkamoku, Lkin1, Rcode, Rkin1, RflgA, Lkin4 FROM WTBL9 ORDER BY SNo");
  ASSERT_EQ(lines.size(), 6u);
  // Lines are checked by position: index 1 is SNo 2, and index 5 is the closing line, whose SNo is
  // 1000 and not 6.
  EXPECT_EQ(lines[1], (std::vector<std::string>{"2", "10100", "土地", "700", "20100", "700", "0", ""}));
  // Five debit rows face four credit rows here, so the fifth line has no right half and its
  // right-hand fields stay empty. The empty balance of 10400 is stored as empty too, not as 0.
  EXPECT_EQ(lines[4], (std::vector<std::string>{"5", "10400", "資産差額", "", "", "", "", ""}));
  EXPECT_EQ(lines[5], (std::vector<std::string>{"1000", "19000", "資産の部合計", "700", "29900", "700", "5", ""}));
}

}  // namespace
}  // namespace app
