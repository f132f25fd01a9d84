// A school's first day with the program, through its real screens, from an
// empty home folder: the first start (password, corporation name, data
// folder), the fiscal year's start, three departments on the template chart
// "Data1", opening balances, Book A's vouchers typed into the voucher screen,
// the trial balance on the screen and on paper, the new fiscal year and a
// backup. Each step clicks the main window's menu buttons as a user does and
// acts on the screens they open by keys and mouse clicks, then reads what
// was stored back through the engine.
//
// The steps share one home and run in order; a step whose predecessor could
// not leave the home as it needs it is skipped. Message boxes are answered
// from a script, which also keeps their texts. With KURA_SCREENSHOT_DIR set,
// each step leaves first_day_<n>_<step>.png there.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/controls/r_edit_view.h"
#include "app/ledgers/trial_balance/trial_balance_view.h"
#include "app/program/program.h"
#include "app/shell/default_folders.h"
#include "app/shell/main_window_view.h"
#include "app/shell/period_dialog_view.h"
#include "app/shell/program_forms.h"
#include "app/shell/program_screens_view.h"
#include "app/testing/input_driver_view.h"
#include "app/upkeep/backup_view.h"
#include "app/upkeep/new_fiscal_year_view.h"
#include "engine/components/kura_query.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/report_preview_screen.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;
using app::testing::TInputDriver;

// ---------------------------------------------------------------------------
// A person at the keyboard and the mouse.

std::string FocusName() {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr ? focus->objectName().toStdString() : "(none)";
}

// Clicks a widget the user sees and may use: one hidden or disabled fails
// the step, where a click would go nowhere.
void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString() << " is not shown";
  ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString() << " is disabled";
  QTest::mouseClick(widget, Qt::LeftButton);
  platform::testing::SettleEvents();
}

template <class T = QWidget>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << parent.objectName().toStdString() << " has no " << name;
  return child;
}

// The child of `parent` whose caption is `utf8`.
template <class T>
T* WithText(QWidget& parent, const std::string& utf8) {
  for (T* child : parent.findChildren<T*>())
    if (child->text().toStdString() == utf8) return child;
  ADD_FAILURE() << parent.objectName().toStdString() << " has no \"" << utf8 << "\"";
  return nullptr;
}

// Gives `edit` the focus with a click, empties it and types `utf8`.
void Retype(TInputDriver& input, QWidget* edit, const std::string& utf8) {
  ASSERT_NO_FATAL_FAILURE(Click(edit));
  edit->setFocus();
  input.Press(Qt::Key_A, Qt::ControlModifier);
  input.Press(Qt::Key_Delete);
  input.Type(utf8.c_str());
}

// Clicks the cell of a grid, then edits it: F2, the text, Enter.
void TypeIntoCell(TInputDriver& input, QTableView* grid, int row, int column, const std::string& utf8) {
  ASSERT_NE(grid, nullptr);
  ASSERT_NO_FATAL_FAILURE(input.ClickCell(*grid, row, column));
  input.Press(Qt::Key_F2);
  input.Type(utf8.c_str());
  input.Enter();
}

// The row of a grid whose first column reads `code`, -1 when none does.
int RowOfCode(QTableView* grid, const std::string& code) {
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    if (grid->model()->index(row, 0).data().toString().toStdString() == code) return row;
  return -1;
}

// The texts of a grid's row, the hidden columns left out.
std::vector<std::string> RowTexts(QTableView* grid, int row) {
  std::vector<std::string> texts;
  for (int column = 0; column < grid->model()->columnCount(); ++column)
    if (!grid->isColumnHidden(column) && grid->columnWidth(column) > 0)
      texts.push_back(grid->model()->index(row, column).data().toString().toStdString());
  return texts;
}

// Closes a screen as the window system's close box does.
void CloseByCloseBox(QWidget& screen) {
  ASSERT_NE(screen.windowHandle(), nullptr);
  screen.windowHandle()->close();
  platform::testing::SettleEvents();
}

// ---------------------------------------------------------------------------
// Acting on modal screens from inside their own event loops.

// Each expected screen (by object name) gets its action when it is the
// active modal screen; the action works it and closes it. A screen nobody
// expected, or one its action left open, fails the step and is closed, so
// that a wrong turn ends the step instead of waiting for ever.
class ScreenScript : public QObject {
 public:
  ScreenScript() { Schedule(); }

  void Expect(const std::string& name, std::function<void(QDialog&)> act) {
    expected_.push_back({name, std::move(act)});
  }
  // The expected screens not shown yet.
  std::vector<std::string> Missing() const {
    std::vector<std::string> names;
    for (const auto& [name, act] : expected_) names.push_back(name);
    return names;
  }
  void Forget() { expected_.clear(); }

 private:
  void Schedule() { QTimer::singleShot(10, this, [this] { Poll(); }); }

