// The link screens as dialogs: registered under their names, their grids
// filled, and the converter started as a real program (a shell script that
// stands in for it) without a shell of ours, in its run folder, with its
// exit status, its cancel and its time limit. Under an X server
// (xvfb-run with QT_QPA_PLATFORM=xcb) they also leave link.png and
// link_d.png in the working folder.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/journal/journal_screens_view.h"
#include "app/journal/link/converter_process_view.h"
#include "app/journal/link/link_edits.h"
#include "app/journal/link/link_d_view.h"
#include "app/journal/link/link_view.h"
#include "app/journal/link/testing/link_fixture.h"
#include "app/program/program.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::mrYes;

// Every test starts from the book that the constructor writes, with department 3 chosen. The
// product folder and the link tables are not made here: a test that needs them writes them before
// it builds its screen.
class LinkViewTest : public testing::LinkFolderTest {
 protected:
  LinkViewTest() {
    // Fetching the application here also makes sure it exists before a test builds its first
    // widget, which Qt requires.
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteSchoolBook();
  }
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    window.resize(1200, 700);
    window.show();
    // grabWindow copies what is on the display, so grabbing before the window is really shown
    // would save an empty or half-drawn picture.
    platform::testing::WaitUntilShown(window);
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
  }
  // A script in `folder` named Convert.exe with `body` after its first line.
  static std::string Script(const std::string& folder, const std::string& body) {
    fs::create_directories(folder);
    const std::string path = folder + "Convert.exe";
    // The unnamed stream closes at the end of this statement. The script is therefore complete,
    // and no longer open for writing, when it is started; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    // Sets the execute bit along with read and write. Without it the script could not be started
    // as a program.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  // The six files in CP932 in `folder`, for the script to copy.
  void WriteSixFiles(const std::string& folder) {
    fs::create_directories(folder);
    // The rows fit together: the voucher in Sdenpyou1.CSV names 11100 and 41100, which are both in
    // Skamoku.CSV, and the line in Skamoku2.CSV ends in 41100 as well. SMkamoku.CSV and
    // SMkamoku2.CSV hold titles and no rows.
    const std::map<std::string, std::string> files = {
        {"SBUMON.CSV", "code,bumonmei,P1\n1,保育所Ａ,1\n2,保育所Ｂ,0\n"},
        {"Skamoku.CSV", "code,科目名,FlgA\n11000,流動資産計,3,1,0\n11100,現金,0,1,0\n41100,保育料収入,0,2,1\n"},
        {"Skamoku2.CSV", "SNo,科目名\n1,保育料収入,0,2,1,,,,,,,,,,,41100\n"},
        {"SMkamoku.CSV", "BID,code\n"},
        {"SMkamoku2.CSV", "BID,SNo\n"},
        {"Sdenpyou1.CSV", "SNo,Sub_No\n1,1,2024/04/10,11100,41100,,,500,500,保育料,,,,1\n"}};
    // The literals are UTF-8, so each text is converted first. Binary mode then writes the CP932
    // bytes and line ends unchanged.
    for (const auto& [name, text] : files)
      std::ofstream(folder + name, std::ios::binary) << Cp932String::FromUtf8(text).bytes();
  }
};

TEST_F(LinkViewTest, TheMenuFindsBothScreensByName) {
  platform::QtModalScreens screens;
  RegisterJournalScreens(screens, Program());
  EXPECT_TRUE(screens.Has("TLink"));
  EXPECT_TRUE(screens.Has("TLinkD"));
}

TEST_F(LinkViewTest, TheDirectScreenShowsTheLinksAndTheCharts) {
  WriteProduct();
  LinkProduct();
  // Built after the tables are written, because the grids are expected to be full as soon as the
  // constructor returns.
  TLink screen(Program());
  ASSERT_NE(screen.findChild<QPushButton*>("Button1"), nullptr);
  auto* links = screen.findChild<QTableWidget*>("LibXGrid2");
  auto* accounts = screen.findChild<QTableWidget*>("LibXGrid1");
  ASSERT_NE(links, nullptr);
  ASSERT_NE(accounts, nullptr);
  // LinkProduct saves 11100, 41100, 41200 and 51100. The columns are code, name, school code and
  // school name, so column 3 of row 0 is the name belonging to 10110.
  EXPECT_EQ(links->rowCount(), 4);
  EXPECT_EQ(links->item(0, 3)->text(), QString::fromUtf8("現金"));
  EXPECT_EQ(accounts->rowCount(), static_cast<int>(screen.Model().Accounts.size()));
  EXPECT_EQ(accounts->item(0, 0)->foreground().color(), QColor(Qt::blue));  // 10000, a total row
  // The screen has not been shown yet, so isVisible would be false for every child. isVisibleTo
  // tells whether the button would appear once the screen does.
  EXPECT_FALSE(screen.findChild<QPushButton*>("Button4")->isVisibleTo(&screen));
  Shoot(screen, "link.png");
  screen.reject();
}

