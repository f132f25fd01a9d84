// The opening balance sheet's print: "印　刷　Ａ" on a department's rows, the
// prepared pages' texts, the layout's settings, and the refused boxes.
// KURA_REPORT_OUTPUT_DIR=folder keeps a PDF of the sheet to look at.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/masters/carry_forward/opening_sheet_print.h"
#include "app/masters/carry_forward/opening_sheet_view.h"
#include "app/masters/carry_forward/testing/opening_fixture.h"
#include "app/program/program.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::testing::PreparedTextsNamed;

// Stands in for the preview: it prepares the same pages as the program but keeps them instead of
// showing a window. The print count separates a refused print, 0, from a completed one, 1.
class SheetPreparer : public TOpeningSheetPrinter {
 public:
  explicit SheetPreparer(TDM& dm) : dm_(dm) {}
  void PrintSheet(platform::TDataSet& lines, const TOpeningSheetJob& job) override {
    prepared = PrepareOpeningSheet(lines, dm_, job);
    ++prints;
  }
  platform::TPreparedReport prepared;
  int prints = 0;

 private:
  TDM& dm_;
};

class OpeningSheetPrintTest : public testing::OpeningFolderTest {
 protected:
  OpeningSheetPrintTest() {
    platform::testing::TestQtApplication();
    WriteOpeningBook();
    Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
    // The figures are stored with their totals already worked out, since printing recalculates
    // nothing: 250,000,000 + 480,000,000 + 120,000 gives the 730,120,000 of 10000 and 19000.
    const std::pair<const char*, std::int64_t> amounts[] = {
        {"10000", 730120000}, {"10100", 250000000}, {"10200", 480000000}, {"10300", 120000}, {"19000", 730120000},
        {"20000", 90000000},  {"20100", 90000000},  {"20200", 640120000}, {"29000", 90000000}, {"29900", 90000000}};
    for (const auto& [code, amount] : amounts) SetOpening(1, code, amount);
  }

  SheetPreparer printer_{DM()};
};

// With small items left out, three debit rows face four credit rows, so four paired lines and the
// closing line make five texts per column. The fourth left name and amount are empty because the
// credit side is longer.
TEST_F(OpeningSheetPrintTest, BothSidesWithTheTotalsOnTheLastLine) {
  OpeningSheetModel model(Program(), printer_);
  model.Options.SmallItems = 1;
  model.Button1Click();
  ASSERT_EQ(printer_.prints, 1);
  EXPECT_EQ(PreparedTextsNamed(printer_.prepared, "TitleText"), (std::vector<std::string>{"開始貸借対照表"}));
  EXPECT_EQ(PreparedTextsNamed(printer_.prepared, "LeftName"),
            (std::vector<std::string>{"固定資産", "土地", "建物", "", "資産の部合計"}));
  EXPECT_EQ(PreparedTextsNamed(printer_.prepared, "RightName"),
            (std::vector<std::string>{"負債の部", "借入金", "基本金", "負債の部合計", "負債及び基本金の部合計"}));
  // The 120,000 of the small item 10300 is not printed on a line of its own, yet it remains part
  // of the printed totals: the two items shown add up to 730,000,000 only.
  EXPECT_EQ(PreparedTextsNamed(printer_.prepared, "LeftAmount"),
            (std::vector<std::string>{"730,120,000", "250,000,000", "480,000,000", "", "730,120,000"}));
  EXPECT_EQ(PreparedTextsNamed(printer_.prepared, "CorporationText"), (std::vector<std::string>{"学校法人見本学園"}));
  EXPECT_EQ(PreparedTextsNamed(printer_.prepared, "PageText"), (std::vector<std::string>{"1"}));
  EXPECT_TRUE(model.PrintEnabled());
  platform::testing::KeepReportPdf(printer_.prepared, "opening_balance_sheet.pdf");
}

// A bad row height or font size must give one message and no print. A bad margin must print
// without a message.
TEST_F(OpeningSheetPrintTest, BoxesThatAreNotWholeNumbers) {
  struct Case {
    const char* row_height;
    const char* font_size;
    const char* left_margin;
    bool prints;
  };
  const Case cases[] = {
      {"x", "9", "20", false},
      {"5", "", "20", false},
      {"5", "9", "a", true},  // the margin becomes 0
  };
  for (const Case& c : cases) {
    // Message boxes, printer and model are made anew for each case, so the counts below belong to
    // that case alone and are 0 or 1.
    platform::testing::ScriptedMessageBoxes boxes;
    SheetPreparer printer(DM());
    OpeningSheetModel model(Program(), printer);
    model.RowHeight = Cp932String(c.row_height);
    model.FontSize = Cp932String(c.font_size);
    model.LeftMargin = Cp932String(c.left_margin);
    model.Button1Click();
    EXPECT_EQ(printer.prints == 1, c.prints) << c.row_height << c.font_size << c.left_margin;
    EXPECT_EQ(boxes.texts().size(), c.prints ? 0u : 1u);
  }
}

// Runs the dialog without showing it, with the test's printer passed in so that no preview is
// made. The boxes keep the values the constructor gave them.
TEST_F(OpeningSheetPrintTest, TheDialogHandsItsBoxesToThePrint) {
  TkurikoshiPForm dialog(Program(), nullptr, &printer_);
  dialog.Button1Click();
  ASSERT_EQ(printer_.prints, 1);
  // Five debit lines, now including 10300 and 10400, and the closing line make six, against five
  // lines in the test that leaves small items out.
  EXPECT_EQ(PreparedTextsNamed(printer_.prepared, "LeftName").size(), 6u) << "small items printed by default";
}

}  // namespace
}  // namespace app
