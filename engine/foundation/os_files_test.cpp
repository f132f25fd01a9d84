// The system's files as the engine uses them through platform/os: Windows
// sharing, locks, transfers, names and attributes, and the engine codes of
// their failures.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/foundation/critical_section.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/file_handle.h"
#include "platform/os/file_system.h"
#include "platform/os/testing/child_process.h"
#include "platform/os/testing/temp_folder.h"

namespace kura {
namespace {

using platform::testing::RunInChildProcess;

// The open modes as the engine writes them: access in bits 0-1 (0 read,
// 1 write, 2 both), sharing in bits 4-7 (0 and 1 none, 2 read, 3 write,
// 4 both). The engine's files use the first four.
constexpr int kOpenReadExclusive = 16;
// 18 is 0x12: access 2 for read and write, sharing 1 for none. 66 is 0x42: the same access, with
// sharing 4 for both.
constexpr int kOpenReadWriteExclusive = 18;
constexpr int kOpenReadShared = 64;
constexpr int kOpenReadWriteShared = 66;

constexpr std::int32_t kFileAttributeReadOnly = 0x01;
constexpr std::int32_t kFileAttributeDirectory = 0x10;

// Does for the tests what DecodeMode does for the engine, but refuses nothing: access 3 counts as
// read and write, and an unlisted sharing value counts as none. The tests pass only modes for
// which the two agree.
platform::FileHandle OpenWithMode(const std::string& path, int mode, bool temporary) {
  const unsigned access = (mode & 3) == 0   ? platform::kAccessRead
                          : (mode & 3) == 1 ? platform::kAccessWrite
                                            : platform::kAccessRead | platform::kAccessWrite;
  unsigned share = platform::kShareNone;
  switch (mode >> 4) {
    case 2: share = platform::kShareRead; break;
    case 3: share = platform::kShareWrite; break;
    case 4: share = platform::kShareRead | platform::kShareWrite; break;
    default: break;
  }
  return platform::OpenFile(path, access, share, temporary);
}

// A file, not a folder, of that name.
bool Exists(const std::string& path) { return platform::GetFileAge(path) != -1; }

// The stream is a temporary, so it is flushed and closed at the end of the statement, before a
// test opens the file through the platform. An existing file is replaced.
void WriteBytes(const std::string& path, std::size_t count, char fill = 'x') {
  std::ofstream(path, std::ios::binary) << std::string(count, fill);
}

// Reads through the standard library and not through a platform handle, so it shows what is really
// in the file. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An open handle closed at the end of the scope.
class Handle {
 public:
  explicit Handle(platform::FileHandle handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != platform::kInvalidFileHandle) platform::CloseFile(handle_);
  }
  // A copy would hold the same handle and close it a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  platform::FileHandle get() const { return handle_; }
  bool valid() const { return handle_ != platform::kInvalidFileHandle; }
  bool Close() {
    const bool closed = platform::CloseFile(handle_);
    // Cleared even when closing failed, so that the destructor does not close the same handle
    // again.
    handle_ = platform::kInvalidFileHandle;
    return closed;
  }

 private:
  platform::FileHandle handle_;
};

// The result of an open as an exit code: 0 opened, else the engine code % 256
// (11013 % 256 = 5, 11010 % 256 = 2).
int OpenResult(const std::string& path, int mode) {
  // A successful open is closed again on return, so one probe does not affect the sharing the next
  // one meets. After a failed open the destructor makes no call, and errno is read straight after
  // the open.
  Handle h(OpenWithMode(path, mode, false));
  return h.valid() ? 0 : OSErrorToEngineError() % 256;
}

class OSFilesTest : public platform::testing::TempFolderTest {};

TEST(OSErrorToEngineErrorTest, MapsErrnoValues) {
  const struct {
    int error;
    std::uint16_t code;
  } cases[] = {
      {ENOENT, KURA_OSENOENT},  {ENOTDIR, KURA_OSENOENT}, {EMFILE, KURA_OSEMFILE},
      {ENFILE, KURA_OSEMFILE},  {EACCES, KURA_OSEACCES},  {EPERM, KURA_OSEACCES},
      {EROFS, KURA_OSEACCES},   {EBADF, KURA_OSEBADF},    {ENOMEM, KURA_OSENOMEM},
      {ENODEV, KURA_OSENODEV},  {EXDEV, KURA_OSENOTSAM},  {EEXIST, KURA_OSUNKNOWN},
      {EAGAIN, KURA_OSUNKNOWN}, {EIO, KURA_OSUNKNOWN},    {0, KURA_OSUNKNOWN},
  };
  // Each value is checked through both overloads: passed as an argument, then placed in errno for
  // the one without parameters. EEXIST, EAGAIN, EIO and 0 stand for the values that have no engine
  // code of their own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(OSErrorToEngineError(c.error), c.code);
    errno = c.error;
    EXPECT_EQ(OSErrorToEngineError(), c.code);
    EXPECT_EQ(errno, c.error) << "asking leaves errno as it was";
  }
}

