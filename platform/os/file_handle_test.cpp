#include "platform/os/file_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/os/testing/read_text.h"
#include "platform/os/testing/temp_folder.h"

namespace platform {
namespace {

class FileHandleTest : public testing::TempFolderTest {
 protected:
  // A file of `count` bytes of `fill`.
  std::string MakeFile(const std::string& name, std::size_t count, char fill) {
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary) << std::string(count, fill);
    return path;
  }

  // Opened letting others read and write.
  static FileHandle OpenShared(const std::string& path, unsigned access) {
    return OpenFile(path, access, kShareRead | kShareWrite, false);
  }

  // What a positioned read brings, as text; "(failed)" on an error.
  static std::string ReadText(FileHandle handle, std::int64_t offset, std::int64_t count) {
    return testing::ReadTextAt(handle, offset, count);
  }

  // Writes through a descriptor of its own, as a program that knows nothing
  // of this process's handles does.
  static void WriteOutside(const std::string& path, std::int64_t offset, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, text.data(), text.size(), offset), static_cast<ssize_t>(text.size()));
    close(fd);
  }

  struct TwoHandles {
    std::string path;
    FileHandle holder = kInvalidFileHandle;
    FileHandle other = kInvalidFileHandle;
  };

  // A small file `name` opened twice, each handle letting the other read
  // and write.
  void OpenTwice(const std::string& name, TwoHandles& handles) {
    handles.path = MakeFile(name, 10, 'x');
    handles.holder = OpenShared(handles.path, kAccessRead | kAccessWrite);
    handles.other = OpenShared(handles.path, kAccessRead | kAccessWrite);
    ASSERT_NE(handles.holder, kInvalidFileHandle);
    ASSERT_NE(handles.other, kInvalidFileHandle);
  }

  // Releases the `count` one-byte locks from `offset` together; how many
  // went.
  static std::size_t ReleaseBytes(FileHandle handle, std::uint64_t offset, std::uint64_t count) {
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t i = 0; i < count; ++i) offsets.push_back(offset + i);
    return UnlockFileBytes(handle, offsets);
  }

  // Which of the `count` bytes from `offset` another process can lock, one
  // character each ('+' free, '-' refused): what the system itself holds.
  static std::string FreeBytesSeenByChild(const std::string& path, std::uint64_t offset,
                                          std::uint64_t count) {
    int channel[2];
    if (pipe(channel) != 0) return "(no pipe)";
    const pid_t pid = fork();
    if (pid == 0) {
      close(channel[0]);
      std::string seen;
      const FileHandle probe = OpenShared(path, kAccessRead | kAccessWrite);
      for (std::uint64_t i = 0; i < count; ++i) {
        const bool free = LockFileRange(probe, offset + i, 1);
        if (free) UnlockFileRange(probe, offset + i, 1);
        seen += free ? '+' : '-';
      }
      if (probe == kInvalidFileHandle) seen = "(no handle)";
      const bool sent = write(channel[1], seen.data(), seen.size()) ==
                        static_cast<ssize_t>(seen.size());
      _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    std::string seen;
    char buffer[256];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
    close(channel[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return "(child failed)";
    }
    return seen;
  }
};

// Both ways a file is read and written: a small file with pread and
// pwrite, a large one through its map.
constexpr std::int64_t kFileSizes[] = {10000, kSmallestMappedFile + 10000};

TEST_F(FileHandleTest, PositionedReadsSeeEveryWriterAtOnce) {
  for (const std::int64_t size : kFileSizes) {
    SCOPED_TRACE(size);
    const std::int64_t half = size / 2;
    const std::string path = MakeFile("shared.dat", static_cast<std::size_t>(size), 'a');
    const FileHandle reader = OpenShared(path, kAccessRead);
    ASSERT_NE(reader, kInvalidFileHandle);
    const FileHandle writer = OpenShared(path, kAccessRead | kAccessWrite);
    ASSERT_NE(writer, kInvalidFileHandle);
    EXPECT_EQ(ReadText(reader, 0, 4), "aaaa");

    // Over the bytes already read, and past the end the reader knew.
    ASSERT_EQ(WriteFileAt(writer, half, "bbbb", 4), 4);
    ASSERT_EQ(WriteFileAt(writer, size, "cccc", 4), 4);
    EXPECT_EQ(ReadText(reader, half - 2, 4), "aabb");
    EXPECT_EQ(ReadText(reader, size - 2, 10), "aacccc") << "short only at the new end";

    // Another program, and far past what the reader had room for.
    WriteOutside(path, 0, "dd");
    WriteOutside(path, 5 << 20, "eeee");
    EXPECT_EQ(ReadText(reader, 0, 3), "dda");
    EXPECT_EQ(ReadText(reader, 5 << 20, 8), "eeee");
    EXPECT_EQ(ReadText(reader, (5 << 20) + 4, 8), "");

    EXPECT_TRUE(CloseFile(writer));
    EXPECT_TRUE(CloseFile(reader));
    EXPECT_EQ(ReadText(reader, 0, 1), "(failed)") << "a closed handle";
    // What the handles wrote inside the file and past its end is in it.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(half - 2), 12), "aabbbbaaaaaa");
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(size - 2), 8), std::string("aacccc\0\0", 8));
    std::filesystem::remove(path);
  }
}

