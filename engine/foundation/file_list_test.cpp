/*
 * Checks file opening, sharing, locking and whole-file copies through TFileList, on disk files and
 * memory files. The fixture holds one list and a file kind; its helpers turn each result into an
 * Opened record that carries handle id, error and file object from one step to the next. The
 * parameterised tests run once per kind, and the others fix the kind they need. Tests that need a
 * second program's view open through another list, in this process or in a child, so that a
 * conflict has to be found by the operating system and not by the shared registry.
 */
#include "engine/foundation/file_list.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/compression.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/testing/child_process.h"
#include "platform/os/testing/temp_folder.h"

namespace kura {
namespace {

using platform::testing::RunInChildProcess;

// 11013, the code expected both for a clash between handles and for a folder used as a file.
// kNotFound is 11010.
constexpr std::uint16_t kDenied = KURA_OSEACCES;
constexpr std::uint16_t kNotFound = KURA_OSENOENT;

// The i / 251 term keeps copy blocks from looking alike. i * 7 alone repeats after 256 bytes, so
// blocks of 65,536 would be identical; with it byte 0 is 0 and byte 65,536 is 5 (65536 / 251 =
// 261, modulo 256), and a swapped or repeated block shows.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A file list and helpers over handles of one kind of file.
class FileListFixture : public platform::testing::TempFolderTest {
 protected:
  // What one create or open gave back. A refusal leaves id at 0 and sets error, so tests check id
  // before they use file.
  struct Opened {
    std::int32_t id = 0;  // 0 when refused
    std::uint16_t error = 0;
    TAbstractFile* file = nullptr;
    bool read_only = false;
    bool read_only_attribute = false;
  };

  // Creating opens the file exclusively, so the handle must be closed before the same name can be
  // opened again, by Contents for instance.
  Opened Create(const std::string& name) {
    Opened o;
    Take(o, list_.CreateFile(name, kind_, false, o.file));
    return o;
  }
  // A null `list` means the fixture's own list_. A handle from another list must be closed on that
  // list, because Close goes to list_.
  Opened Open(const std::string& name, bool exclusive = false, TFileList* list = nullptr) {
    Opened o;
    Take(o, (list ? *list : list_)
                .OpenFile(name, kind_, {.Temporary = false, .Exclusive = exclusive}, o.file,
                          o.read_only, o.read_only_attribute));
    return o;
  }
  static void Take(Opened& o, const TFileResult& result) {
    o.id = static_cast<std::int32_t>(result.Handle);
    o.error = result.Error;
  }
  void Close(const Opened& o) {
    // A failing ASSERT leaves just this helper, and the calling test runs on. The same holds for
    // Put and Make.
    ASSERT_EQ(list_.CloseFile(o.file, kind_, static_cast<std::uint32_t>(o.id)).Error, 0);
  }
  // Writes at the handle's current position, not at the start: after a Seek to 500 a single byte
  // lands at offset 500.
  void Put(const Opened& o, const std::vector<std::uint8_t>& bytes) {
    const TFileTransfer written = o.file->Write(static_cast<std::uint32_t>(o.id), bytes.data(),
                                                static_cast<std::int32_t>(bytes.size()));
    ASSERT_FALSE(written.Failed());
    ASSERT_EQ(written.Count, static_cast<std::int32_t>(bytes.size()));
  }
  // A file of that name holding `bytes`, closed again.
  void Make(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    Opened o = Create(name);
    ASSERT_GT(o.id, 0);
    Put(o, bytes);
    Close(o);
  }
  // Opens the file shared, so it fails while an exclusive handle is open. It uses EXPECT where the
  // other helpers use ASSERT, since ASSERT cannot stand in a function that returns a value.
  std::vector<std::uint8_t> Contents(const std::string& name) {
    Opened o = Open(name);
    EXPECT_GT(o.id, 0);
    if (o.id <= 0) return {};
    const auto id = static_cast<std::uint32_t>(o.id);
    // Origin 2 counts from the end, so seeking 0 from there returns the file size. The next line
    // must go back to the start, or the read would find nothing.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(o.file->Seek(id, 2, 0)));
    o.file->Seek(id, 0, 0);
    EXPECT_EQ(o.file->Read(id, bytes.data(), static_cast<std::int32_t>(bytes.size())).Count,
              static_cast<std::int32_t>(bytes.size()));
    Close(o);
    return bytes;
  }

