/*
 * Checks how a directory shares table objects, refuses conflicting opens, picks temporary names
 * and runs transactions over several tables. Most tests drive program_ and bring in a second
 * TProgram on the same folder, either to hold a lock that the directory must respect or to read
 * what has really reached the files. The remote test runs against a scripted server and compares
 * the frames it received. The write-failure test repeats one commit with a failure at each of its
 * writes, and the last test counts what a server-side directory frees.
 */
#include "engine/storage/session/data_directory.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/foundation/os_questions.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/session/engine_startup.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/table/lock_regions.h"
#include "engine/storage/protocol/remote_request.h"
#include "engine/storage/testing/loopback_server.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/shared_table_fixture.h"

namespace kura {
namespace {

using testing::AppendPart;
using testing::AppendPartBuffered;
using testing::PartCode;
using testing::SharedTableTest;
using testing::TProgram;

class DataDirectoryTest : public SharedTableTest {
 protected:
  // Returns nullptr when the open raises, because the directory clears its out parameter before
  // anything else. The code, 0 for success, goes to the caller only if result is given; without it
  // a failure shows up as the null table alone.
  TDataTable* OpenTable(std::string_view name, const TOpenMode& mode = {},
                        std::uint16_t* result = nullptr) {
    TDataTable* table = nullptr;
    const std::uint16_t r = RaisedCode([&] { program_.Directory().OpenTable(name, table, mode); });
    if (result != nullptr) *result = r;
    return table;
  }
  void Close(TDataTable* table) {
    EXPECT_NO_THROW(program_.Directory().CloseTable(table, false, {}));
  }

