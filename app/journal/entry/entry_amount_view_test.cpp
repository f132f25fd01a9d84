// Amounts typed into the voucher screen's amount cells with the keyboard and
// written with F7, read back from the journal: a negative amount is stored
// as typed, a receipt of -300 made by the cash book is written back
// unchanged from correction mode, and a text that is not an amount is
// refused with its line and column while nothing is written. Under an X
// server (xvfb-run with QT_QPA_PLATFORM=xcb) the screen with a negative
// amount is left as voucher_negative.png in KURA_SCREENSHOT_DIR.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <gtest/gtest.h>

#include "app/journal/cash_book/cash_book_model.h"
#include "app/journal/entry/entry_view.h"
#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/program/program.h"
#include "app/testing/widest_amounts_view.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using TRows = std::vector<std::vector<std::string>>;

class EntryAmountTest : public testing::EntryScreenFolderTest {
 protected:
  EntryAmountTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    WriteEntryScreenBook({testing::HighSchoolLine(30001, 1, "2024-05-01", "50100", "10110", 2000, "給与")});
  }

  // Shows the screen as the user gets it and puts the focus on line 1's
  // debit code.
  void Show(TInput3& screen) {
    screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
    screen.show();
    screen.activateWindow();
    platform::testing::WaitUntilShown(screen);
    screen.findChild<QLineEdit*>("Edit6")->setFocus();
    Enter();
  }

  static void Key(Qt::Key key, const QString& text = QString()) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
  }
  static void Enter() { Key(Qt::Key_Return); }
  static void Type(const QString& text) {
    for (QChar c : text) Key(Qt::Key_unknown, QString(c));
  }
  static std::string FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : "(none)";
  }
  // Line 1: the debit account and amount, the credit account, and Enter on
  // the empty credit amount, which takes the debit amount.
  static void TypeLine(const QString& debit, const QString& amount, const QString& credit) {
    ASSERT_EQ(FocusName(), "L1");
    Type(debit);
    Enter();
    ASSERT_EQ(FocusName(), "L5");
    Type(amount);
    Enter();
    ASSERT_EQ(FocusName(), "R1");
    Type(credit);
    Enter();
    ASSERT_EQ(FocusName(), "R5");
    Enter();
  }
  static std::string Shown(QLineEdit* edit) { return edit->text().toStdString(); }
  static std::string Shown(TInput3& screen, const char* name) { return Shown(screen.findChild<QLineEdit*>(name)); }

  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScriptedModalScreens screens_;
  TEntryScreenState state_;
};

TEST_F(EntryAmountTest, ANegativeAmountTypedIsShownAndWrittenAsTyped) {
  TInput3 screen(Program(), state_);
  Show(screen);
  ASSERT_EQ(Shown(screen, "EditEx1"), "30002");
  TypeLine("50100", "-1500", "10110");
  EXPECT_EQ(Shown(screen.Panel(0).Left[4]), "-1,500");
  EXPECT_EQ(Shown(screen.Panel(0).Right[4]), "-1,500");
  EXPECT_EQ(Shown(screen, "Lkei"), "-1,500");
  EXPECT_EQ(Shown(screen, "Rkei"), "-1,500");
  platform::testing::SaveScreenshot(screen, "voucher_negative.png");

  Key(Qt::Key_F7);
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_TRUE(screen.findChild<QLabel*>("Label2")->isVisible()) << "書込完了";
  EXPECT_EQ(Rows("AAA", "Select Sub_No, Lcode, Rcode, Lkingaku, Rkingaku From denpyou1 Where SNo=30002"),
            (TRows{{"1", "50100", "10110", "-1500", "-1500"}}));
  screen.done(QDialog::Accepted);
}

TEST_F(EntryAmountTest, TheWidestAmountIsShownWholeInTheLineAndTheTotalsAt1024) {
  TInput3 screen(Program(), state_);
  screen.setGeometry(0, 0, 1024, 768);
  Show(screen);
  screen.setGeometry(0, 0, 1024, 768);
  platform::testing::SettleEvents();
  TypeLine("50100", "-14411518807585", "10110");
  const std::string& widest = testing::WidestShownAmount();
  EXPECT_EQ(Shown(screen.Panel(0).Left[4]), widest);
  EXPECT_EQ(Shown(screen.Panel(0).Right[4]), widest);
  EXPECT_EQ(Shown(screen, "Lkei"), widest);
  EXPECT_EQ(Shown(screen, "Rkei"), widest);
  testing::ExpectAmountBoxesWhole(screen, "voucher");
  // Every line's amount boxes have the room, not only the typed one's.
  for (int line = 0; line < 3; ++line)
    for (QLineEdit* amount : {screen.Panel(line).Left[4], screen.Panel(line).Right[4]})
      EXPECT_EQ(amount->width(), screen.Panel(0).Left[4]->width()) << line;
  // The line still fits the window.
  EXPECT_LE(screen.Panel(0).Right[6]->mapTo(&screen, QPoint(screen.Panel(0).Right[6]->width(), 0)).x(), screen.width());
  platform::testing::SaveScreenshot(screen, "widest_voucher.png");
  Key(Qt::Key_F7);
  EXPECT_TRUE(boxes_.texts().empty());
  screen.done(QDialog::Accepted);
}