  // Tests outside the parameterised suite must set this before their first call if they want
  // memory files.
  TFileKind kind_ = TFileKind::Disk;
  // googletest builds a new fixture for each test, so memory files, which stay registered after
  // their last close, do not carry over into the next test that uses the same name.
  TFileList list_;
};

class FileListTest : public FileListFixture, public ::testing::WithParamInterface<TFileKind> {
 protected:
  // Runs before the test body, so the helpers see the right kind from the first call.
  FileListTest() { kind_ = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BothKinds, FileListTest,
                         ::testing::Values(TFileKind::Disk, TFileKind::Memory),
                         [](const auto& info) {
                           // Gives the tests readable names, such as
                           // BothKinds/FileListTest.LockBookkeeping/Memory.
                           return info.param == TFileKind::Disk ? "Disk" : "Memory";
                         });

TEST_P(FileListTest, NamesIgnoreCaseAndSurroundingBlanks) {
  Make(File("orders.dat"), Pattern(123));
  // Make has closed the file, so a disk file is no longer registered here and the lookup on disk
  // itself has to ignore case. The second open can then find the object registered by this one.
  Opened first = Open(File("ORDERS.DAT "));
  Opened second = Open(" \t" + File("orders.dat"));
  ASSERT_GT(first.id, 0);
  ASSERT_GT(second.id, 0);
  // Two handles on one shared object: the ids differ, the pointer is the same, and the open count
  // is 2.
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(first.file, second.file);
  EXPECT_EQ(first.file->GetSize(), 123);
  EXPECT_EQ(second.file->GetSize(), 123);
  EXPECT_EQ(first.file->OpenCount(), 2);
  Close(first);
  Close(second);
}

TEST_P(FileListTest, ExclusiveHandlesRefuseOthers) {
  Make(File("t.dat"), Pattern(10));
  const struct {
    bool first_exclusive;
    bool second_exclusive;
    bool allowed;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
  // Both handles are closed at the end of each round; one left open would decide the outcome of
  // the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first_exclusive << c.second_exclusive);
    Opened first = Open(File("t.dat"), c.first_exclusive);
    ASSERT_GT(first.id, 0);
    Opened second = Open(File("t.dat"), c.second_exclusive);
    EXPECT_EQ(second.id > 0, c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(second.error, kDenied);
    }
    if (second.id > 0) Close(second);
    Close(first);
  }
}

TEST_P(FileListTest, OpenFilesRefuseCreateRenameAndDelete) {
  Make(File("t.dat"), Pattern(10));
  Opened o = Open(File("t.dat"));
  ASSERT_GT(o.id, 0);
  // The open handle is a shared one and still blocks the create. The contents compared after the
  // close show that the refused create did not empty the file first.
  EXPECT_EQ(Create(File("T.DAT")).error, kDenied);
  EXPECT_EQ(list_.RenameFile(File("t.dat"), kind_, File("u.dat")).Error, kDenied);
  EXPECT_EQ(list_.DeleteFile(File("t.dat"), kind_).Error, kDenied);
  Close(o);
  EXPECT_EQ(Contents(File("t.dat")), Pattern(10));

  EXPECT_EQ(list_.RenameFile(File("t.dat"), kind_, File("u.dat")).Error, 0);
  EXPECT_FALSE(list_.FileExists(File("t.dat"), kind_));
  EXPECT_TRUE(list_.FileExists(File("U.DAT"), kind_));
  EXPECT_EQ(Contents(File("u.dat")), Pattern(10));
  EXPECT_EQ(list_.DeleteFile(File("u.dat"), kind_).Error, 0);
  EXPECT_FALSE(list_.FileExists(File("u.dat"), kind_));
  EXPECT_EQ(Open(File("u.dat")).error, kNotFound);
  EXPECT_EQ(list_.DeleteFile(File("u.dat"), kind_).Error, kNotFound);
  EXPECT_EQ(list_.RenameFile(File("u.dat"), kind_, File("v.dat")).Error, kNotFound);
  // The object behind o.file is gone by now, so CloseFile has to find that the pointer is not
  // registered before it uses it.
  EXPECT_EQ(list_.CloseFile(o.file, kind_, 1).Error, kNotFound) << "no longer open";
}

TEST_P(FileListTest, LockBookkeeping) {
  Opened o = Create(File("t.dat"));
  ASSERT_GT(o.id, 0);
  const struct {
    bool lock;
    std::int64_t offset;
    std::int64_t length;
    bool result;
  } steps[] = {
      {true, 100, 10, true},  {true, 109, 1, false},  {true, 110, 5, true},
      {true, 95, 6, false},   {false, 100, 5, false}, {false, 100, 15, false},
      {false, 100, 10, true}, {true, 100, 10, true},  {false, 110, 5, true},
  };
  // Ranges are half open: (100, 10) covers 100 to 109, so 109 clashes and 110 is free, while (95,
  // 6) reaches 100 and clashes. An unlock must name a locked range exactly: neither a part, (100,
  // 5), nor the two neighbours together, (100, 15), is accepted. After the last step (100, 10) is
  // still locked, which the reopen below relies on.
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << (s.lock ? "Lock " : "Unlock ") << s.offset << ","
                                    << s.length);
    EXPECT_EQ(s.lock ? o.file->Lock(s.offset, s.length) : o.file->Unlock(s.offset, s.length),
              s.result);
  }
  Close(o);
  // The locks go with the last handle, for memory files as on disk.
  o = Open(File("t.dat"));
  ASSERT_GT(o.id, 0);
  EXPECT_TRUE(o.file->Lock(100, 10));
  Close(o);
}

TEST_P(FileListTest, SeekTruncateAndShortReads) {
  Opened o = Create(File("t.dat"));
  ASSERT_GT(o.id, 0);
  const auto id = static_cast<std::uint32_t>(o.id);
  const std::vector<std::uint8_t> bytes = Pattern(1000);
  Put(o, bytes);
  // Only 50 of the 1000 bytes lie beyond 950, so the read of 100 comes back short. It leaves the
  // position at 1000, which the seek with origin 1 (current position) confirms.
  EXPECT_EQ(o.file->Seek(id, 0, 950), 950);
  std::vector<std::uint8_t> buffer(100);
  EXPECT_EQ(o.file->Read(id, buffer.data(), 100).Count, 50);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 50),
            std::vector<std::uint8_t>(bytes.begin() + 950, bytes.end()));
  EXPECT_EQ(o.file->Seek(id, 1, 0), 1000);
  const TFileTransfer at_end = o.file->Read(id, buffer.data(), 100);
  EXPECT_FALSE(at_end.Failed()) << "the end of the file is no failure";
  EXPECT_EQ(at_end.Count, 0);
  EXPECT_EQ(o.file->Seek(id, 2, -200), 800);
  // A write of zero bytes sets the end of the file at the current position: 200 before the end of
  // 1000 bytes is 800, and the file is cut there.
  EXPECT_FALSE(o.file->Write(id, nullptr, 0).Failed());
  EXPECT_EQ(o.file->GetSize(), 800);
  EXPECT_TRUE(o.file->Flush());
  Close(o);
  EXPECT_EQ(Contents(File("t.dat")).size(), 800u);
}

