#include "app/shell/program_start.h"

#include <filesystem>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>

#include <gtest/gtest.h>

#include "app/shell/main_window.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

TEST(ProgramStartTest, ApplicationTitleAndIpaFont) {
  QApplication& application = platform::testing::TestQtApplication();
  PrepareApplication(application);
  EXPECT_EQ(QApplication::applicationName(), "vavaraD9");
  EXPECT_TRUE(QFontInfo(application.font()).family().startsWith("IPA"))
      << QFontInfo(application.font()).family().toStdString();
}

TEST(ProgramStartTest, FirstCopyOpensTheWindowOnAReadyDataFolder) {
  platform::testing::TestQtApplication();
  platform::testing::TempFolder temp;
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2026, 12, 14, 9, 0, 0, 0});
  platform::testing::ScriptedSingleInstance instance;
  std::unique_ptr<Tmain> window = OpenMainWindow(&instance, temp.path() + "kura-accounting/");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(instance.claimed(), std::vector<std::string>{"Riduz2016"});
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->DataPath(), temp.path() + "kura-accounting/2026/");
  EXPECT_TRUE(std::filesystem::is_directory(window->DataPath()));
  EXPECT_EQ(window->LabelPath()->text().toStdString(),
            "データパス名【" + temp.path() + "kura-accounting/2026/】");

  // A later copy's start brings the window back.
  window->hide();
  instance.Activate();
  EXPECT_TRUE(window->isVisible());
  window->close();
}

TEST(ProgramStartTest, SecondCopyTouchesNothingAndShowsNoWindow) {
  platform::testing::TestQtApplication();
  platform::testing::TempFolder temp;
  platform::testing::ScriptedSingleInstance instance(/*another_copy_runs=*/true);
  EXPECT_EQ(OpenMainWindow(&instance, temp.path() + "kura-accounting/"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "kura-accounting"));
}

}  // namespace
}  // namespace app
