/*
 * Checks the main window by building it on a program state, running Qt events and finding its
 * widgets by object name. One group of tests uses a plain temporary folder and either skips the
 * start-up or runs it through OpenMainWindow with scripted screens, message boxes and
 * single-instance claim. The other group uses a shell fixture to prepare the stored settings and
 * the login, then calls FormActivate itself. Scripted answers have to be registered before the
 * call that shows the screen, because the modal screen is answered inside that call.
 */
#include "app/shell/main_window_view.h"

#include <filesystem>

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/single_instance.h"
#include "app/masters/register/department_register_model.h"
#include "app/program/program.h"
#include "app/shell/data_path_model.h"
#include "app/shell/program_forms.h"
#include "app/shell/set_uphoujinmei_model.h"
#include "app/shell/testing/shell_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "engine/components/kura_session.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// One expected button. Page is the tab index in PageControl1. Visible is compared with the
// button's own hidden flag, so a button on a tab that is not in front still counts as visible.
struct MainMenuButton {
  const char* Name;
  const char* Caption;
  int Page;
  bool Visible;
};

// The menu buttons as the program's code expects them.
const MainMenuButton kMainMenuButtons[] = {
    {"Button11", "会計期首", 0, true},
    {"Button12", "繰越金設定", 0, true},
    {"Button13", "予算設定", 0, true},
    {"BitBtn13", "勘定科目設定", 0, true},
    {"BitBtn14", "按 分 割 合", 0, true},
    {"BitBtn12", "部門登録", 0, true},
    {"BitBtn11", "データパス名", 0, true},
    {"Btn12", "", 0, false},
    {"Button1", "", 0, false},
    {"Button21", "振替仕訳入力", 1, true},
    {"Button8", "現金・預金入力", 1, true},
    {"Button26", "合計処理", 1, false},
    {"Button27", "内　訳　表", 1, false},
    {"BitBtn20", "消費税計算", 1, true},
    {"BitBtn6", "課税取引明細", 1, false},
    {"Button2", "バックアップコピー", 1, true},
    {"Button7", "会計の登録＆変更", 1, true},
    {"BtnHP", "HPを開く", 1, true},
    {"BtnUP", "バージョンアップ", 1, true},
    {"BtnREM", "リモートメンテナンス", 1, true},
    {"Button22", "総勘定元帳", 1, true},
    {"Button23", "試  算  表", 1, true},
    {"Button24", "月別集計", 1, true},
    {"Button25", "決  算  書", 1, true},
    {"Button5", "資金収支元帳", 1, true},
    {"Button31", "新年度更新処理", 2, true},
    {"BitBtn31", "破損ファイルの修復", 2, true},
    {"BitBtn2", "部門統合", 2, false},
    {"Button4", "部門データの入力・出力", 2, true},
    {"Button6", "vezaV9のインポート", 2, true},
    {"Button3", "社福会計Y9のインポート", 2, true},
    {"BitBtn3", "学校会計Y9変換CSV出力", 2, true},
};

QString MenuText(const char* text) { return QString::fromUtf8(text); }

// For tests that begin with no prepared data; File() gives them paths to work under.
class MainWindowTest : public platform::testing::TempFolderTest {
 protected:
  // Qt cannot construct a widget before a QApplication exists, so the application is obtained
  // before a test body builds its window.
  MainWindowTest() { platform::testing::TestQtApplication(); }
  // Runs after the test body's window, forms and program are destroyed, and before the base
  // fixture's destructor, so sessions are finalized when nothing in the test uses them any longer.
  ~MainWindowTest() override { kura::FinalizeSessions(); }
};