// The zlib streams a compressed copy is made of, in order.
std::vector<std::vector<std::uint8_t>> SplitStreams(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::vector<std::uint8_t>> streams;
  std::size_t start = 0;
  while (start < bytes.size()) {
    z_stream z = {};
    inflateInit(&z);
    // The inflated bytes are overwritten on each pass, because only the compressed length of the
    // stream is wanted here.
    std::vector<std::uint8_t> sink(1 << 17);
    z.next_in = const_cast<Bytef*>(bytes.data() + start);
    z.avail_in = static_cast<uInt>(bytes.size() - start);
    int status;
    // Ends at the end of the stream or on an error; cut-off input gives an error once inflate can
    // make no progress, so the loop cannot hang.
    do {
      z.next_out = sink.data();
      z.avail_out = static_cast<uInt>(sink.size());
      status = inflate(&z, Z_NO_FLUSH);
    } while (status == Z_OK);
    // inflate stops right after its own stream and leaves the rest in avail_in. With 200 bytes
    // offered and 50 left over, the stream took 150.
    const std::size_t used = bytes.size() - start - z.avail_in;
    inflateEnd(&z);
    // A damaged stream ends the list early, and the caller notices because the stream sizes no
    // longer add up to the size of the copy.
    if (status != Z_STREAM_END) break;
    streams.emplace_back(bytes.begin() + start, bytes.begin() + start + used);
    start += used;
  }
  return streams;
}

