// A descriptor kept at its close for this process's next open of the same
// file: reused only for the same file, with nothing of it left that another
// program could see, and dropped whenever the name leads elsewhere.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/file_handle.h"
#include "platform/os/file_system.h"
#include "platform/os/testing/child_process.h"
#include "platform/os/testing/read_text.h"
#include "platform/os/testing/temp_folder.h"

namespace platform {
namespace {

using testing::RunInChildProcess;

constexpr unsigned kBoth = kAccessRead | kAccessWrite;
constexpr unsigned kAnyone = kShareRead | kShareWrite;

class KeptFileTest : public testing::TempFolderTest {
 protected:
  void SetUp() override { DropKeptFilesIn(Folder()); }
  void TearDown() override { DropKeptFilesIn(Folder()); }

  std::string MakeFile(const std::string& name, const std::string& text) {
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }

  static std::string ReadText(FileHandle handle, std::int64_t offset, std::int64_t count) {
    return testing::ReadTextAt(handle, offset, count);
  }

  // Opened shared, read through its map, and closed keeping it.
  static FileHandle ReadAndKeep(const std::string& path) {
    const FileHandle handle = OpenFile(path, kBoth, kAnyone, false);
    EXPECT_NE(handle, kInvalidFileHandle);
    EXPECT_NE(ReadText(handle, 0, 4), "(failed)");
    EXPECT_TRUE(CloseFileKeepingIt(handle));
    return handle;
  }

  // Keeps `path`, lets another program hold it open sharing it as
  // `held_share` says, and opens it here sharing it as `opened_share` says.
  void RefusedWhileHeldElsewhere(unsigned held_share, unsigned opened_share);