// The test never calls FormActivate, so it needs no login and no tables: the two OpenDataFolder
// paths and the constructor's folder are enough for the labels.
TEST_F(MainWindowTest, OpensWithTheMenuFrameAndCloses) {
  TProgram program("/home/u/.local/share/kura-accounting/");
  program.OpenDataFolder("/home/u/.local/share/kura-accounting/2026/", "/home/u/.local/share/kura-accounting/WKData/");
  TProgramForms forms(program);
  Tmain window(program, forms);
  window.show();
  QApplication::processEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), MenuText("zuruza（riviz）"));
  EXPECT_EQ(window.size(), kMainWindowSize);

  QTabWidget* pages = window.PageControl1();
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(0), MenuText("初期設定メニュー"));
  EXPECT_EQ(pages->tabText(1), MenuText("メインメニュー"));
  EXPECT_EQ(pages->tabText(2), MenuText("補助作業メニュー"));
  // Without a start-up the middle page is in front. The first-run test below ends on page 0
  // instead, because there the data path was asked.
  EXPECT_EQ(pages->currentIndex(), 1);

  EXPECT_EQ(window.RadioGroup1()->title(), MenuText("部門選択"));
  EXPECT_TRUE(window.RadioGroup1()->isVisible());
  EXPECT_EQ(window.findChild<QLabel*>("Panel1Caption")->text(), MenuText("学校法人ぽるて会計[X9]"));
  EXPECT_EQ(window.findChild<QLabel*>("L3")->text(), MenuText("最新更新日2016年04月27日"));
  EXPECT_EQ(window.LabelPath()->text(), MenuText("データパス名【/home/u/.local/share/kura-accounting/2026/】"));
  // The label stays hidden yet holds the folder the program was constructed with, not the opened
  // data folder, so both the flag and the text are checked.
  EXPECT_TRUE(window.findChild<QLabel*>("Ldir")->isHidden());
  EXPECT_EQ(window.findChild<QLabel*>("Ldir")->text(), MenuText("/home/u/.local/share/kura-accounting/"));

  for (const MainMenuButton& expected : kMainMenuButtons) {
    SCOPED_TRACE(expected.Name);
    auto* button = window.findChild<QPushButton*>(expected.Name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), MenuText(expected.Caption));
    // Every button with a row in the menu table can be pressed; the home
    // page needs an address, the update and remote buttons are not built.
    const std::string name = expected.Name;
    EXPECT_EQ(button->isEnabled(), name != "BtnHP" && name != "BtnUP" && name != "BtnREM");
    // Hidden and disabled are independent: Button26 has a menu row and is therefore enabled,
    // although it starts hidden.
    EXPECT_EQ(button->isHidden(), !expected.Visible);
    // Accepts the button at any depth below its page, so panels may be nested between them without
    // breaking the check.
    EXPECT_TRUE(pages->widget(expected.Page)->isAncestorOf(button));
  }
  // The loop has found every name in the table, so equal counts also prove that the window has no
  // push button missing from the table. A new button needs a row there.
  EXPECT_EQ(window.findChildren<QPushButton*>().size(), std::size(kMainMenuButtons));
  EXPECT_TRUE(window.findChild<QWidget*>("Panel2")->isVisible());

  window.close();
  QApplication::processEvents();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgramAndNothingElseDoes) {
  QApplication& application = platform::testing::TestQtApplication();
  PrepareApplication(application);
  // With this Qt default switched off, closing the last window does not end the event loop by
  // itself, so the exit seen below has to come from the main window's own close handling.
  EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
  TProgram program("/home/u/.local/share/kura-accounting/");
  program.OpenDataFolder("/home/u/.local/share/kura-accounting/2026/", "/home/u/.local/share/kura-accounting/WKData/");
  TProgramForms forms(program);
  Tmain window(program, forms);
  window.show();
  platform::testing::WaitUntilShown(window);
  // The window's close box, as the window system delivers it; the guard only
  // keeps a broken build from waiting for ever.
  bool ended_by_guard = false;
  QTimer guard;
  guard.setSingleShot(true);
  // Exit code 1 and the flag both tell this way out from a proper close, which makes exec() return
  // 0.
  QObject::connect(&guard, &QTimer::timeout, [&ended_by_guard] {
    ended_by_guard = true;
    QApplication::exit(1);
  });
  // The timer can fire only once exec() is running, so the close arrives inside the event loop and
  // the guard's 10 seconds are counted from there.
  QTimer::singleShot(0, [&window, &guard] {
    guard.start(10000);
    window.windowHandle()->close();
  });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(ended_by_guard);
  EXPECT_FALSE(window.isVisible());
}