TEST_F(EntryAmountTest, ANegativeReceiptOfTheCashBookIsWrittenBackUnchangedFromCorrection) {
  {
    // The cash book's 新規伝票: a receipt of -300 into cash against 40100.
    CashBookModel cash(Program());
    cash.FormShow();
    ASSERT_TRUE(cash.ChangePeriod(Date("2024-04-01"), Date("2024-06-30")));
    cash.Button3Click();
    TCashRow& row = cash.EditRow(cash.Current());
    row.BCode = Cp932String("40100");
    row.Ikingaku = -300;
    ASSERT_TRUE(cash.WriteRows());
  }
  const TRows stored =
      Rows("AAA", "Select Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT From denpyou1 Where SNo=30002");
  ASSERT_EQ(Rows("AAA", "Select Lcode, Rcode, Lkingaku, Rkingaku From denpyou1 Where SNo=30002"),
            (TRows{{"10110", "40100", "-300", "-300"}}));

  Program().SetEntryMode(0);
  Program().SetOpenVoucherNo(Cp932String("30002"));
  TInput3 screen(Program(), state_);
  Show(screen);
  ASSERT_EQ(screen.findChild<QLabel*>("Label12")->text().toStdString(), "訂正モード");
  ASSERT_EQ(Shown(screen, "EditEx1"), "30002");
  EXPECT_EQ(Shown(screen.Panel(0).Left[4]), "-300");
  EXPECT_EQ(Shown(screen.Panel(0).Right[4]), "-300");
  EXPECT_EQ(Shown(screen, "Lkei"), "-300");

  Key(Qt::Key_F7);
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Rows("AAA", "Select Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT From denpyou1 Where SNo=30002"),
            stored);
  EXPECT_EQ(Shown(screen.Panel(0).Left[4]), "-300") << "the voucher read back";
  screen.done(QDialog::Accepted);
}

TEST_F(EntryAmountTest, ATextThatIsNotAnAmountIsRefusedAndNothingIsWritten) {
  TInput3 screen(Program(), state_);
  Show(screen);
  TypeLine("50100", "12a", "10110");
  EXPECT_EQ(Shown(screen.Panel(0).Left[4]), "12a") << "kept as typed, to be corrected";

  Key(Qt::Key_F7);
  EXPECT_EQ(boxes_.texts(),
            std::vector<std::string>{"番号【1】の借方金額「12a」は金額として読めませんので、伝票登録は出来ません。"});
  EXPECT_EQ(Value("AAA", "Select Count(*) From denpyou1"), "1");
  EXPECT_EQ(Shown(screen, "EditEx1"), "30002");

  // Corrected to a negative amount as the reports print it, it is written.
  for (QLineEdit* cell : {screen.Panel(0).Left[4], screen.Panel(0).Right[4]}) {
    cell->setFocus();
    cell->selectAll();
    Type(QString::fromUtf8("△1,200"));
  }
  Key(Qt::Key_F7);
  EXPECT_EQ(boxes_.texts().size(), 1u);
  EXPECT_EQ(Rows("AAA", "Select Lkingaku, Rkingaku From denpyou1 Where SNo=30002"), (TRows{{"-1200", "-1200"}}));
  screen.done(QDialog::Accepted);
}

TEST_F(EntryAmountTest, FullWidthDigitsTypedIntoTheDateAndAmountsAreRead) {
  TInput3 screen(Program(), state_);
  Show(screen);
  // The input method often leaves digits full-width: month and day typed so
  // are the date written, as half-width digits would be.
  for (auto [name, typed] : {std::pair("Edit5", "５"), std::pair("Edit6", "１５")}) {
    QLineEdit* edit = screen.findChild<QLineEdit*>(name);
    edit->setFocus();
    edit->selectAll();
    Type(QString::fromUtf8(typed));
    Enter();
  }
  ASSERT_EQ(FocusName(), "L1");
  TypeLine("50100", QString::fromUtf8("１，５００"), "10110");

  Key(Qt::Key_F7);
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Rows("AAA", "Select hizuke, Lkingaku, Rkingaku From denpyou1 Where SNo=30002"),
            (TRows{{"2024/05/15", "1500", "1500"}}));
  screen.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