  // Built after the base class, whose Folder() it needs, and destroyed before it.
  TProgram program_{Folder()};
};

TEST_F(DataDirectoryTest, OneTableObjectPerNameAndMemoryFlag) {
  CreateParts({}, "CUSTOMER");
  TDataTable* upper = OpenTable("CUSTOMER");
  // FindTable trims blanks and compares with SameName, so the trailing blank and the other case
  // still lead to the table that is already open.
  TDataTable* lower = OpenTable("customer ");
  EXPECT_EQ(upper, lower);
  EXPECT_EQ(upper->OpenCount(), 2);

  // An in-memory table of the same name is another table.
  TTableFilesDefinition definition;
  const std::vector<TFieldDescriptor> fields = {upper->GetFieldDesc(1)};
  definition.Fields = fields;
  TDataTable* memory = nullptr;
  ASSERT_NO_THROW(
      program_.Directory().GetTableForCreate("CUSTOMER", memory, {.InMemory = true}, definition));
  EXPECT_NE(memory, upper);
  EXPECT_TRUE(program_.Directory().TableExists("customer", true));
  Close(memory);
  // Two opens need two closes: this one takes the count from 2 to 1 and the table stays listed,
  // the next takes it to 0 and frees the object.
  Close(upper);
  EXPECT_EQ(program_.Directory().Tables().size(), 1u);
  Close(lower);
  EXPECT_TRUE(program_.Directory().Tables().empty());
  // The object is already freed here. CloseTable may still be given its pointer because it only
  // compares the address with its list, and it raises before it would read the table.
  EXPECT_EQ(RaisedCode([&] { program_.Directory().CloseTable(lower, false, {}); }), KURA_OSENOENT);
}

TEST_F(DataDirectoryTest, ExclusiveOpensAreRefusedExceptForAClone) {
  CreateParts();
  TDataTable* exclusive = OpenTable("parts", {.Exclusive = true});
  ASSERT_NE(exclusive, nullptr);
  struct Case {
    bool exclusive;
    bool clone;
    std::uint16_t result;
  };
  // Against an exclusive holder, a shared open and a second exclusive one are both refused. Only
  // the clone flag passes, and it yields the same object with its count raised to 2, which the
  // Close in the loop takes back to 1.
  for (const Case c : {Case{false, false, KURA_OSEACCES}, Case{true, false, KURA_OSEACCES},
                       Case{false, true, 0}}) {
    // Starts at a value no case expects, so a code that was never stored cannot pass for success.
    std::uint16_t result = 1;
    TDataTable* table =
        OpenTable("parts", {.Exclusive = c.exclusive, .CloneOfExclusive = c.clone}, &result);
    EXPECT_EQ(result, c.result);
    if (result == 0) {
      EXPECT_EQ(table, exclusive);
      Close(table);
    }
  }
  Close(exclusive);
  // A shared table refuses an exclusive open in turn.
  TDataTable* shared = OpenTable("parts");
  std::uint16_t result = 0;
  // The refusal comes before the table's own Open, so the count stays at 1 and the single Close
  // below is enough.
  OpenTable("parts", {.Exclusive = true}, &result);
  EXPECT_EQ(result, KURA_OSEACCES);
  Close(shared);
}

TEST_F(DataDirectoryTest, DeleteAndRenameRefuseATableInUse) {
  CreateParts();
  CreateParts({}, "spare");
  TDataTable* table = OpenTable("parts");
  EXPECT_EQ(RaisedCode([&] { program_.Directory().DeleteTable("PARTS", false); }), KURA_OSEACCES);
  EXPECT_EQ(
      RaisedCode([&] { program_.Directory().RenameTable("parts", "other", {.InMemory = false}); }),
      KURA_OSEACCES);
  Close(table);

  // The close above took the table off the list, so the rename works through a table object made
  // only for this call.
  ASSERT_NO_THROW(program_.Directory().RenameTable("parts", "other", {.InMemory = false}));
  EXPECT_FALSE(program_.Directory().TableExists("parts", false));
  EXPECT_TRUE(program_.Directory().TableExists("other.DAT", false));
  ASSERT_NO_THROW(program_.Directory().DeleteTable("spare", false));
  EXPECT_TRUE(Bytes("spare.DAT").empty());
  EXPECT_TRUE(Bytes("spare.IDX").empty());
}

TEST_F(DataDirectoryTest, TemporaryNamesStartFromTheThreadIdAndSkipTakenOnes) {
  const std::string prefix = std::to_string(OSGetCurrentThreadId()).substr(0, 5);
  const std::string first = program_.Directory().GetTempTableName(false);
  // The prefix is at most five digits of the thread id: for id 123456 it is 12345, and the first
  // name is 123450.DAT.
  EXPECT_EQ(first, prefix + "0.DAT");
  // GetTempTableName reserves nothing, so a file must exist before the next call moves on to 1.
  // One byte will do, since only the file's existence is tested.
  std::ofstream(File(first)).put('x');
  EXPECT_EQ(program_.Directory().GetTempTableName(false), prefix + "1.DAT");
  // Memory tables have a counter of their own, still at 0, and the file on disk does not count for
  // them.
  EXPECT_EQ(program_.Directory().GetTempTableName(true), prefix + "0.DAT");
}

TEST_F(DataDirectoryTest, ATableClosedDuringATransactionStaysUntilTheCommit) {
  CreateParts();
  TDataTable* table = OpenTable("parts");
  program_.Directory().StartTransaction();
  AppendPartBuffered(*table, 1);
  // The open count drops to 0, but the running transaction keeps the object listed together with
  // its buffered record.
  Close(table);
  ASSERT_EQ(program_.Directory().Tables().size(), 1u);
  EXPECT_TRUE(table->IsOpen());
  // Once the table has ended its commit with nobody having it open, the directory closes and frees
  // it, so the old pointer must not be used below this line.
  program_.Directory().Commit();
  EXPECT_TRUE(program_.Directory().Tables().empty());
  TDataTable* reopened = OpenTable("parts");
  EXPECT_EQ(PartCode(*reopened, 1), 1);
  Close(reopened);
}

TEST_F(DataDirectoryTest, AnIntermediateCommitWritesAndKeepsTheTransaction) {
  CreateParts();
  TDataTable* table = OpenTable("parts");
  program_.Directory().StartTransaction();
  AppendPartBuffered(*table, 1);
  program_.Directory().Commit({.Final = false});
  EXPECT_TRUE(table->TransactionActive());
  EXPECT_FALSE(table->WriteLockHeld());
  // The directory clears its own flag at the end of an intermediate commit too; only the table's
  // transaction goes on. That is why StartTransaction is called again below: it would return at
  // once if the flag were still set.
  EXPECT_FALSE(program_.Directory().InTransaction());
  // Written, though the transaction goes on.
  TProgram other(Folder());
  TDataTable& seen = other.Open();
  EXPECT_EQ(seen.GetPhysicalRecordCount(), 1u);
  other.Close(seen);

  program_.Directory().StartTransaction();
  AppendPartBuffered(*table, 2);
  program_.Directory().Commit();
  EXPECT_FALSE(table->TransactionActive());
  EXPECT_EQ(PartCode(*table, 2), 2);
  Close(table);
}

// A commit that keeps the transaction going writes every table changed
// since its last commit and passes by the others: another program reading
// one of those (its read lock keeps writers out) does not stop the commit.
TEST_F(DataDirectoryTest, AnIntermediateCommitWritesEveryChangedTableAndPassesByTheOthers) {
  CreateParts({}, "first");
  CreateParts({}, "second");
  TDataTable* first = OpenTable("first");
  TDataTable* second = OpenTable("second");
  struct TStep {
    int FirstAppends;
    int SecondAppends;
    const char* Reading;  // a table another program reads during the commit
  };
  // A table is only read in steps that do not change it. In {1, 0, "second"} the commit locks
  // first alone, so the reader of second is not in its way; in the two {0, 0} steps it locks
  // neither table. The opening step changes both and therefore has no reader.
  const TStep steps[] = {
      {1, 1, nullptr}, {1, 0, "second"}, {0, 1, "first"}, {0, 0, "first"}, {2, 0, "second"}, {0, 0, "second"},
  };
  // Each total is also the code of the record just appended, so the nth record holds code n. The
  // steps leave first at 4 and second at 2, and the append after the loop takes second to 3.
  std::uint32_t first_count = 0;
  std::uint32_t second_count = 0;
  program_.Directory().StartTransaction();
  for (const TStep& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.FirstAppends << "/" << step.SecondAppends);
    for (int i = 0; i < step.FirstAppends; ++i) AppendPartBuffered(*first, static_cast<int>(++first_count));
    for (int i = 0; i < step.SecondAppends; ++i) AppendPartBuffered(*second, static_cast<int>(++second_count));
    {
      TProgram reader(Folder());
      TDataTable* reading = step.Reading != nullptr ? &reader.Open(step.Reading) : nullptr;
      if (reading != nullptr) reading->ReadLockA();
      // A commit that tried to lock the table being read would raise KURA_LOCKTIMEOUT, so a code
      // of 0 shows that the table was passed by.
      EXPECT_EQ(RaisedCode([&] { program_.Directory().Commit({.Final = false}); }), 0);
      if (reading != nullptr) {
        reading->ReadUnlockA();
        reader.Close(*reading);
      }
    }
    TProgram other(Folder());
    TDataTable& seen_first = other.Open("first");
    TDataTable& seen_second = other.Open("second");
    EXPECT_EQ(seen_first.GetPhysicalRecordCount(), first_count);
    EXPECT_EQ(seen_second.GetPhysicalRecordCount(), second_count);
    other.Close(seen_first);
    other.Close(seen_second);
    // Sets the directory's flag again after the intermediate commit. The call made in the last
    // step serves the final commit below the loop.
    program_.Directory().StartTransaction();
  }
  AppendPartBuffered(*second, static_cast<int>(++second_count));
  // A final commit passes by no table, so first is locked and ended as well, although only second
  // has changed since the last one.
  program_.Directory().Commit();
  EXPECT_EQ(PartCode(*first, first_count), static_cast<int>(first_count));
  EXPECT_EQ(PartCode(*second, second_count), static_cast<int>(second_count));
  Close(first);
  Close(second);
}

TEST_F(DataDirectoryTest, ARollbackLeavesTheFilesAsTheyWere) {
  CreateParts({.Blobs = true});
  CreateParts({}, "other");
  TDataTable* parts = OpenTable("parts");
  TDataTable* other = OpenTable("other");
  // Written outside a transaction, so this one record is what the rollback must bring back.
  AppendPart(*parts, 1);
  // Despite its name, it reads the files anew at each call; the first result is the reference for
  // the three comparisons below.
  const auto before = [&] {
    return std::vector<std::vector<std::uint8_t>>{Bytes("parts.DAT"), Bytes("parts.IDX"),
                                                  Bytes("parts.BLB"), Bytes("other.DAT"),
                                                  Bytes("other.IDX")};
  };
  const auto files = before();
  program_.Directory().StartTransaction();
  // Puts 198 buffered records into each table, codes 2 to 199.
  for (std::int32_t code = 2; code < 200; ++code) {
    AppendPartBuffered(*parts, code);
    AppendPartBuffered(*other, code);
  }
  TRecord* first = nullptr;
  ASSERT_TRUE(parts->GetRecord(nullptr, 1, first, {.Forward = true}));
  parts->DeleteRecord(first);
  parts->ReleaseRecord(first);
  // Even a flush that forces all three headers must keep the changes away from the files while the
  // transaction runs.
  parts->Flush({.ForceDataHeader = true, .ForceIndexHeader = true, .ForceBlobHeader = true});
  EXPECT_EQ(before(), files);
  program_.Directory().Rollback();
  EXPECT_EQ(before(), files);
  EXPECT_EQ(parts->GetPhysicalRecordCount(), 1u);
  EXPECT_EQ(PartCode(*parts, 1), 1);
  EXPECT_EQ(other->GetActiveRecordCount(), 0u);
  Close(parts);
  Close(other);
  // Closing must not write leftovers of the rolled-back changes either.
  EXPECT_EQ(before(), files);
}

// A commit that cannot have every table's write lock gives back the ones it
// took, and the transaction can still be rolled back.
TEST_F(DataDirectoryTest, ACommitThatCannotLockEveryTableReleasesTheLocksItTook) {
  CreateParts({}, "first");
  CreateParts({}, "second");
  TDataTable* first = OpenTable("first");
  TDataTable* second = OpenTable("second");
  program_.Directory().StartTransaction();
  AppendPartBuffered(*first, 1);
  AppendPartBuffered(*second, 1);
  // Another program reads the first table: its reader slot keeps the commit
  // (which locks the last table first) from the first table's writer region.
  TProgram reader(Folder());
  TDataTable& reading = reader.Open("first");
  reading.ReadLockA();
  // Locks are taken from the last opened table back: second is locked, then first times out on the
  // reader's slot. The commit gives second's lock back and passes on the timeout, not an error
  // from the unlocking.
  EXPECT_EQ(RaisedCode([&] { program_.Directory().Commit(); }), KURA_LOCKTIMEOUT);
  EXPECT_FALSE(first->WriteLockHeld() || second->WriteLockHeld());
  EXPECT_TRUE(RangeFree("second.IDX", lock_regions::kWriterRegionOffset,
                        lock_regions::kWriterRegionLength));
  // The commit raised before writing or ending anything, so the transaction is still there to be
  // retried or rolled back.
  EXPECT_TRUE(second->TransactionActive());
  program_.Directory().Rollback();
  EXPECT_TRUE(RangeFree("second.DAT", lock_regions::kHeaderSemaphoreOffset));
  EXPECT_EQ(second->GetPhysicalRecordCount(), 0u);
  reading.ReadUnlockA();
  reader.Close(reading);
  Close(first);
  Close(second);
}

TEST_F(DataDirectoryTest, AStartThatFailsOnOneTableRollsBackEveryTable) {
  CreateParts({}, "first");
  CreateParts({}, "second");
  TDataTable* first = OpenTable("first");
  TDataTable* second = OpenTable("second");
  // Another program is writing the second table.
  TProgram writer(Folder());
  TDataTable& writing = writer.Open("second");
  writing.WriteLock();
  // Tables start in the order they were opened: first begins its transaction, then second times
  // out against the writer. The directory rolls both back, drops errors from that, and reports the
  // timeout.
  EXPECT_EQ(RaisedCode([&] { program_.Directory().StartTransaction(); }), KURA_LOCKTIMEOUT);
  EXPECT_FALSE(program_.Directory().InTransaction());
  EXPECT_FALSE(first->TransactionActive() || second->TransactionActive());
  EXPECT_TRUE(RangeFree("first.DAT", lock_regions::kHeaderSemaphoreOffset));
  writing.WriteUnlock();
  writer.Close(writing);
  // The same call succeeds once the writer has gone, which shows that the failed start left
  // nothing behind to block it.
  program_.Directory().StartTransaction();
  EXPECT_TRUE(first->TransactionActive() && second->TransactionActive());
  program_.Directory().Rollback();
  Close(first);
  Close(second);
}

// A table whose transaction cannot take its lock, because another program
// is in the middle of a change, has not begun one: the rollback of the
// failed start reads nothing of it without a lock (it would see the other
// program's change half-done) and tells its cursors of no changes given up.
TEST_F(DataDirectoryTest, AStartThatCannotLockATableReadsNothingOfItUnlocked) {
  CreateParts({}, "parts");
  TDataTable* parts = OpenTable("parts");
  const TUpdateCounters seen = parts->GetUpdateCounters();
  TProgram writer(Folder());
  TDataTable& writing = writer.Open("parts");
  writing.WriteLock();
  // The writer still holds its lock, so this append is a change in progress that the other program
  // must not look at yet.
  AppendPartBuffered(writing, 1);
  EXPECT_EQ(RaisedCode([&] { program_.Directory().StartTransaction(); }), KURA_LOCKTIMEOUT);
  EXPECT_FALSE(parts->TransactionActive());
  EXPECT_EQ(parts->GetUpdateCounters(), seen);
  EXPECT_EQ(parts->GetPhysicalRecordCount(), 0u);
  writing.WriteUnlock();
  writer.Close(writing);
  // Under a lock of its own the table sees the finished change.
  parts->ReadLockA();
  EXPECT_EQ(parts->GetPhysicalRecordCount(), 1u);
  parts->ReadUnlockA();
  program_.Directory().StartTransaction();
  EXPECT_TRUE(parts->TransactionActive());
  program_.Directory().Rollback();
  Close(parts);
}

TEST(RemoteDirectoryTest, TransactionsAndTableQuestionsGoToTheServer) {
  using testing::TBytes;
  using testing::Text;
  using testing::U32;
  using testing::U8;
  testing::TLoopbackServer server({[&](testing::TServerPeer& peer) {
    peer.AcceptConnect(77, 30300);
    peer.Receive();  // open directory
    peer.Reply(0, {U32(42)});
    // Only three replies for four transaction calls: the second start is made without a request.
    // If it did send one, the script would be out of step from there on.
    for (int i = 0; i < 3; ++i) {  // start, commit, rollback
      peer.Receive();
      peer.Reply(0);
    }
    peer.Receive();  // table exists
    peer.Reply(0, {U8(1)});
    peer.Receive();  // close directory
    peer.Reply(0);
    peer.WaitForClose();
  }});
  TDataSession session(false);
  testing::UseLoopbackServer(session, server);
  session.Connect();
  TDataDirectory* dir = session.OpenDataDirectory("Books", "");
  dir->StartTransaction();
  EXPECT_TRUE(dir->InTransaction());
  dir->Commit({.ForceFlush = true});
  dir->StartTransaction(true);  // no request
  dir->Rollback();
  EXPECT_TRUE(dir->TableExists("Ledger", true));
  session.CloseDataDirectory(dir);
  session.Disconnect();
  server.Join();
  for (const std::string& failure : server.Failures()) ADD_FAILURE() << "server: " << failure;

  const auto frames = server.Frames(0);
  const std::vector<std::pair<std::uint16_t, std::vector<TBytes>>> expected = {
      {REQUEST_STARTTRANSACTION, {U32(42)}},
      {REQUEST_COMMIT, {U32(42), U8(1), U8(1)}},
      {REQUEST_ROLLBACK, {U32(42)}},
      {REQUEST_TABLEEXISTS, {U32(42), Text("Ledger"), U8(1)}},
  };
  // The four expected frames lie between the connect and open requests in front and the close
  // request behind: 4 + 3 = 7 frames, with the first expected one at index 2.
  ASSERT_EQ(frames.size(), expected.size() + 3);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(frames[i + 2].Header.Code, expected[i].first) << i;
    EXPECT_EQ(frames[i + 2].Params, expected[i].second) << i;
  }
}

