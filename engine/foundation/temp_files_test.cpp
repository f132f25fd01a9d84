/*
 * Runs the temporary file names against a real folder. The tests work out the expected name from
 * the thread id and the counter, then look at the folder itself to see whether a file was made,
 * with which mode, and whether a failed create left anything behind. Exact counters such as 0 and
 * 1 hold only while the folder starts without files of that prefix.
 */
#include "engine/foundation/temp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/os_questions.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"
#include "platform/os/testing/temp_folder.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using platform::testing::TempFolderTest;

// Repeats the prefix rule of UniqueTempFileName, so both must change together.
std::string ThreadDigits() { return std::to_string(OSGetCurrentThreadId()).substr(0, 5); }

// Uses lstat, which reports a link itself and not its target; the planted link test depends on
// this.
mode_t TempFileMode(const std::string& path) {
  struct stat info;
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

class TempFilesTest : public TempFolderTest {};

TEST_F(TempFilesTest, ClaimsNamesByCreatingTheFiles) {
  std::string first = UniqueTempFileName(Folder(), ".TMP", false);
  EXPECT_EQ(first, Folder() + ThreadDigits() + "0.TMP");
  EXPECT_TRUE(S_ISREG(TempFileMode(first)));
  EXPECT_EQ(TempFileMode(first) & 0777, 0600u);
  EXPECT_TRUE(FileExists(first, false));
  // The first call left its empty file in place, so counter 0 is taken for .TMP. The .IDX name
  // below differs as a whole and starts at 0 again.
  EXPECT_EQ(UniqueTempFileName(Folder(), ".TMP", false), Folder() + ThreadDigits() + "1.TMP");
  EXPECT_EQ(UniqueTempFileName(Folder(), ".IDX", false), Folder() + ThreadDigits() + "0.IDX");
}

TEST_F(TempFilesTest, NeverFollowsAPlantedLink) {
  std::string victim = File("victim");
  std::string planted = Folder() + ThreadDigits() + "0.TMP";
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);  // dangling: would create victim
  // An exclusive create fails with EEXIST on a link even when its target is missing, so the search
  // goes on to counter 1.
  std::string name = UniqueTempFileName(Folder(), ".TMP", false);
  EXPECT_EQ(name, Folder() + ThreadDigits() + "1.TMP");
  EXPECT_EQ(access(victim.c_str(), F_OK), -1);
  EXPECT_TRUE(S_ISLNK(TempFileMode(planted)));
}

TEST_F(TempFilesTest, AcceptsBackslashesAndJapaneseFolderNames) {
  // "予" and "ソ" end in the byte 0x5C: only the real separators may count.
  ASSERT_EQ(mkdir((Folder() + "予算").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((Folder() + "予算/ソフト").c_str(), 0700), 0);
  std::string directory =
      NormalizePathDelimiters(platform::Utf8ToCp932(Folder() + "予算/ソフト"));
  std::string name = UniqueTempFileName(directory, ".TMP", false);
  // The name comes back in the encoding and with the delimiters of the directory passed in, while
  // the file itself is found under the UTF-8 path.
  EXPECT_EQ(name, directory + std::string(PathDelimiter()) + ThreadDigits() + "0.TMP");
  EXPECT_TRUE(S_ISREG(TempFileMode(Folder() + "予算/ソフト/" + ThreadDigits() + "0.TMP")));
}

TEST_F(TempFilesTest, MemoryNamesCreateNoFile) {
  std::string name = UniqueTempFileName(Folder(), ".DAT", true);
  EXPECT_EQ(name, Folder() + ThreadDigits() + "0.DAT");
  // A memory name is only looked up in the file list, so the disk must stay untouched.
  EXPECT_FALSE(FileExists(name, false));
}

TEST_F(TempFilesTest, RaisesForAMissingFolder) {
  EXPECT_EQ(RaisedCode([&] { UniqueTempFileName(File("missing"), ".TMP", false); }),
            KURA_OSENOENT);
}

// A handler whose create fails after the name was claimed, as one does when
// the process runs out of file handles.
class TCreateFails : public TFileHandler {
 public:
  // Raises before touching the disk, so the file the next test looks for can only be the one made
  // by the claim.
  void CreateFile() override { Raise(KURA_OSEMFILE); }
};

TEST_F(TempFilesTest, CreatesTheFileUnderAClaimedName) {
  TFileHandler file;
  CreateUniqueTempFile(file, Folder(), ".IDX");
  EXPECT_EQ(file.FileName, Folder() + ThreadDigits() + "0.IDX");
  EXPECT_TRUE(file.IsOpen());
  file.CloseFile();
}

TEST_F(TempFilesTest, AFailedCreateGivesTheClaimedNameUp) {
  TCreateFails file;
  // The code must be that of the failed create, not one from the cleanup that follows it.
  EXPECT_EQ(RaisedCode([&] { CreateUniqueTempFile(file, Folder(), ".IDX"); }), KURA_OSEMFILE);
  EXPECT_FALSE(FileExists(Folder() + ThreadDigits() + "0.IDX", false));
  // The name is free again.
  EXPECT_EQ(UniqueTempFileName(Folder(), ".IDX", false), Folder() + ThreadDigits() + "0.IDX");
}

TEST_F(TempFilesTest, FoldersAreNoFiles) {
  // The folder does exist, so this shows that existence alone is not enough; the next check covers
  // a name with nothing behind it.
  EXPECT_FALSE(FileExists(Folder(), false));
  EXPECT_FALSE(FileExists(File("none"), false));
}

}  // namespace
}  // namespace kura
