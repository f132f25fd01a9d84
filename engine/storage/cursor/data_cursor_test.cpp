/*
 * Exercises a table cursor through its life: setting flags, opening, cloning, refreshing, sorting
 * and closing, first on local tables and then against a scripted loopback server. The local tests
 * make a table through the fixture, append records by table name and watch how the cursor, the
 * shared table object and the directory's list of open tables react. Flags go in between creating
 * a cursor and opening it, since an open cursor refuses most of them. Failed opens are judged both
 * by the code raised and by what stays open afterwards. The remote test compares the frames the
 * server saw with the expected requests.
 */
#include "engine/storage/cursor/data_cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/protocol/remote_request.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/loopback_server.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/raw_file.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura {
namespace {

using testing::CursorTableTest;
using testing::Field;

class DataCursorTest : public CursorTableTest {
 protected:
  // The record-ID key of record `n` as the cursor builds it.
  std::array<std::uint8_t, kRecordIdIndexKeySize> RecordIdKey(TDataCursor& cursor,
                                                             std::uint32_t n) {
    // The record is on loan from the table until ReleaseRecord, so the key is built into a local
    // array first and returned by value; it stays valid after the buffer is given back.
    TRecord* record = nullptr;
    EXPECT_TRUE(cursor.Table()->GetRecord(nullptr, n, record, {.Forward = true}));
    std::array<std::uint8_t, kRecordIdIndexKeySize> key{};
    cursor.BuildRecordIdKey(record->GetBuffer(), record->GetBuffer(), key.data());
    cursor.Table()->ReleaseRecord(record);
    return key;
  }
};

TEST_F(DataCursorTest, FlagsAreFixedWhileOpenExceptTheResultTableFlag) {
  CreateTable("parts");
  auto cursor = OpenCursor("parts");
  // Each entry pairs a label for the trace with one setter call, so a failure names the flag that
  // was let through.
  const std::vector<std::pair<const char*, std::function<void()>>> setters = {
      {"table name", [&] { cursor->SetTableName("other"); }},
      {"exclusive", [&] { cursor->SetExclusive(true); }},
      {"clone of exclusive", [&] { cursor->SetCloneOfExclusive(true); }},
      {"read-only", [&] { cursor->SetReadOnly(true); }},
      {"in-memory", [&] { cursor->SetInMemory(true); }},
      {"temporary", [&] { cursor->SetTemporary(true); }},
      {"query source", [&] { cursor->SetQuerySource(true); }},
  };
  for (const auto& [what, set] : setters) {
    SCOPED_TRACE(what);
    try {
      set();
      // Records a failure without leaving the loop, so the remaining setters are still tried.
      ADD_FAILURE() << "no error";
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_TABLEOPEN);
      EXPECT_EQ(e.Table, "parts");
      EXPECT_EQ(e.Database, Folder());
    }
  }
  // The one flag in this test that an open cursor accepts.
  cursor->SetResultTable(true);
  EXPECT_TRUE(cursor->ResultTable());
  cursor->Close();
  // Once closed, the cursor takes a new name again, and a full path is cut down to the bare table
  // name: folder and extension are dropped.
  cursor->SetTableName("C:\\books\\other.dat");
  EXPECT_EQ(cursor->TableName(), "other");
}

TEST_F(DataCursorTest, GuardsOfSharedAndReadOnlyCursors) {
  CreateTable("parts");
  auto shared = OpenCursor("parts");
  EXPECT_EQ(RaisedCode([&] { shared->CheckExclusive(); }), KURA_NEEDEXCLACCESS);
  EXPECT_EQ(RaisedCode([&] { shared->CheckWritable(); }), 0);
  // The shared open has to end first, so that the exclusive cursor below has the table to itself.
  shared->Close();

  auto read_only = NewCursor("parts", true);
  read_only->SetReadOnly(true);
  read_only->Open();
  // The two guards are independent: exclusive use satisfies the first even though the read-only
  // flag makes the second raise.
  EXPECT_EQ(RaisedCode([&] { read_only->CheckExclusive(); }), 0);
  EXPECT_EQ(RaisedCode([&] { read_only->CheckWritable(); }), KURA_OSEACCES);
}