TEST_P(FileListTest, CopiesInBlocksWithProgress) {
  const std::vector<std::uint8_t> source = Pattern(150000);
  Opened o = Create(File("source.dat"));
  ASSERT_GT(o.id, 0);
  Put(o, source);
  std::vector<std::uint16_t> reported;
  auto progress = [&](std::uint16_t percent) { reported.push_back(percent); };
  // Put left the source position at its end, so a full copy also shows that copying starts at the
  // beginning of the source whatever the position was.
  ASSERT_EQ(
      list_.CopyToNewFile(o.file, o.id, kind_, File("plain.dat"), false, progress, 10).Error, 0);
  // After one block 65,536 of 150,000 bytes are done, 43.7 percent, reported as 44; after two,
  // 87.4 as 87. The steps of 44, 43 and 13 points each reach the asked step of 10.
  EXPECT_EQ(reported, (std::vector<std::uint16_t>{44, 87, 100}));
  EXPECT_EQ(Contents(File("plain.dat")), source);

  // Compressed: one complete zlib stream per block of 65,536 bytes.
  ASSERT_EQ(
      list_.CopyToNewFile(o.file, o.id, kind_, File("packed.dat"), true, nullptr, 0).Error, 0);
  const std::vector<std::uint8_t> packed = Contents(File("packed.dat"));
  const auto streams = SplitStreams(packed);
  ASSERT_EQ(streams.size(), 3u);
  std::vector<std::uint8_t> inflated;
  std::size_t total = 0;
  for (const auto& stream : streams) total += stream.size();
  EXPECT_EQ(total, packed.size()) << "nothing between or after the streams";
  // The last block holds what two full ones leave: 150,000 - 131,072 = 18,928.
  const std::size_t block_sizes[] = {65536, 65536, 18928};
  for (std::size_t i = 0; i < streams.size(); ++i) {
    auto block = DecompressData(streams[i].data(), streams[i].size(), 65536);
    EXPECT_EQ(block.size(), block_sizes[i]);
    inflated.insert(inflated.end(), block.begin(), block.end());
  }
  EXPECT_EQ(inflated, source);

  // The destination may not be open.
  Opened busy = Open(File("plain.dat"));
  EXPECT_EQ(list_.CopyToNewFile(o.file, o.id, kind_, File("plain.dat"), false, nullptr, 0).Error,
            kDenied);
  Close(busy);
  Close(o);
}

TEST_P(FileListTest, CopyOfAnEmptyFileReportsDone) {
  Opened o = Create(File("empty.dat"));
  ASSERT_GT(o.id, 0);
  std::vector<std::uint16_t> reported;
  ASSERT_EQ(list_.CopyToNewFile(o.file, o.id, kind_, File("copy.dat"), false,
                                [&](std::uint16_t p) { reported.push_back(p); }, 10).Error,
            0);
  // No block is copied, yet 100 must still be reported once, so a caller waiting for the end sees
  // it.
  EXPECT_EQ(reported, (std::vector<std::uint16_t>{100}));
  EXPECT_TRUE(Contents(File("copy.dat")).empty());
  Close(o);
}