// A missing file, a missing folder on the way to it and a name that cannot be converted must all
// give the same engine code. In the last name, 0x81 starts a double-byte character, but 0x20
// cannot be its second byte. The code is asked for right after each failure, while errno still
// belongs to it.
TEST_F(OSFilesTest, MissingFileIsNotFound) {
  EXPECT_EQ(OpenWithMode(File("missing.dat"), kOpenReadWriteShared, false),
            platform::kInvalidFileHandle);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSENOENT);
  EXPECT_LT(platform::GetFileAttributes(File("missing.dat")), 0);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSENOENT);
  EXPECT_EQ(OpenWithMode(File("no-folder/missing.dat"), kOpenReadShared, false),
            platform::kInvalidFileHandle);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSENOENT);
  // Bytes that are not CP932 text cannot name a file.
  EXPECT_EQ(OpenWithMode(File("\x81\x20.dat"), kOpenReadShared, false),
            platform::kInvalidFileHandle);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSENOENT);
}

// Windows allows a new open (access A, share S) when for every handle already
// open (Ae, Se): A lies within Se and Ae within S.
bool WindowsAllows(int existing, int requested) {
  // Access and sharing use the same bits, 1 for reading and 2 for writing, so that one can be
  // tested against the other.
  auto access = [](int mode) { return (mode & 3) == 0 ? 1 : (mode & 3) == 1 ? 2 : 3; };
  auto share = [](int mode) {
    switch (mode >> 4) {
      case 2: return 1;
      case 3: return 2;
      case 4: return 3;
      default: return 0;
    }
  };
  // True when a has no bit that b lacks; 0 lies within everything.
  auto within = [](int a, int b) { return (a & ~b) == 0; };
  return within(access(requested), share(existing)) && within(access(existing), share(requested));
}

TEST_F(OSFilesTest, SharingFollowsWindowsRules) {
  const std::string path = File("share.dat");
  WriteBytes(path, 10);
  // The engine's four modes, and the others sharing allows, for the rule.
  const int modes[] = {16, 18, 64, 66, 32, 34, 48, 49, 65, 0};
  // Tries every ordered pair of the ten modes, a mode against itself included. The held handle
  // lives for one pass of the outer loop, so each request meets exactly one open handle.
  for (int existing : modes) {
    Handle held(OpenWithMode(path, existing, false));
    ASSERT_TRUE(held.valid()) << existing;
    for (int requested : modes) {
      SCOPED_TRACE(::testing::Message() << existing << " then " << requested);
      const int expected = WindowsAllows(existing, requested) ? 0 : KURA_OSEACCES % 256;
      EXPECT_EQ(OpenResult(path, requested), expected) << "in this process";
      // The child's result comes back as an exit code, which holds only 8 bits; this is why codes
      // are compared modulo 256, 11013 as 5.
      EXPECT_EQ(RunInChildProcess([&] { return OpenResult(path, requested); }), expected)
          << "in another process";
    }
  }
}

TEST_F(OSFilesTest, ExclusiveOpensOfTheEngine) {
  const std::string path = File("share.dat");
  WriteBytes(path, 10);
  Handle shared(OpenWithMode(path, kOpenReadWriteShared, false));
  ASSERT_TRUE(shared.valid());
  EXPECT_EQ(OpenResult(path, kOpenReadWriteShared), 0);
  EXPECT_EQ(OpenResult(path, kOpenReadExclusive), KURA_OSEACCES % 256);
  // Opened directly and not through OpenResult, so that the full engine code can be checked and
  // not just its low byte.
  EXPECT_EQ(OpenWithMode(path, kOpenReadWriteExclusive, false), platform::kInvalidFileHandle);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSEACCES);
  // Creating refuses a file open elsewhere and leaves it as it was.
  EXPECT_EQ(platform::CreateFile(path), platform::kInvalidFileHandle);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSEACCES);
  EXPECT_EQ(RunInChildProcess([&] {
              return platform::CreateFile(path) == platform::kInvalidFileHandle
                         ? OSErrorToEngineError() % 256
                         : 0;
            }),
            KURA_OSEACCES % 256);
  // Creating a file empties it, so the refusal has to come before the truncation. The ten bytes
  // still being there shows that neither attempt touched them.
  EXPECT_EQ(ReadAll(path), std::string(10, 'x'));
}