  // The result of opening `path` exclusively in another process: 0 when
  // it opened, 1 when it was refused.
  static int ExclusiveOpenElsewhere(const std::string& path) {
    return RunInChildProcess([&] {
      const FileHandle handle = OpenFile(path, kBoth, kShareNone, false);
      if (handle == kInvalidFileHandle) return 1;
      CloseFile(handle);
      return 0;
    });
  }
};

// The next shared open of the same file takes the kept descriptor: the
// same handle, at the file's start, reading what the file holds now, also
// what another program wrote meanwhile and past where the file ended.
TEST_F(KeptFileTest, TheNextSharedOpenOfTheSameFileTakesTheKeptDescriptor) {
  const std::string path = MakeFile("a.dat", "abcdefgh");
  const FileHandle kept = ReadAndKeep(path);
  EXPECT_EQ(KeptFileCount(), 1u);
  {
    const int outside = open(path.c_str(), O_WRONLY);
    ASSERT_GE(outside, 0);
    ASSERT_EQ(pwrite(outside, "XY", 2, 2), 2);
    ASSERT_EQ(pwrite(outside, "ijkl", 4, 8), 4);
    close(outside);
  }
  const FileHandle again = OpenFile(path, kBoth, kAnyone, false);
  EXPECT_EQ(again, kept);
  EXPECT_EQ(KeptFileCount(), 0u);
  EXPECT_EQ(ReadText(again, 0, 12), "abXYefghijkl");
  char first[3] = {};
  EXPECT_EQ(ReadFile(again, first, 2), 2);
  EXPECT_EQ(std::string(first), "ab");
  // Cut shorter by another program: read short, not from the old map.
  ASSERT_EQ(truncate(path.c_str(), 3), 0);
  EXPECT_TRUE(CloseFileKeepingIt(again));
  const FileHandle cut = OpenFile(path, kBoth, kAnyone, false);
  EXPECT_EQ(cut, kept);
  EXPECT_EQ(ReadText(cut, 0, 12), "abX");
  EXPECT_TRUE(CloseFile(cut));
  EXPECT_EQ(KeptFileCount(), 0u);
}

// Whatever happened to the file or its name since, an open that the kept
// descriptor does not fit opens afresh, and the kept one is closed.
TEST_F(KeptFileTest, AnOpenTheKeptDescriptorDoesNotFitOpensAfresh) {
  struct Case {
    const char* name;
    // Done between the keep and the next open; the text the file then holds.
    std::function<std::string(const std::string&)> between;
    unsigned access = kBoth;
    unsigned share = kAnyone;
    bool delete_on_close = false;
  };
  const Case cases[] = {
      {"replaced by another file",
       [this](const std::string& path) {
         const std::string other = MakeFile("other.dat", "replaced");
         std::filesystem::rename(other, path);
         return std::string("replaced");
       }},
      {"deleted and made again",
       [this](const std::string& path) {
         std::filesystem::remove(path);
         MakeFile("a.dat", "new file");
         return std::string("new file");
       }},
      {"deleted by this process and made again",
       [this](const std::string& path) {
         EXPECT_TRUE(DeleteFile(path));
         EXPECT_EQ(KeptFileCount(), 0u);
         MakeFile("a.dat", "new file");
         return std::string("new file");
       }},
      {"renamed away by this process, another put in its place",
       [this](const std::string& path) {
         EXPECT_TRUE(MoveFile(path, File("moved.dat")));
         EXPECT_EQ(KeptFileCount(), 0u);
         MakeFile("a.dat", "in place");
         return std::string("in place");
       }},
      {"made anew by this process",
       [](const std::string& path) {
         const FileHandle made = CreateFile(path);
         EXPECT_EQ(KeptFileCount(), 0u);
         EXPECT_EQ(WriteFileAt(made, 0, "made", 4), 4);
         CloseFile(made);
         return std::string("made");
       }},
      {"opened for reading only",
       [](const std::string&) { return std::string("original"); }, kAccessRead},
      {"opened to go with its last handle",
       [](const std::string&) { return std::string("original"); }, kBoth, kAnyone,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeFile("a.dat", "original");
    const FileHandle kept = ReadAndKeep(path);
    const std::string expected = c.between(path);
    const FileHandle opened = OpenFile(path, c.access, c.share, c.delete_on_close);
    ASSERT_NE(opened, kInvalidFileHandle);
    EXPECT_EQ(KeptFileCount(), 0u);
    EXPECT_EQ(ReadText(opened, 0, 16), expected);
    // The kept descriptor was closed: its number may come back, but only
    // as this fresh open.
    if (opened != kept) {
      EXPECT_EQ(fcntl(kept, F_GETFD), -1);
    }
    EXPECT_TRUE(CloseFile(opened));
    std::filesystem::remove(path);
  }
}

// To another program a kept file is closed: its exclusive open succeeds
// and a lock the handle held is free; while the file is open here it is
// refused, as before.
TEST_F(KeptFileTest, AnotherProgramSeesAKeptFileClosed) {
  const std::string path = MakeFile("a.dat", "abcdefgh");
  const FileHandle handle = OpenFile(path, kBoth, kAnyone, false);
  ASSERT_NE(handle, kInvalidFileHandle);
  ASSERT_TRUE(LockFileRange(handle, 3, 2));
  EXPECT_EQ(ExclusiveOpenElsewhere(path), 1);
  ASSERT_TRUE(CloseFileKeepingIt(handle));
  EXPECT_EQ(KeptFileCount(), 1u);
  EXPECT_EQ(ExclusiveOpenElsewhere(path), 0);
  const int lock_free = RunInChildProcess([&] {
    const FileHandle other = OpenFile(path, kBoth, kAnyone, false);
    return other != kInvalidFileHandle && LockFileRange(other, 3, 2) ? 0 : 1;
  });
  EXPECT_EQ(lock_free, 0);
  // Taken again, the file refuses the exclusive open again, and its old
  // lock is not held: this handle may take it anew.
  const FileHandle again = OpenFile(path, kBoth, kAnyone, false);
  EXPECT_EQ(again, handle);
  EXPECT_EQ(ExclusiveOpenElsewhere(path), 1);
  EXPECT_TRUE(LockFileRange(again, 3, 2));
  EXPECT_TRUE(UnlockFileRange(again, 3, 2));
  EXPECT_TRUE(CloseFile(again));
}

// An exclusive open takes the kept descriptor as a shared one does; while
// it holds it every other open of the file, of any program, is refused as a
// new exclusive descriptor would make it, and its close keeps it again.
TEST_F(KeptFileTest, AnExclusiveOpenTakesTheKeptDescriptorAndRefusesEveryOther) {
  const std::string path = MakeFile("a.dat", "abcdefgh");
  const FileHandle kept = ReadAndKeep(path);
  // A mark only the kept descriptor carries: every descriptor this layer
  // opens is closed on exec, and a new one put under the same number would be.
  ASSERT_EQ(fcntl(kept, F_SETFD, 0), 0);
  const FileHandle exclusive = OpenFile(path, kBoth, kShareNone, false);
  EXPECT_EQ(exclusive, kept);
  EXPECT_EQ(fcntl(exclusive, F_GETFD), 0) << "opened afresh";
  EXPECT_EQ(KeptFileCount(), 0u);
  EXPECT_EQ(ReadText(exclusive, 0, 8), "abcdefgh");
  const int shared_elsewhere = RunInChildProcess([&] {
    const FileHandle other = OpenFile(path, kAccessRead, kAnyone, false);
    if (other == kInvalidFileHandle) return errno == EACCES ? 1 : 2;
    CloseFile(other);
    return 0;
  });
  EXPECT_EQ(shared_elsewhere, 1);
  errno = 0;
  EXPECT_EQ(OpenFile(path, kBoth, kAnyone, false), kInvalidFileHandle);
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(CloseFileKeepingIt(exclusive));
  EXPECT_EQ(KeptFileCount(), 1u);
  EXPECT_EQ(ExclusiveOpenElsewhere(path), 0);
  const FileHandle shared = OpenFile(path, kBoth, kAnyone, false);
  EXPECT_EQ(shared, kept);
  EXPECT_TRUE(CloseFile(shared));
}

// While another program holds the file in a way the open's sharing does not
// allow, the open that would take the kept descriptor is refused as a new
// open would be.
TEST_F(KeptFileTest, AnOpenRefusedByAnotherProgramsSharingIsRefusedAsBefore) {
  struct Case {
    const char* name;
    unsigned held_share;
    unsigned opened_share;
  };
  const Case cases[] = {
      {"held exclusively, opened shared", kShareNone, kAnyone},
      {"held shared, opened exclusively", kAnyone, kShareNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefusedWhileHeldElsewhere(c.held_share, c.opened_share);
  }
}

void KeptFileTest::RefusedWhileHeldElsewhere(unsigned held_share, unsigned opened_share) {
  const std::string path = MakeFile("a.dat", "abcdefgh");
  ReadAndKeep(path);
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(done[1]);
    close(ready[0]);
    const FileHandle holder = OpenFile(path, kBoth, held_share, false);
    const char answer = holder != kInvalidFileHandle ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    char wait_for = 0;
    (void)!read(done[0], &wait_for, 1);
    _exit(0);
  }
  char answer = 0;
  const bool held = read(ready[0], &answer, 1) == 1 && answer == 'y';
  errno = 0;
  const FileHandle refused =
      held ? OpenFile(path, kBoth, opened_share, false) : kInvalidFileHandle;
  const int error = errno;
  // The child lets go whatever happened here.
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(held);
  EXPECT_EQ(refused, kInvalidFileHandle);
  EXPECT_EQ(error, EACCES);
  if (refused != kInvalidFileHandle) CloseFile(refused);
  const FileHandle opened = OpenFile(path, kBoth, opened_share, false);
  ASSERT_NE(opened, kInvalidFileHandle);
  EXPECT_EQ(ReadText(opened, 0, 8), "abcdefgh");
  EXPECT_TRUE(CloseFile(opened));
}

// A few descriptors are kept, the oldest closed first; a folder's drop
// closes those of its files and leaves the others.
TEST_F(KeptFileTest, FewAreKeptAndAFoldersDropClosesItsOwn) {
  std::filesystem::create_directory(File("inner"));
  std::vector<std::string> paths;
  for (int n = 0; n < 30; ++n) {
    const std::string name = (n % 2 == 0 ? "inner/" : "") + std::to_string(n) + ".dat";
    paths.push_back(MakeFile(name, "abcd"));
    ReadAndKeep(paths.back());
  }
  EXPECT_EQ(KeptFileCount(), 24u);
  // Whether an open of the file took a kept descriptor.
  const auto was_kept = [&](std::size_t n) {
    const std::size_t before = KeptFileCount();
    const FileHandle opened = OpenFile(paths[n], kBoth, kAnyone, false);
    EXPECT_NE(opened, kInvalidFileHandle);
    const bool taken = KeptFileCount() == before - 1;
    CloseFile(opened);
    return taken;
  };
  EXPECT_FALSE(was_kept(0));
  EXPECT_FALSE(was_kept(5));
  EXPECT_TRUE(was_kept(6));
  EXPECT_EQ(KeptFileCount(), 23u);
  DropKeptFilesIn(File("inner"));
  // The odd ones from 7 on stay, the even ones went.
  EXPECT_EQ(KeptFileCount(), 12u);
  EXPECT_FALSE(was_kept(8));
  EXPECT_TRUE(was_kept(9));
  DropKeptFilesIn(Folder());
  EXPECT_EQ(KeptFileCount(), 0u);
}

// A forked child gives up the descriptors its parent kept: its own open
// of the file is a fresh one, and the parent's stays kept.
TEST_F(KeptFileTest, AForkedChildOpensItsOwn) {
  const std::string path = MakeFile("a.dat", "abcdefgh");
  const FileHandle kept = ReadAndKeep(path);
  const int child = RunInChildProcess([&] {
    if (KeptFileCount() != 0) return 1;
    const FileHandle opened = OpenFile(path, kBoth, kAnyone, false);
    return opened != kInvalidFileHandle && ReadText(opened, 0, 8) == "abcdefgh" ? 0 : 2;
  });
  EXPECT_EQ(child, 0);
  EXPECT_EQ(KeptFileCount(), 1u);
  EXPECT_EQ(OpenFile(path, kBoth, kAnyone, false), kept);
  EXPECT_TRUE(CloseFile(kept));
}

}  // namespace
}  // namespace platform