TEST_P(FileListTest, CopyIntoFileEndsWhereTheCopyEnds) {
  const std::vector<std::uint8_t> source = Pattern(150000);
  Make(File("source.dat"), source);
  Opened destination = Create(File("dest.dat"));
  ASSERT_GT(destination.id, 0);
  // Longer than the source by 50,000 bytes, so the old tail must be cut off, and with the position
  // left at 200,000 the copy must go back to the start by itself.
  Put(destination, std::vector<std::uint8_t>(200000, 0xEE));
  std::vector<std::uint16_t> reported;
  ASSERT_EQ(list_.CopyIntoFile(destination.file, destination.id, kind_, File("SOURCE.DAT"), false,
                               [&](std::uint16_t p) { reported.push_back(p); }, 50).Error,
            0);
  // With a step of 50, 44 is too close to 0 to be reported, 87 is far enough, and 100 is just 13
  // past it. The last report is therefore not always 100.
  EXPECT_EQ(reported, (std::vector<std::uint16_t>{87}));
  EXPECT_EQ(destination.file->GetSize(), 150000);
  Close(destination);
  EXPECT_EQ(Contents(File("dest.dat")), source);
  EXPECT_EQ(Contents(File("source.dat")), source) << "the source is closed and unchanged";

  destination = Open(File("dest.dat"));
  EXPECT_EQ(list_.CopyIntoFile(destination.file, destination.id, kind_, File("missing.dat"), false,
                               nullptr, 0).Error,
            kNotFound);
  Opened busy = Open(File("source.dat"));
  EXPECT_EQ(list_.CopyIntoFile(destination.file, destination.id, kind_, File("source.dat"), false,
                               nullptr, 0).Error,
            kDenied)
      << "the source is opened exclusively";
  Close(busy);
  Close(destination);
}

TEST_F(FileListFixture, MemoryFilesKeepTheirBytesUntilDeleted) {
  kind_ = TFileKind::Memory;
  EXPECT_EQ(Open("never.dat").error, kNotFound);
  EXPECT_FALSE(list_.FileExists("never.dat", kind_));
  Make("mem.dat", Pattern(5000));
  EXPECT_TRUE(list_.FileExists("MEM.DAT", kind_));
  // The disk lookup uses a relative name, so this expects no mem.dat in the working directory.
  EXPECT_FALSE(list_.FileExists("mem.dat", TFileKind::Disk)) << "kinds do not mix";
  EXPECT_EQ(Contents("mem.dat"), Pattern(5000));
  // A later create empties it.
  Opened o = Create("mem.dat");
  ASSERT_GT(o.id, 0);
  EXPECT_EQ(o.file->GetSize(), 0);
  Put(o, Pattern(10));
  Close(o);
  EXPECT_EQ(Contents("mem.dat"), Pattern(10));
  EXPECT_EQ(list_.DeleteFile("mem.dat", kind_).Error, 0);
  EXPECT_EQ(Open("mem.dat").error, kNotFound);
}

TEST_F(FileListFixture, MemoryFileRenameRefusesATakenName) {
  kind_ = TFileKind::Memory;
  // The two files differ in length, one byte and two, so the contents tell which of them a name
  // leads to after the refused rename.
  Make("a.dat", Pattern(1));
  Make("b.dat", Pattern(2));
  EXPECT_EQ(list_.RenameFile("a.dat", kind_, "B.DAT").Error, KURA_OSUNKNOWN);
  EXPECT_EQ(Contents("b.dat"), Pattern(2));
  EXPECT_EQ(list_.RenameFile("a.dat", kind_, "A.DAT").Error, 0) << "its own name in another case";
  EXPECT_EQ(Contents("a.dat"), Pattern(1));
}

TEST_F(FileListFixture, MemoryFileGapsReadAsZeros) {
  kind_ = TFileKind::Memory;
  Opened o = Create("gap.dat");
  ASSERT_GT(o.id, 0);
  const auto id = static_cast<std::uint32_t>(o.id);
  Put(o, std::vector<std::uint8_t>(1000, 0xAA));
  o.file->Seek(id, 0, 100);
  // Cuts the file to 100 bytes. The bytes of 0xAA beyond may not come back when the file grows
  // again: the write at 500 opens a gap from 100 to 499, and the extension to 800 another from 501
  // to 799.
  ASSERT_FALSE(o.file->Write(id, nullptr, 0).Failed());
  o.file->Seek(id, 0, 500);
  Put(o, {1});
  o.file->Seek(id, 0, 800);
  ASSERT_FALSE(o.file->Write(id, nullptr, 0).Failed()) << "extends the file";
  Close(o);
  std::vector<std::uint8_t> expected(800, 0);
  std::fill(expected.begin(), expected.begin() + 100, 0xAA);
  expected[500] = 1;
  EXPECT_EQ(Contents("gap.dat"), expected);
}