TEST_F(LinkViewTest, TheConverterRunsAsAProgramInItsRunFolderAndItsFilesAreRead) {
  WriteSixFiles(Folder() + "made/");
  const std::string converter = Folder() + "convert/";
  // The script writes its current folder and then its argument count to ran_in, and copies the CSV
  // files to ".". They reach the run folder only if the process is started there.
  Script(converter, "pwd > \"" + Folder() + "ran_in\"\necho \"$#\" >> \"" + Folder() + "ran_in\"\ncp \"" + Folder() +
                        "made/\"*.CSV .\nexit 0\n");
  TLinkD screen(Program());
  screen.Model().Folder = Cp932String(converter);
  // Set before the call, because a box raised while Button8Click runs needs its answer ready.
  boxes_.Answer(mrYes);
  ASSERT_TRUE(screen.Model().Button8Click());
  std::ifstream ran(Folder() + "ran_in");
  std::string folder, arguments;
  std::getline(ran, folder);
  std::getline(ran, arguments);
  // pwd prints no trailing slash, so RunFolder has to be held in that form for the two to be
  // equal.
  EXPECT_EQ(folder, screen.Model().RunFolder);
  EXPECT_EQ(arguments, "0");
  ASSERT_TRUE(screen.Model().Button1Click());
  // The buttons were called on the model, past the view, so the grids have to be told to show the
  // new rows.
  screen.Refill();
  auto* links = screen.findChild<QTableWidget*>("LibXGrid2");
  // Skamoku.CSV has three accounts and 41100 is the last of them, hence row 2. The two rows of
  // DBGrid1 are the two departments of SBUMON.CSV.
  ASSERT_EQ(links->rowCount(), 3);
  EXPECT_EQ(links->item(2, 1)->text(), QString::fromUtf8("保育料収入"));
  EXPECT_EQ(screen.findChild<QTableWidget*>("DBGrid1")->rowCount(), 2);
  // Goes through every table found on the screen, not a fixed list, and a failure prints the
  // grid's name with the titles at fault.
  for (QTableWidget* grid : screen.findChildren<QTableWidget*>())
    EXPECT_TRUE(testing::FieldNameTitles(*grid).isEmpty())
        << grid->objectName().toStdString() << ": " << testing::FieldNameTitles(*grid).join(",").toStdString();
  Shoot(screen, "link_d.png");
  // Copied while the screen is open, since the path is still needed after closing has removed the
  // folder.
  const std::string run_folder = screen.Model().RunFolder;
  screen.reject();
  EXPECT_FALSE(fs::exists(run_folder));  // the run folder goes with the screen
}

TEST_F(LinkViewTest, AFailingSlowOrMissingConverterIsReported) {
  const std::string failing = Script(Folder() + "failing/", "exit 1\n");
  const std::string slow = Script(Folder() + "slow/", "sleep 30\n");
  const std::string run = Folder() + "run/";
  fs::create_directories(run);
  using TKind = TConverterOutcome::TKind;
  const TConverterOutcome failed = RunConverterProcess(nullptr, failing, run);
  // A converter that ends with an error status still counts as Finished. A caller has to look at
  // ExitCode as well to know whether the run succeeded.
  EXPECT_EQ(failed.Kind, TKind::Finished);
  EXPECT_EQ(failed.ExitCode, 1);
  // The last argument is the time limit. The script would sleep for 30 seconds, so the outcome
  // must come from the limit and the test does not wait for the script.
  EXPECT_EQ(RunConverterProcess(nullptr, slow, run, 300).Kind, TKind::TimedOut);
  // The folder "none" is never made, so there is no program to start and no exit status to read.
  EXPECT_EQ(RunConverterProcess(nullptr, Folder() + "none/Convert.exe", run).Kind, TKind::NotStarted);
}

// ---- Typing into the link grids: every way out of a cell stores the text once. ----