// In a mapped file, long reads (taken with pread) and short ones (taken from
// the map) see the same bytes: those a writer just put through the map,
// those past the end the reader knew, and a long read ends short at the
// file's end.
TEST_F(FileHandleTest, LongAndShortReadsOfAMappedFileSeeTheSameBytes) {
  const std::int64_t size = 4 * kSmallestMappedFile + 123;
  const std::string path = MakeFile("long.dat", static_cast<std::size_t>(size), 'a');
  const FileHandle reader = OpenShared(path, kAccessRead);
  ASSERT_NE(reader, kInvalidFileHandle);
  const FileHandle writer = OpenShared(path, kAccessRead | kAccessWrite);
  ASSERT_NE(writer, kInvalidFileHandle);
  EXPECT_EQ(ReadText(reader, 0, 4), "aaaa") << "the map is made";

  const std::int64_t inside = kSmallestMappedFile + 7;
  ASSERT_EQ(WriteFileAt(writer, inside, "bbbb", 4), 4);
  ASSERT_EQ(WriteFileAt(writer, size, "cccc", 4), 4);
  std::string expected(static_cast<std::size_t>(size), 'a');
  expected.replace(static_cast<std::size_t>(inside), 4, "bbbb");
  expected += "cccc";

  struct TCase {
    const char* Name;
    std::int64_t Offset;
    std::int64_t Count;
  };
  const TCase cases[] = {
      {"a short read over the written bytes", inside - 2, 8},
      {"a long read over the written bytes", inside - kLongestMappedRead / 2, kLongestMappedRead},
      {"a long read at an odd offset", 3, kLongestMappedRead + 5},
      {"a long read past the end the reader knew", size - kLongestMappedRead, kLongestMappedRead + 4},
      {"a long read cut short at the end", size - 10, kLongestMappedRead},
      {"the whole file at once", 0, size + 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ReadText(reader, c.Offset, c.Count),
              expected.substr(static_cast<std::size_t>(c.Offset), static_cast<std::size_t>(c.Count)));
  }
  EXPECT_TRUE(CloseFile(writer));
  EXPECT_TRUE(CloseFile(reader));
  std::filesystem::remove(path);
}

// A file that grows by its own appends (each at the end its writer last
// made) keeps every append, writes into and across the end an append made,
// and what
// another program wrote past that end in between; readers through another
// handle and through the system see the same bytes.
TEST_F(FileHandleTest, AGrowingFileKeepsItsAppendsAndWhatOthersWroteBetween) {
  for (const std::int64_t size : kFileSizes) {
    SCOPED_TRACE(size);
    const std::string path = MakeFile("growing.dat", static_cast<std::size_t>(size), 'a');
    const FileHandle writer = OpenShared(path, kAccessRead | kAccessWrite);
    const FileHandle reader = OpenShared(path, kAccessRead);
    ASSERT_NE(writer, kInvalidFileHandle);
    ASSERT_NE(reader, kInvalidFileHandle);
    std::string expected(static_cast<std::size_t>(size), 'a');
    EXPECT_EQ(ReadText(writer, 0, 2), "aa") << "the writer's map is made";
    std::int64_t end = size;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      const std::string append(5000, static_cast<char>('b' + round));
      ASSERT_EQ(WriteFileAt(writer, end, append.data(), static_cast<std::int64_t>(append.size())),
                static_cast<std::int64_t>(append.size()));
      expected += append;
      end += static_cast<std::int64_t>(append.size());
      // Into the bytes just appended, then across the new end.
      ASSERT_EQ(WriteFileAt(writer, end - 10, "XY", 2), 2);
      expected.replace(static_cast<std::size_t>(end - 10), 2, "XY");
      ASSERT_EQ(WriteFileAt(writer, end - 3, "PQRSTU", 6), 6);
      expected.replace(static_cast<std::size_t>(end - 3), 3, "PQRSTU");
      end += 3;
      // Another program writes past the writer's end; the writer's next
      // append lands inside what that made.
      WriteOutside(path, end + 100, "zz");
      ASSERT_EQ(WriteFileAt(writer, end, "ww", 2), 2);
      expected += "ww" + std::string(98, '\0') + "zz";
      end += 102;
      EXPECT_EQ(ReadText(writer, end - 104, 6), expected.substr(static_cast<std::size_t>(end - 104), 6));
      EXPECT_EQ(ReadText(reader, 0, end + 10), expected);
    }
    EXPECT_TRUE(CloseFile(writer));
    EXPECT_TRUE(CloseFile(reader));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    std::filesystem::remove(path);
  }
}