// Nothing is shown and no events are processed between the second OpenDataFolder and the checks,
// so the window has to change its label from 2026 to 2027 during that call.
TEST_F(MainWindowTest, TheDataPathLineFollowsTheProgram) {
  TProgram program("/home/u/.local/share/kura-accounting/");
  program.OpenDataFolder("/home/u/.local/share/kura-accounting/2026/", "/home/u/.local/share/kura-accounting/WKData/");
  TProgramForms forms(program);
  Tmain window(program, forms);
  program.OpenDataFolder("/home/u/.local/share/kura-accounting/2027/", "/home/u/.local/share/kura-accounting/WKData/");
  EXPECT_EQ(window.LabelPath()->text(), MenuText("データパス名【/home/u/.local/share/kura-accounting/2027/】"));
  EXPECT_EQ(window.DataPath(), "/home/u/.local/share/kura-accounting/2027/");
}

TEST_F(MainWindowTest, ApplicationTitleAndIpaFont) {
  QApplication& application = platform::testing::TestQtApplication();
  PrepareApplication(application);
  EXPECT_EQ(QApplication::applicationName(), "vavaraD9");
  // QFontInfo reports the font actually matched, not the one requested, so this check depends on
  // an IPA font being installed; the family found is printed on failure.
  EXPECT_TRUE(QFontInfo(application.font()).family().startsWith("IPA"))
      << QFontInfo(application.font()).family().toStdString();
}

TEST_F(MainWindowTest, FirstCopyStartsUpThroughLoginFirstRunAndDataPath) {
  // The date is fixed before the program is constructed, so whatever the start-up takes from the
  // current date is the same on every run.
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2026, 12, 14, 9, 0, 0, 0});
  platform::testing::ScriptedSingleInstance instance;
  platform::testing::ScriptedModalScreens screens;
  platform::testing::ScriptedMessageBoxes boxes;
  TProgram program(File("kura-accounting/"));
  TProgramForms forms(program);
  screens.Answer("TPW", platform::mrOk);  // the default password it starts with
  // The callback plays the user while the start-up has this screen open: it works on a model of
  // its own over the same program, and its return value is the screen's modal result.
  screens.OnShow("TSetUphoujinmei", [&] {
    SetUphoujinmeiModel model(program);
    model.FormActivate();
    // Field names are looked up by their CP932 bytes, while the literals here are UTF-8, so both
    // the name and the value are converted.
    model.Table1().FieldByName(Cp932String::FromUtf8("法人名").bytes())->SetAsString(
        Cp932String::FromUtf8("学校法人さくら学園"));
    EXPECT_TRUE(model.OKClick());
    return platform::mrOk;
  });
  screens.OnShow("TDataPath", [&] {
    DataPathModel model(program);
    model.FormActivate();
    // The question about creating the folder is asked inside OKClick, so its answer must be queued
    // first.
    boxes.Answer(platform::mrYes);
    EXPECT_TRUE(model.OKClick(nullptr));
    return platform::mrOk;
  });
  // The login, both scripted screens and the folder's creation take place inside this call.
  std::unique_ptr<Tmain> window = OpenMainWindow(&instance, program, forms);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->Model().CloseRequested());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->DataPath(), File("kura-accounting/2026/"));
  EXPECT_TRUE(std::filesystem::is_directory(window->DataPath()));
  // The closing bracket is passed through File() with the path, so the expected text ends in
  // "2026/】".
  EXPECT_EQ(window->LabelPath()->text().toStdString(), "データパス名【" + File("kura-accounting/2026/】"));
  EXPECT_EQ(window->findChild<QLabel*>("L1")->text(), MenuText("学校法人さくら学園"));
  // Department 0 and departments 1 to 20, so an index into RadioItems is also the department's
  // number.
  EXPECT_EQ(window->RadioItems().size(), 21u);
  EXPECT_EQ(window->PageControl1()->currentIndex(), 0) << "the setup page after the data path was asked";
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"新規にデータフォルダを作成しますがよろしいですか。"});

  // The claim went through the window's single-instance component, the only
  // one while the window lives.
  ASSERT_NE(window->SingleInstance1, nullptr);
  EXPECT_EQ(window->SingleInstance1->UniqueName, "Riduz2016");
  EXPECT_EQ(window->SingleInstance1->DupInstAction, diActivateFirst);
  EXPECT_EQ(instance.claimed(), std::vector<std::string>{"Riduz2016"});
  EXPECT_THROW(TSingleInstance another(instance), EMultiSingleInstance);

  // A later copy's start brings the window back.
  window->hide();
  // Plays the later copy's request. The window was hidden first, so being visible again can only
  // result from this call.
  instance.Activate();
  EXPECT_TRUE(window->isVisible());
  window->close();
}