enum class TLinkLeaveBy { Enter, Tab, Click, Close };

// A text typed into a cell of one of a screen's grids and what the table
// holds afterwards.
struct TLinkTyping {
  // Goes into the test's name and the screenshot's file name. googletest takes only letters,
  // digits and underscores there, and the names within one table must differ.
  const char* name;
  const char* grid;  // object name
  int tab;           // the inner (or, for DBGrid1, the outer) tab the grid is on
  int row, column;
  const char* text;     // "" erases the cell
  const char* refusal;  // the message of a text refused, else ""
  const char* query;    // reads the stored value back
  const char* stored;
};

std::string WayName(TLinkLeaveBy by) {
  // Indexed by the enum's value, so the order here must follow TLinkLeaveBy.
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return ways[static_cast<int>(by)];
}

// Each test gets one way of leaving a cell and one typing case. The derived classes prepare the
// tables and build the screen; TypeAndLeave does the rest.
class LinkTypingTest : public LinkViewTest, public ::testing::WithParamInterface<std::tuple<TLinkLeaveBy, TLinkTyping>> {
 protected:
  // Types the case's text into `screen` and leaves the cell; checks the
  // refusal and the grid's editor, then closes the screen.
  void TypeAndLeave(QDialog& screen) {
    const auto& [by, typed] = GetParam();
    // An empty refusal marks a case whose text is accepted, and the checks below branch on it.
    const bool refused = *typed.refusal != 0;
    screen.resize(1024, 768);
    testing::TInputDriver input(screen);
    // The grid's page must be in front before the click, since a grid on a hidden page cannot be
    // clicked. DBGrid1 lies on a page of the outer tabs, the other grids on the inner ones.
    if (std::string(typed.grid) == "DBGrid1")
      screen.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(typed.tab);
    else
      screen.findChild<QTabWidget*>("PageControl2")->setCurrentIndex(typed.tab);
    auto* grid = screen.findChild<QTableWidget*>(typed.grid);
    ASSERT_NE(grid, nullptr);
    input.ClickCell(*grid, typed.row, typed.column);
    // One click must open the editor. The test stops here otherwise, because the keys that follow
    // would have no cell to go to.
    ASSERT_TRUE(testing::GridEditorOpen(*grid));
    // A single Backspace has to empty the whole cell, even one holding 11 as in ErasedNumber, so
    // the editor must open with its text selected. For the same reason typed text replaces the old
    // value.
    if (*typed.text != 0)
      input.Type(typed.text);
    else
      input.Press(Qt::Key_Backspace);
    switch (by) {
      case TLinkLeaveBy::Enter: input.Enter(); break;
      case TLinkLeaveBy::Tab: input.Tab(); break;
      // Clicks the same column in another row: row 0 goes to row 1, any other row to row 0.
      case TLinkLeaveBy::Click: input.ClickCell(*grid, typed.row == 0 ? 1 : 0, typed.column); break;
      // Close tells whether the screen went away. A refused text must keep it open, an accepted
      // one must not.
      case TLinkLeaveBy::Close: EXPECT_EQ(input.Close(), !refused); break;
    }
    if (refused) {
      // Comparing the whole list also catches a message that is shown twice for one way out.
      EXPECT_EQ(boxes_.texts(), std::vector<std::string>{typed.refusal});
      ASSERT_TRUE(testing::GridEditorOpen(*grid)) << "the text stays to be mended";
      // Drops the refused text, so that the Close further down is not refused again.
      input.Escape();
    } else {
      EXPECT_TRUE(boxes_.texts().empty());
      if (by == TLinkLeaveBy::Click) {
        EXPECT_TRUE(testing::GridEditorOpen(*grid)) << "a click starts editing the cell clicked";
      }
      if (by == TLinkLeaveBy::Enter || by == TLinkLeaveBy::Tab) {
        EXPECT_FALSE(testing::GridEditorOpen(*grid));
      }
    }
    if (by == TLinkLeaveBy::Tab)
      platform::testing::SaveScreenshot(screen, screen.objectName() + "_" + QString::fromUtf8(typed.name) + ".png");
    // When Close was the way out and the text was accepted, the screen is already gone. In the
    // other cases it is closed here.
    if (by != TLinkLeaveBy::Close || refused) {
      EXPECT_TRUE(input.Close());
    }
    EXPECT_FALSE(screen.isVisible());
    // Read after closing, so a store made while the screen closes is covered too. The marks of
    // DBGrid1 are kept in database WWW, the link tables in AAA.
    EXPECT_EQ(Value(std::string(typed.grid) == "DBGrid1" ? "WWW" : "AAA", typed.query), typed.stored);
  }
};

