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

#include <gtest/gtest.h>

#include "app/program/program.h"
#include "app/shell/default_folders.h"
#include "app/shell/main_window_view.h"
#include "app/shell/program_forms.h"
#include "app/shell/program_screens_view.h"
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

// ---------------------------------------------------------------------------
// A person at the keyboard and the mouse.

QWidget* Focus() { return QApplication::focusWidget(); }

std::string FocusName() { return Focus() != nullptr ? Focus()->objectName().toStdString() : "(none)"; }

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = Focus();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  QTest::keyClick(target, key, modifiers);
  QApplication::processEvents();
}

void Enter() { Key(Qt::Key_Return); }

// Types `text` into `target` a key a character; characters beyond ASCII
// come as an input method hands them over, as key events with their text.
void TypeInto(QWidget* target, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
      QTest::keyClick(target, static_cast<char>(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  QApplication::processEvents();
}

// Types `utf8` into the focused widget.
void Type(const std::string& utf8) {
  QWidget* target = Focus();
  ASSERT_NE(target, nullptr) << "no widget has the focus";
  TypeInto(target, QString::fromStdString(utf8));
}

void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString() << " is not shown";
  ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString() << " is disabled";
  QTest::mouseClick(widget, Qt::LeftButton);
  QApplication::processEvents();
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
void Retype(QLineEdit* edit, const std::string& utf8) {
  ASSERT_NE(edit, nullptr);
  Click(edit);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  TypeInto(edit, QString::fromStdString(utf8));
}

// Clicks the cell of a table view as a user does, then edits it: F2, the
// text, Enter.
void ClickCell(QTableView* grid, int row, int column) {
  ASSERT_NE(grid, nullptr);
  grid->scrollTo(grid->model()->index(row, column));
  const QRect cell = grid->visualRect(grid->model()->index(row, column));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  QApplication::processEvents();
}

void TypeIntoCell(QTableView* grid, int row, int column, const std::string& utf8) {
  ClickCell(grid, row, column);
  QTest::keyClick(Focus(), Qt::Key_F2);
  TypeInto(Focus(), QString::fromStdString(utf8));
  QTest::keyClick(Focus(), Qt::Key_Return);
  QApplication::processEvents();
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

  // Step `step` begins; it needs the step before it finished.
  void Begin(int step) {
    step_ = step;
    if (home_->finished < step - 1) GTEST_SKIP() << "step " << step - 1 << " did not finish";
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

  // Clicks a menu button of the main window as a user does: its page's tab
  // first, then the button.
  static void ClickMenu(const char* name) {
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

  // Chooses department `index` in the main window's selector.
  static void ChooseDepartment(int index) {
    const std::vector<QRadioButton*>& items = Window().RadioItems();
    ASSERT_GT(static_cast<int>(items.size()), index);
    ClickMenuPage(1);
    QTest::mouseClick(items[static_cast<std::size_t>(index)], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(Program().Department().DeptIndex, index);
  }

  static void ClickMenuPage(int page) {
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

// 1. The first start: the program folder as main() makes it, the default
// password, a blank corporation name refused and then a name, the data
// folder chosen, the main window up.
TEST_F(FirstDayTest, Step1_TheFirstStartReachesTheMainWindow) {
  Begin(1);
  ASSERT_FALSE(fs::exists(ProgramDir()));
  home_->program = std::make_unique<TProgram>(DefaultProgramFolder());
  EXPECT_EQ(Program().Folders().ProgramDir, ProgramDir());
  home_->forms = std::make_unique<TProgramForms>(Program());
  RegisterProgramScreens(home_->services->screens(), Program(), *home_->forms);

  bool blank_refused = false;
  script_.Expect("PW", [&](QDialog& screen) {
    auto* edit = Child<QLineEdit>(screen, "Edit1");
    EXPECT_EQ(Child<QWidget>(screen, "Label2")->property("text").toString().toStdString(),
              "ユーザーパスワードの既定値は'6093'です。");
    Shoot(screen, "password");
    Retype(edit, "6093");
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  script_.Expect("SetUphoujinmei", [&](QDialog& screen) {
    auto* name = Child<QLineEdit>(screen, "DBEdit1");
    Retype(name, "　 ");
    Click(Child<QPushButton>(screen, "BitBtn1"));
    blank_refused = screen.isVisible();
    Retype(name, kCorporation);
    Shoot(screen, "corporation_name");
    Click(Child<QPushButton>(screen, "BitBtn1"));
  });
  script_.Expect("DataPath", [&](QDialog& screen) {
    auto* path = Child<QLineEdit>(screen, "Edit1");
    EXPECT_EQ(path->text().toStdString(), "2025/") << "the folder of the fiscal year of today";
    Retype(path, "2024/");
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
  Begin(2);
  script_.Expect("head", [&](QDialog& screen) {
    auto* start = Child<QLineEdit>(screen, "DBEdit1");
    EXPECT_EQ(start->text().toStdString(), "2025/04/01") << "the start-up's default: this fiscal year";
    Retype(start, "2024/04/01");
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
  Begin(3);
  script_.Expect("BumonM", [&](QDialog& screen) {
    auto* grid = Child<QTableWidget>(screen, "DBGrid1");
    ASSERT_NE(grid, nullptr);
    // The name, and the aggregation class 1 the screen asks for.
    for (int row = 0; row < 3; ++row) {
      TypeIntoCell(grid, row, 1, kDepartments[row]);
      TypeIntoCell(grid, row, 2, "1");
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
            (Rows{{"1", accounts}, {"2", accounts}, {"3", accounts}}))
      << "each named department has its chart, the others none";
  const std::vector<QRadioButton*>& items = Window().RadioItems();
  ASSERT_GE(items.size(), 4u);
  for (int d = 1; d <= 3; ++d)
    EXPECT_EQ(items[static_cast<std::size_t>(d)]->text().toStdString(), kDepartments[d - 1]) << "selector item " << d;
  ClickMenuPage(1);
  Shoot(Window(), "main_window");
  Finished();
}

}  // namespace
}  // namespace app
