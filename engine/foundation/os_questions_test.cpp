/*
 * Compares the answers with those of the system calls themselves, and tries the temporary folder
 * inside a folder made for the test. The fixture points TMPDIR there before each of its tests and
 * restores it afterwards, so OSGetTempDir works away from the user's real folder.
 */
#include "engine/foundation/os_questions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/foundation/temp_files.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"
#include "platform/os/testing/temp_folder.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using platform::testing::TempFolderTest;

mode_t ModeOf(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a link at the path would show its own mode, not its target's.
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

class OSQuestionsTest : public TempFolderTest {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) saved_ = old;
    setenv("TMPDIR", Folder().c_str(), 1);
  }
  void TearDown() override {
    // Empty stands for "was not set", so the variable is removed again rather than left empty.
    if (saved_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", saved_.c_str(), 1);
    }
  }
  std::string OwnFolder() { return Folder() + "kura-" + std::to_string(geteuid()); }

 private:
  std::string saved_;
};

TEST_F(OSQuestionsTest, TempDirIsAPrivateFolderOfTheUser) {
  std::string temp = OSGetTempDir();
  EXPECT_EQ(temp, platform::Utf8ToCp932(OwnFolder() + "/"));
  // The mask drops the file type bits of st_mode and leaves the permissions.
  EXPECT_EQ(ModeOf(OwnFolder()) & 0777, 0700u);
  std::string name = UniqueTempFileName(temp, ".TMP", false);
  EXPECT_EQ(name.substr(0, temp.size()), temp);
}

TEST_F(OSQuestionsTest, TempDirRefusesAPlantedLink) {
  ASSERT_EQ(mkdir(File("elsewhere").c_str(), 0777), 0);
  // The link leads to an existing folder, so the refusal cannot come from a missing target.
  ASSERT_EQ(symlink(File("elsewhere").c_str(), OwnFolder().c_str()), 0);
  EXPECT_EQ(RaisedCode([] { OSGetTempDir(); }), KURA_OSEACCES);
}

TEST(OSQuestions, AnswerFromLinux) {
  EXPECT_EQ(OSGetVersion(), 5.1);
  EXPECT_EQ(OSGetPlatformId(), 2);
  EXPECT_EQ(OSGetCurrentProcessId(), static_cast<std::uint32_t>(getpid()));
  EXPECT_NE(OSGetCurrentThreadId(), 0u);
  EXPECT_LE(OSGetComputerName().size(), 15u);
  EXPECT_FALSE(OSGetComputerName().empty());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(OSGetCurrentDir(), platform::Utf8ToCp932(cwd));
}

}  // namespace
}  // namespace kura
