/*
 * Checks that FolderHandle reports the size of whatever lies at its path at the moment of asking.
 * Files are made, resized and removed by full path while the handle stays open, so a remembered
 * size or a hold on the file itself would show. The other tests cover the full-path fallback after
 * a failed Open, and the state after Close.
 */
#include "platform/os/folder_handle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/testing/temp_folder.h"

namespace platform {
namespace {

using testing::TempFolderTest;

class FolderHandleTest : public TempFolderTest {};

void WriteBytesAt(const std::string& path, std::size_t bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the next look.
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The look through the held folder answers as a look at the full path would,
// for whatever is or comes to be at that path after the folder was taken.
TEST_F(FolderHandleTest, SeesWhatIsAtThePathAtEachLook) {
  const std::string path = File("ledger.JNL");
  FolderHandle folder;
  ASSERT_TRUE(folder.Open(path));
  EXPECT_EQ(folder.Path(), path);

  // Order matters: each step starts from what the one before left on the disk.
  const struct {
    const char* what;
    void (*change)(const std::string&);
    std::int64_t size;
  } steps[] = {
      {"nothing there", [](const std::string&) {}, -1},
      {"a file made after the folder was taken",
       [](const std::string& p) { WriteBytesAt(p, 24); }, 24},
      {"the file grown", [](const std::string& p) { WriteBytesAt(p, 4096); }, 4096},
      {"the file emptied", [](const std::string& p) { WriteBytesAt(p, 0); }, 0},
      {"the file removed", [](const std::string& p) { std::remove(p.c_str()); }, -1},
      {"a folder of that name",
       [](const std::string& p) { std::filesystem::create_directory(p); }, -1},
      {"a file again",
       [](const std::string& p) {
         // The folder left by the previous step must go first, or the stream could not open a file
         // there.
         std::filesystem::remove(p);
         WriteBytesAt(p, 7);
       },
       7},
  };
  for (const auto& step : steps) {
    step.change(path);
    EXPECT_EQ(folder.FileSize(), step.size) << step.what;
  }
}

TEST_F(FolderHandleTest, AFolderThatCannotBeHeldIsLookedInThroughThePath) {
  const std::string later = File("later/ledger.JNL");
  FolderHandle folder;
  // Open stores the path before it tries the folder, so FileSize can still use it after this
  // failure.
  EXPECT_FALSE(folder.Open(later));
  EXPECT_FALSE(folder.IsOpen());
  EXPECT_EQ(folder.FileSize(), -1);
  std::filesystem::create_directory(File("later"));
  WriteBytesAt(later, 12);
  EXPECT_EQ(folder.FileSize(), 12) << "the full path finds the file made since";

  FolderHandle leafless;
  EXPECT_FALSE(leafless.Open(File("")));
  EXPECT_EQ(leafless.FileSize(), -1);
}

TEST_F(FolderHandleTest, CloseLetsTheFolderAndThePathGo) {
  const std::string path = File("ledger.JNL");
  WriteBytesAt(path, 3);
  FolderHandle folder;
  ASSERT_TRUE(folder.Open(path));
  EXPECT_EQ(folder.FileSize(), 3);
  folder.Close();
  EXPECT_FALSE(folder.IsOpen());
  EXPECT_TRUE(folder.Path().empty());
  // The file still has its 3 bytes, but the forgotten path is empty and leads nowhere.
  EXPECT_EQ(folder.FileSize(), -1);
  ASSERT_TRUE(folder.Open(path));
  EXPECT_EQ(folder.FileSize(), 3);
}

}  // namespace
}  // namespace platform
