// The read lock a query takes and gives back for every run: whatever it
// saves of its work from one lock to the next, a journal that a killed
// writer left is rolled back before anything is read, another program's
// change and its write lock are seen as before, and the reader slots a
// forked child draws are its own.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/file_list.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/table/lock_regions.h"
#include "engine/storage/testing/other_program.h"
#include "engine/storage/testing/shared_table_fixture.h"
#include "platform/os/testing/child_process.h"

namespace kura {
namespace {

using platform::testing::RunInChildProcess;
using testing::AppendPart;
using testing::PartCode;
using testing::RunWithFaultyFilesInChild;
using testing::SharedTableTest;
using testing::TProgram;

class ReadLockTest : public SharedTableTest {
 protected:
  void SetUp() override { CreateParts({.Blobs = true}); }

  // Read locks taken and given back `times` times, finding nothing new.
  static void ReadAgainAndAgain(TDataTable& table, int times) {
    for (int i = 0; i < times; ++i) {
      EXPECT_FALSE(table.ReadLockA());
      table.ReadUnlockA();
    }
  }

  TProgram first_{Folder()};
  TProgram second_{Folder()};
};

// Another program appends a record and is killed while it writes the change
// in place, at each of its two index writes: the journal it leaves is
// rolled back by the next read lock of a program that had read the table
// again and again before, and the table reads as before the change.
TEST_F(ReadLockTest, AJournalLeftByAKilledWriterIsRolledBackBeforeTheNextRead) {
  TDataTable& reader = first_.Open();
  AppendPart(reader, 7);
  const std::string folder = Folder();
  for (int kill_at = 1; kill_at <= 2; ++kill_at) {
    SCOPED_TRACE(kill_at);
    ReadAgainAndAgain(reader, 3);
    const int killed = RunWithFaultyFilesInChild("read lock", [&](testing::TFileFaults& faults) {
      {
        TProgram program(folder);
        TDataTable& writer = program.Open();
        faults.OnlyFilesEndingWith(".IDX");
        faults.KillAtWrite(kill_at);
        AppendPart(writer, 100 + kill_at);
      }
      // Not killed: the change went through whole.
      SetDefaultFileList(nullptr);
      return 0;
    });
    ASSERT_NE(killed, 0) << "the writer was not killed";
    EXPECT_TRUE(reader.ReadLockA()) << "the roll-back is a change the reader must see";
    EXPECT_EQ(reader.GetPhysicalRecordCount(), 1u);
    EXPECT_EQ(PartCode(reader, 1), 7);
    reader.ReadUnlockA();
    ReadAgainAndAgain(reader, 2);
  }
  // The table takes changes again.
  TDataTable& writer = second_.Open();
  AppendPart(writer, 8);
  EXPECT_TRUE(reader.ReadLockA());
  EXPECT_EQ(reader.GetPhysicalRecordCount(), 2u);
  EXPECT_EQ(PartCode(reader, 2), 8);
  reader.ReadUnlockA();
}

// A program that only reads keeps no journal file open: it looks for one
// by its name in the table's folder at every read lock. The journal that a
// killed writer makes there between two of its locks is found and rolled
// back before anything is read.
TEST_F(ReadLockTest, AReaderWithoutAJournalFileFindsTheOneAKilledWriterMakes) {
  {
    TProgram filler(Folder());
    TDataTable& table = filler.Open();
    AppendPart(table, 7);
    filler.Close(table);
  }
  ASSERT_FALSE(std::filesystem::exists(Folder() + "parts.JNL")) << "the last close removed the journal";
  TDataTable& reader = first_.Open();
  ReadAgainAndAgain(reader, 3);
  const std::string folder = Folder();
  const int killed = RunWithFaultyFilesInChild("read lock", [&](testing::TFileFaults& faults) {
    {
      TProgram program(folder);
      TDataTable& writer = program.Open();
      faults.OnlyFilesEndingWith(".IDX");
      faults.KillAtWrite(1);
      AppendPart(writer, 100);
    }
    SetDefaultFileList(nullptr);
    return 0;
  });
  ASSERT_NE(killed, 0) << "the writer was not killed";
  const auto journal_in_use = [&] {
    std::array<char, 8> magic{};
    std::ifstream(folder + "parts.JNL", std::ios::binary).read(magic.data(), magic.size());
    return std::any_of(magic.begin(), magic.end(), [](char b) { return b != 0; });
  };
  ASSERT_TRUE(journal_in_use()) << "the killed writer left its journal";
  EXPECT_TRUE(reader.ReadLockA()) << "the roll-back is a change the reader must see";
  EXPECT_EQ(reader.GetPhysicalRecordCount(), 1u);
  EXPECT_EQ(PartCode(reader, 1), 7);
  reader.ReadUnlockA();
  EXPECT_FALSE(journal_in_use()) << "the journal was rolled back and emptied";
  ReadAgainAndAgain(reader, 2);
}

// Between two read locks of a program, another one changes the table or
// holds its write lock: the change is seen at the next lock (the index's
// counter, the data's, the BLOB file's), the held write lock refuses it.
TEST_F(ReadLockTest, AnotherProgramsChangesAndWriteLockAreSeenAtEveryReadLock) {
  TDataTable& reader = first_.Open();
  TDataTable& writer = second_.Open();
  ReadAgainAndAgain(reader, 2);
  for (std::int32_t code = 1; code <= 3; ++code) {
    SCOPED_TRACE(code);
    AppendPart(writer, code);
    EXPECT_TRUE(reader.ReadLockA());
    EXPECT_EQ(reader.GetPhysicalRecordCount(), static_cast<std::uint32_t>(code));
    EXPECT_EQ(PartCode(reader, static_cast<std::uint32_t>(code)), code);
    reader.ReadUnlockA();
    ReadAgainAndAgain(reader, 2);
  }
  writer.WriteLock();
  EXPECT_EQ(RaisedCode([&] { reader.ReadLockA(); }), KURA_LOCKTIMEOUT);
  EXPECT_FALSE(reader.ReadLockAHeld());
  writer.WriteUnlock();
  EXPECT_FALSE(reader.ReadLockA());
  EXPECT_TRUE(reader.ReadLockAHeld());
  reader.ReadUnlockA();
}

// The same across processes: while this program holds the write lock,
// another process's read lock is refused after its retries and leaves
// nothing held, and so is its open (which reads the headers under a read
// lock); once the lock is given back, the other process reads.
TEST_F(ReadLockTest, AnotherProcessIsRefusedTheReadLockWhileThisOneWrites) {
  TDataTable& writer = first_.Open();
  const std::string folder = Folder();
  const auto in_other_process = [&](const std::function<int(TDataTable&)>& body) {
    return RunInChildProcess([&] {
      TFileList own;
      SetDefaultFileList(&own);
      int result = 0;
      {
        TProgram program(folder);
        result = body(program.Open());
      }
      SetDefaultFileList(nullptr);
      return result;
    });
  };
  AppendPart(writer, 21);
  {
    // Opened before this program takes the write lock.
    testing::TOtherProgram reader([&](int in, int out) {
      TFileList own;
      SetDefaultFileList(&own);
      TProgram program(folder);
      TDataTable& table = program.Open();
      char signal = 1;
      if (write(out, &signal, 1) != 1 || read(in, &signal, 1) != 1) return 4;
      if (RaisedCode([&] { table.ReadLockA(); }) != KURA_LOCKTIMEOUT) return 1;
      return table.ReadLockAHeld() ? 2 : 0;
    });
    char signal = 0;
    ASSERT_EQ(read(reader.FromChild, &signal, 1), 1);
    writer.WriteLock();
    EXPECT_EQ(write(reader.ToChild, &signal, 1), 1);
    EXPECT_EQ(reader.Wait(), 0);
  }
  EXPECT_EQ(RunInChildProcess([&] {
              TFileList own;
              SetDefaultFileList(&own);
              TProgram program(folder);
              return RaisedCode([&] { program.Open(); }) == KURA_LOCKTIMEOUT ? 0 : 1;
            }),
            0);
  writer.WriteUnlock();
  EXPECT_EQ(in_other_process([](TDataTable& reader) {
              reader.ReadLockA();
              const bool read = reader.ReadLockAHeld() && reader.GetPhysicalRecordCount() == 1 &&
                                PartCode(reader, 1) == 21;
              reader.ReadUnlockA();
              return read ? 0 : 1;
            }),
            0);
}

// A forked child goes on drawing reader slots apart from its parent: drawn
// in step, the two would meet on the same slot at every read lock and wait
// for each other.
TEST(ReaderSlotTest, AForkedChildDrawsOtherSlotsThanItsParent) {
  constexpr std::size_t kDraws = 16;
  using TDraws = std::array<std::uint16_t, kDraws>;
  const auto draw = [] {
    TDraws slots{};
    for (std::uint16_t& slot : slots) slot = lock_regions::RandomReaderSlot();
    return slots;
  };
  draw();  // the parent's generator is seeded
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    const TDraws slots = draw();
    const bool sent = write(pipe_ends[1], slots.data(), sizeof slots) ==
                      static_cast<ssize_t>(sizeof slots);
    _exit(sent ? 0 : 1);
  }
  close(pipe_ends[1]);
  TDraws childs{};
  const ssize_t got = read(pipe_ends[0], childs.data(), sizeof childs);
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof childs));
  const TDraws parents = draw();
  EXPECT_NE(childs, parents);
  for (const std::uint16_t slot : parents) EXPECT_NE(slot, 0);
  for (const std::uint16_t slot : childs) EXPECT_NE(slot, 0);
}

}  // namespace
}  // namespace kura
