/*
 * Checks the choice of the program folder, the fiscal year's folder name and the preparation of
 * folders on disk. Environment variables and the clock are replaced for the length of a scope, and
 * folders are made under a temporary one, so no case depends on the user's settings or today's
 * date. Installers are small lambdas that count their runs or fail on purpose.
 */
#include "app/shell/default_folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "platform/os/testing/fake_clock.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

// Sets an environment variable for one test (nullopt: unsets it).
class ScopedFolderVariable {
 public:
  ScopedFolderVariable(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied into a string, because the pointer from getenv may no longer hold
    // once setenv changes the variable.
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedFolderVariable() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept and the destructor uses it again, so the name must outlive this
  // object, as a literal does.
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(DefaultFoldersTest, ProgramFolderFollowsXdgDataHomeElseHome) {
  struct Case {
    std::optional<std::string> XdgDataHome;
    std::optional<std::string> Home;
    const char* Expected;  // nullptr: no folder can be named
  };
  // An empty or relative XDG_DATA_HOME falls through to HOME, and a final slash on either makes no
  // difference to the result. With a relative HOME as well, nothing is left to build on.
  const Case cases[] = {
      {"/data/u", "/home/u", "/data/u/kura-accounting/"},
      {"/data/u/", "/home/u", "/data/u/kura-accounting/"},
      {std::nullopt, "/home/u", "/home/u/.local/share/kura-accounting/"},
      {"", "/home/u/", "/home/u/.local/share/kura-accounting/"},
      {"relative/data", "/home/u", "/home/u/.local/share/kura-accounting/"},
      {std::nullopt, std::nullopt, nullptr},
      {std::nullopt, "relative", nullptr},
  };
  for (const Case& c : cases) {
    // Both variables are set in each round, so that a value from the surrounding environment can't
    // decide a case.
    ScopedFolderVariable xdg("XDG_DATA_HOME", c.XdgDataHome);
    ScopedFolderVariable home("HOME", c.Home);
    if (c.Expected == nullptr) {
      EXPECT_THROW(DefaultProgramFolder(), std::runtime_error);
    } else {
      EXPECT_EQ(DefaultProgramFolder(), c.Expected) << c.XdgDataHome.value_or("(unset)");
    }
  }
}

TEST(DefaultFoldersTest, FirstDataFolderIsTheFiscalYearThatStartsInApril) {
  struct Case {
    int Year, Month, Day;
    const char* Folder;
  };
  // The year turns between February and March: 2028-02-29 still gives "2027", while 2027-03-01
  // already gives "2027" and 2027-01-15 gives "2026".
  for (const Case& c : {Case{2027, 1, 15, "2026"}, Case{2028, 2, 29, "2027"}, Case{2027, 3, 1, "2027"},
                        Case{2026, 12, 31, "2026"}, Case{2026, 4, 1, "2026"}}) {
    platform::testing::ScopedFakeClock clock;
    clock.clock().SetLocalNow({c.Year, c.Month, c.Day, 10, 0, 0, 0});
    EXPECT_EQ(FirstDataFolderName(), c.Folder) << c.Year << "-" << c.Month << "-" << c.Day;
  }
}

TEST(DefaultFoldersTest, FirstStartCreatesTheFoldersAndInstallsOnce) {
  platform::testing::TempFolder temp;
  // Has no final slash on purpose; the returned ProgramDir must have gained one.
  const std::string program_dir = temp.path() + "share/kura-accounting";
  int installs = 0;
  const auto install = [&] {
    ++installs;
    std::ofstream(program_dir + "/HeadM.DAT") << "settings";
  };
  const DefaultFolders folders = PrepareDefaultFolders(program_dir, install);
  EXPECT_EQ(folders.ProgramDir, program_dir + "/");
  EXPECT_EQ(folders.WorkDir, program_dir + "/WKData/");
  for (const std::string& folder : {folders.ProgramDir, folders.WorkDir}) {
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  }
  EXPECT_EQ(installs, 1);
  // The fiscal year's data folder is the data-path screen's to make.
  EXPECT_FALSE(std::filesystem::exists(program_dir + "/2026"));

  // A second start on the same folder must leave its contents alone and not call install again, so
  // the count stays at 1.
  std::ofstream(folders.WorkDir + "kept.txt") << "books";
  PrepareDefaultFolders(program_dir, install);
  EXPECT_TRUE(std::filesystem::exists(folders.WorkDir + "kept.txt"));
  EXPECT_EQ(installs, 1) << "an existing program folder is never installed over";
}

TEST(DefaultFoldersTest, AFailedInstallTakesTheNewFolderAwaySoTheNextStartInstallsAgain) {
  platform::testing::TempFolder temp;
  const std::string program_dir = temp.path() + "kura-accounting/";
  try {
    // The installer writes a file before it throws, so the clean-up has to remove a folder that is
    // not empty.
    PrepareDefaultFolders(program_dir, [&] {
      std::ofstream(program_dir + "HeadM.DAT") << "half";
      throw std::runtime_error("disk full");
    });
    FAIL() << "a failed install was taken as a start";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("disk full"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(program_dir));
  int installs = 0;
  PrepareDefaultFolders(program_dir, [&] { ++installs; });
  EXPECT_EQ(installs, 1);
}

TEST(DefaultFoldersTest, AFileWhereAFolderBelongsIsAClearError) {
  platform::testing::TempFolder temp;
  platform::testing::ScopedFakeClock clock;
  clock.clock().SetLocalNow({2026, 12, 14, 9, 0, 0, 0});
  // The program folder already exists, so its own check passes and the failure comes from the work
  // folder, where a plain file named WKData stands.
  std::filesystem::create_directories(temp.path() + "kura-accounting");
  std::ofstream(temp.path() + "kura-accounting/WKData") << "not a folder";
  try {
    PrepareDefaultFolders(temp.path() + "kura-accounting/");
    FAIL() << "a file in place of the work folder was taken as the folder";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("WKData"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace app
