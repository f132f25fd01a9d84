// 削除 in the chart screen and the sub-account editor, clicked as a user
// does: a row that any department's vouchers, opening balances or budgets
// use is refused with a message naming them and stays in the books; a row
// nothing uses is deleted after a Yes in the chart screen, and at once in
// the sub-account editor. With KURA_SCREENSHOT_DIR set it leaves
// chart_delete_<code>.png there for the refused accounts.

#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/masters/charts/chart_screen_view.h"
#include "app/masters/charts/sub_account_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/link_layouts.h"
#include "app/tables/table_layout.h"
#include "app/tables/scratch_layouts.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::TInputDriver;

testing::TBookLine CashLine(int sno, bool debit) {
  testing::TBookLine line;
  line.SNo = sno;
  line.date = "2024-06-01";
  line.FlgT = 2;
  (debit ? line.Lcode : line.Rcode) = "10110";
  (debit ? line.Rcode : line.Lcode) = "40200";
  line.Lkingaku = line.Rkingaku = 1000;
  return line;
}

class ChartDeleteTest : public testing::MastersFolderTest {
 protected:
  ChartDeleteTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    // 現金 and 会費: four voucher lines of 中学校, and 現金 its opening
    // balance; 未収入金: a budget of 幼稚園.
    testing::TBook book = testing::ChartBook();
    for (int k = 0; k < 4; ++k) book.lines.push_back(CashLine(10 + k, k % 2 == 0));
    Write(book);
    testing::RunSql("AAA", "UPDATE Mkamoku SET 期首繰越 = 500000 WHERE B_ID = 2 AND code = '10110'");
    testing::RunSql("AAA", "UPDATE Mkamoku SET 当初予算 = 120000 WHERE B_ID = 3 AND code = '10200'");
    Program().ChooseDepartment(1, Cp932String::FromUtf8("高等学校"));
  }

  static int RowOf(QTableWidget* grid, int column, const char* key) {
    for (int row = 0; row < grid->rowCount(); ++row)
      if (grid->item(row, column) != nullptr && grid->item(row, column)->text() == QString::fromUtf8(key)) return row;
    return -1;
  }
};

TEST_F(ChartDeleteTest, TheNavigatorsDeleteRefusesWhatTheBooksUseAndAsksBeforeTheRest) {
  // 人件費 is named by its fund line, a row of the link table and two lines
  // of a voucher template.
  MakeOrUpgradeTable("AAA", FindLayout(LinkLayouts(), "Link"));
  testing::RunSql("AAA", "INSERT INTO Link (Skamoku_CD, Gkamoku_CD) VALUES ('S5010', '50100')");
  // 次年度繰越支払資金 by a row of the fund link table.
  MakeOrUpgradeTable("AAA", FindLayout(LinkLayouts(), "LinkCF"));
  testing::RunSql("AAA", "INSERT INTO LinkCF (Skamoku_SNo, Gkamoku_SNo, Gkamoku_CD) VALUES (9, 300, '#0020')");
  CreateMissingTable("WWW", TemplateLinesLayout());
  testing::RunSql("WWW", "INSERT INTO DMem (GID, SNo, Sub_No, Lcode, Rcode) VALUES (0, 5, 1, '50100', '10110')");
  testing::RunSql("WWW", "INSERT INTO DMem (GID, SNo, Sub_No, Lcode, Rcode) VALUES (0, 5, 2, '10110', '50100')");
  static constexpr char kLeftBehind[] =
      "「人件費」を削除してもよろしいですか？\r\n次のものはこの科目を指したまま残ります。\r\n"
      "資金収支科目「人件費支出」\r\n科目の連携表 1行\r\n仕訳の雛型 2行";
  struct Case {
    int Tab;
    int KeyColumn;
    const char* Key;
    const char* Table;  // where the row is, by the key
    std::vector<platform::TModalResult> Answers;
    std::vector<std::string> Boxes;
    bool Deleted;
  };
  const Case cases[] = {
      {0, 0, "10110", "SELECT COUNT(*) FROM kamoku WHERE code = '10110'", {},
       {"「現金」は次の部門で使われていますので、削除できません。\r\n中学校　伝票 4行　期首繰越 500,000円"}, false},
      {0, 0, "10200", "SELECT COUNT(*) FROM kamoku WHERE code = '10200'", {},
       {"「未収入金」は次の部門で使われていますので、削除できません。\r\n幼稚園　予算あり"}, false},
      {0, 0, "40200", "SELECT COUNT(*) FROM kamoku WHERE code = '40200'", {},
       {"「会費」は次の部門で使われていますので、削除できません。\r\n中学校　伝票 4行"}, false},
      // Nothing of the books uses 人件費: the question tells what keeps its
      // code and stays behind.
      {0, 0, "50100", "SELECT COUNT(*) FROM kamoku WHERE code = '50100'", {platform::mrNo}, {kLeftBehind}, false},
      {0, 0, "50100", "SELECT COUNT(*) FROM kamoku WHERE code = '50100'", {platform::mrYes}, {kLeftBehind}, true},
      {1, 0, "100", "SELECT COUNT(*) FROM kamoku2 WHERE SNo = 100", {},
       {"「授業料収入」は次の部門で使われていますので、削除できません。\r\n高等学校　伝票 1行\r\n中学校　伝票 1行\r\n"
        "幼稚園　伝票 1行"},
       false},
      {1, 0, "300", "SELECT COUNT(*) FROM kamoku2 WHERE SNo = 300", {platform::mrYes},
       {"「次年度繰越支払資金」を削除してもよろしいですか？\r\n次のものはこの科目を指したまま残ります。\r\n"
        "科目の連携表 1行"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    const std::size_t shown = boxes_.texts().size();
    for (platform::TModalResult answer : c.Answers) boxes_.Answer(answer);
    Tkamoku screen(Program());
    TInputDriver input(screen);
    if (c.Tab == 1) {
      QTabBar* tabs = screen.PageControl1()->tabBar();
      QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
      platform::testing::SettleEvents();
    }
    QTableWidget* grid = screen.Grid(c.Tab);
    const int row = RowOf(grid, c.KeyColumn, c.Key);
    ASSERT_GE(row, 0);
    ASSERT_NO_FATAL_FAILURE(input.ClickCell(*grid, row, 2));
    input.ClickButton("DBNavigator1_5");  // 削除
    if (c.Tab == 0 && !c.Deleted && c.Answers.empty())
      platform::testing::SaveScreenshot(screen, QString::fromStdString("chart_delete_" + std::string(c.Key) + ".png"));
    const std::vector<std::string> texts = boxes_.texts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(shown), texts.end()), c.Boxes);
    EXPECT_EQ(Value("AAA", c.Table), c.Deleted ? "0" : "1");
    EXPECT_EQ(RowOf(grid, c.KeyColumn, c.Key) < 0, c.Deleted);
    EXPECT_EQ(boxes_.unused_answers(), 0u);
    screen.done(QDialog::Accepted);
  }
}

