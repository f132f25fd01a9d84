/*
 * Runs StartProgram on temporary program folders in different states: absent, already there,
 * partly filled, blocked by a file, or belonging to a copy that already runs. The single-instance
 * service is scripted, and tests that do not concern it pass null to skip the claim. What the
 * start did is read from the disk, the tables and the program's settings.
 */
#include "app/shell/program_start.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/core/single_instance.h"
#include "app/masters/charts/chart_records.h"
#include "app/program/program.h"
#include "app/shell/startup_failure.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_session.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class ProgramStartTest : public platform::testing::TempFolderTest {
 protected:
  // Runs before the base class is destroyed, so the sessions are closed while the temporary
  // folder's fixture still exists.
  ~ProgramStartTest() override { kura::FinalizeSessions(); }
};

TEST_F(ProgramStartTest, FirstCopyPreparesTheProgramFolderAsAnInstallerWould) {
  platform::testing::ScriptedSingleInstance instance;
  TProgram program(File("kura-accounting/"));
  int activations = 0;
  // The component made here is destroyed at the end of this statement, so the later activation
  // reaches the lambda through the service.
  ASSERT_TRUE(StartProgram(MakeProgramSingleInstance(instance).get(), program, [&] { ++activations; }));
  EXPECT_EQ(instance.claimed(), std::vector<std::string>{"Riduz2016"});
  EXPECT_TRUE(std::filesystem::is_directory(File("kura-accounting/WKData/")));
  EXPECT_TRUE(TableExists("HM", "HeadM"));
  EXPECT_TRUE(TableExists("HM", "Regist"));
  // The data folder is the start-up's to find, from HeadM or the data-path screen.
  EXPECT_EQ(program.Folders().DataPath, "");
  EXPECT_EQ(program.Installation().DefaultPassword.bytes(), "6093");
  EXPECT_TRUE(program.Installation().AdministratorPasswordHash.empty());

  // A later copy's start reaches the first.
  instance.Activate();
  EXPECT_EQ(activations, 1);
}

TEST_F(ProgramStartTest, TheInstallationsSettingsFileIsRead) {
  // Making the folder beforehand marks it as existing, which is why HeadM is missing at the end
  // although the settings are read.
  std::filesystem::create_directories(File("kura-accounting"));
  std::ofstream(File("kura-accounting/kura-accounting.conf"))
      << "# settings\nDefaultPassword=2468\nHomePageAddress=https://www.example.jp/\n";
  TProgram program(File("kura-accounting/"));
  ASSERT_TRUE(StartProgram(nullptr, program, [] {}));
  EXPECT_EQ(program.Installation().DefaultPassword.bytes(), "2468");
  EXPECT_EQ(program.Installation().HomePageAddress.bytes(), "https://www.example.jp/");
  EXPECT_FALSE(TableExists("HM", "HeadM")) << "an existing folder is not installed over";
}

// The department register copies its template charts from the program
// folder: every start lays in those missing, never over one the user keeps.
TEST_F(ProgramStartTest, EveryStartLaysInTheTemplateChartsThatAreMissing) {
  const std::string program_dir = File("kura-accounting/");
  {
    TProgram program(program_dir);
    ASSERT_TRUE(StartProgram(nullptr, program, [] {}));
    for (const int number : {1, 2})
      for (const char* table : {"kamoku", "kamoku2", "Hojokamoku"})
        EXPECT_TRUE(TableExists(TemplateChartFolder(program_dir, number), table)) << number << table;
    // More than 100 rows show that the template was filled, not merely created as an empty table.
    EXPECT_GT(RowCountOf(TemplateChartFolder(program_dir, 2), "kamoku"), 100);
    // The user trims template 1 to one account and removes template 2.
    kura::TKuraQuery trim;
    trim.SetSessionName("BBB");
    trim.SetDatabaseName(TemplateChartFolder(program_dir, 1));
    trim.SetSQL("DELETE FROM kamoku WHERE code <> '41010'");
    trim.ExecSQL();
  }
  // The sessions are closed before the folder is removed, and the second start then works from
  // what is on disk.
  kura::FinalizeSessions();
  std::filesystem::remove_all(TemplateChartFolder(program_dir, 2));
  TProgram program(program_dir);
  ASSERT_TRUE(StartProgram(nullptr, program, [] {}));
  // One row means the trimmed template was kept; the removed one below is full again.
  EXPECT_EQ(RowCountOf(TemplateChartFolder(program_dir, 1), "kamoku"), 1);
  EXPECT_GT(RowCountOf(TemplateChartFolder(program_dir, 2), "kamoku"), 100);
}

TEST_F(ProgramStartTest, ATemplateChartThatCannotBeLaidInStopsTheStartNamingTheFolder) {
  std::filesystem::create_directories(File("kura-accounting"));
  // A plain file under the name of a template's folder makes laying the charts in fail.
  std::ofstream(File("kura-accounting/Data1")) << "not a folder";
  TProgram program(File("kura-accounting/"));
  try {
    StartProgram(nullptr, program, [] {});
    // Reached only if nothing was thrown. An exception of another type would pass the catch and
    // fail the test as well.
    ADD_FAILURE() << "started";
  } catch (const EStartupFailure& failure) {
    // The path reported is the program folder, not the Data1 entry inside it.
    EXPECT_EQ(failure.Path(), File("kura-accounting/"));
    EXPECT_EQ(failure.Cause(), "に雛形科目を作成できません");
  }
}

TEST_F(ProgramStartTest, SecondCopyTouchesNothing) {
  platform::testing::ScriptedSingleInstance instance(/*another_copy_runs=*/true);
  TProgram program(File("kura-accounting/"));
  EXPECT_FALSE(StartProgram(MakeProgramSingleInstance(instance).get(), program, [] {}));
  // Not even the program folder exists, so neither making TProgram nor the refused start creates
  // it.
  EXPECT_FALSE(std::filesystem::exists(File("kura-accounting")));
  EXPECT_EQ(program.Folders().DataPath, "");
}

}  // namespace
}  // namespace app