// A commit whose writes fail is a failure: it raises, ends the transaction
// holding no lock, and what it could not write is not written later either;
// also when the transaction's records outgrew the record cache.
TEST_F(SharedTableTest, ACommitWhoseWriteFailsRaisesAndHoldsNoLock) {
  // Declared in this order so that they end in reverse: the default file list is given back first,
  // then the faulty list goes, and last the faults it works with.
  testing::TFileFaults faults;
  testing::TFaultyFileList files(faults);
  testing::TDefaultFileListScope use(files);
  std::uint32_t cached_records = 0;  // 0: the session's default
  // Makes one pass over newly created files. With fail_at 0 all writes succeed and the result is
  // how many the commit made; with k above 0 the kth of them fails.
  const auto run = [&](int fail_at) {
    CreateParts({.Blobs = true});
    TProgram program(Folder());
    TDataSession& session = program.Session();
    if (cached_records != 0) {
      session.SetBufferLimits(session.DataBufferSize(), cached_records, session.IndexBufferSize(),
                              session.BlobBufferSize(), session.BlobBufferCount());
    }
    TDataTable& table = program.Open();
    AppendPart(table, 1);
    program.Directory().StartTransaction();
    for (std::int32_t code = 2; code <= 40; ++code) AppendPartBuffered(table, code);
    if (cached_records != 0) {
      EXPECT_GT(table.DataFile().RecordCacheSize(), cached_records) << "the cache grew";
    }
    // Set just before the commit, so that the fault hits one of the commit's writes and not one of
    // the buffered appends.
    if (fail_at > 0) faults.FailWrite(fail_at);
    else faults.Clear();
    const std::uint16_t code = RaisedCode([&] { program.Directory().Commit(); });
    const int writes = faults.Writes();
    EXPECT_EQ(code, fail_at > 0 ? KURA_WRITEERR : 0);
    // Writing works again before the flush and the close. A change left over from the failed
    // commit would then reach the file and show up in the comparison with after.
    faults.Clear();
    EXPECT_FALSE(program.Directory().InTransaction());
    EXPECT_FALSE(table.TransactionActive() || table.WriteLockHeld());
    EXPECT_TRUE(RangeFree("parts.DAT", lock_regions::kHeaderSemaphoreOffset));
    for (const char* name : {"parts.IDX", "parts.BLB"}) {
      EXPECT_TRUE(RangeFree(name, lock_regions::kWriterRegionOffset,
                            lock_regions::kWriterRegionLength))
          << name;
    }
    const std::vector<std::uint8_t> after = Bytes("parts.DAT");
    table.Flush({.ClearCaches = true});
    program.Close(table);
    EXPECT_EQ(Bytes("parts.DAT"), after);
    // What was committed before the transaction is still there.
    TProgram reader(Folder());
    TDataTable& again = reader.Open();
    EXPECT_EQ(PartCode(again, 1), 1);
    // Record 40 is promised only when no write failed; record 1 was stored before the transaction
    // and must survive in both cases.
    if (fail_at == 0) {
      EXPECT_EQ(PartCode(again, 40), 40);
    }
    reader.Close(again);
    return writes;
  };
  for (const std::uint32_t cache : {0u, 4u}) {
    SCOPED_TRACE(cache);
    cached_records = cache;
    // The pass without a fault measures the commit, and the loop then fails each write in turn: a
    // commit of 5 writes leads to run(1) through run(5). The limit of 4 records repeats this with
    // a cache that the 39 appends outgrow.
    const int writes = run(0);
    ASSERT_GT(writes, 0);
    for (int k = 1; k <= writes; ++k) {
      SCOPED_TRACE(k);
      run(k);
    }
  }
}