TEST_F(DataCursorTest, RefusedOpensLeaveTheCursorClosed) {
  CreateTable("parts");
  auto missing = NewCursor("nothing");
  EXPECT_EQ(RaisedCode([&] { missing->Open(); }), KURA_OSENOENT);
  EXPECT_FALSE(missing->IsOpen());

  auto exclusive = OpenCursor("parts", true);
  auto second = NewCursor("parts");
  EXPECT_EQ(RaisedCode([&] { second->Open(); }), KURA_OSEACCES);
  EXPECT_FALSE(second->IsOpen());

  // A clone shares the exclusive table.
  std::unique_ptr<TDataCursor> clone = exclusive->Clone();
  EXPECT_TRUE(clone->IsOpen());
  EXPECT_TRUE(clone->CloneOfExclusive());
  // Both cursors point at the same table object, which is how the clone gets in where the second
  // cursor was refused.
  EXPECT_EQ(clone->Table(), exclusive->Table());
}

TEST_F(DataCursorTest, ADeletedIndexFileIsRecreatedWithTheRecordIdIndexRebuilt) {
  CreateTable("parts");
  // A negative number stores a record marked deleted: four records are in the file, record 3 is
  // deleted and three are active.
  AppendRecords("parts", {10, 20, -30, 40});
  ASSERT_TRUE(std::filesystem::remove(File("parts.IDX")));

  auto cursor = OpenCursor("parts");
  EXPECT_TRUE(std::filesystem::exists(File("parts.IDX")));
  EXPECT_EQ(cursor->Table()->GetActiveRecordCount(), 3u);
  // The primary index went with the file: the cursor starts in record order.
  EXPECT_EQ(cursor->GetActiveIndexNumber(), kPrimaryIndexSlot);
  EXPECT_TRUE(cursor->UsesRecordOrder());
  // The range counts active records, so it ends at 3 although the file holds four.
  EXPECT_EQ(cursor->RangeEnd(), 3u);
  // Later openers do not add the keys again: a second cursor, and one that
  // opens the table again while a transaction holds it.
  auto second = OpenCursor("parts");
  EXPECT_EQ(second->Table()->GetActiveRecordCount(), 3u);
  second.reset();
  // The transaction keeps the table held across the close, so the reopen meets a table whose index
  // was already rebuilt. Adding the keys a second time would push the active count above 3.
  Directory().StartTransaction();
  cursor->Close();
  cursor->Open();
  EXPECT_EQ(cursor->Table()->GetActiveRecordCount(), 3u);
  Directory().Rollback();
  cursor->Close();

  // Written to disk: a fresh open finds every record's key, the deleted one
  // with its deleted flag.
  cursor->Open();
  // False here means that this open found the index file on disk, so the checks below test what
  // the rebuild wrote and not a second rebuild.
  EXPECT_FALSE(cursor->Table()->IndexFileRecreated());
  EXPECT_EQ(cursor->Table()->GetActiveRecordCount(), 3u);
  cursor->SetActiveIndexNumber(kRecordIdIndexSlot);
  for (std::uint32_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const auto key = RecordIdKey(*cursor, n);
    // The key's first byte is the deleted flag: 1 for record 3, appended as -30, and 0 for records
    // 1, 2 and 4.
    EXPECT_EQ(key[0], n == 3 ? 1 : 0);
    EXPECT_TRUE(cursor->KeyPointsToRecord(key.data(), n));
  }
}

TEST_F(DataCursorTest, AHeaderFaultAtTheFirstOpenClosesEverything) {
  CreateTable("parts");
  // A record length that does not fit the fields.
  testing::PatchRawFile(File("parts.DAT"), 21, {101, 0});
  auto cursor = NewCursor("parts");
  EXPECT_EQ(RaisedCode([&] { cursor->Open(); }), KURA_HEADERCORRUPT);
  EXPECT_FALSE(cursor->IsOpen());
  // The table must also be gone from the directory's list, not just from the cursor, or a failed
  // open would leave it held.
  EXPECT_TRUE(Directory().Tables().empty());
}