// A file made anew starts empty, whatever was at its name (an empty file
// is left uncut); one another handle holds without sharing is refused and
// keeps its bytes.
TEST_F(FileHandleTest, AFileMadeAnewStartsEmptyUnlessAnotherHandleHoldsIt) {
  struct TCase {
    const char* Name;
    std::optional<std::size_t> Before;  // the bytes already there, if any
    bool Held;
  };
  const TCase cases[] = {
      {"no file there", std::nullopt, false},
      {"an empty file there", 0, false},
      {"a file with bytes there", kSmallestMappedFile + 10, false},
      {"a file held without sharing", 10, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = File("made.dat");
    std::filesystem::remove(path);
    if (c.Before) MakeFile("made.dat", *c.Before, 'x');
    const FileHandle holder =
        c.Held ? OpenFile(path, kAccessRead | kAccessWrite, kShareNone, false) : kInvalidFileHandle;
    const FileHandle made = CreateFile(path);
    if (c.Held) {
      EXPECT_EQ(made, kInvalidFileHandle);
      EXPECT_EQ(ReadText(holder, 0, 20), std::string(*c.Before, 'x'));
      EXPECT_TRUE(CloseFile(holder));
      continue;
    }
    ASSERT_NE(made, kInvalidFileHandle);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    ASSERT_EQ(WriteFileAt(made, 0, "made", 4), 4);
    EXPECT_EQ(ReadText(made, 0, 10), "made");
    EXPECT_TRUE(CloseFile(made));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "made");
  }
}