  void Poll() {
    Schedule();  // first: an action that opens a screen keeps the polls going
    QWidget* active = QApplication::activeModalWidget();
    auto* screen = qobject_cast<QDialog*>(active);
    if (screen == nullptr || !screen->isVisible()) return;
    if (std::find(in_hand_.begin(), in_hand_.end(), screen) != in_hand_.end()) return;
    const std::string name = screen->objectName().toStdString();
    if (name == "GaugeView") return;  // the progress gauge goes by itself
    if (expected_.empty() || expected_.front().first != name) {
      ADD_FAILURE() << "a screen nobody expected: \"" << name << "\" (" << screen->windowTitle().toStdString()
                    << ")" << (expected_.empty() ? "" : ", expected \"" + expected_.front().first + "\"");
      screen->QDialog::done(QDialog::Rejected);
      return;
    }
    auto act = std::move(expected_.front().second);
    expected_.pop_front();
    QPointer<QDialog> held(screen);
    in_hand_.push_back(screen);
    platform::testing::WaitUntilShown(*screen);
    screen->activateWindow();
    platform::testing::SettleEvents();
    act(*screen);
    in_hand_.erase(std::find(in_hand_.begin(), in_hand_.end(), screen));
    if (held && held->isVisible()) {
      ADD_FAILURE() << "the screen \"" << name << "\" stayed open after its step";
      held->QDialog::done(QDialog::Rejected);
    }
  }

  std::deque<std::pair<std::string, std::function<void(QDialog&)>>> expected_;
  std::vector<QDialog*> in_hand_;
};

// ---------------------------------------------------------------------------
// Reading the books back.

Rows Query(const char* database, const std::string& sql) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
  query.SetSQL(platform::Cp932String::FromUtf8(sql).bytes());
  query.Open();
  Rows rows;
  for (query.First(); !query.Eof(); query.Next()) {
    std::vector<std::string> row;
    for (int i = 0; i < query.FieldCount(); ++i) {
      platform::TField& field = *query.Fields()[i];
      row.push_back(field.IsNull() ? std::string() : field.AsString().ToUtf8());
    }
    rows.push_back(std::move(row));
  }
  query.Close();
  return rows;
}

std::string Value(const char* database, const std::string& sql) {
  const Rows rows = Query(database, sql);
  return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

// Every file under `folder` by its path inside it, with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(entry.path(), folder).string()] = bytes.str();
  }
  return files;
}

// ---------------------------------------------------------------------------
// The day.

// The home the steps share: an empty home folder, the program's services
// as main() installs them (message boxes scripted), the program and its
// main window.
struct Home {
  platform::testing::TempFolder folder;
  platform::testing::ScopedFakeClock clock;
  std::unique_ptr<platform::QtServices> services;
  std::unique_ptr<platform::testing::ScriptedMessageBoxes> boxes;
  std::unique_ptr<TProgram> program;
  std::unique_ptr<TProgramForms> forms;
  std::unique_ptr<Tmain> window;
  std::optional<std::string> saved_home;
  std::optional<std::string> saved_xdg;
  int finished = 0;  // the last step that left the home as the next one needs
};

class FirstDayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new Home;
    if (const char* value = std::getenv("HOME")) home_->saved_home = value;
    if (const char* value = std::getenv("XDG_DATA_HOME")) home_->saved_xdg = value;
    fs::create_directories(HomeDir());
    setenv("HOME", HomeDir().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    // A May morning: last year's books are still to be closed.
    home_->clock.clock().SetLocalNow({2025, 5, 12, 9, 0, 0, 0});
    QApplication& application = platform::testing::TestQtApplication();
    PrepareApplication(application);
    home_->services = std::make_unique<platform::QtServices>();
    home_->boxes = std::make_unique<platform::testing::ScriptedMessageBoxes>();
    platform::SetApplicationExceptionHandler([](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& failure) {
        ADD_FAILURE() << "an error reached the top of an event: " << failure.what();
      } catch (...) {
        ADD_FAILURE() << "an unknown error reached the top of an event";
      }
    });
  }

  static void TearDownTestSuite() {
    if (home_->window) home_->window->close();
    home_->window.reset();
    home_->forms.reset();
    home_->program.reset();
    platform::SetApplicationExceptionHandler({});
    home_->boxes.reset();
    home_->services.reset();
    if (home_->saved_home) setenv("HOME", home_->saved_home->c_str(), 1);
    if (home_->saved_xdg) setenv("XDG_DATA_HOME", home_->saved_xdg->c_str(), 1);
    delete home_;
    home_ = nullptr;
  }

  void SetUp() override { box_count_ = Boxes().texts().size(); }

  // Step `step` begins: true when the step before it finished, which it
  // needs.
  bool Begin(int step) {
    step_ = step;
    return home_->finished >= step - 1;
  }
  // The step reached its end: the next one may run on what it left.
  void Finished() {
    if (!HasFatalFailure()) home_->finished = step_;
  }

  static std::string HomeDir() { return home_->folder.File("home/"); }
  static std::string ProgramDir() { return HomeDir() + ".local/share/kura-accounting/"; }
  static platform::testing::ScriptedMessageBoxes& Boxes() { return *home_->boxes; }
  static TProgram& Program() { return *home_->program; }
  static Tmain& Window() { return *home_->window; }

  // The texts of the boxes shown since the step began.
  std::vector<std::string> NewBoxes() const {
    const std::vector<std::string> all = Boxes().texts();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(box_count_), all.end());
  }

  // Keeps a picture of `widget` as first_day_<step>_<what>.png.
  void Shoot(QWidget& widget, const std::string& what) const {
    platform::testing::SettleEvents();
    char file[96];
    std::snprintf(file, sizeof file, "first_day_%d_%s.png", step_, what.c_str());
    platform::testing::SaveScreenshot(widget, QString::fromUtf8(file));
  }

  // The main window is the one the user works in again.
  static void ActivateMainWindow() {
    Window().activateWindow();
    QApplication::setActiveWindow(&Window());
    platform::testing::SettleEvents();
  }

  // Clicks a menu button of the main window as a user does: its page's tab
  // first, then the button.
  static void ClickMenu(const char* name) {
    ActivateMainWindow();
    QPushButton* button = Window().findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << "the main window has no " << name;
    QTabWidget* pages = Window().PageControl1();
    for (int page = 0; page < pages->count(); ++page) {
      if (!pages->widget(page)->isAncestorOf(button)) continue;
      if (pages->currentIndex() != page) {
        QTabBar* tabs = pages->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
        QApplication::processEvents();
      }
    }
    ASSERT_TRUE(button->isVisible()) << name << " is not shown";
    ASSERT_TRUE(button->isEnabled()) << name << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
  }

  // Chooses department `index` in the main window's selector; the choice
  // takes when the focus leaves the selector, as the next click does.
  static void ChooseDepartment(int index) {
    const std::vector<QRadioButton*>& items = Window().RadioItems();
    ASSERT_GT(static_cast<int>(items.size()), index);
    ClickMenuPage(1);
    QRadioButton* item = items[static_cast<std::size_t>(index)];
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, QPoint(8, item->height() / 2));
    QApplication::processEvents();
    ASSERT_EQ(Window().Model().ItemIndex(), index);
  }

  static void ClickMenuPage(int page) {
    ActivateMainWindow();
    QTabWidget* pages = Window().PageControl1();
    QTabBar* tabs = pages->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
    QApplication::processEvents();
  }

  static Home* home_;
  std::size_t box_count_ = 0;
  int step_ = 0;
  ScreenScript script_;
};

