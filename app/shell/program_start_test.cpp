#include "app/shell/program_start.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "app/core/single_instance.h"
#include "app/program/program.h"
#include "engine/components/kura_session.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class ProgramStartTest : public platform::testing::TempFolderTest {
 protected:
  ~ProgramStartTest() override { kura::FinalizeSessions(); }
};

TEST_F(ProgramStartTest, FirstCopyOpensAReadyDataFolder) {
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2026, 12, 14, 9, 0, 0, 0});
  platform::testing::ScriptedSingleInstance instance;
  TProgram program(File("kura-accounting/"));
  int activations = 0;
  ASSERT_TRUE(StartProgram(MakeProgramSingleInstance(instance).get(), program, [&] { ++activations; }));
  EXPECT_EQ(instance.claimed(), std::vector<std::string>{"Riduz2016"});
  EXPECT_EQ(program.Folders().DataPath, File("kura-accounting/2026/"));
  EXPECT_EQ(program.Folders().WorkDir, File("kura-accounting/WKData/"));
  EXPECT_TRUE(std::filesystem::is_directory(program.Folders().DataPath));
  EXPECT_TRUE(std::filesystem::is_directory(program.Folders().WorkDir));

  // A later copy's start reaches the first.
  instance.Activate();
  EXPECT_EQ(activations, 1);
}

TEST_F(ProgramStartTest, SecondCopyTouchesNothing) {
  platform::testing::ScriptedSingleInstance instance(/*another_copy_runs=*/true);
  TProgram program(File("kura-accounting/"));
  EXPECT_FALSE(StartProgram(MakeProgramSingleInstance(instance).get(), program, [] {}));
  EXPECT_FALSE(std::filesystem::exists(File("kura-accounting")));
  EXPECT_EQ(program.Folders().DataPath, "");
}

}  // namespace
}  // namespace app