// Long writes past the end, plain and gathered: every byte lands in
// order, pieces split at any point, and a write refused part-way (the file
// may grow no further, as on a full disk) fails the write instead of
// reporting it done, with nothing written beyond what the file could take.
TEST_F(FileHandleTest, ALongWriteLandsWholeOrFails) {
  struct TCase {
    const char* Name;
    std::vector<std::int64_t> PieceSizes;  // one piece: a plain write
    std::int64_t Limit;                    // largest file size allowed; 0 none
  };
  const TCase cases[] = {
      {"one plain write", {700000}, 0},
      {"pieces of every size", {7000, 300001, 1, 0, 500000, 262144}, 0},
      {"many small pieces", std::vector<std::int64_t>(5000, 13), 0},
      {"plain write refused part-way", {700000}, 600000},
      {"gathered write refused part-way", {7000, 300001, 500000}, 600000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = MakeFile("long.dat", 5000, 'a');
    std::string joined;
    std::vector<std::string> texts;
    for (const std::int64_t size : c.PieceSizes) {
      std::string text;
      for (std::int64_t i = 0; i < size; ++i) {
        text += static_cast<char>('0' + (joined.size() + text.size()) * 7919 % 73);
      }
      joined += text;
      texts.push_back(std::move(text));
    }
    constexpr std::int64_t kOffset = 5003;
    // In a child of its own: the size limit holds for the whole process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      if (c.Limit > 0) {
        const rlimit limit{static_cast<rlim_t>(c.Limit), static_cast<rlim_t>(c.Limit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
      }
      const FileHandle file = OpenShared(path, kAccessRead | kAccessWrite);
      if (file == kInvalidFileHandle) _exit(91);
      std::int64_t written = 0;
      if (texts.size() == 1) {
        written = WriteFileAt(file, kOffset, joined.data(), static_cast<std::int64_t>(joined.size()));
      } else {
        std::vector<WritePiece> pieces;
        for (const std::string& text : texts) {
          pieces.push_back({text.data(), static_cast<std::int64_t>(text.size())});
        }
        written = WriteFileAtGathered(file, kOffset, pieces);
      }
      const bool failed = written == -1 && errno == EFBIG;
      _exit(written == static_cast<std::int64_t>(joined.size()) ? 0 : failed ? 1 : 92);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.Limit > 0 ? 1 : 0);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t expected_size =
        c.Limit > 0 ? static_cast<std::size_t>(c.Limit) : kOffset + joined.size();
    ASSERT_EQ(bytes.size(), expected_size);
    EXPECT_EQ(bytes.substr(0, 5000), std::string(5000, 'a'));
    EXPECT_EQ(bytes.substr(5000, 3), std::string(3, '\0'));
    EXPECT_TRUE(bytes.substr(kOffset) == joined.substr(0, expected_size - kOffset));
    std::filesystem::remove(path);
  }
}

// Bytes cut off the file after a reader saw them read short, as a read at
// the end does, whoever cut them: never a fault that ends the program.
// A gathered write lands its pieces one after the other, inside the file
// (through its map), past its end and across the end; more pieces than one
// system call takes go out in several.
TEST_F(FileHandleTest, AGatheredWriteLandsItsPiecesInOrder) {
  struct TCase {
    const char* Name;
    bool FromEnd;  // Offset counts from the file's end
    std::int64_t Offset;
    std::vector<std::string> Pieces;
  };
  const std::vector<std::string> many(3000, "xy");
  const TCase cases[] = {
      {"inside the file", false, 100, {"ab", "", "cde"}},
      {"past the end", true, 2000, {"fgh", "ij"}},
      {"across the end", true, -2, {"klm", "nopq"}},
      {"more pieces than one call takes", true, 10000, many},
  };
  for (const std::int64_t size : kFileSizes) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " of " + std::to_string(size));
      const std::int64_t offset = c.FromEnd ? size + c.Offset : c.Offset;
      const std::string path = MakeFile("gathered.dat", static_cast<std::size_t>(size), 'a');
      const FileHandle file = OpenShared(path, kAccessRead | kAccessWrite);
      ASSERT_NE(file, kInvalidFileHandle);
      ASSERT_EQ(ReadText(file, 0, 2), "aa");  // a large file's map is made
      std::vector<WritePiece> pieces;
      std::string joined;
      for (const std::string& piece : c.Pieces) {
        pieces.push_back({piece.data(), static_cast<std::int64_t>(piece.size())});
        joined += piece;
      }
      EXPECT_EQ(WriteFileAtGathered(file, offset, pieces), static_cast<std::int64_t>(joined.size()));
      EXPECT_EQ(ReadText(file, offset, static_cast<std::int64_t>(joined.size())), joined);
      EXPECT_EQ(ReadText(file, offset - 1, 1), offset <= size ? "a" : std::string(1, '\0'));
      EXPECT_TRUE(CloseFile(file));
      std::filesystem::remove(path);
    }
  }
}

TEST_F(FileHandleTest, BytesCutAwayReadShort) {
  struct Cut {
    const char* name;
    std::function<void(const std::string& path, FileHandle own, std::int64_t left)> cut;
  };
  const std::vector<Cut> cuts = {
      {"through another handle of this process",
       [](const std::string&, FileHandle own, std::int64_t left) { ASSERT_TRUE(SetFileSize(own, left)); }},
      {"by a program that ignores the sharing rules",
       [](const std::string& path, FileHandle, std::int64_t left) {
         ASSERT_EQ(truncate(path.c_str(), left), 0);
       }},
  };
  // A third of the file is left: 4096 bytes of a small file, or as much
  // as still keeps a map of a large one.
  for (const std::int64_t left : {std::int64_t{4096}, kSmallestMappedFile}) {
    for (const Cut& c : cuts) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(left) + " bytes left");
      const std::string path = MakeFile("cut.dat", static_cast<std::size_t>(3 * left), 'x');
      const FileHandle reader = OpenShared(path, kAccessRead);
      ASSERT_NE(reader, kInvalidFileHandle);
      const FileHandle cutter = OpenShared(path, kAccessRead | kAccessWrite);
      ASSERT_NE(cutter, kInvalidFileHandle);
      ASSERT_EQ(ReadText(reader, 2 * left, 4), "xxxx");

      c.cut(path, cutter, left);
      EXPECT_EQ(ReadText(reader, 2 * left, 4), "");
      EXPECT_EQ(ReadText(reader, left - 96, 200), std::string(96, 'x'));
      EXPECT_EQ(ReadText(reader, 0, 4), "xxxx");
      // Written where the cut took the bytes away, the file grows again.
      ASSERT_EQ(WriteFileAt(cutter, 2 * left, "yy", 2), 2);
      EXPECT_EQ(ReadText(reader, 2 * left, 4), "yy");
      ASSERT_EQ(WriteFileAt(cutter, 100, "zz", 2), 2);
      EXPECT_EQ(ReadText(reader, 99, 4), "xzzx");

      EXPECT_TRUE(CloseFile(cutter));
      EXPECT_TRUE(CloseFile(reader));
    }
  }
}

