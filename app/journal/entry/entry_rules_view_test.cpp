// The voucher screen holds every line to the books' rules at F7, whatever
// way its fields were left, and says why: a code the chart lacks (left by a
// click or by Tab), a sub-account the account does not keep, a tax class
// that is no class, an unbalanced voucher. Typed into the real widgets, one
// voucher after another, and read back from the journal. With
// KURA_SCREENSHOT_DIR set the refused voucher is left as
// voucher_rules_refused.png, and the message on Enter on a total account,
// over the screen, as voucher_total_account_enter.png.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/journal/entry/entry_view.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/testing/bad_lines.h"
#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/program/program.h"
#include "app/testing/input_driver_view.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_message_boxes.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using TRows = std::vector<std::vector<std::string>>;

constexpr char kIncomplete[] = "伝票が不備ですから登録できません。\n";

class EntryRulesTest : public testing::EntryScreenFolderTest {
 protected:
  EntryRulesTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    WriteEntryScreenBook({testing::HighSchoolLine(30001, 1, "2024-05-01", "50100", "10110", 2000, "給与")},
                         {{"10120", "001", "Ａ銀行"}, {"10120", "002", "Ｂ銀行"}});
  }

  // The screen as the user gets it, the focus on line 1's debit code.
  void Show(TInput3& screen) {
    screen.setGeometry(0, 0, 1024, 768);
    screen.show();
    screen.activateWindow();
    platform::testing::WaitUntilShown(screen);
    screen.findChild<QLineEdit*>("Edit6")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    platform::testing::SettleEvents();
  }

  // A click into a field of the grid, as the mouse leaves the field before.
  static void Click(QLineEdit* field) {
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    platform::testing::SettleEvents();
  }
  // A click into `field`, its text replaced by `text`.
  static void Retype(testing::TInputDriver& input, QLineEdit* field, const char* text) {
    Click(field);
    input.Press(Qt::Key_A, Qt::ControlModifier);
    input.Type(text);
  }
  static std::string FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : "(none)";
  }
  static std::string Shown(QLineEdit* edit) { return edit->text().toStdString(); }

  static TRows Voucher(int number) {
    return Rows("AAA", "Select Sub_No, Lcode, Rcode, LHcode, Lkingaku, Rkingaku, LflgS From denpyou1 Where SNo=" +
                           std::to_string(number) + " Order By Sub_No");
  }
  // The refusal of F7: its one message, nothing new in the journal, no
  // 書込完了, the voucher still on screen under its number.
  void ExpectRefused(TInput3& screen, testing::TInputDriver& input, const std::string& message) {
    const std::size_t before = boxes_.texts().size();
    input.Press(Qt::Key_F7);
    ASSERT_EQ(boxes_.texts().size(), before + 1);
    EXPECT_EQ(boxes_.texts().back(), message);
    EXPECT_EQ(Value("AAA", "Select Count(*) From denpyou1"), std::to_string(written_));
    EXPECT_FALSE(screen.findChild<QLabel*>("Label2")->isVisible()) << "書込完了";
  }
  void ExpectWritten(TInput3& screen, testing::TInputDriver& input, int number, const TRows& rows) {
    const std::size_t before = boxes_.texts().size();
    input.Press(Qt::Key_F7);
    EXPECT_EQ(boxes_.texts().size(), before) << (boxes_.texts().empty() ? "" : boxes_.texts().back());
    EXPECT_TRUE(screen.findChild<QLabel*>("Label2")->isVisible()) << "書込完了";
    EXPECT_EQ(Voucher(number), rows);
    written_ += static_cast<int>(rows.size());
  }

  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScriptedModalScreens screens_;
  TEntryScreenState state_;
  int written_ = 1;  // lines in the journal
};