TEST_F(OSFilesTest, ClosedHandlesReleaseTheirSharing) {
  const std::string path = File("share.dat");
  WriteBytes(path, 10);
  {
    // The inner block ends the handle's life, so the open after it meets no other handle.
    Handle exclusive(OpenWithMode(path, kOpenReadWriteExclusive, false));
    ASSERT_TRUE(exclusive.valid());
  }
  EXPECT_EQ(OpenResult(path, kOpenReadWriteExclusive), 0);
  // A process that ends without closing releases its handles too.
  EXPECT_EQ(RunInChildProcess([&] {
              return OpenWithMode(path, kOpenReadWriteExclusive, false) ==
                     platform::kInvalidFileHandle;
            }),
            0);
  EXPECT_EQ(OpenResult(path, kOpenReadWriteExclusive), 0);
}

TEST_F(OSFilesTest, TemporaryFilesOpenedGoWithTheirLastHandle) {
  const std::string opened = File("opened.tmp");
  const std::string created = File("created.tmp");
  WriteBytes(opened, 10);
  Handle first(OpenWithMode(opened, kOpenReadWriteShared, true));
  // Opened without the temporary flag, yet it is the last to close. The file must go then, because
  // the first open marked it: the mark belongs to the file and not to one handle.
  Handle second(OpenWithMode(opened, kOpenReadWriteShared, false));
  ASSERT_TRUE(first.valid() && second.valid());
  EXPECT_TRUE(first.Close());
  EXPECT_TRUE(Exists(opened)) << "a handle is still open";
  EXPECT_TRUE(second.Close());
  EXPECT_FALSE(Exists(opened));

  Handle made(platform::CreateFile(created));
  ASSERT_TRUE(made.valid());
  EXPECT_TRUE(made.Close());
  EXPECT_TRUE(Exists(created));
}

TEST_F(OSFilesTest, FileAgeAndExistence) {
  const std::string path = File("aged.dat");
  WriteBytes(path, 1);
  std::tm local = {};
  local.tm_year = 2001 - 1900;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 7;
  // A negative value lets mktime work out whether summer time applies. The expected age is in
  // local time, so a wrong guess would shift the hour.
  local.tm_isdst = -1;
  const struct utimbuf times = {std::mktime(&local), std::mktime(&local)};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  // The fields from the top bits down are years since 1980 (2001 gives 21), month, day, hour,
  // minute and seconds halved. tm_mon counts from 0, so 1 is February, and 7 seconds become 3.
  EXPECT_EQ(platform::GetFileAge(path),
            (21 << 25) | (2 << 21) | (3 << 16) | (4 << 11) | (5 << 5) | 3);
  // Before 1980 a DOS date cannot say it: the file still exists.
  const struct utimbuf epoch = {86400, 86400};
  ASSERT_EQ(utime(path.c_str(), &epoch), 0);
  // The file's time is early January 1970, or just before in some zones, and is raised to the
  // earliest DOS date: year 0, month 1, day 1, midnight. The result must not be -1, which would
  // make Exists report the file as missing.
  EXPECT_EQ(platform::GetFileAge(path), (1 << 21) | (1 << 16));
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(Exists(Folder() + "AGED.DAT"));

  std::filesystem::create_directory(File("folder"));
  EXPECT_EQ(platform::GetFileAge(File("folder")), -1);
  EXPECT_FALSE(Exists(File("folder")));
  EXPECT_EQ(platform::GetFileAttributes(File("folder")) & kFileAttributeDirectory,
            kFileAttributeDirectory);
  EXPECT_EQ(platform::GetFileAge(File("missing")), -1);
}