// Many ranges held at once, as a long transaction holds its records: each
// new range is checked against its neighbours only, and still against all.
TEST_F(FileHandleTest, ManyHeldRangesRefuseEveryOverlap) {
  TwoHandles handles;
  ASSERT_NO_FATAL_FAILURE(OpenTwice("locks.dat", handles));
  const auto& [path, holder, other] = handles;
  const std::uint64_t base = 0xFFFFF000;
  // Every even byte of 2000, in an order that is not the bytes' order.
  for (std::uint64_t i = 0; i < 1000; ++i) {
    ASSERT_TRUE(LockFileRange(holder, base + (i * 7 % 1000) * 2, 1));
  }
  const struct {
    std::uint64_t offset;
    std::uint64_t length;
    bool free;
  } cases[] = {
      {base + 1, 1, true},       {base + 1999, 1, true}, {base + 2000, 50, true},
      {base - 10, 10, true},     {base + 0, 1, false},   {base + 1998, 1, false},
      {base + 1, 2, false},      {base - 1, 2, false},   {base + 501, 400, false},
      {base - 100, 5000, false}, {base + 4, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset - base << "+" << c.length);
    const bool locked = LockFileRange(other, c.offset, c.length);
    EXPECT_EQ(locked, c.free);
    if (locked) {
      EXPECT_FALSE(UnlockFileRange(holder, c.offset, c.length)) << "not the holder's";
      EXPECT_TRUE(UnlockFileRange(other, c.offset, c.length));
    }
  }
  EXPECT_FALSE(UnlockFileRange(holder, base + 2, 2)) << "not a range it locked";
  EXPECT_TRUE(UnlockFileRange(holder, base + 2, 1));
  EXPECT_TRUE(LockFileRange(other, base + 1, 3));
  EXPECT_TRUE(CloseFile(holder));
  EXPECT_TRUE(LockFileRange(other, base + 4, 1000)) << "the closed handle's ranges are free";
  EXPECT_TRUE(CloseFile(other));
}

// A run of one-byte locks released with one call: only a run the handle
// holds byte by byte goes, and a refused run leaves every byte locked.
TEST_F(FileHandleTest, ARunOfHeldBytesIsReleasedAtOnceOrNotAtAll) {
  TwoHandles handles;
  ASSERT_NO_FATAL_FAILURE(OpenTwice("runs.dat", handles));
  const auto& [path, holder, other] = handles;
  const std::uint64_t base = 0xFFFFF000;
  // Bytes 0 to 9 one by one, 20 to 21 as one range, 30 by the other handle.
  for (std::uint64_t i = 0; i < 10; ++i) ASSERT_TRUE(LockFileRange(holder, base + i, 1));
  ASSERT_TRUE(LockFileRange(holder, base + 20, 2));
  ASSERT_TRUE(LockFileRange(other, base + 30, 1));
  const struct {
    std::uint64_t offset;
    std::uint64_t count;
  } refused[] = {{9, 2}, {20, 2}, {30, 1}, {12, 3}};
  for (const auto& c : refused) {
    SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.count);
    EXPECT_EQ(ReleaseBytes(holder, base + c.offset, c.count), 0u);
  }
  EXPECT_FALSE(LockFileRange(other, base + 9, 1)) << "a refused run stays locked";
  EXPECT_EQ(ReleaseBytes(holder, base + 3, 4), 4u);
  for (std::uint64_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const bool freed = i >= 3 && i < 7;
    EXPECT_EQ(LockFileRange(other, base + i, 1), freed);
    EXPECT_EQ(UnlockFileRange(holder, base + i, 1), !freed) << "the bytes around stay the holder's";
  }
  EXPECT_TRUE(UnlockFileRange(holder, base + 20, 2));
  EXPECT_TRUE(CloseFile(holder));
  EXPECT_TRUE(CloseFile(other));
}