TEST_F(DataCursorTest, RefreshTakesInChangesAndLeavesNoReadLock) {
  CreateTable("parts");
  auto cursor = OpenCursor("parts");
  EXPECT_EQ(cursor->RangeEnd(), 0u);
  // Appended by table name and not through this cursor, whose range still ends at 0 until Refresh
  // moves it to 2.
  AppendRecords("parts", {1, 2});
  EXPECT_TRUE(cursor->TableChanged());
  cursor->Refresh();
  EXPECT_FALSE(cursor->TableChanged());
  EXPECT_EQ(cursor->RangeEnd(), 2u);
  EXPECT_FALSE(cursor->Table()->ReadLockBHeld());
}

TEST_F(DataCursorTest, AQuerySourceStartsInRecordOrder) {
  CreateTable("parts");
  auto cursor = NewCursor("parts");
  cursor->SetQuerySource(true);
  cursor->Open();
  // The table has a primary index, yet the query-source flag makes the cursor start on the record
  // order instead.
  EXPECT_EQ(cursor->GetActiveIndexNumber(), kRecordOrderIndex);
  EXPECT_TRUE(cursor->UsesRecordOrder());
  EXPECT_TRUE(cursor->Position().AtBeginning);
}

// A query source reads a table with deleted records through a rebuilt list
// of the live ones; opening it must give back the read lock that rebuild
// took, or this program's own next write waits for it until it gives up.
TEST_F(DataCursorTest, AQuerySourceOverDeletedRecordsOpensWithoutAReadLock) {
  CreateTable("parts");
  AppendRecords("parts", {1, -2});
  auto source = NewCursor("parts");
  source->SetQuerySource(true);
  source->Open();
  // Fatal on purpose: with the lock still held, the append below would wait for it.
  ASSERT_FALSE(source->Table()->ReadLockBHeld());
  AppendRecords("parts", {3});
  // Records 1 and 3 are live and record 2 is deleted, so the count is 2; the table reports the new
  // record without a Refresh.
  EXPECT_EQ(source->Table()->GetActiveRecordCount(), 2u);
}

class PasswordTest : public DataCursorTest {
 protected:
  // The session does not know the password at this point; each test decides whether the session,
  // the handler or nobody supplies it.
  void SetUp() override {
    testing::TCursorTableShape shape;
    shape.Encrypted = true;
    shape.Password = "secret";
    CreateTable("vault", shape);
  }
};

TEST_F(PasswordTest, AKnownPasswordOpensWithoutAskingTheHandler) {
  Session().AddPassword("secret");
  auto cursor = NewCursor("vault");
  int asked = 0;
  // Returning false refuses the open, so the handler would make this test fail if it were
  // consulted.
  cursor->SetPasswordEvent([&](TDataCursor&) {
    ++asked;
    return false;
  });
  cursor->Open();
  EXPECT_TRUE(cursor->IsOpen());
  EXPECT_EQ(asked, 0);
}

TEST_F(PasswordTest, ARefusedPasswordClosesTheCursor) {
  auto cursor = NewCursor("vault");
  // With no handler set, an unknown password ends in the same error as a handler that refuses.
  EXPECT_EQ(RaisedCode([&] { cursor->Open(); }), KURA_NOTSUFFTABLERIGHTS);
  int asked = 0;
  cursor->SetPasswordEvent([&](TDataCursor&) {
    ++asked;
    return false;
  });
  try {
    cursor->Open();
    ADD_FAILURE() << "opened";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_NOTSUFFTABLERIGHTS);
    EXPECT_EQ(e.Table, "vault");
  }
  // A refusal is final: the handler is not asked again within the same open.
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(cursor->IsOpen());
  // Nothing of the table stays open.
  EXPECT_TRUE(Directory().Tables().empty());
}

