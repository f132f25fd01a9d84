#include "platform/os/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/os/testing/temp_folder.h"

namespace platform {
namespace {

using PrivateFolderTest = testing::TempFolderTest;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(PrivateFolderTest, FolderIsPerUserUnderTheTemporaryFolder) {
  const std::string uid = std::to_string(geteuid());
  EXPECT_EQ(UserPrivateFolder("/var/tmp"), "/var/tmp/kura-" + uid + "/");
  EXPECT_EQ(UserPrivateFolder("/var/tmp/"), "/var/tmp/kura-" + uid + "/");
}

TEST_F(PrivateFolderTest, CreatedOwnerOnly) {
  const std::string folder = UserPrivateFolder(Folder());
  ASSERT_TRUE(EnsurePrivateFolder(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_TRUE(EnsurePrivateFolder(folder)) << "a second use finds it in place";
}

TEST_F(PrivateFolderTest, OwnFolderWithWiderModeIsNarrowed) {
  const std::string folder = File("wide/");
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  ASSERT_TRUE(EnsurePrivateFolder(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST_F(PrivateFolderTest, UnsafeThingsInPlaceAreRefused) {
  // A link planted where the folder belongs (to a folder or to nothing) and a
  // plain file: none is used, and the link's target is left alone.
  const std::string target = File("target");
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  ASSERT_EQ(symlink(target.c_str(), File("link").c_str()), 0);
  ASSERT_EQ(symlink(File("nowhere").c_str(), File("dangling").c_str()), 0);
  std::ofstream(File("plain")) << "x";

  for (const char* name : {"link/", "dangling/", "plain/"}) {
    errno = 0;
    EXPECT_FALSE(EnsurePrivateFolder(File(name))) << name;
    EXPECT_NE(errno, 0) << name;
  }
  EXPECT_EQ(ModeOf(target), 0755u);
  EXPECT_NE(access(File("nowhere").c_str(), F_OK), 0) << "no folder made through the link";
}

TEST_F(PrivateFolderTest, TemporaryFolderFromEnvironmentOnlyWhenAbsolute) {
  const char* saved = std::getenv("TMPDIR");
  const std::string restore = saved ? saved : "";
  struct Case {
    const char* value;
    std::string expected;
  } cases[] = {{"/var/tmp/", "/var/tmp"}, {"relative/dir", "/tmp"}, {"", "/tmp"}};
  for (const auto& c : cases) {
    setenv("TMPDIR", c.value, 1);
    EXPECT_EQ(SystemTempFolder(), c.expected) << c.value;
  }
  if (saved) {
    setenv("TMPDIR", restore.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace platform
