// The search tab's corrections are held to the books' rules before 変更確定
// writes them: a correction that would leave a line with codes and no
// amounts, an amount without its debit code, an account without the
// sub-account it needs, or a sub-account on an account that keeps none is
// refused with its voucher, line, field and cause, and nothing of the
// write-back reaches the journal; a correction that keeps the rules is
// written; so is the table of bad lines every writer refuses, as far as
// the grid has its fields. The breach is told as the row is posted, and a
// code the chart lacks stays typed and marked rather than put back. Typed
// into the real grid. With KURA_SCREENSHOT_DIR set the tab holding a
// refused correction is left as voucher_search_rules_refused.png, the
// marked cells as voucher_search_marked.png and their message as
// voucher_search_marked_message.png.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/journal/entry/entry_view.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/testing/bad_lines.h"
#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/journal/tools/voucher_search_view.h"
#include "app/program/program.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_message_boxes.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using TRows = std::vector<std::vector<std::string>>;

// Grid columns.
constexpr int kDebitAmount = 5, kDebitTax = 7, kDebitCode = 8, kDebitName = 9, kDebitSub = 10;

// The voucher screen on its search tab at 1024×768, with 検索実行 pressed.
struct TSearchScreen {
  TInput3 screen;
  testing::TInputDriver input;
  TVoucherSearchTab& tab;
  QTableWidget& grid;

  TSearchScreen(TProgram& program, TEntryScreenState& state)
      : screen(program, state), input((screen.setGeometry(0, 0, 1024, 768), screen)), tab(SearchTab(screen)),
        grid((input.ClickButton("Button15"), *tab.Grid())) {}  // 検索実行

  static TVoucherSearchTab& SearchTab(TInput3& screen) {
    screen.PageControl1()->setCurrentIndex(static_cast<int>(TEntryTab::Search));
    return *static_cast<TVoucherSearchTab*>(screen.findChild<QWidget*>("TabSheet6"));
  }
};

class SearchRulesTest : public testing::EntryScreenFolderTest {
 protected:
  SearchRulesTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    using testing::HighSchoolLine;
    testing::TBookLine bank = HighSchoolLine(30002, 1, "2024-04-20", "10120", "40100", 2000, "授業料");
    bank.LHcode = "001";
    WriteEntryScreenBook({HighSchoolLine(30001, 1, "2024-04-10", "10110", "40100", 1000, "授業料"), bank},
                         {{"10120", "001", "Ａ銀行"}});
  }

  static TRows Journal() {
    return Rows("AAA", "Select SNo, Lcode, LHcode, Rcode, Lkingaku, Rkingaku From denpyou1 Order By SNo");
  }

  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
};

TEST_F(SearchRulesTest, ACorrectionThatBreaksARuleIsRefusedAndNothingIsWritten) {
  const struct Case {
    const char* name;
    int row, column;
    const char* typed;  // "" clears the cell
    const char* cause;
  } cases[] = {
      {"codes and no amounts", 0, kDebitAmount, "",
       "伝票番号 30001 の 1 行目の借方金額「」：借方にも貸方にも金額がありません。\n"
       "伝票番号 30001 の 1 行目の借方金額「」：科目コードがあるのに金額がありません。\n"
       "伝票番号 30001 の 1 行目の貸方金額「」：科目コードがあるのに金額がありません。"},
      {"an amount and no debit code", 0, kDebitCode, "",
       "伝票番号 30001 の 1 行目の借方科目「」：金額があるのに科目コードがありません。"},
      {"an account without the sub-account it needs", 0, kDebitCode, "10120",
       "伝票番号 30001 の 1 行目の借方補助「」：補助科目のある科目ですので、補助コードが必要です。"},
      {"a sub-account on an account that keeps none", 1, kDebitCode, "10110",
       "伝票番号 30002 の 1 行目の借方補助「001」：補助科目のない科目ですので、補助コードは付けられません。"},
  };
  const TRows stored = Journal();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::ScriptedMessageBoxes boxes;
    TSearchScreen search(Program(), state_);
    auto& [screen, input, tab, grid] = search;
    ASSERT_EQ(grid.rowCount(), 2);

    input.ClickCell(grid, c.row, c.column);
    ASSERT_TRUE(testing::GridEditorOpen(grid));
    input.Press(Qt::Key_A, Qt::ControlModifier);
    if (*c.typed)
      input.Type(c.typed);
    else
      input.Press(Qt::Key_Backspace);
    input.ClickCell(grid, 1 - c.row, 17);  // leaving the row posts it: told at once
    ASSERT_TRUE(tab.Model().Pending());

    boxes.Answer(platform::mrYes);
    input.ClickButton("Button10");  // 変更確定
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{
                  std::string("変更したデータには次の誤りがあります。直してから変更確定してください。\n") + c.cause,
                  "変更したデータを保存しますか。",
                  std::string("変更したデータは、次の誤りがありますので保存しませんでした。\n") + c.cause}));
    EXPECT_EQ(Journal(), stored);
    EXPECT_TRUE(tab.Model().Pending()) << "the correction stays to be mended";
    if (c.row == 1) platform::testing::SaveScreenshot(screen, "voucher_search_rules_refused.png");
    screen.done(QDialog::Accepted);
  }
}