TEST_F(OSFilesTest, SeekReadWriteAndEndOfFile) {
  const std::string path = File("data.dat");
  WriteBytes(path, 100);
  Handle h(OpenWithMode(path, kOpenReadWriteShared, false));
  ASSERT_TRUE(h.valid());
  // Origin 2 counts from the end, so -10 in a file of 100 bytes gives 90. The read of 20 then
  // finds 10 bytes and leaves the pointer at 100, from where -5 with origin 1 gives 95.
  EXPECT_EQ(platform::SeekFile(h.get(), 2, -10), 90);
  char buffer[20] = {};
  EXPECT_EQ(platform::ReadFile(h.get(), buffer, 20), 10);
  EXPECT_EQ(platform::ReadFile(h.get(), buffer, 20), 0) << "at the end: no failure";
  EXPECT_EQ(platform::SeekFile(h.get(), 1, -5), 95);
  EXPECT_EQ(platform::SeekFile(h.get(), 0, -1), -1) << "before the start";
  EXPECT_EQ(platform::SeekFile(h.get(), 0, 40), 40);
  EXPECT_EQ(platform::WriteFile(h.get(), "abc", 3), 3);
  // Cuts the file at the pointer, which the write has moved from 40 to 43. That leaves 40 old
  // bytes and the three new ones.
  EXPECT_TRUE(platform::SetEndOfFile(h.get()));
  EXPECT_TRUE(platform::FlushFileBuffers(h.get()));
  EXPECT_EQ(ReadAll(path), std::string(40, 'x') + "abc");

  // A handle that only reads may not write, as on Windows.
  Handle reader(OpenWithMode(path, kOpenReadShared, false));
  ASSERT_TRUE(reader.valid());
  EXPECT_EQ(platform::WriteFile(reader.get(), "z", 1), -1);
  // Saved at once, because a later call may change errno. The check after it shows that the saved
  // value and errno itself give the same code.
  const int refused = errno;
  EXPECT_EQ(OSErrorToEngineError(refused), KURA_OSEACCES);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSEACCES) << "errno is left set";
  EXPECT_FALSE(platform::SetEndOfFile(reader.get()));

  // Close clears the wrapper's copy, so the raw value is kept to show that a stale handle is
  // refused with an error both for reading and for a second close.
  const platform::FileHandle closed = h.get();
  EXPECT_TRUE(h.Close());
  EXPECT_EQ(platform::ReadFile(closed, buffer, 1), -1);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSEBADF);
  EXPECT_FALSE(platform::CloseFile(closed));
}

TEST_F(OSFilesTest, ReadOnlyFiles) {
  const std::string path = File("readonly.dat");
  WriteBytes(path, 10);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(platform::GetFileAttributes(path) & kFileAttributeReadOnly, kFileAttributeReadOnly);
  // Refused to everyone, root included, as the attribute is on Windows.
  EXPECT_EQ(OpenWithMode(path, kOpenReadWriteShared, false), platform::kInvalidFileHandle);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSEACCES);
  EXPECT_EQ(platform::CreateFile(path), platform::kInvalidFileHandle);
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSEACCES);
  EXPECT_FALSE(platform::DeleteFile(path));
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSEACCES);
  Handle reader(OpenWithMode(path, kOpenReadShared, false));
  ASSERT_TRUE(reader.valid());
  // A lock needs no write access: the read-only handle may take one.
  EXPECT_TRUE(platform::LockFileRange(reader.get(), 5, 1));
  EXPECT_EQ(ReadAll(path), std::string(10, 'x'));
}

// A file the process may not write is opened for reading only; its handles
// must still lock and share like the others.
TEST_F(OSFilesTest, ReadOnlyDescriptorsStillLockAndShare) {
  const std::string path = File("shared.dat");
  WriteBytes(path, 10);
  // Opened while the file is still writable; after the chmod below, an open for writing would be
  // refused. The handle keeps its access, and its lock on bytes 100 to 109 stays in place for the
  // child to meet.
  Handle writer(OpenWithMode(path, kOpenReadWriteShared, false));
  ASSERT_TRUE(writer.valid());
  ASSERT_TRUE(platform::LockFileRange(writer.get(), 100, 10));
  // The child may run as another user, who must be able to pass through the folder to reach the
  // file.
  ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Each step has its own exit code from 1 to 7, so a failure shows where the child stopped. The
  // user is changed in the child, which leaves the rights of the test process as they were.
  EXPECT_EQ(RunInChildProcess([&] {
              // Root writes anything: become a user who may only read.
              if (geteuid() == 0 && setuid(65534) != 0) return 1;
              // If the file were still writable here, the steps below would not be testing a
              // descriptor opened for reading only.
              if (access(path.c_str(), W_OK) == 0) return 2;
              Handle reader(OpenWithMode(path, kOpenReadShared, false));
              if (!reader.valid()) return 3;
              // Byte 105 lies inside the parent's range of 100 to 109 and must be refused; 110 is
              // the first byte after it and must be free.
              if (platform::LockFileRange(reader.get(), 105, 1)) return 4;
              if (!platform::LockFileRange(reader.get(), 110, 1)) return 5;
              if (OpenWithMode(path, kOpenReadExclusive, false) != platform::kInvalidFileHandle)
                return 6;
              if (OSErrorToEngineError() != KURA_OSEACCES) return 7;
              return 0;
            }),
            0);
}

