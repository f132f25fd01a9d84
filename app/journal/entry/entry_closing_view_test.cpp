// The voucher screen left with typed data that no write has stored: every
// close (the close box, 閉じる, the main window closing) asks the question of
// the tab change with a way back, and only はい writes; Escape closes nothing
// while the search tab holds a correction; the day's field keeps its
// selection across a window switch, so that a day typed after it replaces
// the one shown, and a key a full field cannot take beeps. With
// KURA_SCREENSHOT_DIR set it leaves voucher_close_question.png there.

#include "app/journal/entry/entry_view.h"

#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/journal/tools/voucher_search_view.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/testing/beep_counter.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_message_boxes.h"
#include "platform/ui/qt_unsaved_guard.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace entry_closing {
namespace {

using StoredRows = std::vector<std::vector<std::string>>;
using testing::TInputDriver;

constexpr char kQuestion[] = "入力されたデータはまだ保存されていませんので、保存します。";

std::string FocusName() {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr ? focus->objectName().toStdString() : "(none)";
}

enum class TCloseBy { CloseBox, CloseButton, MainWindow };

const char* CloseName(TCloseBy how) {
  switch (how) {
    case TCloseBy::CloseBox: return "the close box";
    case TCloseBy::CloseButton: return "閉じる";
    case TCloseBy::MainWindow: return "the main window closing";
  }
  return "";
}

class EntryClosingTest : public testing::EntryScreenFolderTest {
 protected:
  EntryClosingTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    WriteEntryScreenBook({testing::HighSchoolLine(30001, 1, "2024-04-10", "10110", "40100", 999, "授業料の入金")});
  }

  std::unique_ptr<TInput3> OpenScreen(QWidget* owner = nullptr) {
    auto screen = std::make_unique<TInput3>(Program(), state_, owner);
    screen->setGeometry(QApplication::primaryScreen()->availableGeometry());
    return screen;
  }

  static StoredRows Stored() {
    return Rows("AAA", "SELECT SNo, hizuke, Lcode, Rcode, Lkingaku, Rkingaku FROM denpyou1 WHERE SNo > 30001 "
                "ORDER BY SNo");
  }

  // From the day's field: one line, 50100 / 10110 of `amount`.
  static void TypeLine(TInputDriver& input, const char* amount) {
    ASSERT_EQ(FocusName(), "Edit6");
    input.Enter();
    input.Type("50100");
    input.Enter();
    input.Type(amount);
    input.Enter();
    input.Type("10110");
    input.Enter();
    input.Enter();
  }

  // Closes the screen by `how`; true when it closed.
  static bool Close(TInput3& screen, TInputDriver& input, TCloseBy how, QWidget& main) {
    switch (how) {
      case TCloseBy::CloseBox: screen.windowHandle()->close(); break;
      case TCloseBy::CloseButton: input.ClickButton("BitBtnClose"); break;
      case TCloseBy::MainWindow: platform::CloseScreensOver(main); break;
    }
    platform::testing::SettleEvents();
    return !screen.isVisible();
  }

  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
};

// はい writes the voucher and closes, いいえ closes without it, キャンセル
// goes back to the screen with the voucher as typed; a screen with nothing
// typed closes unasked.
TEST_F(EntryClosingTest, EveryCloseOfATypedVoucherAsksWithAWayBack) {
  struct Case {
    platform::TModalResult answer;
    bool closed;
    bool stored;
  } cases[] = {{platform::mrYes, true, true}, {platform::mrNo, true, false}, {platform::mrCancel, false, false}};
  for (TCloseBy how : {TCloseBy::CloseBox, TCloseBy::CloseButton, TCloseBy::MainWindow}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(CloseName(how)) + ", answered " + std::to_string(static_cast<int>(c.answer)));
      testing::RunSql("AAA", "DELETE FROM denpyou1 WHERE SNo > 30001");
      QWidget main;
      auto screen = OpenScreen(&main);
      screen->setWindowModality(Qt::ApplicationModal);
      TInputDriver input(*screen);
      ASSERT_NO_FATAL_FAILURE(TypeLine(input, "5000"));
      const std::size_t asked = boxes_.texts().size();
      boxes_.Answer(c.answer);
      EXPECT_EQ(Close(*screen, input, how, main), c.closed);
      const std::vector<std::string> texts = boxes_.texts();
      EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(asked), texts.end()),
                std::vector<std::string>{kQuestion});
      EXPECT_EQ(Stored(), c.stored ? (StoredRows{{"30002", "2024/06/15", "50100", "10110", "5000", "5000"}})
                                   : StoredRows{});
      if (!c.closed) {
        EXPECT_EQ(screen->Panel(0).Left[4]->text().toStdString(), "5,000") << "the typed line is still there";
        screen->QDialog::done(QDialog::Rejected);
      }
    }
  }
  // Nothing typed: no question.
  QWidget main;
  auto screen = OpenScreen(&main);
  TInputDriver input(*screen);
  const std::size_t asked = boxes_.texts().size();
  EXPECT_TRUE(Close(*screen, input, TCloseBy::CloseBox, main));
  EXPECT_EQ(boxes_.texts().size(), asked);
}