TEST_F(SearchRulesTest, ACorrectionThatKeepsTheRulesIsWritten) {
  TSearchScreen search(Program(), state_);
  auto& [screen, input, tab, grid] = search;
  // 30002 moves from Ａ銀行 to 現金: the code, then the sub-account cleared.
  input.ClickCell(grid, 1, kDebitCode);
  input.Press(Qt::Key_A, Qt::ControlModifier);
  input.Type("10110");
  input.ClickCell(grid, 1, kDebitSub);
  input.Press(Qt::Key_A, Qt::ControlModifier);
  input.Press(Qt::Key_Backspace);
  input.ClickCell(grid, 0, 17);
  boxes_.Answer(platform::mrYes);
  input.ClickButton("Button10");
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"変更したデータを保存しますか。"});
  EXPECT_EQ(Journal(), (TRows{{"30001", "10110", "", "40100", "1000", "1000"}, {"30002", "10110", "", "40100", "2000", "2000"}}));
  EXPECT_FALSE(tab.Model().Pending());
  screen.done(QDialog::Accepted);
}

// The table of bad lines every writer refuses, through the fields the grid
// has: a correction onto a total account or a class that is no class (the
// grid takes any class of two digits up to 20) is refused by 変更確定 with
// its cause. The grid has no date and keeps a line's two amounts equal; a
// code or sub-account the work chart lacks is kept as typed and refused
// there too.
TEST_F(SearchRulesTest, EveryBadLineOfTheTableTheGridCanHoldIsRefusedByTheWriteBack) {
  using testing::TBadLineKind;
  const TRows stored = Journal();
  for (const testing::TBadLine& bad : testing::BadLines()) {
    SCOPED_TRACE(bad.Name);
    int row = 0, column = 0;
    std::string typed = bad.Value == nullptr ? "" : bad.Value;
    switch (bad.Kind) {
      case TBadLineKind::TotalAccount: column = kDebitCode; break;
      case TBadLineKind::NoTaxClass: column = kDebitTax; break;
      case TBadLineKind::UnknownAccount: column = kDebitCode; break;
      case TBadLineKind::UnknownSubAccount: row = 1, column = kDebitSub; break;
      case TBadLineKind::BeforeFiscalStart:  // no date in the grid
      case TBadLineKind::Unbalanced:         // one amount for both sides
        continue;
    }
    platform::testing::ScriptedMessageBoxes boxes;
    TSearchScreen search(Program(), state_);
    auto& [screen, input, tab, grid] = search;
    ASSERT_EQ(grid.rowCount(), 2);
    input.ClickCell(grid, row, column);
    ASSERT_TRUE(testing::GridEditorOpen(grid));
    input.Press(Qt::Key_A, Qt::ControlModifier);
    input.Type(typed.c_str());
    input.ClickCell(grid, 1 - row, 17);  // leaving the row posts it
    ASSERT_TRUE(tab.Model().Pending());
    {
      boxes.Answer(platform::mrYes);
      input.ClickButton("Button10");  // 変更確定
      const std::string place = "伝票番号 " + std::to_string(30001 + row) + " の 1 行目の" +
                                kJournalFieldNames[static_cast<std::size_t>(bad.Column - 1)] + "「" + typed + "」：";
      ASSERT_FALSE(boxes.texts().empty());
      EXPECT_NE(boxes.texts().back().find(place + bad.Cause), std::string::npos) << boxes.texts().back();
    }
    EXPECT_EQ(Journal(), stored);
    EXPECT_EQ(Value("AAA", "Select Count(*) From denpyou1 Where LflgS Is Not Null"), "0") << "no class written";
    screen.done(QDialog::Accepted);
  }
}