TEST_F(OSFilesTest, RenameAndDelete) {
  const std::string a = File("a.dat");
  const std::string b = File("b.dat");
  WriteBytes(a, 3, 'a');
  WriteBytes(b, 3, 'b');
  EXPECT_FALSE(platform::MoveFile(a, b)) << "the target exists";
  EXPECT_FALSE(platform::MoveFile(a, Folder() + "B.DAT")) << "the target exists under another case";
  EXPECT_EQ(ReadAll(b), "bbb");
  // The existing file found under the new name is the source itself, so this must not be refused
  // as a taken target, unlike the move to B.DAT above.
  EXPECT_TRUE(platform::MoveFile(a, Folder() + "A.dat")) << "the same file under another case";
  EXPECT_EQ(ReadAll(File("A.dat")), "aaa");
  EXPECT_TRUE(platform::MoveFile(Folder() + "a.DAT", File("c.dat")));
  EXPECT_EQ(ReadAll(File("c.dat")), "aaa");
  EXPECT_FALSE(platform::MoveFile(File("missing.dat"), File("d.dat")));
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSENOENT);

  // An open file can be neither renamed nor deleted, by this process or another.
  {
    // Even a handle that shares reading and writing blocks renaming and deleting. The block closes
    // it before the deletion below, which has to succeed.
    Handle h(OpenWithMode(b, kOpenReadShared, false));
    ASSERT_TRUE(h.valid());
    EXPECT_FALSE(platform::MoveFile(b, File("e.dat")));
    EXPECT_EQ(OSErrorToEngineError(), KURA_OSEACCES);
    EXPECT_FALSE(platform::DeleteFile(b));
    EXPECT_EQ(OSErrorToEngineError(), KURA_OSEACCES);
    EXPECT_EQ(RunInChildProcess(
                  [&] { return platform::DeleteFile(b) ? 0 : OSErrorToEngineError() % 256; }),
              KURA_OSEACCES % 256);
  }
  EXPECT_TRUE(platform::DeleteFile(Folder() + "B.dat"));
  // Checked through the standard library by its exact name, so the result does not depend on the
  // platform's search that ignores case.
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_FALSE(platform::DeleteFile(b));
  EXPECT_EQ(OSErrorToEngineError(), KURA_OSENOENT);
}