Home* FirstDayTest::home_ = nullptr;

// The corporation and its three departments.
constexpr char kCorporation[] = "学校法人さくら学園";
const char* const kDepartments[] = {"中学校", "高等学校", "法人本部"};

// Book A's accounts by their codes in the template chart "Data1".
struct TemplateAccount {
  const char* Code;
  const char* Name;
};
constexpr TemplateAccount kCash{"13110", "現金"};
constexpr TemplateAccount kDeposit{"13130", "普通預金"};
constexpr TemplateAccount kBasicFund{"31010", "第１号基本金"};
constexpr TemplateAccount kTuition{"41010", "授業料"};
constexpr TemplateAccount kPersonnel{"51010", "教員人件費"};
constexpr TemplateAccount kSupplies{"52010", "消耗品費"};
// The sub-account of 普通預金 that holds the bank account's balance.
constexpr char kBankSubAccount[] = "001";
constexpr char kBankSubAccountName[] = "さくら銀行";
// The chart screen's column of 補助科目 (FlgD).
constexpr int kChartSubAccountColumn = 6;

// Book A's vouchers as a person types them: date, debit, credit, amount,
// description, and the two marks of the voucher screen.
struct TypedVoucher {
  int Month;
  int Day;
  TemplateAccount Debit;
  TemplateAccount Credit;
  const char* Amount;
  const char* Description;
  bool Adjusting = false;
  bool Unsettled = false;
};
const TypedVoucher kBookA[] = {
    {4, 10, kDeposit, kTuition, "3000000", "授業料４月分"},
    {4, 25, kPersonnel, kDeposit, "1200000", "４月分給与"},
    {5, 15, kSupplies, kCash, "54000", "コピー用紙"},
    {5, 15, kSupplies, kCash, "11000", "文具"},
    {5, 20, kCash, kDeposit, "100000", "預金引出し"},
    {6, 30, kSupplies, kCash, "5000", "消耗品の整理", true, false},
    {7, 5, kPersonnel, kDeposit, "300000", "７月分給与", false, true},
};