TEST_F(MainWindowTest, AWrongPasswordLeavesTheWindowClosed) {
  platform::testing::ScriptedSingleInstance instance;
  platform::testing::ScriptedModalScreens screens;
  platform::testing::ScriptedMessageBoxes boxes;
  TProgram program(File("kura-accounting/"));
  TProgramForms forms(program);
  // The screen returns OK with a wrong text, so the refusal comes from checking the password and
  // not from a cancelled dialog.
  screens.OnShow("TPW", [&] {
    forms.PassChk.PW().SetText(Cp932String("1111"));
    return platform::mrOk;
  });
  std::unique_ptr<Tmain> window = OpenMainWindow(&instance, program, forms);
  // A refused login still returns a window; null is kept for the second copy. Callers therefore
  // have to look at CloseRequested() as well.
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Model().CloseRequested());
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"ユーザーパスワードが違いますので、終了します。"});
}

TEST_F(MainWindowTest, SecondCopyShowsNoWindow) {
  platform::testing::ScriptedSingleInstance instance(/*another_copy_runs=*/true);
  TProgram program(File("kura-accounting/"));
  TProgramForms forms(program);
  EXPECT_EQ(OpenMainWindow(&instance, program, forms), nullptr);
  // The first-copy test ends with this folder on disk, so its absence shows that the call returned
  // before the start-up wrote there.
  EXPECT_FALSE(std::filesystem::exists(File("kura-accounting")));
  EXPECT_EQ(instance.claimed(), std::vector<std::string>{"Riduz2016"});
  // This copy's component went with it.
  EXPECT_NO_THROW(TSingleInstance again(instance));
}

// For tests that need a stored data path and login: ShellTest supplies the program, its forms and
// the helpers that set them.
class MainWindowSelectorTest : public shell_testing::ShellTest {
 protected:
  MainWindowSelectorTest() { platform::testing::TestQtApplication(); }
};

