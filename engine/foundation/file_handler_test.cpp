/*
 * Runs one set of handler tests against disk files and memory files, then disk-only tests for
 * read-only files and for the size an exclusive handle reports. Tests start from a file of known
 * bytes, so expected values follow from the offset alone. The handlers of a test share one file
 * list, and that list is where sharing, refusal and name matching are decided. A newly created
 * file is held exclusively, so tests that need a second handle close it and open it again first.
 */
#include "engine/foundation/file_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "platform/os/testing/temp_folder.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

// The bool parameter is InMemory: false runs a test on disk files, true on memory files.
class FileHandlerTest : public platform::testing::TempFolderTest,
                        public ::testing::WithParamInterface<bool> {
 protected:
  // A handler on `name` in the test's own file list.
  std::unique_ptr<TFileHandler> Handler(const std::string& name, bool exclusive = false) {
    auto handler = std::make_unique<TFileHandler>(&list_);
    handler->InMemory = GetParam();
    handler->FileName = File(name);
    handler->Exclusive = exclusive;
    return handler;
  }
  // A handler on a new file holding `size` bytes 0, 1, 2 ...
  std::unique_ptr<TFileHandler> Created(const std::string& name, std::int32_t size) {
    // The handler comes back open exclusively with its position at the end of the bytes, because
    // CreateFile opens exclusively and Write moves the position.
    auto handler = Handler(name);
    handler->CreateFile();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // The pattern repeats every 256 bytes, so the byte at offset 900 is 900 - 3 * 256 = 132.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    handler->Write(bytes.data(), size);
    return handler;
  }

  // Handlers made in a test body are destroyed before the fixture, so the list is still there when
  // their destructors close their files.
  TFileList list_;
};

INSTANTIATE_TEST_SUITE_P(BothKinds, FileHandlerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

TEST_P(FileHandlerTest, MissingFileRaisesNotFoundWithItsName) {
  auto handler = Handler("missing.dat");
  try {
    handler->OpenFile();
    FAIL() << "opened a missing file";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_OSENOENT);
    EXPECT_EQ(e.Table, File("missing.dat"));
  }
  EXPECT_FALSE(handler->IsOpen());
  // A failed open must leave no entry behind: FileExists answers true for any listed name before
  // it looks at the disk.
  EXPECT_FALSE(list_.FileExists(File("missing.dat"), handler->Kind()));
}

TEST_P(FileHandlerTest, ShortReads) {
  auto handler = Created("t.dat", 1000);
  std::vector<std::uint8_t> buffer(512);
  EXPECT_EQ(handler->Seek(2, -100), 900);
  // Only 100 bytes remain after offset 900, so a read of 512 is short and raises unless short
  // reads are allowed.
  EXPECT_EQ(RaisedCode([&] { handler->Read(buffer.data(), 512, false); }), KURA_READERR);
  // Seeks again so that the next read does not depend on where the refused one left the position.
  handler->Seek(2, -100);
  EXPECT_EQ(handler->Read(buffer.data(), 512, true), 100);
  EXPECT_EQ(buffer[0], static_cast<std::uint8_t>(900 % 256));
  handler->Seek(0, 0);
  EXPECT_EQ(handler->Read(buffer.data(), 512, false), 512);
}

TEST_P(FileHandlerTest, ClosedHandler) {
  auto handler = Handler("t.dat");
  std::uint8_t byte = 0;
  // A code of 0 stands for nothing raised: without a file these calls do nothing or answer 0 or
  // false, while the transfers below raise.
  EXPECT_EQ(RaisedCode([&] {
              handler->Flush();
              EXPECT_EQ(handler->Seek(0, 10), 0);
              EXPECT_FALSE(handler->LockRange(true, 0, 1));
              EXPECT_EQ(handler->GetFileSize(), 0);
              handler->BeginAccess();
              handler->EndAccess();
              handler->CloseFile();
              handler->CopyToFile(File("copy.dat"), false, nullptr, 0);
            }),
            0);
  // Allowing short reads does not excuse a missing file; the read still raises.
  EXPECT_EQ(RaisedCode([&] { handler->Read(&byte, 1, true); }), KURA_READERR);
  EXPECT_EQ(RaisedCode([&] { handler->Write(&byte, 1); }), KURA_WRITEERR);
  // The copy from a closed handler must not have created its target either.
  EXPECT_FALSE(list_.FileExists(File("copy.dat"), handler->Kind()));
}

