/*
 * Exercises the private folder and exclusive file creation on the real file system, inside the
 * test folder that Folder() names. The tests plant a starting state there, such as a folder with
 * wide permissions, a symbolic link or a plain file under the expected name, then check the
 * returned errno, the resulting modes and that link targets were not touched.
 */
#include "platform/os/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "platform/os/testing/temp_folder.h"

namespace platform {
namespace {

using testing::TempFolderTest;

mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

std::string OwnFolderName() { return "kura-" + std::to_string(geteuid()); }

class PrivateFolderTest : public TempFolderTest {};

TEST_F(PrivateFolderTest, CreatesAFolderOnlyTheUserCanEnter) {
  std::string folder;
  ASSERT_EQ(UserPrivateFolderIn(Folder(), folder), 0);
  EXPECT_EQ(folder, Folder() + OwnFolderName() + "/");
  EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
  EXPECT_EQ(ModeOf(folder) & 0777, 0700u);
  std::string again;
  ASSERT_EQ(UserPrivateFolderIn(Folder(), again), 0);  // an existing one is reused
  EXPECT_EQ(again, folder);
}

TEST_F(PrivateFolderTest, NarrowsAnOwnFolderWithWiderPermissions) {
  std::string path = Folder() + OwnFolderName();
  ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
  // mkdir applies the umask, so only the chmod makes the mode really 0777.
  ASSERT_EQ(chmod(path.c_str(), 0777), 0);
  std::string folder;
  ASSERT_EQ(UserPrivateFolderIn(Folder(), folder), 0);
  EXPECT_EQ(ModeOf(path) & 0777, 0700u);
}

TEST_F(PrivateFolderTest, RefusesAPlantedLinkOrFile) {
  std::string target = File("elsewhere");
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(chmod(target.c_str(), 0755), 0);
  std::string path = Folder() + OwnFolderName();
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  std::string folder;
  // Any error will do here, since opening a link with O_DIRECTORY and O_NOFOLLOW can give ELOOP or
  // ENOTDIR.
  EXPECT_NE(UserPrivateFolderIn(Folder(), folder), 0);
  EXPECT_TRUE(folder.empty());
  EXPECT_EQ(ModeOf(target) & 0777, 0755u);  // the link's target is left alone

  // Removes only the link, which frees the name for a plain file.
  ASSERT_EQ(unlink(path.c_str()), 0);
  std::ofstream(path) << "x";
  EXPECT_EQ(UserPrivateFolderIn(Folder(), folder), ENOTDIR);
}

TEST_F(PrivateFolderTest, CreatesFilesExclusivelyWithoutFollowingLinks) {
  std::string name = File("T1230.TMP");
  EXPECT_EQ(CreateFileExclusive(name), 0);
  EXPECT_EQ(ModeOf(name) & 0777, 0600u);
  EXPECT_EQ(CreateFileExclusive(name), EEXIST);

  std::string target = File("victim");
  std::ofstream(target) << "keep";
  std::string link = File("T1231.TMP");
  // Creation must fail on the link's own name, whether its target exists or, as for T1232.TMP
  // below, does not.
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(CreateFileExclusive(link), EEXIST);
  std::string dangling = File("T1232.TMP");
  ASSERT_EQ(symlink(File("missing").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(CreateFileExclusive(dangling), EEXIST);
  EXPECT_EQ(access(File("missing").c_str(), F_OK), -1);  // nothing created through the link
  std::string content;
  std::ifstream(target) >> content;
  EXPECT_EQ(content, "keep");
}

}  // namespace
}  // namespace platform