std::string TypingCaseName(const ::testing::TestParamInfo<LinkTypingTest::ParamType>& info) {
  // Gives names such as Enter_NewCode.
  return WayName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

// Shared by both routes, so each typing case runs once for each way of leaving the cell.
const auto kEveryWayOut = ::testing::Values(TLinkLeaveBy::Enter, TLinkLeaveBy::Tab, TLinkLeaveBy::Click, TLinkLeaveBy::Close);

// The direct route: Link rows 11100→10110, 41100→40100, 41200 unlinked,
// 51100→50100; LinkCF rows 1→1, 2→1, 3→11.
const TLinkTyping kDirectTypings[] = {
    {"NewCode", "LibXGrid2", 0, 2, 2, "40200", "", "SELECT Gkamoku_CD FROM Link WHERE Skamoku_CD = '41200'", "40200"},
    {"ChangedCode", "LibXGrid2", 0, 0, 2, "10120", "", "SELECT Gkamoku_CD FROM Link WHERE Skamoku_CD = '11100'",
     "10120"},
    {"CodeTooLong", "LibXGrid2", 0, 0, 2, "101200", "コードは5文字以内で入力してください。",
     "SELECT Gkamoku_CD FROM Link WHERE Skamoku_CD = '11100'", "10110"},
    {"ChangedNumber", "LibXGrid3", 1, 0, 3, "2", "", "SELECT Gkamoku_SNo FROM LinkCF WHERE Skamoku_SNo = 1", "2"},
    {"NegativeNumber", "LibXGrid3", 1, 0, 3, "-3", "", "SELECT Gkamoku_SNo FROM LinkCF WHERE Skamoku_SNo = 1", "-3"},
    {"NotANumber", "LibXGrid3", 1, 0, 3, "1a", "連番は数字で入力してください。",
     "SELECT Gkamoku_SNo FROM LinkCF WHERE Skamoku_SNo = 1", "1"},
    {"ErasedNumber", "LibXGrid3", 1, 2, 3, "", "", "SELECT Gkamoku_SNo FROM LinkCF WHERE Skamoku_SNo = 3", ""},
};

// Adds nothing of its own; a separate suite lets the direct route be instantiated with its own
// table of cases.
class DirectLinkTypingTest : public LinkTypingTest {};

TEST_P(DirectLinkTypingTest, StoresTheTypedLinkOnceOrRefusesIt) {
  WriteProduct();
  LinkProduct();
  TLink screen(Program());
  TypeAndLeave(screen);
}

// Four ways out times seven cases give 28 tests.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, DirectLinkTypingTest,
                         ::testing::Combine(kEveryWayOut, ::testing::ValuesIn(kDirectTypings)), TypingCaseName);

// The converter route: LinkD rows 11100→10110 (named), 41100 unlinked;
// LinkCFD rows 1→1, 2 unlinked; the product's departments 1 (marked) and 2.
const TLinkTyping kConverterTypings[] = {
    {"NewCode", "LibXGrid2", 0, 1, 2, "40100", "", "SELECT Gkamoku_CD FROM LinkD WHERE Skamoku_CD = '41100'", "40100"},
    {"ChangedCode", "LibXGrid2", 0, 0, 2, "10120", "", "SELECT Gkamoku_CD FROM LinkD WHERE Skamoku_CD = '11100'",
     "10120"},
    {"CodeTooLong", "LibXGrid2", 0, 0, 2, "101200", "コードは5文字以内で入力してください。",
     "SELECT Gkamoku_CD FROM LinkD WHERE Skamoku_CD = '11100'", "10110"},
    {"NewNumber", "LibXGrid3", 1, 1, 3, "11", "", "SELECT Gkamoku_SNo FROM LinkCFD WHERE Skamoku_SNo = 2", "11"},
    {"NegativeNumber", "LibXGrid3", 1, 0, 3, "-3", "", "SELECT Gkamoku_SNo FROM LinkCFD WHERE Skamoku_SNo = 1", "-3"},
    {"NotANumber", "LibXGrid3", 1, 0, 3, "x", "連番は数字で入力してください。",
     "SELECT Gkamoku_SNo FROM LinkCFD WHERE Skamoku_SNo = 1", "1"},
    {"NewMark", "DBGrid1", 1, 1, 2, "1", "", "SELECT P1 FROM SDBumon WHERE code = 2", "1"},
    {"ChangedMark", "DBGrid1", 1, 0, 2, "0", "", "SELECT P1 FROM SDBumon WHERE code = 1", "0"},
    {"MarkNotANumber", "DBGrid1", 1, 0, 2, "い", "選択は数字で入力してください。",
     "SELECT P1 FROM SDBumon WHERE code = 1", "1"},
};