TEST_P(FileHandlerTest, OpenTwiceIsHarmlessCreateOnOpenIsRefused) {
  auto handler = Created("t.dat", 10);
  handler->CloseFile();
  // Exclusive is false here, so this open is a shared one, unlike the one CreateFile made.
  handler->OpenFile();
  const std::int32_t id = handler->HandleId();
  // A second handle would raise the file's open count and one CloseFile would no longer close it,
  // so the id has to stay the same.
  handler->OpenFile();
  EXPECT_EQ(handler->HandleId(), id);
  // The list refuses while the open count is above 0, before the file is emptied, and the
  // handler's own handle counts too.
  EXPECT_EQ(RaisedCode([&] { handler->CreateFile(); }), KURA_OSEACCES);
  EXPECT_EQ(handler->GetFileSize(), 10) << "the file is untouched";
  EXPECT_TRUE(handler->IsOpen());
}

TEST_P(FileHandlerTest, ExclusiveAndSharedHandlers) {
  // The creating handle is exclusive and would block each case below, so it is closed first.
  Created("t.dat", 10)->CloseFile();
  const struct {
    bool first_exclusive;
    bool second_exclusive;
    std::uint16_t raised;
  } cases[] = {{false, false, 0},
               {true, false, KURA_OSEACCES},
               {false, true, KURA_OSEACCES},
               {true, true, KURA_OSEACCES}};
  // Both handlers go out of scope at the end of each round, which closes the file before the next
  // pair of modes is tried.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first_exclusive << c.second_exclusive);
    auto first = Handler("t.dat", c.first_exclusive);
    // The other spelling must reach the same list entry; if it did not, the two opens would not
    // conflict.
    auto second = Handler("T.DAT", c.second_exclusive);
    first->OpenFile();
    EXPECT_EQ(RaisedCode([&] { second->OpenFile(); }), c.raised);
    EXPECT_EQ(second->IsOpen(), c.raised == 0);
    // Deleting is refused for shared holders as well: any open handle is enough.
    EXPECT_EQ(RaisedCode([&] { Handler("t.dat")->DeleteFile(); }), KURA_OSEACCES);
  }
}

TEST_P(FileHandlerTest, GetFileSizeKeepsThePosition) {
  auto handler = Created("t.dat", 300);
  handler->Seek(0, 123);
  EXPECT_EQ(handler->GetFileSize(), 300);
  // A seek of 0 from the current position reports the position without changing it.
  EXPECT_EQ(handler->Seek(1, 0), 123);
}

TEST_P(FileHandlerTest, WriteOfNothingTruncates) {
  auto handler = Created("t.dat", 300);
  handler->Seek(0, 120);
  // A count of 0 cuts the file at the position, here from 300 to 120 bytes; the buffer is not
  // needed and may be null.
  handler->Write(nullptr, 0);
  EXPECT_EQ(handler->GetFileSize(), 120);
  handler->Flush();
}