// A correction typed into a voucher loaded on the entry tab is asked about
// as a new voucher is; the question as a person sees it.
TEST_F(EntryClosingTest, TheCloseBoxAsksAboutACorrectionAndYesWritesIt) {
  platform::QtMessageBoxes qt_boxes;
  struct Restore {
    platform::MessageBoxService* scripted;
    ~Restore() { platform::SetMessageBoxService(scripted); }
  } restore{platform::SetMessageBoxService(&qt_boxes)};
  auto screen = OpenScreen();
  screen->setGeometry(0, 0, 1024, 768);
  {
    // Each box that comes up is kept and answered はい (its first button
    // when it has none).
    std::vector<std::string> told;
    int buttons = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&told, &buttons] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      platform::testing::WaitUntilShown(*box);
      platform::testing::SaveScreenshot(*box, "voucher_close_question.png");
      told.push_back(box->text().toStdString());
      buttons = static_cast<int>(box->buttons().size());
      QAbstractButton* answer = box->buttons().front();
      for (QAbstractButton* button : box->buttons())
        if (button->text().remove('&').startsWith(QString::fromUtf8("はい"))) answer = button;
      answer->click();
    });
    timer.start(20);
    TInputDriver input(*screen);
    input.Press(Qt::Key_PageUp);
    ASSERT_EQ(screen->findChild<QLineEdit*>("EditEx1")->text().toStdString(), "30001");
    for (TLineField amount : {TLineField::L5, TLineField::R5}) {
      screen->Field(0, amount)->setFocus(Qt::TabFocusReason);
      input.Type("998");
      input.Enter();
    }
    EXPECT_EQ(told, std::vector<std::string>{});
    platform::testing::SaveScreenshot(*screen, "voucher_before_close.png");
    screen->windowHandle()->close();
    platform::testing::SettleEvents();
    EXPECT_EQ(told, std::vector<std::string>{kQuestion});
    EXPECT_EQ(buttons, 3) << "はい, いいえ and キャンセル";
  }
  EXPECT_FALSE(screen->isVisible());
  EXPECT_EQ(Rows("AAA", "SELECT Lkingaku, Rkingaku FROM denpyou1 WHERE SNo = 30001"), (StoredRows{{"998", "998"}}));
}

// A voucher's debit 999 changed to 998 on the search tab, 変更確定 enabled: one
// Escape closes nothing; the close box asks, and はい writes it back.
TEST_F(EntryClosingTest, APendingSearchCorrectionSurvivesEscapeAndIsAskedAboutOnClose) {
  auto screen = OpenScreen();
  TInputDriver input(*screen);
  screen->PageControl1()->setCurrentIndex(static_cast<int>(TEntryTab::Search));
  auto* tab = static_cast<TVoucherSearchTab*>(screen->findChild<QWidget*>("TabSheet6"));
  ASSERT_NE(tab, nullptr);
  input.ClickButton("Button15");
  QTableWidget& grid = *tab->Grid();
  ASSERT_EQ(grid.rowCount(), 1);
  input.ClickCell(grid, 0, 5);
  input.Type("998");
  input.Enter();
  ASSERT_TRUE(tab->findChild<QAbstractButton*>("Button10")->isEnabled());
  const std::size_t asked = boxes_.texts().size();
  input.Escape();
  EXPECT_TRUE(screen->isVisible()) << "Escape dropped the correction";
  input.Escape();
  EXPECT_TRUE(screen->isVisible());
  EXPECT_EQ(boxes_.texts().size(), asked);
  EXPECT_EQ(Value("AAA", "SELECT Lkingaku FROM denpyou1 WHERE SNo = 30001"), "999");
  boxes_.Answer(platform::mrYes);
  screen->windowHandle()->close();
  platform::testing::SettleEvents();
  EXPECT_FALSE(screen->isVisible());
  EXPECT_EQ(boxes_.texts().back(), kQuestion);
  EXPECT_EQ(Rows("AAA", "SELECT Lkingaku, Rkingaku FROM denpyou1 WHERE SNo = 30001"), (StoredRows{{"998", "998"}}));
}

// After F7 the day's field holds the day before, selected. Another window
// takes the activation and gives it back: the field is still selected, so
// 16 typed replaces 15; in a full field a key that cannot go in beeps.
TEST_F(EntryClosingTest, ATypedDayIsKeptAfterAWindowSwitch) {
  auto screen = OpenScreen();
  TInputDriver input(*screen);
  QLineEdit* day = screen->findChild<QLineEdit*>("Edit6");
  input.Type("15");
  ASSERT_NO_FATAL_FAILURE(TypeLine(input, "100"));
  input.Press(Qt::Key_F7);
  ASSERT_EQ(FocusName(), "Edit6");
  ASSERT_EQ(day->selectedText().toStdString(), "15");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QDialog other;
    other.show();
    platform::testing::WaitUntilShown(other);
    QApplication::setActiveWindow(&other);
    platform::testing::SettleEvents();
    other.hide();
    QApplication::setActiveWindow(screen.get());
    platform::testing::SettleEvents();
    ASSERT_EQ(FocusName(), "Edit6");
    EXPECT_EQ(day->selectedText().toStdString(), day->text().toStdString());
    input.Type(round == 0 ? "16" : "17");
    ASSERT_NO_FATAL_FAILURE(TypeLine(input, "200"));
    input.Press(Qt::Key_F7);
  }
  EXPECT_EQ(Stored(), (StoredRows{{"30002", "2024/06/15", "50100", "10110", "100", "100"},
                                  {"30003", "2024/06/16", "50100", "10110", "200", "200"},
                                  {"30004", "2024/06/17", "50100", "10110", "200", "200"}}));
  // The day's field full and its text not selected: a third digit beeps.
  platform::testing::ScopedBeepCounter beeps;
  day->setCursorPosition(2);
  input.Type("8");
  EXPECT_EQ(day->text().toStdString(), "17");
  EXPECT_EQ(beeps.count(), 1);
  screen->QDialog::done(QDialog::Rejected);
}

}  // namespace
}  // namespace entry_closing
}  // namespace app