TEST_F(ChartDeleteTest, TheSubAccountEditorKeepsASubAccountTheBooksUse) {
  THojokamoku editor("AAA", Cp932String("10120"), 0);
  TInputDriver input(editor);
  QTableWidget* grid = editor.DBGrid1();
  ASSERT_EQ(grid->rowCount(), 2);
  ASSERT_NO_FATAL_FAILURE(input.ClickCell(*grid, 0, 1));
  input.ClickButton("Button1");  // 削    除
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(boxes_.texts()[0],
            "「Ａ銀行」は次の部門で使われていますので、削除できません。\r\n"
            "法人全体　自動按分の伝票 1行　期首繰越 300,000円\r\n高等学校　伝票 1行　期首繰越 300,000円\r\n"
            "中学校　伝票 1行　期首繰越 300,000円\r\n幼稚園　伝票 1行　期首繰越 300,000円");
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM hojokamoku WHERE kamoku_CD = '10120' AND hojo_CD = '001'"), "1");
  // Ｂ銀行 nothing uses: it goes without a question.
  ASSERT_NO_FATAL_FAILURE(input.ClickCell(*grid, 1, 1));
  input.ClickButton("Button1");
  EXPECT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM hojokamoku WHERE kamoku_CD = '10120' AND hojo_CD = '002'"), "0");
  EXPECT_EQ(grid->rowCount(), 1);
  editor.done(QDialog::Accepted);
}

// 補助 typed 0 on an account whose sub-accounts the books use is refused
// with the uses named, the mark and the sub-accounts stay (also through the
// close's sync); typed back to 1 the row stores and the screen closes.
TEST_F(ChartDeleteTest, TurningSubAccountsOffIsRefusedWhileTheBooksUseThem) {
  Tkamoku screen(Program());
  screen.resize(1024, 768);
  TInputDriver input(screen);
  QTableWidget* grid = screen.Grid(0);
  const int row = RowOf(grid, 0, "10120");
  const int other = RowOf(grid, 0, "10110");
  ASSERT_GE(row, 0);
  constexpr int kSubColumn = 6;  // 補助科目 (FlgD)
  auto type_flag = [&](const char* flag) {
    ASSERT_NO_FATAL_FAILURE(input.ClickCell(*grid, row, kSubColumn));
    input.Type(flag);
    input.Enter();
    ASSERT_NO_FATAL_FAILURE(input.ClickCell(*grid, other, 1));
    platform::testing::SettleEvents();
  };
  type_flag("0");
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(boxes_.texts()[0],
            "「普通預金」の補助科目は次の部門で使われていますので、補助科目を使わない設定にはできません。\r\n"
            "法人全体　自動按分の伝票 1行　期首繰越 300,000円\r\n高等学校　伝票 1行　期首繰越 300,000円\r\n"
            "中学校　伝票 1行　期首繰越 300,000円\r\n幼稚園　伝票 1行　期首繰越 300,000円");
  EXPECT_EQ(Value("AAA", "SELECT FlgD FROM kamoku WHERE code = '10120'"), "1");
  EXPECT_EQ(grid->item(row, kSubColumn)->text().toStdString(), "0") << "what was typed stays to be mended";
  EXPECT_EQ(grid->currentRow(), row) << "the refused row keeps the cursor";
  platform::testing::SaveScreenshot(screen, "chart_sub_accounts_off_refused.png");
  EXPECT_FALSE(input.Close()) << "the close keeps the refused row";
  type_flag("1");
  EXPECT_EQ(boxes_.texts().size(), 2u) << "the close told the refusal once more";
  EXPECT_TRUE(input.Close());
  EXPECT_EQ(Value("AAA", "SELECT FlgD FROM kamoku WHERE code = '10120'"), "1");
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM hojokamoku WHERE kamoku_CD = '10120'"), "2");
}

}  // namespace
}  // namespace app
