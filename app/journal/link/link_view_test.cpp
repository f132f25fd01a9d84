// The link screens as dialogs: registered under their names, their grids
// filled, and the converter started as a real program (a shell script that
// stands in for it) without a shell of ours, in its run folder, with its
// exit status, its cancel and its time limit. Under an X server
// (xvfb-run with QT_QPA_PLATFORM=xcb) they also leave link.png and
// link_d.png in the working folder.

#include <QApplication>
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
#include "app/journal/link/link_d_view.h"
#include "app/journal/link/link_view.h"
#include "app/journal/link/testing/link_fixture.h"
#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::mrYes;

class LinkViewTest : public testing::LinkFolderTest {
 protected:
  LinkViewTest() {
    UseJapaneseFont(platform::testing::TestQtApplication());
    WriteSchoolBook();
  }
  static void Shoot(QWidget& window, const char* file) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") return;
    window.resize(1200, 700);
    window.show();
    platform::testing::WaitUntilShown(window);
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save(file, "PNG"));
  }
  // A script in `folder` named Convert.exe with `body` after its first line.
  static std::string Script(const std::string& folder, const std::string& body) {
    fs::create_directories(folder);
    const std::string path = folder + "Convert.exe";
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  // The six files in CP932 in `folder`, for the script to copy.
  void WriteSixFiles(const std::string& folder) {
    fs::create_directories(folder);
    const std::map<std::string, std::string> files = {
        {"SBUMON.CSV", "code,bumonmei,P1\n1,保育所Ａ,1\n2,保育所Ｂ,0\n"},
        {"Skamoku.CSV", "code,科目名,FlgA\n11000,流動資産計,3,1,0\n11100,現金,0,1,0\n41100,保育料収入,0,2,1\n"},
        {"Skamoku2.CSV", "SNo,科目名\n1,保育料収入,0,2,1,,,,,,,,,,,41100\n"},
        {"SMkamoku.CSV", "BID,code\n"},
        {"SMkamoku2.CSV", "BID,SNo\n"},
        {"Sdenpyou1.CSV", "SNo,Sub_No\n1,1,2024/04/10,11100,41100,,,500,500,保育料,,,,1\n"}};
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
  TLink screen(Program());
  ASSERT_NE(screen.findChild<QPushButton*>("Button1"), nullptr);
  auto* links = screen.findChild<QTableWidget*>("LibXGrid2");
  auto* accounts = screen.findChild<QTableWidget*>("LibXGrid1");
  ASSERT_NE(links, nullptr);
  ASSERT_NE(accounts, nullptr);
  EXPECT_EQ(links->rowCount(), 4);
  EXPECT_EQ(links->item(0, 3)->text(), QString::fromUtf8("現金"));
  EXPECT_EQ(accounts->rowCount(), static_cast<int>(screen.Model().Accounts.size()));
  EXPECT_EQ(accounts->item(0, 0)->foreground().color(), QColor(Qt::blue));  // 10000, a total row
  EXPECT_FALSE(screen.findChild<QPushButton*>("Button4")->isVisibleTo(&screen));
  Shoot(screen, "link.png");
  screen.reject();
}

TEST_F(LinkViewTest, TheConverterRunsAsAProgramInItsRunFolderAndItsFilesAreRead) {
  WriteSixFiles(Folder() + "made/");
  const std::string converter = Folder() + "convert/";
  Script(converter, "pwd > \"" + Folder() + "ran_in\"\necho \"$#\" >> \"" + Folder() + "ran_in\"\ncp \"" + Folder() +
                        "made/\"*.CSV .\nexit 0\n");
  TLinkD screen(Program());
  screen.Model().Folder = Cp932String(converter);
  boxes_.Answer(mrYes);
  ASSERT_TRUE(screen.Model().Button8Click());
  std::ifstream ran(Folder() + "ran_in");
  std::string folder, arguments;
  std::getline(ran, folder);
  std::getline(ran, arguments);
  EXPECT_EQ(folder, screen.Model().RunFolder);
  EXPECT_EQ(arguments, "0");
  ASSERT_TRUE(screen.Model().Button1Click());
  screen.Refill();
  auto* links = screen.findChild<QTableWidget*>("LibXGrid2");
  ASSERT_EQ(links->rowCount(), 3);
  EXPECT_EQ(links->item(2, 1)->text(), QString::fromUtf8("保育料収入"));
  EXPECT_EQ(screen.findChild<QTableWidget*>("DBGrid1")->rowCount(), 2);
  Shoot(screen, "link_d.png");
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
  EXPECT_EQ(failed.Kind, TKind::Finished);
  EXPECT_EQ(failed.ExitCode, 1);
  EXPECT_EQ(RunConverterProcess(nullptr, slow, run, 300).Kind, TKind::TimedOut);
  EXPECT_EQ(RunConverterProcess(nullptr, Folder() + "none/Convert.exe", run).Kind, TKind::NotStarted);
}

}  // namespace
}  // namespace app