TEST_F(EntryRulesTest, ACodeTheChartLacksLeftByAClickOrTabIsRefusedAtF7NamingLineSideAndCause) {
  TInput3 screen(Program(), state_);
  Show(screen);
  testing::TInputDriver input(screen);
  const TEntryPanel& line1 = screen.Panel(0);

  // Voucher 30002: the debit code left by a click on the amount.
  ASSERT_EQ(FocusName(), "L1");
  input.Type("99999");
  Click(line1.Left[4]);
  input.Type("1000");
  input.Enter();
  ASSERT_EQ(FocusName(), "R1");
  input.Type("10110");
  input.Enter();
  input.Enter();  // the credit amount takes the debit amount
  platform::testing::SaveScreenshot(screen, "voucher_rules_refused.png");
  ExpectRefused(screen, input, std::string(kIncomplete) + "番号【1】の借方科目「99999」：科目にないコードです。");
  EXPECT_EQ(Shown(line1.Left[0]), "99999") << "kept to be corrected";

  Retype(input, line1.Left[0], "50100");
  input.Tab();
  ExpectWritten(screen, input, 30002, {{"1", "50100", "10110", "", "1000", "1000", ""}});

  // Voucher 30003: the credit code left by Tab.
  Click(line1.Left[0]);
  input.Type("50100");
  input.Enter();
  input.Type("500");
  Click(line1.Right[0]);
  input.Type("88888");
  input.Tab();
  Click(line1.Right[4]);
  input.Type("500");
  ExpectRefused(screen, input, std::string(kIncomplete) + "番号【1】の貸方科目「88888」：科目にないコードです。");

  Retype(input, line1.Right[0], "10110");
  input.Enter();
  ExpectWritten(screen, input, 30003, {{"1", "50100", "10110", "", "500", "500", ""}});
  screen.done(QDialog::Accepted);
}

TEST_F(EntryRulesTest, EnterOnACodeTheChartLacksOrOnATotalSaysSoAndKeepsTheTypedText) {
  TInput3 screen(Program(), state_);
  Show(screen);
  testing::TInputDriver input(screen);
  QLineEdit* debit = screen.Panel(0).Left[0];
  const char* const kTotal = "」は見出しか合計の科目ですので、仕訳には使えません。";
  for (auto [typed, why] : {std::pair("99999", "」は科目にないコードです。"), std::pair("501001", "」は科目にないコードです。"),
                            std::pair("50200", kTotal), std::pair("10100", kTotal)}) {
    SCOPED_TRACE(typed);
    Retype(input, debit, typed);
    input.Enter();
    ASSERT_FALSE(boxes_.texts().empty());
    EXPECT_EQ(boxes_.texts().back(), std::string("「") + typed + why);
    EXPECT_EQ(Shown(debit), typed);
    EXPECT_EQ(FocusName(), "L1");
    EXPECT_EQ(Shown(screen.Panel(0).Left[1]), "") << "no name";
  }
  Retype(input, debit, "50100");
  input.Enter();
  EXPECT_EQ(Shown(screen.Panel(0).Left[1]), "人件費");
  EXPECT_EQ(FocusName(), "L5");
  EXPECT_EQ(Value("WWW", "Select Count(*) From WKTBL0 Where code1 <> '50100'"), "0")
      << "a wrong code or a total is not learned";
  screen.done(QDialog::Accepted);
}

TEST_F(EntryRulesTest, ASubAccountTheAccountDoesNotKeepATaxClassThatIsNoClassAndAnUnbalancedVoucherAreRefused) {
  TInput3 screen(Program(), state_);
  Show(screen);
  testing::TInputDriver input(screen);
  const TEntryPanel& line1 = screen.Panel(0);

  // 10120 keeps sub-accounts; 999 is none of them.
  input.Type("10120");
  input.Enter();
  ASSERT_EQ(FocusName(), "L3");
  input.Type("999");
  input.Enter();
  ASSERT_EQ(FocusName(), "L5");
  input.Type("1000");
  Click(line1.Right[0]);
  input.Type("40100");
  input.Enter();
  input.Enter();
  ExpectRefused(screen, input, std::string(kIncomplete) + "番号【1】の借方補助「999」：この科目の補助科目にないコードです。");

  // Another account, then a tax class that is no class.
  Retype(input, line1.Left[0], "50100");
  input.Enter();
  Click(line1.Left[5]);
  input.Type("x");
  input.Tab();
  ExpectRefused(screen, input, "番号【1】の借方税区分「x」は税区分にありませんので、伝票登録は出来ません。");

  // The debit and credit totals differ: the cause under the old line.
  Retype(input, line1.Left[5], "1");
  Retype(input, line1.Right[4], "999");
  input.Enter();
  ExpectRefused(screen, input, std::string(kIncomplete) + "この伝票は借方合計 1,000 と貸方合計 999 が一致しません。");

  Retype(input, line1.Right[4], "1000");
  input.Enter();
  ExpectWritten(screen, input, 30002, {{"1", "50100", "40100", "", "1000", "1000", "1"}});
  screen.done(QDialog::Accepted);
}