TEST_F(OSFilesTest, RenameAcrossFileSystemsCopiesThenDeletes) {
  platform::testing::TempFolder other;
  std::filesystem::path shm = "/dev/shm";
  struct stat here, there;
  // The copying path is reached only between two file systems. When both folders are on the same
  // device, or the second is not writable, the test would prove nothing and is skipped.
  if (stat(Folder().c_str(), &here) != 0 || stat(shm.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev || access(shm.c_str(), W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system";
  }
  // The process id keeps test runs at the same time from using the same file in the shared folder.
  const std::string from = (shm / ("kura-move-" + std::to_string(getpid()))).string();
  WriteBytes(from, 100000, 'm');
  const std::string to = File("moved.dat");
  WriteBytes(File("taken.dat"), 1);
  // The refused move must also leave the source in place, since the next move needs it.
  EXPECT_FALSE(platform::MoveFile(from, File("taken.dat")));
  ASSERT_TRUE(platform::MoveFile(from, to));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(ReadAll(to), std::string(100000, 'm'));
}

TEST_F(OSFilesTest, LocksRefuseOverlapsFromEveryHolder) {
  const std::string path = File("locks.dat");
  WriteBytes(path, 10);
  Handle holder(OpenWithMode(path, kOpenReadWriteShared, false));
  Handle other(OpenWithMode(path, kOpenReadWriteShared, false));
  ASSERT_TRUE(holder.valid() && other.valid());
  // Lock regions of the table files lie near 4 GiB, beyond their ends.
  const std::int64_t base = 0xFFFFFF00;
  // Covers bytes 100 to 109 after base. In the table below, 95+6 ends on byte 100 and is refused,
  // while 95+5 ends on 99 and 110+5 starts just past the range, so both are free.
  ASSERT_TRUE(platform::LockFileRange(holder.get(), base + 100, 10));
  const struct {
    std::int64_t offset;
    std::int64_t length;
    bool free;
  } cases[] = {
      {base + 100, 10, false}, {base + 109, 1, false}, {base + 95, 6, false},
      {base + 90, 30, false},  {base + 105, 2, false}, {base + 110, 5, true},
      {base + 95, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset - base << "+" << c.length);
    // The holder's own handle is tried as well: an overlap with its own lock is refused just like
    // one with another handle's.
    for (platform::FileHandle h : {holder.get(), other.get()}) {
      const bool locked = platform::LockFileRange(h, c.offset, c.length);
      EXPECT_EQ(locked, c.free);
      if (locked) {
        // Released at once, or the next handle and the child would be refused a range that the
        // table calls free.
        EXPECT_TRUE(platform::UnlockFileRange(h, c.offset, c.length));
      }
    }
    EXPECT_EQ(RunInChildProcess([&] {
                Handle own(OpenWithMode(path, kOpenReadWriteShared, false));
                return own.valid() && platform::LockFileRange(own.get(), c.offset, c.length) ? 1
                                                                                             : 0;
              }),
              c.free ? 1 : 0);
  }
  // Adjacent ranges of one handle stay separate locks.
  ASSERT_TRUE(platform::LockFileRange(holder.get(), base + 110, 5));
  EXPECT_FALSE(platform::UnlockFileRange(holder.get(), base + 100, 5)) << "not a locked range";
  EXPECT_FALSE(platform::UnlockFileRange(holder.get(), base + 100, 15)) << "two ranges are not one";
  EXPECT_FALSE(platform::UnlockFileRange(other.get(), base + 100, 10))
      << "locked through another handle";
  EXPECT_TRUE(platform::UnlockFileRange(holder.get(), base + 100, 10));
  EXPECT_TRUE(platform::LockFileRange(other.get(), base + 100, 10));
  // Byte 114 is the last of the holder's second range, which must outlive the release of the
  // first.
  EXPECT_FALSE(platform::LockFileRange(other.get(), base + 114, 1))
      << "the other range is still held";
  EXPECT_EQ(RunInChildProcess([&] {
              Handle own(OpenWithMode(path, kOpenReadWriteShared, false));
              return platform::LockFileRange(own.get(), base + 112, 1) ? 1 : 0;
            }),
            0);
  // Closing a handle frees its locks.
  EXPECT_TRUE(holder.Close());
  // The range was never unlocked by the holder, so it can be taken here only because the close
  // released it.
  EXPECT_TRUE(platform::LockFileRange(other.get(), base + 110, 5));
  // The bytes that carry the sharing are not the caller's to lock.
  EXPECT_FALSE(platform::LockFileRange(other.get(), 0x7FFFFFFF00000000, 1));
}

TEST(CriticalSectionTest, IsRecursiveAndExcludesOtherThreads) {
  TCriticalSection* section = NewCriticalSection();
  InitCriticalSection(section);
  EnterCritical(section);
  EnterCritical(section);
  // Starts as true, so that the expectation of false holds only if the thread has run and been
  // refused.
  bool other_thread_entered = true;
  // The attempt has to come from another thread, since the owner may enter again. Joining before
  // the check makes the result visible here.
  std::thread([&] { other_thread_entered = section->Mutex->try_lock(); }).join();
  EXPECT_FALSE(other_thread_entered);
  // Two entries need two departures before another thread can get in.
  LeaveCritical(section);
  LeaveCritical(section);
  std::thread([&] {
    other_thread_entered = section->Mutex->try_lock();
    // Released by the thread that took it, before it ends and before the section is torn down.
    if (other_thread_entered) section->Mutex->unlock();
  }).join();
  EXPECT_TRUE(other_thread_entered);
  DoneCriticalSection(section);
  // Sets the caller's pointer to null, which the next line checks.
  FreeCriticalSection(section);
  EXPECT_EQ(section, nullptr);
}

}  // namespace
}  // namespace kura