TEST_F(PasswordTest, AHandlerThatAddsThePasswordOpensOnlyUntilTheCursorCloses) {
  auto cursor = NewCursor("vault");
  cursor->SetPasswordEvent([&](TDataCursor&) {
    Session().AddPassword("secret");
    return true;
  });
  cursor->Open();
  EXPECT_TRUE(cursor->IsOpen());
  cursor->Close();
  // Close clears the event slots.
  Session().RemovePassword("secret");
  // Both steps before this matter. With the password still in the session the open would succeed,
  // and a handler that outlived Close would add it again and let the cursor in.
  EXPECT_EQ(RaisedCode([&] { cursor->Open(); }), KURA_NOTSUFFTABLERIGHTS);
}

TEST_F(DataCursorTest, ACloneHasTheSourcesFlagsFieldsAndPosition) {
  CreateTable("parts");
  AppendRecords("parts", {1, 2});
  auto source = NewCursor("parts");
  source->SetReadOnly(true);
  source->Open();
  std::unique_ptr<TDataCursor> clone = source->Clone();
  EXPECT_TRUE(clone->IsOpen());
  EXPECT_TRUE(clone->ReadOnly());
  // The source was opened shared, so the clone is not marked as a clone of an exclusive cursor.
  EXPECT_FALSE(clone->CloneOfExclusive());
  EXPECT_EQ(clone->GetActiveIndexNumber(), source->GetActiveIndexNumber());
  EXPECT_EQ(clone->GetCursorFieldCount(), source->GetCursorFieldCount());
  EXPECT_EQ(clone->GetField(2).Desc.Name, "Name");
  EXPECT_EQ(clone->Position().AtBeginning, source->Position().AtBeginning);
  // The clone counts as a second open of the same table; destroying it, without an explicit Close,
  // gives that open back.
  EXPECT_EQ(source->Table()->OpenCount(), 2);
  clone.reset();
  EXPECT_EQ(source->Table()->OpenCount(), 1);
}