// Typed into the grid, a code the chart lacks is kept: the cell is marked
// and the message names voucher, line and cause, as the write-back's
// refusal does; two rows one after the other, then mended and written.
TEST_F(SearchRulesTest, AnUnknownCodeTypedInTheGridIsKeptMarkedAndTold) {
  TSearchScreen search(Program(), state_);
  auto& [screen, input, tab, grid] = search;
  ASSERT_EQ(grid.rowCount(), 2);
  const TRows stored = Journal();
  auto type_into = [&](int row, int column, const char* text) {
    input.ClickCell(grid, row, column);
    input.Press(Qt::Key_A, Qt::ControlModifier);
    if (*text)
      input.Type(text);
    else
      input.Press(Qt::Key_Backspace);
    input.ClickCell(grid, 1 - row, 17);  // leaving the row posts it
  };
  auto marked = [&](int row, int column) { return grid.item(row, column)->background().color() == QColor(255, 200, 200); };
  const std::string told = "変更したデータには次の誤りがあります。直してから変更確定してください。\n";
  const std::string unknown_account = "伝票番号 30001 の 1 行目の借方科目「77777」：科目にないコードです。";
  const std::string unknown_sub = "伝票番号 30002 の 1 行目の借方補助「009」：この科目の補助科目にないコードです。";

  type_into(0, kDebitCode, "77777");
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{told + unknown_account});
  EXPECT_EQ(grid.item(0, kDebitCode)->text().toStdString(), "77777") << "what was typed stays";
  EXPECT_EQ(grid.item(0, kDebitName)->text().toStdString(), "");
  EXPECT_TRUE(marked(0, kDebitCode));
  EXPECT_FALSE(marked(0, kDebitAmount));
  type_into(1, kDebitSub, "009");
  EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{told + unknown_account, told + unknown_sub}));
  EXPECT_EQ(grid.item(1, kDebitSub)->text().toStdString(), "009");
  EXPECT_TRUE(marked(1, kDebitSub));
  EXPECT_TRUE(marked(0, kDebitCode)) << "the first row's mark stays until it is mended";
  platform::testing::SaveScreenshot(screen, "voucher_search_marked.png");

  boxes_.Answer(platform::mrYes);
  input.ClickButton("Button10");  // 変更確定
  ASSERT_FALSE(boxes_.texts().empty());
  EXPECT_EQ(boxes_.texts().back(),
            "変更したデータは、次の誤りがありますので保存しませんでした。\n" + unknown_account + "\n" + unknown_sub);
  EXPECT_EQ(Journal(), stored);

  const std::size_t told_so_far = boxes_.texts().size();
  type_into(0, kDebitCode, "50100");
  type_into(1, kDebitSub, "001");
  EXPECT_EQ(boxes_.texts().size(), told_so_far) << "mended rows post without a word";
  EXPECT_FALSE(marked(0, kDebitCode));
  EXPECT_FALSE(marked(1, kDebitSub));
  EXPECT_EQ(grid.item(0, kDebitName)->text().toStdString(), "人件費");
  boxes_.Answer(platform::mrYes);
  input.ClickButton("Button10");
  EXPECT_EQ(Journal(), (TRows{{"30001", "50100", "", "40100", "1000", "1000"}, {"30002", "10120", "001", "40100", "2000", "2000"}}));
  EXPECT_FALSE(tab.Model().Pending());

  // The message as a person sees it, in a real box over the marked cell.
  if (qEnvironmentVariableIsSet("KURA_SCREENSHOT_DIR")) {
    platform::QtMessageBoxes real;
    platform::MessageBoxService* scripted = platform::SetMessageBoxService(&real);
    auto* timer = new QTimer(&screen);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &screen] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      platform::testing::WaitUntilShown(*box);
      platform::testing::SaveScreenshot(*box, "voucher_search_marked_message.png");
      platform::testing::SaveScreenshot(screen, "voucher_search_marked_behind.png");
      box->buttons().front()->click();
    });
    timer->start();
    type_into(0, kDebitCode, "77777");
    platform::SetMessageBoxService(scripted);
    boxes_.Answer(platform::mrNo);  // the close settles the correction left
  }
  screen.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