TEST_F(MainWindowSelectorTest, TheSelectorShowsTheDepartmentsAndCommitsWhenLeft) {
  // The folder and its stored relative name are in place before FormActivate, so the start-up has
  // a data folder to open.
  std::filesystem::create_directories(ProgramDir() + "2026");
  SetHeadMText("PathName1", "2026/");
  // The login below uses the value stored in PM4, which gives the view-only login whose disabled
  // buttons are checked later.
  SetHeadM("PM4", 24680);
  ScriptLogin("24680");
  Tmain window(Program(), Forms());
  window.show();
  ASSERT_TRUE(window.FormActivate());
  {
    kura::TKuraTable bumon;
    bumon.SetSessionName("BBB");
    bumon.SetDatabaseName("AAA");
    bumon.SetTableName("BUMON");
    bumon.Open();
    // The start-up has already made a row for each code, so the row is found and edited, not
    // inserted.
    for (const auto& [code, name] : {std::pair{0, "法人全体"}, std::pair{1, "中学校"}, std::pair{2, "高等学校"}}) {
      ASSERT_TRUE(bumon.FindKey({platform::TVariant(code)}));
      bumon.Edit();
      bumon.FieldByName("Bumonmei")->SetAsString(Cp932String::FromUtf8(name));
      bumon.Post();
    }
    bumon.Close();
  }
  // The names were written straight to the table, so the window has to read the departments again
  // before its items can show them.
  window.Model().Init();
  // Focus moves only inside the active window.
  window.activateWindow();
  // Activation is up to the window system. At most 50 rounds of up to 10 ms are tried, so a window
  // that never becomes active fails the next assertion and does not hang the test.
  for (int i = 0; i < 50 && !window.isActiveWindow(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(window.isActiveWindow());
  ASSERT_EQ(window.RadioItems().size(), 21u);
  EXPECT_EQ(window.RadioItems()[2]->text(), MenuText("高等学校"));
  for (QRadioButton* item : window.RadioItems()) EXPECT_FALSE(item->isChecked());

  // A view-only login: the entry and setup buttons stay disabled.
  for (const char* name : {"Button21", "Button8", "Button11", "BitBtn12", "BitBtn31"})
    EXPECT_FALSE(window.findChild<QPushButton*>(name)->isEnabled()) << name;
  EXPECT_TRUE(window.findChild<QPushButton*>("BitBtn11")->isEnabled());

  // click() does not move the keyboard focus, so focus is set separately; without it the later
  // move to Button7 would not count as leaving the selector.
  window.RadioItems()[2]->setFocus();
  window.RadioItems()[2]->click();
  EXPECT_TRUE(window.RadioItems()[2]->isChecked());
  EXPECT_EQ(Program().Department().DeptIndex, -1) << "a click only validates";
  window.findChild<QPushButton*>("Button7")->setFocus();  // leaving the selector commits
  QApplication::processEvents();
  EXPECT_EQ(Program().Department().DeptIndex, 2);
  EXPECT_EQ(Program().Department().DeptName.ToUtf8(), "高等学校");

  // Department 0: the whole corporation's layout.
  window.RadioItems()[0]->setFocus();
  window.RadioItems()[0]->click();
  // The layout follows the click itself: focus is still in the selector here, so department 0 has
  // not been committed by leaving it.
  EXPECT_FALSE(window.findChild<QWidget*>("Panel2")->isVisibleTo(&window));
  EXPECT_TRUE(window.findChild<QPushButton*>("Button26")->isVisibleTo(&window));
  // An empty item clears the selection.
  window.RadioItems()[9]->click();
  for (QRadioButton* item : window.RadioItems()) EXPECT_FALSE(item->isChecked());
  window.close();
}

TEST_F(MainWindowSelectorTest, DepartmentsNamedInTheRegisterShowInTheSelector) {
  // One way of leaving the register screen. Names are set in both cases, so the selector has to
  // show them whether the screen returned OK or Cancel.
  struct Case {
    const char* how;
    platform::TModalResult result;
    const char* folder;  // a fresh data folder each
  };
  for (const Case& c : {Case{"実行", platform::mrOk, "2026/"}, Case{"キャンセル", platform::mrCancel, "2027/"}}) {
    SCOPED_TRACE(c.how);
    std::filesystem::create_directories(ProgramDir() + c.folder);
    SetHeadMText("PathName1", c.folder);
    ScriptLogin("6093");
    Tmain window(Program(), Forms());
    window.show();
    ASSERT_TRUE(window.FormActivate());
    ASSERT_EQ(window.RadioItems().size(), 21u);
    // Confirms that this round starts unnamed; otherwise names left by the previous round could
    // satisfy the checks below.
    ASSERT_EQ(window.RadioItems()[1]->text(), QString());
    screens_.OnShow("TBumonM", [this, &c] {
      DepartmentRegisterModel screen(Program());
      screen.FormActivate();
      EXPECT_TRUE(screen.SetName(1, Cp932String::FromUtf8("中学校")));
      EXPECT_TRUE(screen.SetName(2, Cp932String::FromUtf8("高等学校")));
      return c.result;
    });
    // After OK the menu row goes on to open the chart screen, which needs an answer of its own.
    // After Cancel it only refreshes the selector, because the departments changed.
    screens_.Answer("Tkamoku", platform::mrOk);
    // The click below is sent as mouse events to the button, so its page has to be in front.
    window.PageControl1()->setCurrentIndex(0);
    // The login has already been recorded, so the click's first screen is found at this index;
    // after OK, Tkamoku may follow it.
    const std::size_t before = screens_.shown().size();
    QTest::mouseClick(window.findChild<QPushButton*>("BitBtn12"), Qt::LeftButton);
    ASSERT_GT(screens_.shown().size(), before);
    EXPECT_EQ(screens_.shown()[before].Name, "TBumonM");
    EXPECT_EQ(window.RadioItems()[0]->text(), MenuText("合　計"));
    EXPECT_EQ(window.RadioItems()[1]->text(), MenuText("中学校"));
    EXPECT_EQ(window.RadioItems()[2]->text(), MenuText("高等学校"));
    window.PageControl1()->setCurrentIndex(1);
    platform::testing::SettleEvents();
    // The modal result in the file name keeps the two rounds from overwriting each other's
    // picture.
    platform::testing::SaveScreenshot(window, QString("main_window_departments_%1.png").arg(c.result));
    window.close();
  }
}

}  // namespace
}  // namespace app