// Bytes locked in one call are locks of their own, as if locked one by one:
// refused to others, released alone or with their neighbours; a call that
// meets a byte held by anyone locks none of its bytes.
TEST_F(FileHandleTest, BytesLockedInOneCallAreOneByteLocksEach) {
  TwoHandles handles;
  ASSERT_NO_FATAL_FAILURE(OpenTwice("bytes_at_once.dat", handles));
  const auto& [path, holder, other] = handles;
  const std::uint64_t base = 0xFFFFF000;
  ASSERT_TRUE(LockFileBytes(holder, base + 2, 4));
  ASSERT_TRUE(LockFileRange(other, base + 9, 1));
  ASSERT_TRUE(LockFileBytes(holder, base + 6, 2)) << "beside the run";
  EXPECT_TRUE(LockFileBytes(holder, base + 12, 0)) << "nothing to lock";
  const struct {
    FileHandle handle;
    std::uint64_t offset;
    std::uint64_t count;
  } refused[] = {{holder, 7, 2}, {holder, 8, 4}, {holder, 0, 3}, {other, 0, 8}};
  for (const auto& c : refused) {
    SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.count);
    errno = 0;
    EXPECT_FALSE(LockFileBytes(c.handle, base + c.offset, c.count));
    EXPECT_EQ(errno, EAGAIN);
  }
  EXPECT_EQ(FreeBytesSeenByChild(path, base, 12), "++------+-++");
  EXPECT_FALSE(UnlockFileRange(holder, base + 2, 4)) << "locked byte by byte";
  EXPECT_TRUE(UnlockFileRange(holder, base + 4, 1));
  EXPECT_EQ(ReleaseBytes(holder, base + 5, 3), 3u);
  EXPECT_EQ(FreeBytesSeenByChild(path, base, 12), "++--+++++-++");
  EXPECT_TRUE(LockFileRange(other, base + 4, 4));
  EXPECT_EQ(ReleaseBytes(holder, base + 2, 2), 2u);
  EXPECT_TRUE(CloseFile(holder));
  EXPECT_TRUE(CloseFile(other));
}

// A span's one-byte locks go in one call, whether locked alone, in runs or
// in one call each: the bytes of the span the handle does not hold, another
// handle's included, stay as they are, so that the release may be repeated;
// a range locked as one inside the span refuses it whole.
TEST_F(FileHandleTest, ASpanOfHeldBytesGoesInOneRelease) {
  TwoHandles handles;
  ASSERT_NO_FATAL_FAILURE(OpenTwice("byte_span.dat", handles));
  const auto& [path, holder, other] = handles;
  const std::uint64_t base = 0xFFFFF000;
  for (const std::uint64_t i : {1, 2, 4}) ASSERT_TRUE(LockFileRange(holder, base + i, 1));
  ASSERT_TRUE(LockFileBytes(holder, base + 5, 4));
  ASSERT_TRUE(LockFileRange(holder, base + 12, 2));
  ASSERT_TRUE(LockFileRange(other, base + 10, 1));
  EXPECT_EQ(FreeBytesSeenByChild(path, base, 15), "+--+-----+-+--+");
  errno = 0;
  EXPECT_FALSE(UnlockFileByteSpan(holder, base + 8, 6)) << "a range locked as one";
  EXPECT_EQ(errno, ENOLCK);
  EXPECT_EQ(FreeBytesSeenByChild(path, base, 15), "+--+-----+-+--+");
  const struct {
    std::uint64_t offset;
    std::uint64_t count;
    const char* seen_after;
  } releases[] = {
      {3, 0, "+--+-----+-+--+"},  // nothing to release
      {2, 5, "+-+++++--+-+--+"},  // alone and part of a run
      {2, 5, "+-+++++--+-+--+"},  // repeated: nothing held there now
      {0, 12, "++++++++++-+--+"},  // another handle's byte stays
  };
  for (const auto& c : releases) {
    SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.count);
    EXPECT_TRUE(UnlockFileByteSpan(holder, base + c.offset, c.count));
    EXPECT_EQ(FreeBytesSeenByChild(path, base, 15), c.seen_after);
  }
  EXPECT_TRUE(LockFileRange(holder, base, 10)) << "the registry let the bytes go";
  EXPECT_TRUE(UnlockFileRange(holder, base, 10));
  EXPECT_TRUE(UnlockFileRange(holder, base + 12, 2));
  EXPECT_TRUE(UnlockFileRange(other, base + 10, 1));
  EXPECT_TRUE(CloseFile(holder));
  EXPECT_TRUE(CloseFile(other));
}