// 1. The first start: the program folder as main() makes it, the default
// password, a blank corporation name refused and then a name, the data
// folder chosen, the main window up.
TEST_F(FirstDayTest, Step1_TheFirstStartReachesTheMainWindow) {
  if (!Begin(1)) GTEST_SKIP() << "step 0 did not finish";
  ASSERT_FALSE(fs::exists(ProgramDir()));
  home_->program = std::make_unique<TProgram>(DefaultProgramFolder());
  EXPECT_EQ(Program().Folders().ProgramDir, ProgramDir());
  home_->forms = std::make_unique<TProgramForms>(Program());
  RegisterProgramScreens(home_->services->screens(), Program(), *home_->forms);

  bool blank_refused = false;
  script_.Expect("PW", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto* edit = Child<QLineEdit>(screen, "Edit1");
    EXPECT_EQ(Child<QWidget>(screen, "Label2")->property("text").toString().toStdString(),
              "ユーザーパスワードの既定値は'6093'です。");
    Shoot(screen, "password");
    Retype(input, edit, "6093");
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  script_.Expect("SetUphoujinmei", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto* name = Child<QLineEdit>(screen, "DBEdit1");
    Retype(input, name, "　 ");
    Click(Child<QPushButton>(screen, "BitBtn1"));
    blank_refused = screen.isVisible();
    Retype(input, name, kCorporation);
    Shoot(screen, "corporation_name");
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  script_.Expect("DataPath", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto* path = Child<QLineEdit>(screen, "Edit1");
    EXPECT_EQ(path->text().toStdString(), "2025/") << "the folder of the fiscal year of today";
    Retype(input, path, "2024/");
    Shoot(screen, "data_folder");
    Boxes().Answer(platform::mrYes);  // 新規にデータフォルダを作成しますがよろしいですか。
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  home_->window = OpenMainWindow(nullptr, Program(), *home_->forms);
  ASSERT_NE(home_->window, nullptr);
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  EXPECT_TRUE(blank_refused) << "the first-run screen closed on a blank name";
  ASSERT_FALSE(Window().Model().CloseRequested());
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"新規にデータフォルダを作成しますがよろしいですか。"});

  const std::string data_dir = ProgramDir() + "2024/";
  EXPECT_EQ(Window().DataPath(), data_dir);
  EXPECT_TRUE(fs::is_directory(ProgramDir() + "WKData"));
  EXPECT_EQ(Program().Settings().CorporationName.ToUtf8(), kCorporation);
  EXPECT_EQ(Value("HM", "SELECT 法人名 FROM headM"), kCorporation);
  platform::testing::WaitUntilShown(Window());
  Shoot(Window(), "main_window");
  Finished();
}


// 2. 会計期首 2024-04-01 through the initial settings (初期設定１), and the
// work period follows it.
TEST_F(FirstDayTest, Step2_TheFiscalYearStartsOnTheFirstOfApril2024) {
  if (!Begin(2)) GTEST_SKIP() << "step 1 did not finish";
  script_.Expect("head", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto* start = Child<QLineEdit>(screen, "DBEdit1");
    EXPECT_EQ(start->text().toStdString(), "2025/04/01") << "the start-up's default: this fiscal year";
    Retype(input, start, "2024/04/01");
    Shoot(screen, "initial_settings");
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  ClickMenu("Button11");
  EXPECT_TRUE(script_.Missing().empty());
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  EXPECT_EQ(Value("AAA", "SELECT 会計期首 FROM head"), "2024/04/01");
  EXPECT_EQ(Query("WWW", "SELECT 会計期首, 自期日, 至期日 FROM head"),
            (Rows{{"2024/04/01", "2024/04/01", "2025/03/31"}}))
      << "the reports' period is the new fiscal year";
  Shoot(Window(), "main_window");
  Finished();
}

// 3. Three departments named in 部門登録, the template "Data1" chosen and
// 実　行 run; the chart screen that follows is closed and each named
// department has its chart; the main window lists the departments.
TEST_F(FirstDayTest, Step3_ThreeDepartmentsGetTheTemplateChart) {
  if (!Begin(3)) GTEST_SKIP() << "step 2 did not finish";
  script_.Expect("BumonM", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto* grid = Child<QTableWidget>(screen, "DBGrid1");
    ASSERT_NE(grid, nullptr);
    // The name, and the aggregation class 1 the screen asks for.
    for (int row = 0; row < 3; ++row) {
      TypeIntoCell(input, grid, row, 1, kDepartments[row]);
      TypeIntoCell(input, grid, row, 2, "1");
    }
    // The first choice copies the template "Data1".
    auto* data1 = WithText<QRadioButton>(screen, "教育・管理一体型の科目マスタ【雛型】");
    Click(data1);
    EXPECT_TRUE(data1->isChecked());
    Shoot(screen, "departments");
    Boxes().Answer(platform::mrYes);  // 雛形科目の選択は間違いないですか。
    Click(Child<QPushButton>(screen, "Button2"));
  });
  script_.Expect("kamoku", [&](QDialog& screen) {
    auto* accounts = Child<QTableWidget>(screen, "DBGrid1");
    ASSERT_NE(accounts, nullptr);
    EXPECT_GT(accounts->rowCount(), 20) << "the template's activity chart";
    Shoot(screen, "chart");
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  ClickMenu("BitBtn12");
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{
                            "雛形科目の選択は間違いないですか。",
                            "次に”勘定科目設定”の画面に入りますが、科目変更をしない場合はそのまま閉じてください。"}));
  EXPECT_EQ(Query("AAA", "SELECT code, Bumonmei, F1 FROM BUMON WHERE code BETWEEN 1 AND 4 ORDER BY code"),
            (Rows{{"1", kDepartments[0], "1"}, {"2", kDepartments[1], "1"}, {"3", kDepartments[2], "1"}, {"4", "", ""}}));
  const std::string accounts = Value("AAA", "SELECT COUNT(*) FROM kamoku");
  ASSERT_NE(accounts, "0") << "no chart came from the template";
  EXPECT_EQ(Query("AAA", "SELECT B_ID, COUNT(*) FROM Mkamoku GROUP BY B_ID ORDER BY B_ID"),
            (Rows{{"0", accounts}, {"1", accounts}, {"2", accounts}, {"3", accounts}}))
      << "each named department has its chart (0, the total, too), the others none";
  const std::vector<QRadioButton*>& items = Window().RadioItems();
  ASSERT_GE(items.size(), 4u);
  for (int d = 1; d <= 3; ++d)
    EXPECT_EQ(items[static_cast<std::size_t>(d)]->text().toStdString(), kDepartments[d - 1]) << "selector item " << d;
  ClickMenuPage(1);
  Shoot(Window(), "main_window");
  Finished();
}

// 4. 普通預金 gets the bank account as its sub-account in the chart screen
// (補助科目 marked 1, then the sub-account editor); Book A's opening balances
// are typed into the carry-forward screen for the first department: 現金
// and 第１号基本金 in the grid, 普通預金 through the sub-account window.
TEST_F(FirstDayTest, Step4_OpeningBalancesTypedInTheCarryForwardScreen) {
  if (!Begin(4)) GTEST_SKIP() << "step 3 did not finish";
  script_.Expect("kamoku", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto* accounts = Child<QTableWidget>(screen, "DBGrid1");
    ASSERT_NE(accounts, nullptr);
    const int row = RowOfCode(accounts, kDeposit.Code);
    ASSERT_GE(row, 0) << kDeposit.Name << " is not in the chart";
    TypeIntoCell(input, accounts, row, kChartSubAccountColumn, "1");
    input.Press(Qt::Key_Down);  // the row is stored as the cursor leaves it
    ASSERT_NO_FATAL_FAILURE(input.ClickCell(*accounts, RowOfCode(accounts, kDeposit.Code), 1));
    Shoot(screen, "chart_sub_account_mark");
    Click(Child<QPushButton>(screen, "Button1"));  // 補助科目の設定
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  script_.Expect("Hojokamoku", [&](QDialog& screen) {
    TInputDriver input(screen);
    Click(WithText<QPushButton>(screen, "追加"));
    input.Type(kBankSubAccount);
    input.Tab();
    input.Type(kBankSubAccountName);
    Shoot(screen, "sub_account");
    // The name still being typed, the window's close box stores the row as
    // 閉じる does.
    CloseByCloseBox(screen);
  });
  ClickMenu("BitBtn13");
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  EXPECT_EQ(Query("AAA", std::string("SELECT FlgD FROM kamoku WHERE code = '") + kDeposit.Code + "'"), (Rows{{"1"}}));
  EXPECT_EQ(Query("AAA", std::string("SELECT hojo_CD, 補助科目名 FROM hojokamoku WHERE kamoku_CD = '") + kDeposit.Code +
                             "' ORDER BY hojo_CD"),
            (Rows{{kBankSubAccount, kBankSubAccountName}}));

  script_.Expect("kurikoshi", [&](QDialog& screen) {
    TInputDriver input(screen);
    EXPECT_EQ(Child<QComboBox>(screen, "ComboBox1")->currentText().toStdString(), kDepartments[0]);
    auto* grid = Child<QTableView>(screen, "FixDBGrid1");
    ASSERT_NE(grid, nullptr);
    for (const auto& [account, amount] : {std::pair(kCash, "500000"), std::pair(kBasicFund, "2500000")}) {
      const int row = RowOfCode(grid, account.Code);
      ASSERT_GE(row, 0) << account.Name << " is not on the screen";
      TypeIntoCell(input, grid, row, 2, amount);
    }
    const int deposit = RowOfCode(grid, kDeposit.Code);
    ASSERT_GE(deposit, 0) << kDeposit.Name << " is not on the screen";
    ASSERT_NO_FATAL_FAILURE(input.ClickCell(*grid, deposit, 2));
    Click(Child<QPushButton>(screen, "Button3"));  // 補助科目繰越金設定
    grid = Child<QTableView>(screen, "FixDBGrid1");
    EXPECT_EQ(grid->model()->index(RowOfCode(grid, kDeposit.Code), 2).data().toString().toStdString(), "2,000,000")
        << "the sub-accounts' sum";
    EXPECT_EQ(Child<QLineEdit>(screen, "EditEx1")->text().toStdString(), "2,500,000");
    EXPECT_EQ(Child<QLineEdit>(screen, "EditEx2")->text().toStdString(), "2,500,000");
    Shoot(screen, "carry_forward");
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  script_.Expect("kurikoshi2", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto* grid = Child<QTableView>(screen, "DBGrid1");
    ASSERT_NE(grid, nullptr);
    const int row = RowOfCode(grid, kBankSubAccount);
    ASSERT_GE(row, 0) << "the bank account's sub-account is not in the window";
    TypeIntoCell(input, grid, row, 2, "2000000");
    Shoot(screen, "sub_account_opening");
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  ClickMenu("Button12");
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  const std::string codes = std::string("'") + kCash.Code + "','" + kDeposit.Code + "','" + kBasicFund.Code + "'";
  EXPECT_EQ(Query("AAA", "SELECT code, 期首繰越 FROM Mkamoku WHERE B_ID = 1 AND code IN (" + codes + ") ORDER BY code"),
            (Rows{{kCash.Code, "500000"}, {kDeposit.Code, "2000000"}, {kBasicFund.Code, "2500000"}}));
  Rows sub_openings = Query("AAA", std::string("SELECT hojo_CD, 期首繰越 FROM Mhojokamoku WHERE B_ID = 1 AND "
                                                "kamoku_CD = '") + kDeposit.Code + "' ORDER BY hojo_CD");
  std::erase_if(sub_openings, [](const std::vector<std::string>& row) { return row[1].empty() || row[1] == "0"; });
  EXPECT_EQ(sub_openings, (Rows{{kBankSubAccount, "2000000"}}));
  Finished();
}

// The voucher screen's line fields: types one line of `voucher` and leaves
// the focus on the next line's debit code.
void TypeLine(TInputDriver& input, const TypedVoucher& voucher) {
  auto code = [&input](const TemplateAccount& account, const char* code_field, const char* sub_field) {
    ASSERT_EQ(FocusName(), code_field);
    input.Type(account.Code);
    input.Enter();
    if (FocusName() == sub_field) {
      input.Type(kBankSubAccount);
      input.Enter();
    }
  };
  ASSERT_NO_FATAL_FAILURE(code(voucher.Debit, "L1", "L3"));
  ASSERT_EQ(FocusName(), "L5");
  input.Type(voucher.Amount);
  input.Enter();
  while (FocusName() == "L6") input.Enter();  // the tax class as proposed
  ASSERT_NO_FATAL_FAILURE(code(voucher.Credit, "R1", "R3"));
  ASSERT_EQ(FocusName(), "R5");
  input.Enter();  // the credit amount taken from the debit
  while (FocusName() == "R6") input.Enter();
  ASSERT_EQ(FocusName(), "teki1");
  input.Type(voucher.Description);
  input.Enter();
  ASSERT_EQ(FocusName(), "teki2");
  input.Enter();
}

// 5. Book A's vouchers typed into 振替仕訳入力 for the first department, one
// after another by keys alone (the marks of two of them clicked).
TEST_F(FirstDayTest, Step5_BookAVouchersTypedIntoTheVoucherScreen) {
  if (!Begin(5)) GTEST_SKIP() << "step 4 did not finish";
  ChooseDepartment(1);
  script_.Expect("TInput3", [&](QDialog& screen) {
    TInputDriver input(screen);
    int written = 0;
    int month = 0;  // what the month's field holds: May of today at first
    for (const TypedVoucher& voucher : kBookA) {
      SCOPED_TRACE(voucher.Description);
      // By keys alone: the screen stands on the day's field, its text
      // selected, at its opening and after each write; ↑ goes to the month
      // and the year, Enter on, and what is typed replaces what they show.
      ASSERT_EQ(FocusName(), "Edit6");
      if (written == 0) {
        input.Press(Qt::Key_Up);
        input.Press(Qt::Key_Up);
        ASSERT_EQ(FocusName(), "Edit4");
        input.Type("2024");
        input.Enter();
      } else if (voucher.Month != month) {
        input.Press(Qt::Key_Up);
      }
      if (voucher.Month != month) {
        ASSERT_EQ(FocusName(), "Edit5");
        input.Type(std::to_string(voucher.Month).c_str());
        input.Enter();
        month = voucher.Month;
      }
      ASSERT_EQ(FocusName(), "Edit6");
      input.Type(std::to_string(voucher.Day).c_str());
      input.Enter();
      TypeLine(input, voucher);
      if (HasFatalFailure()) break;
      if (written == 0) {
        // A stray Escape keeps the voucher typed and the screen open.
        input.Escape();
        ASSERT_TRUE(screen.isVisible()) << "Escape closed the screen with a voucher not written";
      }
      // The marks of the last two vouchers by the mouse.
      auto* adjusting = Child<QAbstractButton>(screen, "CheckBox1");
      auto* unsettled = Child<QAbstractButton>(screen, "CheckBox2");
      if (adjusting->isChecked() != voucher.Adjusting) Click(adjusting);
      if (unsettled->isChecked() != voucher.Unsettled) Click(unsettled);
      if (written == 0) Shoot(screen, "voucher");
      ++written;
      if (written == std::ssize(kBookA)) {
        // The last voucher is not written by F7: the window's close box
        // asks, and はい writes it.
        Boxes().Answer(platform::mrYes);
        CloseByCloseBox(screen);
        EXPECT_EQ(NewBoxes(), std::vector<std::string>{"入力されたデータはまだ保存されていませんので、保存します。"});
        break;
      }
      input.Press(Qt::Key_F7);
      EXPECT_EQ(NewBoxes(), std::vector<std::string>{}) << "writing voucher " << written;
    }
  });
  ClickMenu("Button21");
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  EXPECT_TRUE(Window().isVisible()) << "the main window comes back";
  Rows expected;
  for (const TypedVoucher& voucher : kBookA) {
    char date[16];
    std::snprintf(date, sizeof date, "2024/%02d/%02d", voucher.Month, voucher.Day);
    auto sub = [](const TemplateAccount& account) { return account.Code == kDeposit.Code ? kBankSubAccount : ""; };
    expected.push_back({date, voucher.Debit.Code, sub(voucher.Debit), voucher.Credit.Code, sub(voucher.Credit),
                        voucher.Amount, voucher.Amount, voucher.Description, voucher.Adjusting ? "1" : "0",
                        voucher.Unsettled ? "1" : "0"});
  }
  Rows stored = Query("AAA", "SELECT SNo, Sub_No, hizuke, Lcode, LHcode, Rcode, RHcode, Lkingaku, Rkingaku, tekiyou1, "
                            "FlgU, FlgV FROM denpyou1 WHERE FlgT = 1 ORDER BY SNo, Sub_No");
  for (std::vector<std::string>& row : stored) {
    row.erase(row.begin(), row.begin() + 2);
    for (std::size_t mark = row.size() - 2; mark < row.size(); ++mark)
      if (row[mark].empty()) row[mark] = "0";  // an unmarked voucher's flag may stay empty
  }
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM denpyou1 WHERE FlgT <> 1"), "0");
  Finished();
}

// Book A's trial balance from April to June on the template chart, worked
// out by hand from the vouchers above (voucher modes 0 and 0: the adjusting
// voucher counts, the July voucher lies outside the period):
//   現金      前残高 500,000    借方 100,000    貸方 70,000 (54,000 + 11,000 + 5,000)  残高 530,000
//   普通預金  前残高 2,000,000  借方 3,000,000  貸方 1,300,000 (1,200,000 + 100,000)   残高 3,700,000
//   授業料 3,000,000; 人件費 1,200,000; 消耗品費 70,000
//   balance sheet: debit 530,000 + 3,700,000 = 4,230,000; credit 2,500,000 of
//   第１号基本金 and 3,000,000 − 1,200,000 − 70,000 = 1,730,000 of the
//   year's difference = 4,230,000.
struct TrialBalanceLine {
  TemplateAccount Account;
  int Tab;
  std::vector<std::string> Figures;  // the amount columns as the grid shows them ("#,###": 0 blank)
};

// 6. The trial balance: the period dialog, then Tshisanhyou1 with Book A's
// figures, and its print as a PDF whose text holds them.
TEST_F(FirstDayTest, Step6_TheTrialBalanceShowsBookAAndPrintsIt) {
  if (!Begin(6)) GTEST_SKIP() << "step 5 did not finish";
  // 削除 on 現金 in the chart screen, now that vouchers and an opening
  // balance use it: refused, and the trial balance below still has it.
  script_.Expect("kamoku", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto* accounts = Child<QTableWidget>(screen, "DBGrid1");
    ASSERT_NE(accounts, nullptr);
    const int row = RowOfCode(accounts, kCash.Code);
    ASSERT_GE(row, 0);
    ASSERT_NO_FATAL_FAILURE(input.ClickCell(*accounts, row, 1));
    Click(Child<QPushButton>(screen, "DBNavigator1_5"));  // 削除
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  ClickMenu("BitBtn13");
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{std::string("「現金」は次の部門で使われていますので、削除できません。\r\n") +
                                                 kDepartments[0] + "　伝票 4行　期首繰越 500,000円"});
  EXPECT_EQ(Value("AAA", std::string("SELECT COUNT(*) FROM kamoku WHERE code = '") + kCash.Code + "'"), "1");
  box_count_ = Boxes().texts().size();
  const std::string pdf = home_->folder.File("trial_balance.pdf");
  script_.Expect("Tkikan1B", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto& dialog = dynamic_cast<TPeriodDialog&>(screen);
    const int expected[] = {2024, 4, 1, 2025, 3, 31};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dialog.Box(i)->value(), expected[i]) << "box " << i;
    EXPECT_EQ(dialog.AdjustGroup()->checkedId(), 0);
    EXPECT_EQ(dialog.UnsettledGroup()->checkedId(), 0);
    const std::pair<int, const char*> end[] = {{3, "2024"}, {4, "6"}, {5, "30"}};
    for (const auto& [box, text] : end) {
      Retype(input, dialog.Box(box), text);
    }
    EXPECT_EQ(dialog.Box(3)->value(), 2024);
    EXPECT_EQ(dialog.Box(4)->value(), 6);
    EXPECT_EQ(dialog.Box(5)->value(), 30);
    Shoot(screen, "period");
    Click(dialog.Button1());
  });
  script_.Expect("shisanhyou1", [&](QDialog& screen) {
    auto& trial = dynamic_cast<Tshisanhyou1&>(screen);
    const TrialBalanceLine lines[] = {
        {kCash, 0, {"500,000", "100,000", "70,000", "530,000"}},
        {kDeposit, 0, {"2,000,000", "3,000,000", "1,300,000", "3,700,000"}},
        {kBasicFund, 0, {"2,500,000", "", "", "2,500,000"}},  // "#,###" shows 0 blank
    };
    for (const TrialBalanceLine& line : lines) {
      QTableView& grid = trial.Grid(line.Tab);
      const int row = RowOfCode(&grid, line.Account.Code);
      ASSERT_GE(row, 0) << line.Account.Name << " is not in the trial balance";
      std::vector<std::string> texts = RowTexts(&grid, row);
      ASSERT_GE(texts.size(), 2 + line.Figures.size()) << line.Account.Name;
      EXPECT_EQ(QString::fromStdString(texts[1]).trimmed().toStdString(), line.Account.Name);
      EXPECT_EQ(std::vector<std::string>(texts.begin() + 2, texts.begin() + 2 + static_cast<std::ptrdiff_t>(
                                                                                   line.Figures.size())),
                line.Figures)
          << line.Account.Name;
    }
    EXPECT_EQ(Child<QLineEdit>(screen, "EditEx1")->text().trimmed().toStdString(), "4,230,000");
    EXPECT_EQ(Child<QLineEdit>(screen, "EditEx2")->text().trimmed().toStdString(), "4,230,000");
    Shoot(screen, "trial_balance");
    // The activity statement's tab: the income and the expenses.
    auto* pages = Child<QTabWidget>(screen, "PageControl1");
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier, pages->tabBar()->tabRect(1).center());
    QApplication::processEvents();
    for (const auto& [account, amount] :
         {std::pair(kTuition, "3,000,000"), std::pair(kPersonnel, "1,200,000"), std::pair(kSupplies, "70,000")}) {
      QTableView& grid = trial.Grid(1);
      const int row = RowOfCode(&grid, account.Code);
      ASSERT_GE(row, 0) << account.Name << " is not in the trial balance";
      const std::vector<std::string> texts = RowTexts(&grid, row);
      EXPECT_NE(std::find(texts.begin(), texts.end(), amount), texts.end()) << account.Name;
    }
    Shoot(screen, "activity_statement");
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, Qt::NoModifier, pages->tabBar()->tabRect(0).center());
    QApplication::processEvents();
    Click(Child<QPushButton>(screen, "Button2"));  // 印　　刷
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  script_.Expect("Tshisanhyou1PForm", [&](QDialog& screen) {
    Shoot(screen, "print_options");
    Click(Child<QPushButton>(screen, "Button1"));  // 印　刷　Ａ
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  script_.Expect("", [&](QDialog& screen) {
    // The preview: its pages go to a PDF as the printer would get them.
    ASSERT_NE(platform::ReportInPreview(), nullptr);
    platform::ExportReportPdf(*platform::ReportInPreview(), pdf);
    platform::testing::KeepReportPdf(*platform::ReportInPreview(), "first_day_trial_balance.pdf");
    Shoot(screen, "preview");
    screen.accept();
  });
  ClickMenu("Button23");
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  ASSERT_TRUE(fs::exists(pdf));
  const std::string text = platform::testing::PdfLayoutText(pdf);
  for (const char* expected : {kCorporation, kDepartments[0], "現金", "530,000", "普通預金", "3,700,000",
                               "第１号基本金", "2,500,000", "4,230,000"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " is not in the PDF:\n" << text;
  Finished();
}

// 7. The new fiscal year: a new data folder whose opening balances are the
// old year's closing balances, the period the dialogs propose the new year,
// the old folder unchanged byte for byte.
TEST_F(FirstDayTest, Step7_TheNewFiscalYearCarriesTheClosingBalances) {
  if (!Begin(7)) GTEST_SKIP() << "step 6 did not finish";
  const std::string old_folder = Window().DataPath();
  const std::map<std::string, std::string> before = FolderBytes(old_folder);
  script_.Expect("Shinnendo", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto& shinnendo = dynamic_cast<TShinnendo&>(screen);
    EXPECT_EQ(shinnendo.YearEdit()->value(), 2025);
    EXPECT_EQ(shinnendo.MonthEdit()->value(), 3);
    EXPECT_EQ(shinnendo.DayEdit()->value(), 31);
    Retype(input, shinnendo.NewPathEdit(), "2025/");
    Shoot(screen, "new_fiscal_year");
    Boxes().Answer(platform::mrYes);  // 新年度更新処理を実行しますが、実行してもよろしいでしょうか？
    Click(shinnendo.BitBtn1());
  });
  ClickMenu("Button31");
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  ASSERT_FALSE(NewBoxes().empty());
  EXPECT_EQ(NewBoxes().front(), "新年度更新処理を実行しますが、実行してもよろしいでしょうか？");
  EXPECT_EQ(FolderBytes(old_folder), before) << "the old year's folder changed";
  const std::string new_folder = ProgramDir() + "2025/";
  ASSERT_EQ(Window().DataPath(), new_folder);
  EXPECT_EQ(Value("AAA", "SELECT 会計期首 FROM head"), "2025/04/01");
  // The closing balances of the whole year (the July voucher included):
  // 現金 530,000; 普通預金 3,700,000 − 300,000 = 3,400,000; 第１号基本金 2,500,000.
  const std::string codes = std::string("'") + kCash.Code + "','" + kDeposit.Code + "','" + kBasicFund.Code + "'";
  EXPECT_EQ(Query("AAA", "SELECT code, 期首繰越 FROM Mkamoku WHERE B_ID = 1 AND code IN (" + codes + ") ORDER BY code"),
            (Rows{{kCash.Code, "530000"}, {kDeposit.Code, "3400000"}, {kBasicFund.Code, "2500000"}}));
  EXPECT_EQ(Value("AAA", "SELECT COUNT(*) FROM denpyou1"), "0") << "the new year starts without vouchers";
  // The period a report's dialog proposes is the new year.
  script_.Expect("Tkikan1B", [&](QDialog& screen) {
    auto& dialog = dynamic_cast<TPeriodDialog&>(screen);
    const int expected[] = {2025, 4, 1, 2026, 3, 31};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dialog.Box(i)->value(), expected[i]) << "box " << i;
    Shoot(screen, "period_of_the_new_year");
    Click(Child<QPushButton>(screen, "BitBtn2"));
  });
  ChooseDepartment(1);
  ClickMenu("Button23");
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  Shoot(Window(), "main_window");
  Finished();
}

// 8. A backup of the data folder: a byte-identical copy.
TEST_F(FirstDayTest, Step8_ABackupIsAByteIdenticalCopy) {
  if (!Begin(8)) GTEST_SKIP() << "step 7 did not finish";
  const std::string source = Window().DataPath();
  const std::string backup = HomeDir() + "backup/";
  script_.Expect("dataBackUpB", [&](QDialog& screen) {
    TInputDriver input(screen);
    auto& dialog = dynamic_cast<TdataBackUpB&>(screen);
    Click(dialog.ModeButton(kOverwriteBackup));
    Retype(input, dialog.FolderEdit(), backup);
    Shoot(screen, "backup");
    Click(dialog.BitBtn1());
  });
  ClickMenu("Button2");
  EXPECT_TRUE(script_.Missing().empty()) << script_.Missing().front();
  ASSERT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(NewBoxes()[0].rfind("データのバックアップは終わりました。", 0), 0u) << NewBoxes()[0];
  // The copy lies in a folder named after the data folder under the chosen one.
  std::optional<std::string> copy;
  for (const auto& entry : fs::recursive_directory_iterator(backup))
    if (entry.is_directory() && fs::exists(entry.path() / "denpyou1.DAT")) copy = entry.path().string() + "/";
  ASSERT_TRUE(copy.has_value()) << "no copy of the data folder under " << backup;
  EXPECT_EQ(FolderBytes(*copy), FolderBytes(source));
  Finished();
}

}  // namespace
}  // namespace app