TEST_F(DataCursorTest, SuppressingAutoIncrementNeedsAnAutoIncrementField) {
  CreateTable("plain");
  testing::TCursorTableShape counted;
  counted.Fields = {Field("Id", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
                    Field("Name", kFieldTypeString, 10)};
  CreateTable("counted", counted);
  auto plain = OpenCursor("plain");
  // Without an auto-increment field the request is ignored: no error is raised and the flag stays
  // false.
  plain->SetSuppressAutoInc(true);
  EXPECT_FALSE(plain->SuppressAutoInc());
  auto with_counter = OpenCursor("counted");
  EXPECT_TRUE(with_counter->HasAutoIncField());
  with_counter->SetSuppressAutoInc(true);
  EXPECT_TRUE(with_counter->SuppressAutoInc());
}

TEST_F(DataCursorTest, SortingRecordsNeedsExclusiveUseAndATableInRecordOrder) {
  CreateTable("keyed");
  testing::TCursorTableShape loose;
  loose.PrimaryIndex = false;
  CreateTable("loose", loose);
  for (const char* name : {"keyed", "loose"}) AppendRecords(name, {3, 1, 2});
  // Reads the records by number and not through an index, so the result shows the order in which
  // they are stored.
  auto codes = [](TDataCursor& cursor) {
    std::vector<std::int32_t> result;
    for (std::uint32_t n = 1; n <= 3; ++n) {
      TRecord* record = nullptr;
      EXPECT_TRUE(cursor.Table()->GetRecord(nullptr, n, record, {.Forward = true}));
      result.push_back(testing::GetInteger(record->GetBuffer(), cursor.Table()->GetFieldDesc(1)));
      cursor.Table()->ReleaseRecord(record);
    }
    return result;
  };
  auto by_code = [](TDataCursor& cursor) {
    TSortRequest request;
    request.KeyFields = {cursor.Table()->GetFieldDesc(1)};
    return request;
  };

  auto shared = OpenCursor("loose");
  EXPECT_EQ(RaisedCode([&] { shared->SortRecords(by_code(*shared)); }), KURA_NEEDEXCLACCESS);
  // Frees the table for the exclusive open of the same name further down.
  shared.reset();

  auto keyed = OpenCursor("keyed", true);
  // On a table with a primary index the sort raises nothing and moves nothing: the codes stay 3,
  // 1, 2.
  keyed->SortRecords(by_code(*keyed));
  EXPECT_EQ(codes(*keyed), (std::vector<std::int32_t>{3, 1, 2}));

  auto unkeyed = OpenCursor("loose", true);
  unkeyed->SortRecords(by_code(*unkeyed));
  EXPECT_EQ(codes(*unkeyed), (std::vector<std::int32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace kura

namespace kura {
namespace {

TEST(RemoteCursorTest, AServerCursorIsMadeAskedForItsTextParametersAndFreed) {
  using testing::TBytes;
  using testing::Text;
  using testing::U32;
  // Encodes a string as one length byte followed by its characters, so " ," becomes 2, space,
  // comma. The single byte limits the length to 255.
  auto short_string = [](const std::string& members) {
    TBytes bytes{static_cast<std::uint8_t>(members.size())};
    bytes.insert(bytes.end(), members.begin(), members.end());
    return bytes;
  };
  // The script answers strictly in order, one reply for each request, so the client calls below
  // must produce exactly this sequence. The handles it hands out, 42 for the directory and 9 for
  // the cursor, come back in the expected frames.
  testing::TLoopbackServer server({[&](testing::TServerPeer& peer) {
    peer.AcceptConnect(77, 33000);
    peer.Receive();  // open directory
    peer.Reply(0, {U32(42)});
    peer.Receive();  // create cursor
    peer.Reply(0, {U32(9)});
    peer.Receive();  // text-index parameters
    // The count 2 says how many stop words follow; after them come the space characters and the
    // include characters.
    peer.Reply(0, {U32(2), Text("the"), Text("and"), short_string(" ,"), short_string("xyz")});
    peer.Receive();  // free cursor
    peer.Reply(0);
    peer.Receive();  // close directory
    peer.Reply(0);
    peer.WaitForClose();
  }});
  TDataSession session(false);
  testing::UseLoopbackServer(session, server);
  session.Connect();
  TDataDirectory* dir = session.OpenDataDirectory("Books", "");
  {
    // The inner block destroys the cursor before the directory is closed, which puts the free
    // request ahead of the close request in the script.
    TDataCursor cursor(dir);
    EXPECT_EQ(cursor.RemoteHandle(), 9u);
    const TLanguageStringList& words = cursor.GetStopWords();
    ASSERT_EQ(words.Count(), 2);
    // The server sent "the" before "and", so finding "and" first shows that the list keeps its
    // words sorted.
    EXPECT_EQ(words.Strings(0), "and");
    // Stop words, space characters and include characters all come from one reply; the script has
    // no second answer for them.
    EXPECT_EQ(cursor.GetSpaceChars(), StringToCharSet(" ,"));
    EXPECT_EQ(cursor.GetIncludeChars(), StringToCharSet("xyz"));
  }
  session.CloseDataDirectory(dir);
  session.Disconnect();
  // The server's script must have ended before its failures and frames are read.
  server.Join();
  for (const std::string& failure : server.Failures()) ADD_FAILURE() << "server: " << failure;

  const auto frames = server.Frames(0);
  const std::vector<std::pair<std::uint16_t, std::vector<TBytes>>> expected = {
      {REQUEST_CREATECURSOR, {U32(42)}},
      {REQUEST_TEXTINDEXPARAMS, {U32(9)}},
      {REQUEST_FREECURSOR, {U32(9)}},
  };
  // The three extra frames are the connect and the directory open before the cursor's requests,
  // and the directory close after them. Hence the offset of 2 below: entry 0 is matched with frame
  // 2.
  ASSERT_EQ(frames.size(), expected.size() + 3);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(frames[i + 2].Header.Code, expected[i].first) << i;
    EXPECT_EQ(frames[i + 2].Params, expected[i].second) << i;
  }
}

}  // namespace
}  // namespace kura