// One-byte locks taken side by side in either order are kept together, yet
// each stays a lock of its own: released one by one or as a run, cut out of
// the middle, never taken for a range locked as one nor for another
// handle's neighbour; and the system holds exactly what the handle does.
TEST_F(FileHandleTest, AdjacentHeldBytesStayLocksOfTheirOwn) {
  TwoHandles handles;
  ASSERT_NO_FATAL_FAILURE(OpenTwice("bytes.dat", handles));
  const auto& [path, holder, other] = handles;
  const std::uint64_t base = 0xFFFFF000;
  // Bytes 9 down to 5 (as records are added), 0 up to 2, then 4 and 3 to
  // close the gap; byte 10 by the other handle, 12 to 13 as one range.
  for (const std::uint64_t i : {9, 8, 7, 6, 5, 0, 1, 2, 4, 3}) {
    ASSERT_TRUE(LockFileRange(holder, base + i, 1)) << i;
  }
  ASSERT_TRUE(LockFileRange(other, base + 10, 1));
  ASSERT_TRUE(LockFileRange(holder, base + 12, 2));
  EXPECT_FALSE(LockFileRange(holder, base + 4, 1)) << "held already";
  EXPECT_FALSE(LockFileRange(holder, base + 13, 1)) << "inside a range";
  EXPECT_EQ(FreeBytesSeenByChild(path, base, 15), "-----------+--+");
  EXPECT_FALSE(UnlockFileRange(holder, base + 0, 2)) << "locked byte by byte";
  const struct {
    std::uint64_t offset;
    std::uint64_t count;
  } refused[] = {{9, 2}, {10, 1}, {11, 1}, {12, 1}, {12, 2}};
  for (const auto& c : refused) {
    SCOPED_TRACE(::testing::Message() << c.offset << "+" << c.count);
    EXPECT_EQ(ReleaseBytes(holder, base + c.offset, c.count), 0u);
  }
  ASSERT_TRUE(UnlockFileRange(holder, base + 5, 1));
  EXPECT_EQ(ReleaseBytes(holder, base + 3, 3), 0u) << "byte 5 went";
  EXPECT_FALSE(LockFileRange(other, base + 4, 1));
  EXPECT_FALSE(LockFileRange(other, base + 6, 1));
  EXPECT_EQ(FreeBytesSeenByChild(path, base, 15), "-----+-----+--+");
  ASSERT_EQ(ReleaseBytes(holder, base + 7, 3), 3u);
  ASSERT_TRUE(UnlockFileRange(holder, base + 0, 1));
  ASSERT_EQ(ReleaseBytes(holder, base + 2, 2), 2u);
  EXPECT_EQ(FreeBytesSeenByChild(path, base, 15), "+-++-+-+++-+--+");
  for (const std::uint64_t i : {1, 4, 6}) EXPECT_TRUE(UnlockFileRange(holder, base + i, 1)) << i;
  EXPECT_TRUE(LockFileRange(other, base, 10)) << "every byte went";
  EXPECT_TRUE(CloseFile(holder));
  EXPECT_TRUE(CloseFile(other));
}

// Bytes apart are released together, with whatever the handle holds
// between them kept, and nothing of another handle's locks among them
// lost; a set with a byte the handle does not hold alone goes not at all.
TEST_F(FileHandleTest, ScatteredHeldBytesGoTogetherKeepingWhatLiesBetween) {
  TwoHandles handles;
  ASSERT_NO_FATAL_FAILURE(OpenTwice("scattered.dat", handles));
  const auto& [path, holder, other] = handles;
  const std::uint64_t base = 0xFFFFF000;
  // The holder: bytes 0, 2, 4, 6, 12, 14 and 8 to 9 as one range; the other
  // handle: bytes 1 and 3.
  for (const std::uint64_t i : {0, 2, 4, 6, 12, 14}) ASSERT_TRUE(LockFileRange(holder, base + i, 1));
  ASSERT_TRUE(LockFileRange(holder, base + 8, 2));
  for (const std::uint64_t i : {1, 3}) ASSERT_TRUE(LockFileRange(other, base + i, 1));
  const std::vector<std::vector<std::uint64_t>> refused{{6, 8}, {6, 1}, {4, 4}, {1}, {0, 5}};
  for (const std::vector<std::uint64_t>& set : refused) {
    std::vector<std::uint64_t> offsets;
    for (const std::uint64_t i : set) offsets.push_back(base + i);
    EXPECT_EQ(UnlockFileBytes(holder, offsets), 0u) << ::testing::PrintToString(set);
  }
  EXPECT_EQ(FreeBytesSeenByChild(path, base, 15), "-----+-+--++-+-");
  const std::vector<std::uint64_t> offsets{base + 0, base + 2, base + 4, base + 12, base + 14};
  EXPECT_EQ(UnlockFileBytes(holder, offsets), offsets.size());
  EXPECT_EQ(FreeBytesSeenByChild(path, base, 15), "+-+-++-+--+++++");
  EXPECT_TRUE(LockFileRange(other, base + 0, 1));
  EXPECT_FALSE(LockFileRange(other, base + 6, 1));
  EXPECT_TRUE(UnlockFileRange(holder, base + 6, 1));
  EXPECT_TRUE(UnlockFileRange(holder, base + 8, 2));
  EXPECT_TRUE(CloseFile(holder));
  EXPECT_TRUE(CloseFile(other));
}