TEST_P(FileHandlerTest, PositionalTransfersLeaveThePositionAlone) {
  auto handler = Created("t.dat", 1000);
  EXPECT_EQ(handler->Seek(0, 10), 10);
  const std::uint8_t bytes[3] = {0xA1, 0xB2, 0xC3};
  handler->WriteAt(998, bytes, 3);  // grows the file by one byte
  std::uint8_t read[4] = {};
  // Offsets 997 to 1000 hold one old byte, 997 - 768 = 229, and then the three new ones.
  EXPECT_EQ(handler->ReadAt(997, read, 4), 4);
  EXPECT_EQ(read[0], 997 % 256);
  EXPECT_EQ(read[1], 0xA1);
  EXPECT_EQ(read[3], 0xC3);
  EXPECT_EQ(handler->Seek(1, 0), 10);
  // The file is now 1001 bytes long, so only offsets 999 and 1000 are left to read.
  EXPECT_EQ(handler->ReadAt(999, read, 4, true), 2);
  EXPECT_EQ(RaisedCode([&] { handler->ReadAt(999, read, 4); }), KURA_READERR);
  // A negative offset is a failed read, not a short one, so allowing short reads makes no
  // difference.
  EXPECT_EQ(RaisedCode([&] { handler->ReadAt(-1, read, 1, true); }), KURA_READERR);
  EXPECT_EQ(RaisedCode([&] { handler->WriteAt(-1, read, 1); }), KURA_WRITEERR);
  // A gap before a write, and an extension, read as zeros.
  handler->SetFileSize(500);
  // The file ended at 500, so offsets 500 to 599 become a gap and the size becomes 601 before the
  // extension to 700.
  handler->WriteAt(600, bytes, 1);
  handler->SetFileSize(700);
  EXPECT_EQ(handler->GetFileSize(), 700);
  std::vector<std::uint8_t> tail(200);
  handler->ReadAt(500, tail.data(), 200);
  // The tail starts at offset 500, so index 100 is the single byte written at 600.
  for (std::size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(tail[i], i == 100 ? 0xA1 : 0) << i;
  // The position set at the start has survived the writes, reads, cut and extension.
  EXPECT_EQ(handler->Seek(1, 0), 10);
}

TEST_P(FileHandlerTest, LocksPassThroughToTheFile) {
  auto handler = Created("t.dat", 10);
  auto other = Handler("t.dat");
  // Reopening turns the exclusive handle from CreateFile into a shared one, so that the second
  // handler can open the file.
  handler->CloseFile();
  handler->OpenFile();
  other->OpenFile();
  // The locked byte lies far beyond the 10 bytes of the file: a lock does not need data under it.
  EXPECT_TRUE(handler->LockRange(true, 0xFFFFFFFE - 5, 1));
  EXPECT_FALSE(other->LockRange(true, 0xFFFFFFFE - 5, 1));
  // The byte just below was never locked, so unlocking it fails and leaves the held lock alone.
  EXPECT_FALSE(handler->LockRange(false, 0xFFFFFFFE - 6, 1));
  EXPECT_TRUE(handler->LockRange(false, 0xFFFFFFFE - 5, 1));
  EXPECT_TRUE(other->LockRange(true, 0xFFFFFFFE - 5, 1));
}

TEST_P(FileHandlerTest, RenameAndDeleteActOnTheClosedFile) {
  auto handler = Created("t.dat", 10);
  EXPECT_EQ(RaisedCode([&] { handler->RenameFile(File("u.dat")); }), KURA_OSEACCES);
  handler->CloseFile();
  handler->RenameFile(File("u.dat"));
  // The handler takes over the new name, so the calls that follow act on the renamed file.
  EXPECT_EQ(handler->FileName, File("u.dat"));
  EXPECT_TRUE(handler->FileExists());
  EXPECT_FALSE(Handler("t.dat")->FileExists());
  handler->DeleteFile();
  EXPECT_FALSE(handler->FileExists());
  EXPECT_EQ(RaisedCode([&] { handler->DeleteFile(); }), KURA_OSENOENT);
}

TEST_P(FileHandlerTest, CopiesBothWays) {
  auto source = Created("source.dat", 150000);
  std::vector<std::uint16_t> reported;
  source->CopyToFile(File("copy.dat"), false, [&](std::uint16_t p) { reported.push_back(p); }, 10);
  // Blocks of 65536 bytes reach 43.7, 87.4 and 100 percent of 150000, which round to 44, 87 and
  // 100; each is at least 10 above the last one reported.
  EXPECT_EQ(reported, (std::vector<std::uint16_t>{44, 87, 100}));
  // Copying a file onto itself is refused because the source is open, before it could be emptied
  // as the target.
  EXPECT_EQ(RaisedCode([&] { source->CopyToFile(File("source.dat"), false, nullptr, 0); }),
            KURA_OSEACCES);

  // Copying a shorter file over a longer one leaves nothing of the old tail.
  auto destination = Created("dest.dat", 200000);
  // The copy opens its source exclusively, so this also shows that CopyToFile closed copy.dat when
  // it was done.
  destination->CopyFromFile(File("copy.dat"), false, nullptr, 0);
  EXPECT_EQ(destination->GetFileSize(), 150000);
  std::vector<std::uint8_t> bytes(150000);
  destination->Seek(0, 0);
  destination->Read(bytes.data(), 150000, false);
  // Offset 149999 lies in the last, partial block of 18928 bytes, so the end of the copy is
  // checked too.
  EXPECT_EQ(bytes[149999], static_cast<std::uint8_t>(149999 % 256));
  EXPECT_EQ(RaisedCode([&] { destination->CopyFromFile(File("none.dat"), false, nullptr, 0); }),
            KURA_OSENOENT);
}

TEST(DiskFileHandlerTest, WritesToAReadOnlyFileFail) {
  platform::testing::TempFolder folder;
  TFileList list;
  {
    // The inner scope closes the exclusive handle at its end; otherwise the open below would be
    // refused.
    TFileHandler maker(&list);
    maker.FileName = folder.File("ro.dat");
    maker.CreateFile();
    maker.Write("abc", 3);
  }
  ASSERT_EQ(chmod(folder.File("ro.dat").c_str(), 0444), 0);
  TFileHandler handler(&list);
  handler.FileName = folder.File("ro.dat");
  // The open itself succeeds by falling back to read-only access; only the writes fail later.
  handler.OpenFile();
  EXPECT_TRUE(handler.OpenedReadOnly());
  EXPECT_TRUE(handler.ReadOnlyAttribute());
  EXPECT_EQ(RaisedCode([&] { handler.Write("x", 1); }), KURA_WRITEERR);
  EXPECT_EQ(RaisedCode([&] { handler.Write(nullptr, 0); }), KURA_WRITEERR) << "nor truncate";
  // The source is opened before anything is written, so a missing source is reported rather than
  // the write error.
  EXPECT_EQ(RaisedCode([&] { handler.CopyFromFile(folder.File("none.dat"), false, nullptr, 0); }),
            KURA_OSENOENT);
  {
    TFileHandler other(&list);
    other.FileName = folder.File("other.dat");
    other.CreateFile();
    other.Write("defg", 4);
  }
  EXPECT_EQ(RaisedCode([&] { handler.CopyFromFile(folder.File("other.dat"), false, nullptr, 0); }),
            KURA_WRITEERR)
      << "a copy that cannot be written is not reported as done";
  // The source has 4 bytes and the file still has 3, so neither the copy nor the truncation
  // changed it.
  EXPECT_EQ(handler.GetFileSize(), 3);
}

// A file open exclusively keeps its size from its own writes instead of
// asking the system for it (a commit asks it of every file it changes): after
// every kind of change, and after a write that fails part-way, the size it
// gives is the one on disk.
TEST(DiskFileHandlerTest, AnExclusiveFileKeepsItsSizeThroughEveryChange) {
  platform::testing::TempFolder folder;
  TFileList list;
  TFileHandler handler(&list);
  handler.FileName = folder.File("x.dat");
  handler.Exclusive = true;
  handler.CreateFile();
  const auto on_disk = [&] {
    // Asks the system by name, past the handler, so the two sizes come from separate sources.
    struct stat st {};
    return stat(folder.File("x.dat").c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  };
  const std::vector<std::uint8_t> bytes(300, 7);
  const TWritePiece pieces[] = {{bytes.data(), 100}, {bytes.data(), 50}};
  // The changes run in this order on one file, each starting from the size the previous one left:
  // the gathered write ends at 2000 + 150 = 2150, the write after the cut to 500 ends at 530, and
  // the last entry leaves 100.
  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"write at the pointer", [&] { handler.Write(bytes.data(), 300); }},
      {"positional write inside", [&] { handler.WriteAt(10, bytes.data(), 20); }},
      {"positional write past the end", [&] { handler.WriteAt(1000, bytes.data(), 30); }},
      {"nothing written past the end", [&] { handler.WriteAt(1500, bytes.data(), 0); }},
      {"gathered write past the end", [&] { handler.WriteGatheredAt(2000, pieces); }},
      {"cut", [&] { handler.SetFileSize(500); }},
      {"positional write after the cut", [&] { handler.WriteAt(490, bytes.data(), 40); }},
      {"extended", [&] { handler.SetFileSize(4096); }},
      {"truncated at the pointer", [&] { handler.Seek(0, 100); handler.Write(nullptr, 0); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    c.make();
    EXPECT_EQ(handler.GetFileSize(), on_disk());
    // Ends at byte 60, inside even the smallest size of 100, so this write must not change the
    // size.
    handler.WriteAt(50, bytes.data(), 10);
    EXPECT_EQ(handler.GetFileSize(), on_disk());
  }

  // A write the system stops part-way at the size limit.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write come back with an error
  // instead.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  // Copying the saved limits keeps the hard limit, so the soft one can be raised again afterwards.
  struct rlimit limited = saved;
  limited.rlim_cur = 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The write would end at 8300, but only 192 of its 300 bytes fit below the limit, and a partial
  // write raises like a failed one.
  EXPECT_EQ(RaisedCode([&] { handler.WriteAt(8000, bytes.data(), 300); }), KURA_WRITEERR);
  // The limit and the signal handling belong to the whole process, so both are put back before the
  // checks and later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(on_disk(), 8192) << "the write went part of the way";
  EXPECT_EQ(handler.GetFileSize(), 8192);
}

TEST(DefaultFileHandlerTest, UsesTheDefaultFileList) {
  TFileHandler handler;
  handler.InMemory = true;
  handler.FileName = "default-list.dat";
  handler.CreateFile();
  // Asks the default list directly, in other letter case, to show that the handler without a list
  // used this one.
  EXPECT_TRUE(DefaultFileList().FileExists("DEFAULT-LIST.DAT", TFileKind::Memory));
  handler.CloseFile();
  // A closed memory file stays in its list, so it is deleted to keep it out of the process-wide
  // list.
  handler.DeleteFile();
  EXPECT_FALSE(DefaultFileList().FileExists("default-list.dat", TFileKind::Memory));
}

}  // namespace
}  // namespace kura