TEST_F(FileListFixture, MemoryFileRefusesWritesOutsideItsRange) {
  kind_ = TFileKind::Memory;
  Opened o = Create("neg.dat");
  ASSERT_GT(o.id, 0);
  const auto id = static_cast<std::uint32_t>(o.id);
  Put(o, Pattern(10));
  // Before the start, and so far on that the buffer size cannot be reckoned.
  constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
  for (std::int64_t position : {std::int64_t{-5}, kLast - 10, kLast}) {
    SCOPED_TRACE(position);
    // Seek accepts the position as it is; the refusal comes with the write, and the size must stay
    // 10. At kLast even the end of a one-byte write, kLast + 1, would not fit in 64 bits.
    EXPECT_EQ(o.file->Seek(id, 0, position), position);
    std::uint8_t byte = 0;
    EXPECT_EQ(o.file->Read(id, &byte, 1).Count, 0);
    EXPECT_EQ(o.file->Write(id, &byte, 1).Error, KURA_WRITEERR);
    EXPECT_EQ(o.file->Write(id, nullptr, 0).Error, KURA_WRITEERR);
    EXPECT_EQ(o.file->GetSize(), 10);
  }
  Close(o);
}

class DiskFileListTest : public FileListFixture {};

TEST_F(DiskFileListTest, MissingFilesAndFolders) {
  EXPECT_EQ(Open(File("missing.dat")).error, kNotFound);
  std::filesystem::create_directory(File("folder"));
  EXPECT_FALSE(list_.FileExists(File("folder"), kind_));
  EXPECT_EQ(Open(File("folder")).error, kDenied);
  EXPECT_EQ(Create(File("folder")).error, kDenied);
  // The folder is empty, and a plain remove() would delete an empty folder, so DeleteFile has to
  // tell folders from files.
  EXPECT_EQ(list_.DeleteFile(File("folder"), kind_).Error, kDenied);
  EXPECT_TRUE(std::filesystem::is_directory(File("folder")));
  EXPECT_EQ(list_.DeleteFile(File("missing.dat"), kind_).Error, kNotFound);
}

TEST_F(DiskFileListTest, ReadOnlyFilesOpenForReading) {
  Make(File("ro.dat"), Pattern(10));
  ASSERT_EQ(chmod(File("ro.dat").c_str(), 0444), 0);
  Opened o = Open(File("ro.dat"));
  ASSERT_GT(o.id, 0);
  // Root may write a file of mode 0444, so when the tests run as root this has to follow from the
  // mode bits and not from a refused open.
  EXPECT_TRUE(o.read_only);
  EXPECT_TRUE(o.read_only_attribute);
  std::uint8_t byte = 0;
  EXPECT_EQ(o.file->Write(static_cast<std::uint32_t>(o.id), &byte, 1).Error, KURA_WRITEERR);
  Close(o);
  Opened writable = Create(File("rw.dat"));
  Close(writable);
  writable = Open(File("rw.dat"));
  EXPECT_FALSE(writable.read_only);
  EXPECT_FALSE(writable.read_only_attribute);
  Close(writable);
}