class ConverterLinkTypingTest : public LinkTypingTest {
 protected:
  // Creates the tables first, since SaveLinkRow needs them, and must run before the screen is
  // built.
  void WriteConverterLinks() {
    CreateLinkTables();
    CreateScratchTables();
    TLinkRow cash;
    cash.SCode = Cp932String("11100");
    cash.SName = Cp932String::FromUtf8("現金");
    cash.GCode = Cp932String("10110");
    cash.GName = Cp932String::FromUtf8("現金");
    cash.S[0] = cash.G[0] = 0;
    // Gives the school side a flag beyond its level, so that emptying the row has a further value
    // to remove.
    cash.G[1] = 1;
    TLinkRow fees = cash;
    fees.SCode = Cp932String("41100");
    fees.SName = Cp932String::FromUtf8("保育料収入");
    // The copy still carries the school account of 11100. Clearing that side leaves 41100 unlinked
    // for the NewCode case.
    ClearSchoolSide(fees);
    SaveLinkRow(TLinkKind::LinkD, cash);
    SaveLinkRow(TLinkKind::LinkD, fees);
    TLinkRow line = cash;
    line.SNo = 1;
    line.GSNo = 1;
    SaveLinkRow(TLinkKind::LinkCFD, line);
    // Reuses the row just saved under number 1: only the number changes and the school side goes,
    // which gives the unlinked line that NewNumber types into.
    line.SNo = 2;
    ClearSchoolSide(line);
    SaveLinkRow(TLinkKind::LinkCFD, line);
    testing::RunSql("WWW", "INSERT INTO SDBumon (code, bumonmei, P1) VALUES (1, '保育所Ａ', 1)");
    // P1 is left out and so stays null; NewMark types into that empty cell.
    testing::RunSql("WWW", "INSERT INTO SDBumon (code, bumonmei) VALUES (2, '保育所Ｂ')");
  }
};

TEST_P(ConverterLinkTypingTest, StoresTheTypedLinkOnceOrRefusesIt) {
  WriteConverterLinks();
  TLinkD screen(Program());
  TypeAndLeave(screen);
}

// Four ways out times nine cases give 36 tests.
INSTANTIATE_TEST_SUITE_P(EveryWayOut, ConverterLinkTypingTest,
                         ::testing::Combine(kEveryWayOut, ::testing::ValuesIn(kConverterTypings)), TypingCaseName);

// An erased school code: Enter empties the rest of the row at once, Tab
// leaves it until the screen closes.
TEST_F(ConverterLinkTypingTest, EnterOnAnErasedCodeEmptiesTheRowAndMovesDown) {
  WriteConverterLinks();
  TLinkD screen(Program());
  screen.resize(1024, 768);
  testing::TInputDriver input(screen);
  QTableWidget& links = *screen.findChild<QTableWidget*>("LibXGrid2");
  const char* const name = "SELECT Gkamokumei FROM LinkD WHERE Skamoku_CD = '11100'";
  input.ClickCell(links, 0, 2);
  input.Press(Qt::Key_Backspace);
  input.Tab();
  EXPECT_EQ(Value("AAA", name), "現金");
  // The cell is already empty and nothing is typed this time, so Enter must do its work on the row
  // even when the text has not changed.
  input.ClickCell(links, 0, 2);
  input.Enter();
  EXPECT_EQ(Value("AAA", name), "");
  EXPECT_EQ(Value("AAA", "SELECT GFlgB FROM LinkD WHERE Skamoku_CD = '11100'"), "");
  // Enter in row 0, column 2 leads to row 1 in the same column.
  EXPECT_EQ(std::pair(links.currentRow(), links.currentColumn()), std::pair(1, 2));
  EXPECT_TRUE(input.Close());
}

}  // namespace
}  // namespace app