// The table of bad lines every writer refuses, typed into the real widgets
// and left by a click where the rules' check at F7 is the one that stops
// it: each refused at F7 with its cause, nothing written.
TEST_F(EntryRulesTest, EveryBadLineOfTheTableIsRefusedAtF7WithItsCause) {
  for (const testing::TBadLine& bad : testing::BadLines()) {
    SCOPED_TRACE(bad.Name);
    TInput3 screen(Program(), state_);
    Show(screen);
    testing::TInputDriver input(screen);
    const TEntryPanel& line1 = screen.Panel(0);
    const VoucherLine line = testing::BadVoucherLine(bad, 30002, 3);
    if (bad.Kind == testing::TBadLineKind::BeforeFiscalStart) {
      Retype(input, screen.findChild<QLineEdit*>("Edit5"), "3");
      Retype(input, screen.findChild<QLineEdit*>("Edit6"), "31");
    }
    // The debit code is left by a click, past whatever Enter would say.
    Retype(input, line1.Left[0], line.Lcode.ToUtf8().c_str());
    if (!line.LHcode.empty()) {
      Retype(input, line1.Left[2], line.LHcode.ToUtf8().c_str());
    }
    Retype(input, line1.Left[4], "1000");
    if (line.LflgS) Retype(input, line1.Left[5], std::to_string(*line.LflgS).c_str());
    Retype(input, line1.Right[0], testing::kGoodCredit);
    Retype(input, line1.Right[4], std::to_string(*line.Rkingaku).c_str());
    Click(line1.Teki1);

    std::string said;
    switch (bad.Kind) {
      case testing::TBadLineKind::BeforeFiscalStart:
        said = "会計期首よりも古い年月日になっていますので、訂正してください。";
        break;
      case testing::TBadLineKind::NoTaxClass:
        said = "番号【1】の借方税区分「15」は税区分にありませんので、伝票登録は出来ません。";
        break;
      case testing::TBadLineKind::Unbalanced:
        said = std::string(kIncomplete) + bad.Cause;
        break;
      default:
        said = std::string(kIncomplete) + "番号【1】の" + kJournalFieldNames[bad.Column - 1] + "「" + bad.Value +
               "」：" + bad.Cause;
    }
    ExpectRefused(screen, input, said);
    screen.done(QDialog::Accepted);
  }
}

// The message on Enter on a total account as a person sees it: the Qt box
// over the screen, answered with OK, the typed code kept.
TEST_F(EntryRulesTest, TheMessageOnEnterOnATotalStandsOverTheScreen) {
  TInput3 screen(Program(), state_);
  Show(screen);
  testing::TInputDriver input(screen);
  input.Type("10100");
  platform::QtMessageBoxes qt_boxes;
  platform::MessageBoxService* scripted = platform::SetMessageBoxService(&qt_boxes);
  std::string said;
  auto* timer = new QTimer(&screen);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, &screen, &said] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    timer->stop();
    platform::testing::WaitUntilShown(*box);
    said = box->text().toStdString();
    // The screen with the box where it stands over it.
    QPixmap shot = screen.grab();
    QPainter painter(&shot);
    painter.drawPixmap(screen.mapFromGlobal(box->mapToGlobal(QPoint(0, 0))), box->grab());
    painter.end();
    const QByteArray folder = qgetenv("KURA_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
      EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + "/voucher_total_account_enter.png"));
    }
    for (QAbstractButton* button : box->buttons()) button->click();
  });
  timer->start();
  input.Enter();
  platform::testing::SettleEvents();
  platform::SetMessageBoxService(scripted);
  EXPECT_EQ(said, "「10100」は見出しか合計の科目ですので、仕訳には使えません。");
  EXPECT_EQ(Shown(screen.Panel(0).Left[0]), "10100");
  screen.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