// Write permission refused to us is not the read-only attribute, which
// means nobody may write: another user may still change the file, so the
// table must keep locking and watching for changes.
TEST_F(DiskFileListTest, AFileOthersMayWriteHasNoReadOnlyAttribute) {
  Make(File("theirs.dat"), Pattern(10));
  // The child may switch to another user, who must still be able to pass through the folder to
  // reach the file.
  ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
  // The group may write it; its owner and everyone else may only read.
  ASSERT_EQ(chmod(File("theirs.dat").c_str(), 0464), 0);
  // The switch of user happens in a child because it cannot be undone. Groups go first and the
  // user last, since the process loses the right to change the others with setuid. The exit code
  // names the step that failed, 1 to 5, and 0 is success.
  EXPECT_EQ(RunInChildProcess([&] {
              // Root writes anything: become a user outside the file's group.
              if (geteuid() == 0 &&
                  (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
                return 1;
              }
              // Checks the setup itself: if this user could write the file, the results below
              // would prove nothing.
              if (access(File("theirs.dat").c_str(), W_OK) == 0) return 2;
              TFileList own;
              Opened o = Open(File("theirs.dat"), false, &own);
              if (o.id <= 0) return 3;
              if (!o.read_only) return 4;
              if (o.read_only_attribute) return 5;
              return 0;
            }),
            0);
}

TEST_F(DiskFileListTest, TwoFileListsMeetInTheOperatingSystem) {
  TFileList other;
  Make(File("t.dat"), Pattern(10));
  Opened shared = Open(File("t.dat"));
  ASSERT_GT(shared.id, 0);
  EXPECT_EQ(Open(File("T.DAT"), true, &other).error, kDenied);
  Opened other_shared = Open(File("t.dat"), false, &other);
  ASSERT_GT(other_shared.id, 0);
  EXPECT_NE(other_shared.file, shared.file);
  ASSERT_TRUE(shared.file->Lock(0xFFFFFFF0, 4));
  // The first lock covers 0xFFFFFFF0 to 0xFFFFFFF3, so 0xFFFFFFF3 clashes and 0xFFFFFFF4 is free.
  // Ordinary POSIX record locks do not conflict within one process, so the refusal cannot rest on
  // those. The ranges lie far beyond the file's 10 bytes, which locks allow.
  EXPECT_FALSE(other_shared.file->Lock(0xFFFFFFF3, 1));
  EXPECT_TRUE(other_shared.file->Lock(0xFFFFFFF4, 1));
  // Close would look for this object in list_, where it is not registered. Both shared handles
  // must be gone before the exclusive open below can succeed.
  EXPECT_EQ(other.CloseFile(other_shared.file, kind_, other_shared.id).Error, 0);
  Close(shared);

  Opened exclusive = Open(File("t.dat"), true);
  ASSERT_GT(exclusive.id, 0);
  EXPECT_EQ(Open(File("t.dat"), false, &other).error, kDenied);
  Close(exclusive);
}

TEST_F(DiskFileListTest, LocksAndExclusiveOpensHoldAcrossProcesses) {
  Make(File("t.dat"), Pattern(10));
  Opened shared = Open(File("t.dat"));
  ASSERT_GT(shared.id, 0);
  ASSERT_TRUE(shared.file->Lock(0xFFFFFFFF, 1));
  // The child is a second program with its own file list.
  auto in_child = [&](auto body) {
    // The body must pass `own` on to Open, which otherwise falls back to the fixture's list_.
    return RunInChildProcess([&] {
      TFileList own;
      return body(own);
    });
  };
  // An exit code keeps just 8 bits: 11013 % 256 is 5, while a file not found would give 11010 %
  // 256 = 2, so the two stay apart.
  EXPECT_EQ(in_child([&](TFileList& own) { return Open(File("t.dat"), true, &own).error % 256; }),
            KURA_OSEACCES % 256);
  EXPECT_EQ(in_child([&](TFileList& own) {
              Opened o = Open(File("t.dat"), false, &own);
              if (o.id <= 0) return 1;
              if (o.file->Lock(0xFFFFFFFF, 1)) return 2;
              if (!o.file->Lock(0xFFFFFFFE, 1)) return 3;
              return 0;
            }),
            0);
  Close(shared);
  // Succeeds because the parent has closed its handle, which shows that the refusal above came
  // from that handle and that closing released it.
  EXPECT_EQ(in_child([&](TFileList& own) { return Open(File("t.dat"), true, &own).id > 0 ? 0 : 1; }),
            0);
}

TEST(DefaultFileListTest, CanBeReplacedAndRestored) {
  TFileList& own = DefaultFileList();
  TFileList mine;
  EXPECT_EQ(SetDefaultFileList(&mine), nullptr);
  EXPECT_EQ(&DefaultFileList(), &mine);
  // `mine` lives on the stack, so it must be uninstalled before the test ends, or DefaultFileList
  // would return a dead object to later callers.
  EXPECT_EQ(SetDefaultFileList(nullptr), &mine);
  EXPECT_EQ(&DefaultFileList(), &own);
}

}  // namespace
}  // namespace kura
