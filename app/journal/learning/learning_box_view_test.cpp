// The learning box and the budget popup as dialogs: the box shows the
// pair's texts and Enter on a row chooses it; the popup is 510 × 310 and
// shows its figures. Under an X server (xvfb-run with QT_QPA_PLATFORM=xcb)
// they also leave learning_box.png and budget_popup.png in the working
// folder, as a person sees them.

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/entry/budget_popup_view.h"
#include "app/journal/learning/learning_box_view.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using testing::RunSql;

class LearningDialogsTest : public testing::MastersFolderTest {
 protected:
  LearningDialogsTest() {
    UseJapaneseFont(platform::testing::TestQtApplication());
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}};
    book.accounts = testing::SharedChart();
    book.fund_lines = {{1, "50220", "光熱水費支出", 0, 2, 0}};
    testing::TBookLine line;
    line.SNo = 1;
    line.date = "2024-05-01";
    line.Lcode = "50220";
    line.Rcode = "10110";
    line.Lkingaku = line.Rkingaku = 300000;
    book.lines = {line};
    Write(book);
    RunSql("AAA", "Update Mkamoku2 Set 予算=1000000 Where code='50220'");
    int n = 0;
    for (const char* text : {"電気代", "ガス代", "水道代／", "電話代"})
      RunSql("WWW", std::string("Insert Into tekiyou (code1, code2, RenNo, 摘要名, BMNFlg) Values ('50220', '10110', ") +
                        std::to_string(++n) + ", '" + text + "', 1)");
    Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    Settle(window);
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
  }
};

TEST_F(LearningDialogsTest, TheLearningBoxShowsThePairAndEnterChoosesARow) {
  TAccountPick pick;
  pick.PickCode = Cp932String("50220");
  pick.PickCode2 = Cp932String("10110");
  Program().SetPick(pick);
  Ttekiyou box(Program());
  box.show();
  Settle(box);
  QTableWidget* grid = box.DBGrid1();
  ASSERT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(grid->item(2, 0)->text().toStdString(), "水道代／");
  Shoot(box, "learning_box.png");
  grid->setFocus();
  grid->setCurrentCell(1, 0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(grid, &enter);
  EXPECT_EQ(Program().Pick().PickText.ToUtf8(), "ガス代");
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_EQ(Value("WWW", "Select 摘要名 From tekiyou Where RenNo=1"), "ガス代");
}

TEST_F(LearningDialogsTest, InsertThenTypingAndEnterChoosesTheNewText) {
  TAccountPick pick;
  pick.PickCode = Cp932String("50220");
  pick.PickCode2 = Cp932String("10110");
  Program().SetPick(pick);
  Ttekiyou box(Program());
  box.show();
  Settle(box);
  box.findChild<QPushButton*>("Button2")->click();
  ASSERT_EQ(box.DBGrid1()->rowCount(), 5);
  QTableWidget* grid = box.DBGrid1();
  grid->setFocus();
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("灯"));
  QApplication::sendEvent(grid, &letter);
  QApplication::processEvents();
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->objectName().toStdString(), "DBGrid1Editor");
  static_cast<QLineEdit*>(editor)->setText(QString::fromUtf8("灯油代／１月分"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  EXPECT_EQ(Program().Pick().PickText.ToUtf8(), "灯油代／１月分");
  EXPECT_EQ(Value("WWW", "Select 摘要名 From tekiyou Where RenNo=1"), "灯油代／");
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(LearningDialogsTest, TheBudgetPopupIs510By310AndShowsItsFigures) {
  TBudgetPopupTarget target{Cp932String("50220"), 1};
  TInput_Work3 popup(Program(), target);
  popup.show();
  Settle(popup);
  EXPECT_EQ(popup.size(), QSize(510, 310));
  EXPECT_EQ(popup.findChild<QLabel*>("yosanLBL")->text().toStdString(), "1,000,000");
  EXPECT_EQ(popup.findChild<QLabel*>("ruikeiLBL")->text().toStdString(), "300,000");
  EXPECT_EQ(popup.findChild<QLabel*>("saiLBL")->text().toStdString(), "700,000");
  EXPECT_EQ(popup.findChild<QLabel*>("Label3")->text().toStdString(), "執　行　額");
  Shoot(popup, "budget_popup.png");
  popup.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
