// The voucher screen as a dialog: it opens on a new voucher of department 3
// with today's date and blank lines, F5 keeps a new voucher, PageUp shows
// the voucher before the last with its lines. Under an X server (xvfb-run
// with QT_QPA_PLATFORM=xcb) it also leaves voucher_entry.png in the working
// folder, as a person sees the screen.

#include "app/journal/entry/entry_view.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// The members clock_ and state_ exist before the constructor body runs, so the body can set the
// clock. Each test then finds a fixed date and a written book when it builds its screen.
class EntryViewTest : public testing::EntryScreenFolderTest {
 protected:
  // Qt needs its application object before any widget, so the constructor asks for it first, while
  // setting the font.
  EntryViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    // The tests expect this date back in the screen as 2024, 6 and 15.
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    // Three vouchers with 30003 as the highest number, so a new one is expected as 30004. Voucher
    // 30002 has two lines, which lets the total 200,000 + 3,300 be checked.
    WriteEntryScreenBook({testing::HighSchoolLine(30001, 1, "2024-04-10", "10110", "40100", 1000, "授業料の入金"),
                          testing::HighSchoolLine(30002, 1, "2024-05-01", "50100", "10110", 200000, "５月分給与"),
                          testing::HighSchoolLine(30002, 2, "2024-05-01", "50210", "10110", 3300, "コピー用紙"),
                          testing::HighSchoolLine(30003, 1, "2024-05-20", "50220", "10110", 12000, "電気料金")});
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }

  // Sends the key straight to the widget that has the focus; sendEvent returns only after the
  // handlers have run, so the caller can check the screen at once. With no focus the assertion
  // leaves this helper only, and the calling test goes on.
  static void Press(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }

  // A field that is not found reads "(missing)", so the comparison fails with a clear text instead
  // of reading through a null pointer.
  static std::string Text(TInput3& screen, const char* name) {
    auto* edit = screen.findChild<QLineEdit*>(name);
    return edit ? edit->text().toStdString() : "(missing)";
  }

  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
};

// Each field of a line has its caption straight above it, shown whole.
TEST_F(EntryViewTest, TheLineGridHasACaptionOverEachField) {
  TInput3 screen(Program(), state_);
  screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
  screen.show();
  Settle(screen);
  ASSERT_GT(screen.PanelCount(), 0);
  const char* const left[] = {"コード", "借方科目", "補助", "補助科目", "借方金額", "税", "税区分"};
  const char* const right[] = {"コード", "貸方科目", "補助", "補助科目", "貸方金額", "税", "税区分"};
  for (int k = 0; k < 7; ++k) {
    for (const bool credit : {false, true}) {
      SCOPED_TRACE((credit ? "R" : "L") + std::to_string(k + 1));
      // Object names run from CaptionL1 to CaptionR7, counting from 1, while the field arrays
      // count from 0: CaptionL5 belongs to Left[4].
      auto* caption = screen.findChild<QLabel*>(QString("Caption%1%2").arg(credit ? 'R' : 'L').arg(k + 1));
      ASSERT_NE(caption, nullptr);
      EXPECT_TRUE(caption->isVisible());
      EXPECT_EQ(caption->text().toStdString(), credit ? right[k] : left[k]);
      QLineEdit* field = (credit ? screen.Panel(0).Right : screen.Panel(0).Left)[static_cast<std::size_t>(k)];
      // Caption and field may have different parents, so both corners are mapped to the screen's
      // coordinates before they are compared.
      const QPoint caption_at = caption->mapTo(&screen, QPoint(0, 0));
      const QPoint field_at = field->mapTo(&screen, QPoint(0, 0));
      EXPECT_EQ(caption_at.x(), field_at.x());
      EXPECT_EQ(caption->width(), field->width());
      EXPECT_LT(caption_at.y(), field_at.y());
      // The text's width in the caption's own font must fit the caption, or its end would be cut
      // off.
      EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->width());
    }
  }
}

// One screen goes through the whole sequence, new voucher, PageUp, then F5, so each group of
// checks depends on the keys pressed before it.
TEST_F(EntryViewTest, OpensOnANewVoucherAndF5AndPageUpMoveThroughTheVouchers) {
  TInput3 screen(Program(), state_);
  // Without a window manager nothing maximises the screen: it takes the
  // whole display itself, as a maximised window would.
  screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
  screen.show();
  screen.activateWindow();
  Settle(screen);
  EXPECT_EQ(screen.PageControl1()->count(), 4);
  EXPECT_EQ(screen.PageControl1()->tabText(0).toStdString(), "仕訳入力");
  EXPECT_EQ(Text(screen, "EditEx1"), "30004");
  EXPECT_EQ(Text(screen, "Edit4"), "2024");
  EXPECT_EQ(Text(screen, "Edit5"), "6");
  EXPECT_EQ(Text(screen, "Edit6"), "15");
  EXPECT_EQ(screen.findChild<QLabel*>("Label12")->text().toStdString(), "新規登録モード");
  ASSERT_GT(screen.PanelCount(), 0);
  // The number of panels follows the display's height, so it is computed for the display in use.
  EXPECT_EQ(screen.PanelCount(), EntryPanelCount(screen.screen()->geometry().height()));
  EXPECT_EQ(screen.Panel(0).SubNo->text().toStdString(), "1");
  EXPECT_TRUE(screen.Panel(0).Left[0]->text().isEmpty());

  // Press needs a focused widget, so the day field takes the focus before the first key.
  screen.findChild<QLineEdit*>("Edit6")->setFocus();
  QApplication::processEvents();
  Press(Qt::Key_PageUp);
  EXPECT_EQ(Text(screen, "EditEx1"), "30002");
  EXPECT_EQ(screen.findChild<QLabel*>("Label12")->text().toStdString(), "訂正モード");
  EXPECT_EQ(screen.Panel(0).Left[0]->text().toStdString(), "50100");
  EXPECT_EQ(screen.Panel(0).Left[1]->text().toStdString(), "人件費");
  EXPECT_EQ(screen.Panel(0).Left[4]->text().toStdString(), "200,000");
  EXPECT_EQ(screen.Panel(1).Teki1->text().toStdString(), "コピー用紙");
  // The debit total of both lines: 200,000 + 3,300.
  EXPECT_EQ(Text(screen, "Lkei"), "203,300");
  // Loading the voucher of 2024-05-01 replaces June with May, which the last date check after F5
  // relies on.
  EXPECT_EQ(Text(screen, "Edit5"), "5");
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    // Waits again so that the picture is taken after the loaded voucher has had time to be drawn.
    Settle(screen);
    const QPixmap shot = screen.screen()->grabWindow(screen.winId());
    EXPECT_TRUE(shot.save("voucher_entry.png", "PNG"));
  }

  Press(Qt::Key_F5);
  EXPECT_EQ(Text(screen, "EditEx1"), "30004");
  EXPECT_EQ(screen.findChild<QLabel*>("Label12")->text().toStdString(), "新規登録モード");
  EXPECT_TRUE(screen.Panel(0).Left[0]->text().isEmpty());
  EXPECT_EQ(Text(screen, "Edit5"), "5") << "a new voucher keeps the date last loaded";
  screen.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
