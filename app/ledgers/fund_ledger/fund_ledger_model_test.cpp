/*
 * Drives the fund ledger model over a fixture book, with scripted answers standing in for the
 * dialogs. The fixture runs the period before a test starts; the test then queues what a dialog
 * does, calls the handler that opens it, and reads the totals, the grid rows and the list of
 * screens shown. A script has to be queued before its handler runs.
 */
#include "app/ledgers/fund_ledger/fund_ledger_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controls/index_labels_model.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class FundLedgerModelTest : public platform::testing::TempFolderTest {
 protected:
  FundLedgerModelTest() : books_(Folder(), testing::TBookName::A) {
    // Called on the class rather than on an object, so what it clears could otherwise carry over
    // from one test to the next.
    PickerModel::ClearJumpBuffers();
    // The empty request runs the fixture's default period, which the first test reads back as
    // 2024/04/01 to 2024/06/30.
    EXPECT_TRUE(books_.RunPeriod({}));
  }

  // The fund-line picker moves to line `sno` and is cancelled.
  void PickLine(int sno) {
    screens_.OnShow("Tkamoku2_SEL", [sno] {
      PickerInUse()->Table().FindKey({platform::TVariant(sno)});
      return platform::mrCancel;
    });
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  testing::TFixtureBooks books_;
  // Declared after books_, because members are built in declaration order and this initializer
  // already needs the program.
  FundLedgerModel model_{books_.Program()};
};

TEST_F(FundLedgerModelTest, FirstActivationTakesTheLineTheCancelledPickerStandsOn) {
  PickLine(12);
  model_.FormActivate();
  EXPECT_EQ(model_.Caption(), "データパス名【" + books_.Books().DataDir() + "】本部");
  EXPECT_EQ(model_.PeriodFrom(), "2024/04/01");
  EXPECT_EQ(model_.PeriodTo(), "2024/06/30");
  EXPECT_EQ(model_.State().FundLineNo.bytes(), "12");
  EXPECT_EQ(model_.State().FundLineSide.bytes(), "0");
  EXPECT_EQ(model_.Edit1().ToUtf8(), "消耗品費支出");
  // 文具 and コピー用紙 on 05-15, 決算整理／文具 on 06-30.
  EXPECT_EQ(model_.EditEx1().ToUtf8(), "70,000");
  EXPECT_EQ(model_.EditEx2().ToUtf8(), "0");
  EXPECT_EQ(model_.EditEx3().ToUtf8(), "70,000");
  EXPECT_EQ(model_.Edit3().ToUtf8(), "3");
  // Opening, three movements, two month rows, total.
  ASSERT_EQ(model_.Grid().Rows().RowCount(), 7);
  EXPECT_EQ(model_.Grid().Rows().CellText(1, 2).bytes(), "2024/05/15");
  EXPECT_EQ(model_.Grid().Rows().CellText(2, 2).bytes(), "");
  EXPECT_EQ(model_.Grid().Rows().CellText(1, 6).bytes(), "");  // same date: balance on the second only
  // The balance after both movements of 05-15; the remaining 5,000 on 06-30 brings it to the
  // 70,000 expected above.
  EXPECT_EQ(model_.Grid().Rows().CellText(2, 6).bytes(), "65,000");
  // A later activation opens no picker.
  model_.FormActivate();
  EXPECT_EQ(screens_.shown().size(), 1u);
}

TEST_F(FundLedgerModelTest, PeriodChangeExcelIndexAndPrint) {
  platform::testing::RecordingDesktopLauncher launcher;
  platform::testing::ScriptedProgressGauge gauge;
  model_.Grid().CsvFileName = Folder() + "TMP$$$.CSV";
  PickLine(1);
  // Opens the picker directly, without FormActivate having run first.
  model_.Button1Click();
  EXPECT_EQ(model_.EditEx2().ToUtf8(), "3,000,000");
  screens_.OnShow("Tkikan1B", [this] {
    // The dialog leaves a shorter period: May has no tuition.
    EXPECT_TRUE(books_.RunPeriod({1, "2024-05-01", "2024-06-30", 0, 0}));
    return platform::mrOk;
  });
  screens_.Answer("TIndex", platform::mrCancel);
  screens_.Answer("Tmotocyou2_P", platform::mrCancel);
  model_.Button2Click();
  EXPECT_EQ(model_.State().FundLineNo.bytes(), "1");
  // The 3,000,000 received in April now lies before the period, so the movement drops to 0 while
  // the closing balance keeps the amount.
  EXPECT_EQ(model_.EditEx2().ToUtf8(), "0");
  EXPECT_EQ(model_.EditEx3().ToUtf8(), "3,000,000");
  EXPECT_EQ(model_.Grid().Rows().RowCount(), 3);
  // The last message box text explains a failure; the empty check is needed because back() on an
  // empty vector is undefined.
  ASSERT_TRUE(model_.Button5Click()) << (boxes_.texts().empty() ? "" : boxes_.texts().back());
  EXPECT_EQ(model_.Grid().LastLineCount, 4);  // the captions and three rows
  model_.Button6Click();
  EXPECT_EQ(IndexChartRequested(), 0);  // asked for while open only
  model_.Button7Click();
  std::vector<std::string> names;
  for (const auto& shown : screens_.shown()) names.push_back(shown.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Tkamoku2_SEL", "Tkikan1B", "TIndex", "Tmotocyou2_P"}));
}

}  // namespace
}  // namespace app