// A directory of a server-side session keeps the cursors and statements
// working in it and frees those still there when it goes; a client's keeps
// none.
class ServerDirectoryTest : public platform::testing::TempFolderTest {
 protected:
  ServerDirectoryTest() { InitializeEngine(); }
  ~ServerDirectoryTest() override { ShutdownEngine(); }
};

class TCountedStatement : public TDirectoryStatement {
 public:
  TCountedStatement(TDataDirectory* dir, int& freed) : dir_(dir), freed_(freed) {
    dir_->AddStatement(this);
  }
  // Unregisters even when the directory itself is freeing it. The directory has taken the entry
  // off its list by then, so RemoveStatement finds nothing and the object is freed once.
  ~TCountedStatement() override {
    dir_->RemoveStatement(this);
    ++freed_;
  }

 private:
  TDataDirectory* dir_;
  int& freed_;
};

TEST_F(ServerDirectoryTest, KeepsItsCursorsAndStatementsAndFreesThoseLeft) {
  TDataSession server(true);
  TDataDirectory* dir = server.OpenDataDirectory("Books", Folder());
  auto kept = std::make_unique<TDataCursor>(dir);
  auto* left = new TDataCursor(dir);
  EXPECT_EQ(dir->Cursors(), (std::vector<TDirectoryCursor*>{kept.get(), left}));
  kept.reset();
  EXPECT_EQ(dir->Cursors(), (std::vector<TDirectoryCursor*>{left}));
  int freed = 0;
  delete new TCountedStatement(dir, freed);
  EXPECT_TRUE(dir->Statements().empty());
  // Not held here on purpose: the directory's list has the only pointer, and closing the directory
  // has to free it.
  new TCountedStatement(dir, freed);
  // Frees the cursor and the statement left (a leak otherwise).
  server.CloseDataDirectory(dir);
  // One statement was deleted by hand and one freed by the directory.
  EXPECT_EQ(freed, 2);

  TDataSession client(false);
  TDataDirectory* client_dir = client.OpenDataDirectory("Books", Folder());
  {
    // The block ends both objects before the directory is closed, since a client's directory does
    // not free them and the statement's destructor still calls into it.
    TDataCursor cursor(client_dir);
    TCountedStatement statement(client_dir, freed);
    EXPECT_TRUE(client_dir->Cursors().empty());
    EXPECT_TRUE(client_dir->Statements().empty());
  }
  client.CloseDataDirectory(client_dir);
}

}  // namespace
}  // namespace kura