// Locks and releases drawn at random over a few bytes by two handles agree
// with a plain model of who holds which byte and how it was locked, in this
// process and, every few hundred steps, for another process.
TEST_F(FileHandleTest, RandomLocksAndReleasesKeepToTheModel) {
  TwoHandles handles;
  ASSERT_NO_FATAL_FAILURE(OpenTwice("random.dat", handles));
  const auto& [path, holder, other] = handles;
  const std::uint64_t base = 0xFFFFF000;
  constexpr std::uint64_t kBytes = 48;
  // Per byte: the holding handle (or none), and the start and length of the
  // range it was locked with (length 1: a byte locked alone).
  struct ModelByte {
    FileHandle handle = kInvalidFileHandle;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
  };
  std::vector<ModelByte> model(kBytes);
  const auto alone = [&](FileHandle h, std::uint64_t i) {
    return model[i].handle == h && model[i].length == 1;
  };
  // What another process sees: every byte held in the model refused.
  const auto expect_seen_as_modelled = [&] {
    std::string expected;
    for (const ModelByte& byte : model) expected += byte.length == 0 ? '+' : '-';
    EXPECT_EQ(FreeBytesSeenByChild(path, base, kBytes), expected);
  };
  std::mt19937 draw(34);
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    if (step % 250 == 0) expect_seen_as_modelled();
    const FileHandle h = draw() % 2 == 0 ? holder : other;
    const std::uint64_t at = draw() % kBytes;
    const std::uint64_t length = std::min<std::uint64_t>(1 + draw() % 3, kBytes - at);
    switch (draw() % 4) {
      case 0: {
        bool free = true;
        for (std::uint64_t i = at; i < at + length; ++i) free = free && model[i].length == 0;
        ASSERT_EQ(LockFileRange(h, base + at, length), free);
        if (free) {
          for (std::uint64_t i = at; i < at + length; ++i) model[i] = {h, at, length};
        }
        break;
      }
      case 3: {
        bool free = true;
        for (std::uint64_t i = at; i < at + length; ++i) free = free && model[i].length == 0;
        ASSERT_EQ(LockFileBytes(h, base + at, length), free);
        if (free) {
          for (std::uint64_t i = at; i < at + length; ++i) model[i] = {h, i, 1};
        }
        break;
      }
      case 1: {
        const bool held = length == 1 ? alone(h, at)
                                      : model[at].handle == h && model[at].start == at &&
                                            model[at].length == length;
        ASSERT_EQ(UnlockFileRange(h, base + at, length), held);
        if (held) {
          for (std::uint64_t i = at; i < at + length; ++i) model[i] = {};
        }
        break;
      }
      default: {
        // Mostly bytes the handle holds alone, some of them passed over;
        // now and then one it does not.
        std::vector<std::uint64_t> offsets;
        bool held = true;
        for (std::uint64_t i = at; i < kBytes && offsets.size() < 4; ++i) {
          if (alone(h, i) ? draw() % 2 == 0 : draw() % 16 == 0) {
            offsets.push_back(base + i);
            held = held && alone(h, i);
          }
        }
        ASSERT_EQ(UnlockFileBytes(h, offsets), held ? offsets.size() : 0u);
        if (held) {
          for (const std::uint64_t offset : offsets) model[offset - base] = {};
        }
      }
    }
  }
  expect_seen_as_modelled();
  EXPECT_TRUE(CloseFile(holder));
  EXPECT_TRUE(CloseFile(other));
}

}  // namespace
}  // namespace platform
