// Cursors of a remote session against a loopback server that plays a table:
// the requests each operation sends, the cursor state read back from the
// replies, and replies a lying server makes up.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/exp_token_serial.h"
#include "engine/foundation/key_encoding.h"
#include "engine/foundation/testing/expression_trees.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_header.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/cursor/filter.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/loopback_server.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura {
namespace {

using testing::F64;
using testing::TBytes;
using testing::Text;
using testing::TLoopbackServer;
using testing::TServerPeer;
using testing::U16;
using testing::U32;
using testing::U8;

// The three handles differ so that the frame checks tell a request to the directory, to the cursor
// and to its clone apart by their first param alone.
constexpr std::uint32_t kDirHandle = 42;
constexpr std::uint32_t kCursorHandle = 7;
constexpr std::uint32_t kCloneHandle = 8;

// What the server says of where a cursor stands.
struct TState {
  // The defaults are a freshly opened cursor: before the first of three records, with no range and
  // no key. An empty Key is allowed, because ReadCursorState fills its key buffer with zeros
  // before it copies the server's key in, so the next positioned request sends zeros.
  std::uint32_t RecordNumber = 0;
  std::uint32_t Physical = 0;
  bool AtBeginning = true;
  bool AtEnd = false;
  std::uint32_t Count = 3;
  TBytes Key;
  bool RangeActive = false;
};

// Lays the state out in the order a reply carries it: the position record, the range record, the
// flags word, the counters, the key and the two edge flags. AtBeginning and AtEnd go out twice, in
// the position record and again at the end, and both copies come from the same TState so that they
// cannot disagree.
std::vector<TBytes> State(const TState& s) {
  TBytes position(kRemotePositionRecordSize);
  // The buffer starts zeroed, so the position bytes not set here stay 0. With RecordNumber 2 the
  // record begins 2, 0, 0, 0, as PutU32 writes the low byte first.
  PutU32(position.data(), s.RecordNumber);
  PutU32(position.data() + 4, s.Physical);
  position[14] = s.AtBeginning;
  position[15] = s.AtEnd;
  TBytes range(kRemoteRangeRecordSize);
  PutU32(range.data(), 1);
  PutU32(range.data() + 4, s.Count);
  PutU32(range.data() + 8, s.Count);
  return {position,
          range,
          U32(s.RangeActive ? kRemoteStateRangeActive : 0),
          U32(s.Count),  // the data file's records
          U32(s.Count),  // its last record ID
          F64(kTimeStampShift + 1.5),
          U32(s.Count),  // the index's active records
          s.Key,
          U8(s.AtBeginning),
          U8(s.AtEnd)};
}

// Strings the params of several reply parts together in order. Each part is a list of params, so a
// single value needs braces of its own: {U8(0)} is one param, and {TBytes{}} is still one param,
// of length zero.
std::vector<TBytes> Join(std::vector<std::vector<TBytes>> parts) {
  std::vector<TBytes> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The 5-byte key of the primary index for a Code: a leading byte of 1, then the four bytes
// EncodeIntegerKey writes. The size has to equal the cursor's GetKeyLength(), since
// AddCursorPosition sends that many bytes of the current key.
TBytes RemoteKey(std::int32_t code) {
  TBytes key(5);
  key[0] = 1;
  EncodeIntegerKey(code, key.data() + 1);
  return key;
}

// A table "parts" (integer Code keyed by the primary index, 20-character
// Name) made locally, whose headers the loopback server sends as its own.
class RemoteTableCursorTest : public testing::CursorTableTest {
 protected:
  // Images of a really created table make the usual open reply consistent in itself. A malformed
  // case then differs from a good reply in just the bytes the test has changed.
  RemoteTableCursorTest() {
    CreateTable("parts");
    const TTableImages parts = Capture("parts");
    header_ = parts.Header;
    descriptors_ = parts.Descriptors;
    index_header_ = parts.Index;
    code_ = parts.Fields[0];
    record_length_ = parts.RecordLength;
  }

  // What a server sends of a table made locally.
  struct TTableImages {
    TBytes Header;
    std::vector<TBytes> Descriptors;
    TBytes Index;
    std::vector<TFieldDescriptor> Fields;
    std::uint16_t RecordLength = 0;
  };
  // Opens the table with a local cursor and copies its headers out as bytes, so the images stay
  // valid after that cursor has gone. Field numbers start at 1, so Fields[0] and Descriptors[0]
  // belong to field 1.
  TTableImages Capture(const std::string& name) {
    TTableImages images;
    auto local = OpenCursor(name);
    TDataTable& table = *local->Table();
    const TDataHeaderImage header = table.DataFile().GetHeaderImage();
    images.Header.assign(header.begin(), header.end());
    for (std::uint16_t n = 1; n <= table.GetFieldCount(); ++n) {
      TBytes image(kFieldDescriptorSize);
      EncodeFieldDescriptor(table.GetFieldDesc(n), image.data());
      images.Descriptors.push_back(image);
      images.Fields.push_back(table.GetFieldDesc(n));
    }
    images.Index.resize(kIndexHeaderSize);
    table.IndexFile().Header().Encode(images.Index.data());
    images.RecordLength = table.GetRecordLength();
    return images;
  }

  // Code and record ID get the same number and the rest stays zero, so one argument determines the
  // whole buffer and a read can be checked by comparing complete records. Record(20) holds Code 20
  // and ID 20.
  TBytes Record(std::int32_t code) const {
    TBytes record(record_length_);
    testing::PutInteger(record.data(), code_, code);
    PutU32(record.data() + kRecordIDOffset, static_cast<std::uint32_t>(code));
    return record;
  }

  // The table's part of an open reply: from servers of 30800 on the
  // read-only byte, then the attribute byte, the data header and
  // descriptors, the index header.
  std::vector<TBytes> TableState(std::int64_t version, bool attribute = false,
                                 TBytes header = {}) const {
    std::vector<TBytes> state;
    // This byte shifts the params after it. For 33000 the data header is param 2 and the
    // descriptors start at param 3; for 30300 they are params 1 and 2. The byte is 0 here, so a
    // table that turns out read-only gets that from the attribute.
    if (version >= 30800) state.push_back(U8(0));
    state.push_back(U8(attribute));
    // An empty header argument means the captured one; a test passes its own to have a damaged
    // header sent.
    state.push_back(header.empty() ? header_ : header);
    state.insert(state.end(), descriptors_.begin(), descriptors_.end());
    state.push_back(index_header_);
    return state;
  }

  // The closing byte is the number of the active index, 0 unless a test builds its own reply.
  std::vector<TBytes> OpenReply(std::int64_t version = 33000, const TState& s = {}) const {
    return Join({TableState(version), State(s), {U8(0)}});
  }

  // Connect, open the database, make the cursor.
  static void ServeStart(TServerPeer& peer, std::int64_t version = 33000) {
    // Connecting, opening the database and making the cursor take frames 0, 1 and 2 of the
    // connection, which is why the tests look for the first request after them at index 3.
    peer.AcceptConnect(77, version);
    Expect(peer, REQUEST_OPENDATADIR);
    peer.Reply(0, {U32(kDirHandle)});
    Expect(peer, REQUEST_CREATECURSOR);
    peer.Reply(0, {U32(kCursorHandle)});
  }

  // Receives one request and insists on its code. A different code throws, which ends the script
  // at that point instead of answering a question the client did not ask. StopClient later turns
  // the failures the server kept into test failures.
  static testing::TReceivedFrame Expect(TServerPeer& peer, std::uint16_t code) {
    testing::TReceivedFrame frame = peer.Receive();
    if (frame.Header.Code != code) {
      throw std::runtime_error("request " + std::to_string(frame.Header.Code) + " instead of " +
                               std::to_string(code));
    }
    return frame;
  }

  // Answers whatever comes (closing the cursor and the database) until the
  // client goes.
  static void AnswerUntilClosed(TServerPeer& peer) {
    try {
      // The answers carry no params, so this suits closing and freeing, which need none. Any
      // request whose answer is read for a state or a record must be scripted before this loop
      // starts.
      for (;;) {
        peer.Receive();
        peer.Reply(0);
      }
    } catch (const std::runtime_error&) {
      // The client closed the connection: answering is over.
    }
  }

  // The server has to exist already, since Connect talks to it at once. Opening the directory
  // sends the request ServeStart answers with kDirHandle; dir_ is then usable until StopClient
  // closes it.
  void StartClient(const TLoopbackServer& server) {
    remote_ = std::make_unique<TDataSession>(false);
    testing::UseLoopbackServer(*remote_, server);
    remote_->Connect();
    dir_ = remote_->OpenDataDirectory("Books", "");
  }

  // Constructing the cursor already sends REQUEST_CREATECURSOR, so the server's script must be
  // ready for it. The name and the exclusive flag are set before Open because the open request
  // carries them.
  std::unique_ptr<TDataCursor> NewRemoteCursor(bool exclusive = false) {
    auto cursor = std::make_unique<TDataCursor>(dir_);
    cursor->SetTableName("parts");
    cursor->SetExclusive(exclusive);
    return cursor;
  }

  // The order matters. Cursors must be gone first, as they still send their close and free
  // requests through the directory. Then the directory and the session go, which closes the
  // connection the script is waiting on. Joining the server before that would wait for a client
  // that has not left.
  void StopClient(TLoopbackServer& server) {
    remote_->CloseDataDirectory(dir_);
    remote_.reset();
    server.Join();
    for (const std::string& failure : server.Failures()) ADD_FAILURE() << "server: " << failure;
  }

  TBytes header_;
  std::vector<TBytes> descriptors_;
  TBytes index_header_;
  // Descriptor of the Code field, which Record() needs to find where the integer goes.
  TFieldDescriptor code_;
  std::uint16_t record_length_ = 0;
  std::unique_ptr<TDataSession> remote_;
  // A plain pointer obtained from the session: set by StartClient, handed back in StopClient, and
  // not to be used after it.
  TDataDirectory* dir_ = nullptr;
};

TEST_F(RemoteTableCursorTest, OpensNavigatesAndClosesThroughTheServer) {
  // The key is empty, so the cursor holds zeros; the first read therefore sends TBytes(5, 0) with
  // the at-beginning flag set.
  const TState before{.Key = {}};
  const TState first{1, 1, false, false, 3, RemoteKey(10)};
  const TState second{2, 2, false, false, 3, RemoteKey(20)};
  const TState after{3, 3, false, true, 3, RemoteKey(30)};
  const TState third{3, 3, false, false, 3, RemoteKey(30)};
  TLoopbackServer server({[&](TServerPeer& peer) {
    ServeStart(peer);
    Expect(peer, REQUEST_OPENCURSOR);
    peer.Reply(0, OpenReply(33000, before));
    Expect(peer, REQUEST_SETTOBEGIN);
    peer.Reply(0, State(before));
    // Two records in one reply: the second read takes the one sent ahead.
    Expect(peer, REQUEST_GETNEXTRECORD);
    // The reply holds result code, state and record twice over. After the first read the cursor's
    // own copy of the reply still has unread params under the same request code, so
    // HasBufferedReply is true and the second read is served from it without a frame. Each read
    // takes over its own state, so the record number goes from 1 to 2.
    peer.Reply(0, Join({{U16(0)}, State(first), {Record(10)}, {U16(0)}, State(second),
                        {Record(20)}}));
    Expect(peer, REQUEST_GETNEXTRECORD);
    // Both callbacks come before the real answer to the same request. They only inform, so the
    // client raises its events and sends nothing back; the exact frame count checked below would
    // show an extra response.
    peer.Reply(KURA_REMOTECALLBACK, {U16(rcLog), Text("checking")});
    peer.Reply(KURA_REMOTECALLBACK, {U16(rcIndexProgress), U16(40)});
    // At the end of the table the record param is empty, and the caller's buffer is expected to
    // come back zeroed. The state still counts: its key 30 and at-end flag are what the following
    // GETPRIORRECORD starts from.
    peer.Reply(0, Join({{U16(KURA_EOF)}, State(after), {TBytes{}}}));
    Expect(peer, REQUEST_GETPRIORRECORD);
    peer.Reply(0, Join({{U16(0)}, State(second), {Record(20)}}));
    Expect(peer, REQUEST_SETTORECNO);
    peer.Reply(0, State(third));
    Expect(peer, REQUEST_GETCURRECORD);
    peer.Reply(0, Join({{U16(0)}, State(third), {Record(30)}}));
    Expect(peer, REQUEST_CLOSECURSOR);
    peer.Reply(0);
    Expect(peer, REQUEST_FREECURSOR);
    peer.Reply(0);
    Expect(peer, REQUEST_CLOSEDATADIR);
    peer.Reply(0);
    // This script names every request up to the closing of the database, unlike those ending in
    // AnswerUntilClosed, so that the whole conversation can be compared frame by frame.
    peer.WaitForClose();
  }});
  StartClient(server);
  auto cursor = NewRemoteCursor();
  // The handle is there before Open, because it answers the creation of the cursor and not its
  // opening.
  EXPECT_EQ(cursor->RemoteHandle(), kCursorHandle);
  cursor->Open();
  ASSERT_TRUE(cursor->IsOpen());
  EXPECT_EQ(cursor->GetCursorFieldCount(), 2);
  EXPECT_EQ(cursor->GetRecordBufferSize(), record_length_);
  EXPECT_EQ(cursor->GetFieldDesc(2).Name, "Name");
  EXPECT_EQ(cursor->GetRecordCount(), 3u);
  EXPECT_FALSE(cursor->UsesRecordOrder());
  // One leading byte and four bytes of integer, the same length as RemoteKey gives.
  EXPECT_EQ(cursor->GetKeyLength(), 5);
  std::vector<std::string> events;
  // Log lines and percentages go into one list, so the comparison below also proves the order in
  // which the events arrived.
  cursor->SetRepairLogEvent(
      [&](TDataCursor&, std::string_view line) { events.push_back(std::string(line)); });
  cursor->SetIndexProgressEvent(
      [&](TDataCursor&, std::uint16_t percent) { events.push_back(std::to_string(percent)); });

  cursor->SetToBegin();
  // Filled with 0xEE so that bytes a read leaves untouched would show up in the comparison with
  // the complete record.
  TBytes buffer(record_length_, 0xEE);
  EXPECT_EQ(cursor->GetNextRecord(buffer.data()), 0);
  EXPECT_EQ(buffer, Record(10));
  EXPECT_EQ(cursor->GetRecordNumber(), 1u);
  EXPECT_EQ(cursor->GetNextRecord(buffer.data()), 0);
  EXPECT_EQ(buffer, Record(20));
  EXPECT_EQ(cursor->GetPhysicalRecordNumber(), 2u);
  EXPECT_EQ(cursor->GetNextRecord(buffer.data()), KURA_EOF);
  EXPECT_EQ(buffer, TBytes(record_length_, 0));
  EXPECT_TRUE(cursor->Position().AtEnd);
  EXPECT_EQ(events, (std::vector<std::string>{"checking", "40"}));
  EXPECT_EQ(cursor->GetPriorRecord(buffer.data()), 0);
  EXPECT_EQ(buffer, Record(20));
  EXPECT_TRUE(cursor->SetToRecNo(3));
  EXPECT_EQ(cursor->GetRecordNumber(), 3u);
  // The request for the current record carries the caller's buffer along, so it must hold known
  // bytes for the frame check: a record's length of zeros. The read also fills the cursor's own
  // current record, which is compared next.
  TBytes seen(record_length_, 0);
  EXPECT_EQ(cursor->GetCurRecord(seen.data(), false), 0);
  EXPECT_EQ(seen, Record(30));
  EXPECT_EQ(TBytes(cursor->GetCurrentRecordData(), cursor->GetCurrentRecordData() + record_length_),
            Record(30));
  cursor.reset();
  StopClient(server);

  const auto frames = server.Frames(0);
  const TBytes handle = U32(kCursorHandle);
  // The params of each request. Those that move relative to the current position carry the key and
  // the two edge flags after the handle, while SETTOBEGIN and SETTORECNO name their target
  // outright and leave them out. GETPRIORRECORD shows the state taken from the end-of-file answer:
  // key 30 with the at-end flag 1.
  const std::vector<std::pair<std::uint16_t, std::vector<TBytes>>> expected = {
      {REQUEST_OPENDATADIR, {Text("Books")}},
      {REQUEST_CREATECURSOR, {U32(kDirHandle)}},
      {REQUEST_OPENCURSOR, {handle, Text("parts"), U8(0), U8(0), U8(0)}},
      {REQUEST_SETTOBEGIN, {handle}},
      {REQUEST_GETNEXTRECORD, {handle, TBytes(5, 0), U8(1), U8(0), U32(1)}},
      {REQUEST_CALLBACKRESPONSE, {}},  // placeholder, replaced below
      {REQUEST_GETPRIORRECORD, {handle, RemoteKey(30), U8(0), U8(1), U32(1)}},
      {REQUEST_SETTORECNO, {handle, U32(3)}},
      {REQUEST_GETCURRECORD, {handle, RemoteKey(30), U8(0), U8(0), TBytes(record_length_, 0), U8(0)}},
      {REQUEST_CLOSECURSOR, {handle}},
      {REQUEST_FREECURSOR, {handle}},
      {REQUEST_CLOSEDATADIR, {U32(kDirHandle)}},
  };
  // One frame more than the list has, for the connect at index 0; hence also the i + 1 below.
  // Equality, not a minimum, proves that the buffered read sent nothing.
  ASSERT_EQ(frames.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i == 5) {
      // The read after the two sent ahead starts from the second record.
      EXPECT_EQ(frames[i + 1].Header.Code, REQUEST_GETNEXTRECORD);
      EXPECT_EQ(frames[i + 1].Params,
                (std::vector<TBytes>{handle, RemoteKey(20), U8(0), U8(0), U32(1)}));
      continue;
    }
    EXPECT_EQ(frames[i + 1].Header.Code, expected[i].first) << i;
    EXPECT_EQ(frames[i + 1].Params, expected[i].second) << i;
  }
  // One frame byte for byte.
  const TBytes golden = {26, 0, 0, 0, 22, 0, 16, 0, 0, 0, 4, 0, 0, 0, 7,
                         0,  0, 0, 4, 0, 0,  0, 3, 0, 0, 0};
  // Frame 8 is SETTORECNO. The numbers have their low byte first: 26 is the length of the whole
  // frame, and the last 16 bytes are two params, each a 4-byte length of 4 and its value, the
  // cursor handle 7 and the record number 3.
  EXPECT_EQ(frames[8].Raw, golden);
}

TEST_F(RemoteTableCursorTest, KeysRangesBookmarksClonesAndRefresh) {
  const TState on20{2, 2, false, false, 3, RemoteKey(20)};
  TLoopbackServer server({[&](TServerPeer& peer) {
    ServeStart(peer);
    Expect(peer, REQUEST_OPENCURSOR);
    peer.Reply(0, OpenReply());
    Expect(peer, REQUEST_FIND);
    peer.Reply(0, Join({{U8(1)}, State(on20), {Record(20)}}));
    Expect(peer, REQUEST_SETRANGE);
    // The range answer differs from on20 in its flag alone, so what RangeActive() says after
    // SetRange and ResetRange can be traced to the server's state.
    TState range = on20;
    range.RangeActive = true;
    peer.Reply(0, State(range));
    Expect(peer, REQUEST_RESETRANGE);
    peer.Reply(0, State(on20));
    Expect(peer, REQUEST_SETTOBOOKMARK);
    peer.Reply(0, Join({{U8(1)}, State(on20)}));
    Expect(peer, REQUEST_CLONECURSOR);
    // A second cursor on the table: no table state for it.
    peer.Reply(0, Join({{U32(kCloneHandle)}, State(on20), {U8(0)}}));
    Expect(peer, REQUEST_SETTOCURSOR);
    peer.Reply(0, Join({{U16(0)}, State(on20)}));
    Expect(peer, REQUEST_REFRESH);
    // The count rises from 3 to 4 as if another session had added a record. ReadCursorState puts
    // it both in the cursor and, through SetRemoteCounters, in the table, and the test checks the
    // two separately.
    peer.Reply(0, State({3, 3, false, false, 4, RemoteKey(30)}));
    Expect(peer, REQUEST_EMPTYTABLE);
    // Both edge flags are set and the key is empty: with no records the cursor stands at the
    // beginning and at the end at once.
    peer.Reply(0, State({0, 0, true, true, 0, {}}));
    AnswerUntilClosed(peer);
  }});
  StartClient(server);
  auto cursor = NewRemoteCursor(true);
  cursor->Open();
  TBytes source = Record(20);
  TBytes found(record_length_, 0);
  // The client builds the search key itself from the first field of the source record, so the
  // request holds RemoteKey(20) and a field count of 1, not the record. The cursor has not moved
  // since the open, so its own position goes out as five zeros with the at-beginning flag.
  EXPECT_TRUE(cursor->FindKey(false, source.data(), 1, false, 0, found.data()));
  EXPECT_EQ(found, Record(20));
  TBytes low = Record(10);
  TBytes high = Record(30);
  cursor->SetRange(false, low.data(), 1, high.data(), 1);
  EXPECT_TRUE(cursor->RangeActive());
  cursor->ResetRange();
  EXPECT_FALSE(cursor->RangeActive());
  // Taking a bookmark needs no request, as it is a copy of the current key the server last
  // reported. The buffer must have room for the whole key, 5 bytes here.
  TBytes bookmark(5, 0);
  cursor->GetBookmark(bookmark.data());
  EXPECT_EQ(bookmark, RemoteKey(20));
  EXPECT_TRUE(cursor->SetToBookmark(bookmark.data()));
  auto clone = cursor->Clone();
  ASSERT_TRUE(clone->IsOpen());
  EXPECT_EQ(clone->RemoteHandle(), kCloneHandle);
  EXPECT_EQ(clone->GetRecordNumber(), 2u);
  EXPECT_EQ(clone->GetCursorFieldCount(), 2);
  // The request names both cursors: this one's handle and position, then the clone's handle and
  // position. The server cannot rely on its own idea of where either stands, since the client's
  // state is the one that counts.
  EXPECT_EQ(cursor->SetToCursor(*clone), 0);
  cursor->Refresh();
  EXPECT_EQ(cursor->GetRecordCount(), 4u);
  EXPECT_EQ(cursor->Table()->GetPhysicalRecordCount(), 4u) << "the table's counters come along";
  cursor->EmptyTable();
  EXPECT_EQ(cursor->GetRecordCount(), 0u);
  clone.reset();
  cursor.reset();
  StopClient(server);

  const auto frames = server.Frames(0);
  ASSERT_GE(frames.size(), 13u);
  const TBytes handle = U32(kCursorHandle);
  // The position as AddCursorPosition writes it, key and both edge flags. After the find each
  // state puts the cursor on record 20, so the positioned requests up to the refresh share these
  // three params.
  const TBytes at20[] = {RemoteKey(20), U8(0), U8(0)};
  const std::vector<std::pair<std::uint16_t, std::vector<TBytes>>> expected = {
      {REQUEST_OPENCURSOR, {handle, Text("parts"), U8(1), U8(0), U8(0)}},
      {REQUEST_FIND, {handle, TBytes(5, 0), U8(1), U8(0), RemoteKey(20), U32(1), U8(0), U8(0), U8(1)}},
      {REQUEST_SETRANGE, {handle, at20[0], at20[1], at20[2], RemoteKey(10), U32(1), RemoteKey(30), U32(1)}},
      {REQUEST_RESETRANGE, {handle, at20[0], at20[1], at20[2]}},
      {REQUEST_SETTOBOOKMARK, {handle, RemoteKey(20), U8(0), U8(0)}},
      {REQUEST_CLONECURSOR, {handle, at20[0], at20[1], at20[2]}},
      {REQUEST_SETTOCURSOR,
       {handle, at20[0], at20[1], at20[2], U32(kCloneHandle), RemoteKey(20), U8(0), U8(0)}},
      {REQUEST_REFRESH, {handle, at20[0], at20[1], at20[2]}},
      {REQUEST_EMPTYTABLE, {handle}},
      {REQUEST_CLOSECURSOR, {U32(kCloneHandle)}},
      {REQUEST_FREECURSOR, {U32(kCloneHandle)}},
  };
  // Index 3 is the open request, after the connect, the database and the cursor. The clone has no
  // create frame of its own, since its handle comes in the answer to CLONECURSOR.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(frames[i + 3].Header.Code, expected[i].first) << i;
    EXPECT_EQ(frames[i + 3].Params, expected[i].second) << i;
  }
}

// Which opens carry the table's state, and which read-only bytes it has,
// follow the server's version.
TEST_F(RemoteTableCursorTest, TableStateFollowsTheServerVersion) {
  struct Case {
    std::int64_t version;
    bool second_with_state;
  };
  // 30300 repeats the table's state when a second cursor opens the table, 30500 and 33000 do not.
  // The first two also lie below 30800, so their state lacks the read-only byte. Between them the
  // three versions cover each combination TableState and the second open have to deal with.
  for (const Case c : {Case{30300, true}, Case{30500, false}, Case{33000, false}}) {
    TLoopbackServer server({[&](TServerPeer& peer) {
      ServeStart(peer, c.version);
      Expect(peer, REQUEST_OPENCURSOR);
      peer.Reply(0, Join({TableState(c.version, true), State({}), {U8(0)}}));
      Expect(peer, REQUEST_CREATECURSOR);
      peer.Reply(0, {U32(kCloneHandle)});
      Expect(peer, REQUEST_OPENCURSOR);
      if (c.second_with_state) {
        peer.Reply(0, Join({TableState(c.version, true), State({}), {U8(0)}}));
      } else {
        // Only a cursor state and the active index arrive, so the second cursor's fields and its
        // read-only mark must come from the table the first cursor already opened.
        peer.Reply(0, Join({State({}), {U8(0)}}));
      }
      AnswerUntilClosed(peer);
    }});
    StartClient(server);
    auto first = NewRemoteCursor();
    first->Open();
    EXPECT_TRUE(first->ReadOnly()) << c.version << ": the attribute makes it read-only";
    auto second = NewRemoteCursor();
    second->Open();
    EXPECT_TRUE(second->IsOpen()) << c.version;
    EXPECT_TRUE(second->ReadOnly()) << c.version;
    EXPECT_EQ(second->GetCursorFieldCount(), 2) << c.version;
    // Both cursors must be gone before StopClient closes the directory they belong to.
    second.reset();
    first.reset();
    StopClient(server);
  }
}

// A server that makes up its replies gives an engine error; a failed open
// leaves the cursor closed, a failed read leaves it open.
TEST_F(RemoteTableCursorTest, MalformedRepliesAreRefused) {
  TBytes bad_header = header_;
  // Raises the record length stored at byte 21 of the data header by 40, so it no longer matches
  // what the descriptors describe.
  PutU16(bad_header.data() + 21, static_cast<std::uint16_t>(record_length_ + 40));
  TState long_key;
  // One byte over the longest key a state may carry, to hit the limit exactly.
  long_key.Key = TBytes(kMaxRemoteKeyLength + 1, 1);
  std::vector<TBytes> short_position = State({});
  // Element 0 of a state is the position record; it loses its last byte here while the params
  // after it stay whole.
  short_position[0].pop_back();
  struct Case {
    const char* name;
    std::vector<TBytes> open_reply;  // empty: the usual
    std::uint16_t read_request;      // 0: the open fails
    std::vector<TBytes> read_reply;
    std::uint16_t raised;
  };
  const Case cases[] = {
      {"record length disagrees with the fields",
       Join({TableState(33000, false, bad_header), State({}), {U8(0)}}), 0, {},
       KURA_HEADERCORRUPT},
      {"no such active index", Join({TableState(33000), State({}), {U8(99)}}), 0, {},
       KURA_UNCOMPRESS},
      {"index header cut short",
       [&] {
         std::vector<TBytes> r = Join({TableState(33000), State({}), {U8(0)}});
         // Finds the index header by position: read-only byte, attribute and data header are
         // params 0 to 2, then come the descriptors. With two fields the index header is param 5.
         // The offset 3 holds because the version is 33000, which sends the read-only byte.
         r[3 + descriptors_.size()].resize(100);
         return r;
       }(),
       0, {}, KURA_UNCOMPRESS},
      {"open reply without the active index", Join({TableState(33000), State({})}), 0, {}, KURA_UNCOMPRESS},
      {"key longer than a key buffer", {}, REQUEST_GETNEXTRECORD,
       Join({{U16(0)}, State(long_key), {Record(1)}}), KURA_UNCOMPRESS},
      {"position record cut short", {}, REQUEST_GETNEXTRECORD,
       Join({{U16(0)}, short_position, {Record(1)}}), KURA_UNCOMPRESS},
      {"record longer than the record buffer", {}, REQUEST_GETNEXTRECORD,
       Join({{U16(0)}, State({}), {TBytes(record_length_ + 1u, 1)}}), KURA_UNCOMPRESS},
      {"more records than asked for", {}, REQUEST_READRECORDBLOCK,
       Join({{U16(0)}, State({}), {U32(3), TBytes(3u * record_length_, 1)}}), KURA_UNCOMPRESS},
      {"block that is not whole records", {}, REQUEST_READRECORDBLOCK,
       Join({{U16(0)}, State({}), {U32(2), TBytes(2u * record_length_ - 1, 1)}}),
       KURA_UNCOMPRESS},
  };
  for (const Case& c : cases) {
    // Each case gets a server and a session of its own, so nothing a refused reply leaves behind
    // can influence the next one.
    TLoopbackServer server({[&](TServerPeer& peer) {
      ServeStart(peer);
      Expect(peer, REQUEST_OPENCURSOR);
      peer.Reply(0, c.open_reply.empty() ? OpenReply() : c.open_reply);
      if (c.read_request != 0) {
        Expect(peer, c.read_request);
        peer.Reply(0, c.read_reply);
      }
      AnswerUntilClosed(peer);
    }});
    StartClient(server);
    auto cursor = NewRemoteCursor();
    // Room for two records, matching the count of 2 asked for below. The block cases answer with
    // three records, or with two that are one byte short.
    TBytes buffer(record_length_ * 2u, 0);
    // Open runs inside the checked call together with the read, so a refusal at either step is
    // caught in the same way, and the IsOpen check below tells which step it was.
    const std::uint16_t raised = RaisedCode([&] {
      cursor->Open();
      std::uint32_t count = 2;
      if (c.read_request == REQUEST_GETNEXTRECORD) cursor->GetNextRecord(buffer.data());
      if (c.read_request == REQUEST_READRECORDBLOCK) cursor->ReadRecordBlock(count, buffer.data());
    });
    EXPECT_EQ(raised, c.raised) << c.name;
    EXPECT_EQ(cursor->IsOpen(), c.read_request != 0) << c.name;
    // A reply with bad contents must not cost the connection: the client still sends its closing
    // requests over it afterwards.
    EXPECT_TRUE(remote_->Connected()) << c.name << ": the frames themselves were sound";
    cursor.reset();
    StopClient(server);
  }
}

// The field list of a server's cursor, calculated fields with their trees,
// and the description of a statement's cursor.
TEST_F(RemoteTableCursorTest, FieldDefinitionsAndCursorInfoFromAReply) {
  TLoopbackServer server({[&](TServerPeer& peer) {
    ServeStart(peer);
    Expect(peer, REQUEST_OPENCURSOR);
    peer.Reply(0, OpenReply());
    AnswerUntilClosed(peer);
  }});
  StartClient(server);
  auto cursor = NewRemoteCursor();
  cursor->Open();

  TFieldDescriptor next = testing::Field("Next", kFieldTypeInteger);
  next.FieldNumber = 3;
  next.PhysicalSize = 4;
  // This mark makes the encoded descriptor's calculated byte nonzero, which tells
  // ReadRemoteFieldDefs to expect a tree size and a tree after it. The server here is 33000, at or
  // above the 30800 from which trees are sent.
  next.Calculated = 1;
  TBytes calculated(kFieldDescriptorSize);
  EncodeFieldDescriptor(next, calculated.data());
  const TExpTreeHolder tree = ParseTestExpression("Code + 1", 0);
  TBytes stored;
  WriteExpressionTree(tree.get(), stored);
  // Wraps params in a frame and loads it as if it had been received, so the two readers can be
  // called directly without any request to the server.
  const auto load = [](TRemoteReply& reply, const std::vector<TBytes>& params) {
    reply.Load(testing::BuildFrame(0, params), false);
  };

  TRemoteReply reply;
  TBytes damaged = stored;
  damaged.resize(damaged.size() / 2);
  // In turn: half a tree under the full size, a whole tree under a size one too large, a
  // calculated field with nothing after it, and a descriptor one byte short. The first two fail
  // where the announced size is compared with the param, before the tree itself is read.
  for (const auto& params : std::vector<std::vector<TBytes>>{
           {U16(3), descriptors_[0], descriptors_[1], calculated, U32(stored.size()), damaged},
           {U16(3), descriptors_[0], descriptors_[1], calculated, U32(stored.size() + 1), stored},
           {U16(3), descriptors_[0], descriptors_[1], calculated},
           {U16(2), descriptors_[0], TBytes(kFieldDescriptorSize - 1)}}) {
    load(reply, params);
    EXPECT_EQ(RaisedCode([&] { cursor->ReadRemoteFieldDefs(reply); }), KURA_UNCOMPRESS);
    // ReadRemoteFieldDefs gathers the fields in a local list and assigns them after the last one
    // has been read, so a failure on the third field does not leave the first two half replaced.
    EXPECT_EQ(cursor->GetCursorFieldCount(), 2) << "the fields stay as they were";
  }
  load(reply, {U16(3), descriptors_[0], descriptors_[1], calculated, U32(stored.size()), stored});
  cursor->ReadRemoteFieldDefs(reply);
  ASSERT_EQ(cursor->GetCursorFieldCount(), 3);
  EXPECT_TRUE(cursor->HasCalculatedFields());
  // The calculated field adds its 4 bytes of PhysicalSize and one byte more to the buffer.
  EXPECT_EQ(cursor->GetRecordBufferSize(), record_length_ + 5);
  ASSERT_NE(cursor->GetField(3).Expression.get(), nullptr);
  // The cursor's tree was read back from bytes and is a different object from the parsed one, so
  // the two are compared by their descriptions.
  EXPECT_EQ(DescribeTree(cursor->GetField(3).Expression.get()), DescribeTree(tree.get()));

  // A statement's cursor gets its handle from the statement's reply.
  auto statement = std::make_unique<TDataCursor>(dir_, true);
  // After handle and name come the flags in the order exclusive, in memory, temporary, result
  // table, query source. The mixed values 0, 1, 1, 1, 0 would expose most swaps. The name is sent
  // with its extension, which SetTableName drops.
  load(reply, {U32(12), Text("RESULT.DAT"), U8(0), U8(1), U8(1), U8(1), U8(0)});
  statement->ReadRemoteCursorInfo(reply);
  EXPECT_EQ(statement->RemoteHandle(), 12u);
  EXPECT_EQ(statement->TableName(), "RESULT");
  EXPECT_TRUE(statement->InMemory() && statement->Temporary() && statement->ResultTable());
  EXPECT_FALSE(statement->Exclusive() || statement->QuerySource());
  statement.reset();
  cursor.reset();
  StopClient(server);
}

// BLOB fields of a remote cursor: servers before 31100 do every operation
// themselves, newer ones hand the values over and take them back.
class RemoteBlobCursorTest : public RemoteTableCursorTest {
 protected:
  // The base class has already made "parts"; this adds a second table whose second field is a
  // memo, and captures it in the same way. notes_ holds the table's params as one list, since none
  // of these tests damages them.
  RemoteBlobCursorTest() {
    testing::TCursorTableShape shape;
    shape.Fields = {testing::Field("Code", kFieldTypeInteger),
                    testing::Field("Memo", kFieldTypeBlob, 0, 0)};
    shape.Fields[1].SubType = kSubTypeMemo;
    CreateTable("notes", shape);
    const TTableImages notes = Capture("notes");
    notes_ = Join({{notes.Header}, notes.Descriptors, {notes.Index}});
    notes_.push_back(TBytes(512, 0));  // the BLOB header
    memo_ = notes.Fields[1];
    notes_length_ = notes.RecordLength;
  }

  std::vector<TBytes> NotesOpenReply(const TState& s = {}) const {
    // The two leading bytes are the read-only byte and the attribute. Sending both is right for
    // the versions used here, 31000 and 33000, as each is at least 30800.
    return Join({{U8(0), U8(0)}, notes_, State(s), {U8(0)}});
  }

  // A record whose memo holds `value` in its first-block word (a stored
  // value when positive, an open one when negative).
  TBytes NoteRecord(std::int32_t value) const {
    // The byte at the field's offset says whether there is a value, and the four bytes after it
    // hold the word. NoteRecord(3) gives 1, 3, 0, 0, 0; NoteRecord(-1) gives 1 and four bytes of
    // 0xFF.
    TBytes record(notes_length_);
    record[memo_.Offset] = value != 0;
    PutU32(record.data() + memo_.Offset + 1, static_cast<std::uint32_t>(value));
    return record;
  }

  // Sends the create and the open request, frames 2 and 3, so the BLOB requests of these tests
  // start at frame 4.
  std::unique_ptr<TDataCursor> OpenNotes() {
    auto cursor = std::make_unique<TDataCursor>(dir_);
    cursor->SetTableName("notes");
    cursor->Open();
    return cursor;
  }

  std::vector<TBytes> notes_;
  TFieldDescriptor memo_;
  std::uint16_t notes_length_ = 0;
};

TEST_F(RemoteBlobCursorTest, OldServersDoTheBlobOperations) {
  // The record as the server returns it with the memo open. An old server keeps the open value on
  // its side and recognises it by this word, so each later BLOB request must send this record and
  // not the one the caller started with.
  const TBytes opened = NoteRecord(-1);
  TLoopbackServer server({[&](TServerPeer& peer) {
    ServeStart(peer, 31000);
    Expect(peer, REQUEST_OPENCURSOR);
    peer.Reply(0, NotesOpenReply());
    Expect(peer, REQUEST_OPENBLOB);
    peer.Reply(0, {U16(0), U32(5), opened});
    Expect(peer, REQUEST_GETBLOB);
    // Five bytes for a request of ten: the end-of-BLOB code is a normal result here, and the count
    // tells how much of the buffer is valid.
    peer.Reply(0, {U16(KURA_ENDOFBLOB), U32(5), Text("hello")});
    Expect(peer, REQUEST_GETBLOB);
    // Eleven bytes for a request of ten would overrun the caller's buffer, so the client has to
    // refuse the reply even though its result code is 0.
    peer.Reply(0, {U16(0), U32(11), Text("hello world")});
    Expect(peer, REQUEST_GETBLOBSIZE);
    peer.Reply(0, {U16(0), U32(5)});
    Expect(peer, REQUEST_FREEBLOB);
    peer.Reply(0, {U16(0), NoteRecord(3)});
    AnswerUntilClosed(peer);
  }});
  StartClient(server);
  auto cursor = OpenNotes();
  TBytes record = NoteRecord(3);
  std::uint32_t size = 0;
  EXPECT_EQ(cursor->OpenBlob(2, record.data(), 2, {.TableDescriptors = false}, size), 0);
  EXPECT_EQ(size, 5u);
  // OpenBlob has overwritten the caller's record with the server's; FreeBlob does the same below
  // and brings back the stored word 3.
  EXPECT_EQ(record, opened);
  std::string text(10, '\0');
  std::uint32_t count = 0;
  EXPECT_EQ(cursor->GetBlob(2, record.data(), 0, text.data(), 10, count, false), KURA_ENDOFBLOB);
  EXPECT_EQ(text.substr(0, count), "hello");
  EXPECT_EQ(RaisedCode([&] { cursor->GetBlob(2, record.data(), 0, text.data(), 10, count, false); }),
            KURA_UNCOMPRESS)
      << "more bytes than asked for";
  EXPECT_EQ(cursor->GetBlobSize(2, record.data(), size, false), 0);
  EXPECT_EQ(cursor->FreeBlob(2, record.data(), false), 0);
  EXPECT_EQ(record, NoteRecord(3));
  cursor.reset();
  StopClient(server);

  const auto frames = server.Frames(0);
  const TBytes handle = U32(kCursorHandle);
  const std::vector<std::pair<std::uint16_t, std::vector<TBytes>>> expected = {
      {REQUEST_OPENBLOB, {handle, U16(2), NoteRecord(3), U8(2), U8(0), U8(0)}},
      {REQUEST_GETBLOB, {handle, U16(2), opened, U32(0), U32(10), U8(0)}},
      {REQUEST_GETBLOB, {handle, U16(2), opened, U32(0), U32(10), U8(0)}},
      {REQUEST_GETBLOBSIZE, {handle, U16(2), opened, U8(0)}},
      {REQUEST_FREEBLOB, {handle, U16(2), opened, U8(0), U8(0)}},
  };
  ASSERT_GE(frames.size(), 4 + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(frames[i + 4].Header.Code, expected[i].first) << i;
    EXPECT_EQ(frames[i + 4].Params, expected[i].second) << i;
  }
}

TEST_F(RemoteBlobCursorTest, NewServersHandOverTheValues) {
  const TState on1{1, 1, false, false, 1, RemoteKey(1)};
  TLoopbackServer server({[&](TServerPeer& peer) {
    ServeStart(peer);
    Expect(peer, REQUEST_OPENCURSOR);
    peer.Reply(0, NotesOpenReply(on1));
    Expect(peer, REQUEST_OPENBLOB);
    // A newer server answers with its handle 55, the length and the whole value, without a result
    // code or a record. Reading, changing and measuring the value then happen in the client, so
    // the script goes straight on to FREEBLOB.
    peer.Reply(0, {U32(55), U32(5), Text("hello")});
    Expect(peer, REQUEST_FREEBLOB);
    peer.Reply(0);
    // A copy of the record comes with its memo.
    Expect(peer, REQUEST_CLONECURRECORD);
    // The record is followed by the handle, length and bytes of its memo, so the size of the
    // copy's memo can be asked for below without another request.
    peer.Reply(0, Join({{U16(0)}, State(on1), {NoteRecord(3), U32(56), U32(3), Text("abc")}}));
    AnswerUntilClosed(peer);
  }});
  StartClient(server);
  auto cursor = OpenNotes();
  TBytes record = NoteRecord(3);
  std::uint32_t size = 0;
  EXPECT_EQ(cursor->OpenBlob(2, record.data(), 2, {.TableDescriptors = false}, size), 0);
  EXPECT_EQ(size, 5u);
  std::string text(5, '\0');
  std::uint32_t count = 0;
  // Exactly the five bytes there are have been asked for, so the result is 0 and not the
  // end-of-BLOB code.
  EXPECT_EQ(cursor->GetBlob(2, record.data(), 0, text.data(), 5, count, false), 0);
  EXPECT_EQ(text, "hello");
  // A changed value goes with the request that posts its record.
  EXPECT_EQ(cursor->PutBlob(2, record.data(), 5, "!", 1, false), 0);
  // Starts a request by hand and finishes it without sending it, to see what SaveModifiedBlobs
  // adds to a record being posted. The frame is then loaded as a reply, because that type has the
  // methods to read params back.
  remote_->SetRequestCode(REQUEST_APPENDRECORD);
  remote_->BeginRequest();
  EXPECT_TRUE(cursor->SaveModifiedBlobs());
  remote_->Request().FinishRequest(false);
  TRemoteReply posted;
  posted.Load(TBytes(remote_->Request().Frame().begin(), remote_->Request().Frame().end()), false);
  EXPECT_EQ(posted.ReadU32(), 1u) << "one BLOB";
  EXPECT_EQ(posted.ReadU32(), 55u) << "the server's handle";
  EXPECT_EQ(posted.ReadU8(), 0) << "not internal";
  EXPECT_EQ(posted.ReadU32(), 6u);
  EXPECT_EQ(posted.ReadText(), "hello!");
  EXPECT_EQ(cursor->FreeBlob(2, record.data(), false), 0);
  // The answer to FREEBLOB was empty, so unlike with an old server it is the client that puts the
  // stored word back into the record.
  EXPECT_EQ(record, NoteRecord(3));

  TBytes copy(notes_length_, 0);
  EXPECT_EQ(cursor->CloneCurRecord(copy.data()), 0);
  EXPECT_EQ(cursor->GetBlobSize(2, copy.data(), size, false), 0);
  EXPECT_EQ(size, 3u);
  cursor.reset();
  StopClient(server);

  const auto frames = server.Frames(0);
  // Frames 4 to 6 are the open, the free and the copy. GetBlob, PutBlob and GetBlobSize have none
  // between them, which shows that they worked on the value held by the client.
  ASSERT_GE(frames.size(), 7u);
  EXPECT_EQ(frames[4].Params, (std::vector<TBytes>{U32(kCursorHandle), U16(2), NoteRecord(3),
                                                   U8(2), U8(0), U8(0)}));
  EXPECT_EQ(frames[5].Header.Code, REQUEST_FREEBLOB);
  // The free request names the server's handle 55 and needs neither field number nor record.
  EXPECT_EQ(frames[5].Params, (std::vector<TBytes>{U32(kCursorHandle), U32(55), U8(0)}));
  EXPECT_EQ(frames[6].Header.Code, REQUEST_CLONECURRECORD);
}

// Record editing, index maintenance and filters of a remote cursor are the
// server's work: what each sends, and what the cursor keeps of the answer.
TEST_F(RemoteTableCursorTest, EditingIndexesAndFiltersAreTheServersRequests) {
  const TState on10{1, 1, false, false, 3, RemoteKey(10)};
  TLoopbackServer server({[&](TServerPeer& peer) {
    ServeStart(peer);
    Expect(peer, REQUEST_OPENCURSOR);
    peer.Reply(0, OpenReply(33000, on10));
    Expect(peer, REQUEST_GETCURRECORD);
    peer.Reply(0, Join({{U16(0)}, State(on10), {Record(10)}}));
    // Each of the three edits is answered with a cursor state, since an edit can move the cursor.
    // Flushing and cancelling leave the position alone and get an empty answer.
    for (const std::uint16_t code : {REQUEST_MODIFYRECORD, REQUEST_APPENDRECORD,
                                     REQUEST_DELETERECORD}) {
      Expect(peer, code);
      peer.Reply(0, State(on10));
    }
    Expect(peer, REQUEST_FLUSHBUFFERS);
    peer.Reply(0);
    Expect(peer, REQUEST_CANCELRECORD);
    peer.Reply(0);
    for (const std::uint16_t code : {58, 19, 59}) {  // add, select, delete an index
      Expect(peer, code);
      peer.Reply(0, State(on10));
    }
    Expect(peer, 69);  // an expression filter
    // The server's handle for the filter and the optimisation level it found. The callback filter
    // below gets a handle alone.
    peer.Reply(0, {U32(501), U8(2)});
    Expect(peer, 72);
    peer.Reply(0, State(on10));
    Expect(peer, 70);  // a callback filter
    peer.Reply(0, {U32(502)});
    // The server asks the callback filter while it reads.
    Expect(peer, REQUEST_GETNEXTRECORD);
    // Unlike the log and progress callbacks this one is a question: the server sends a record and
    // a number, and waits for CALLBACKRESPONSE before it finishes the read.
    peer.Reply(KURA_REMOTECALLBACK, {U16(rcFilter), Record(20), U32(2)});
    Expect(peer, REQUEST_CALLBACKRESPONSE);
    peer.Reply(0, Join({{U16(0)}, State(on10), {Record(10)}}));
    Expect(peer, 71);
    peer.Reply(0, State(on10));
    AnswerUntilClosed(peer);
  }});
  StartClient(server);
  auto cursor = NewRemoteCursor(true);
  cursor->Open();
  TBytes record(record_length_, 0);
  EXPECT_EQ(cursor->GetCurRecord(record.data(), true), 0);
  EXPECT_EQ(cursor->LockedRecord(), 0u) << "an exclusive cursor takes no record locks";
  cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  cursor->AppendRecord(record.data(), false);
  cursor->DeleteRecord(record.data(), true);
  cursor->FlushChanges({.Always = true, .DataChanged = true, .IndexChanged = true});
  cursor->CancelRecord();

  TIndexDescriptor by_name;
  by_name.Name = "ByName";
  // Field 2 is Name, so the index has a longer key than the primary one; the request that deletes
  // it depends on this.
  by_name.FieldNumbers[0] = 2;
  cursor->AddSecondaryIndex(by_name, false);
  TBytes by_name_image(kIndexDescriptorSize);
  // Encoded after the call, because the test sets just the name and the field while the request
  // holds the completed descriptor, including the KeySize used further down.
  by_name.Encode(by_name_image.data());
  // The primary index is not counted, so the first secondary one makes the count 1 and has the
  // number 1.
  EXPECT_EQ(cursor->GetIndexCount(), 1);
  cursor->SetIndexName("ByName");
  EXPECT_EQ(cursor->GetActiveIndexNumber(), 1);
  cursor->DeleteIndex("ByName", true);
  EXPECT_EQ(cursor->GetIndexCount(), 0);

  TFilter* expression = nullptr;
  cursor->AddFilter({.Text = "Code > 5"}, expression, {.CostChecks = true});
  EXPECT_EQ(expression->ServerHandle, 501u);
  EXPECT_EQ(expression->OptimizeLevel, 2);
  TBytes tree;
  // The expected tree is written from the filter the cursor made, so the check does not depend on
  // how the expression text was parsed.
  WriteExpressionTree(expression->Expression, tree);
  cursor->ActivateFilter(expression);
  // Collects the numbers the server asks about. The filter holds its address as CallbackData, so
  // the list must live until the filter has been dropped.
  std::vector<std::int32_t> asked;
  TFilter* callback = nullptr;
  cursor->AddFilter(
      {.Callback =
           [](void* data, TDataCursor&, const std::uint8_t*, std::uint32_t value) {
             static_cast<std::vector<std::int32_t>*>(data)->push_back(
                 static_cast<std::int32_t>(value));
             // Accepting the record becomes the U8(1) of the CALLBACKRESPONSE frame.
             return true;
           },
       .CallbackData = &asked},
      callback, {.AfterOtherFilters = true});
  EXPECT_EQ(callback->ServerHandle, 502u);
  EXPECT_EQ(cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(asked, (std::vector<std::int32_t>{2}));
  // A null filter means all of them: the request carries handle 0 in place of 501 or 502, and the
  // cursor's list ends up empty.
  cursor->DropFilter(nullptr);
  EXPECT_TRUE(cursor->Filters().empty());
  cursor.reset();
  StopClient(server);

  const auto frames = server.Frames(0);
  const TBytes handle = U32(kCursorHandle);
  const TBytes at10[] = {RemoteKey(10), U8(0), U8(0)};
  // Puts the handle and the position in front of a request's own params. One position serves
  // nearly the whole list, as the server answers on10 each time.
  const auto positioned = [&](std::vector<TBytes> rest) {
    return Join({{handle, at10[0], at10[1], at10[2]}, std::move(rest)});
  };
  const std::vector<std::pair<std::uint16_t, std::vector<TBytes>>> expected = {
      {REQUEST_GETCURRECORD, positioned({TBytes(record_length_, 0), U8(1)})},
      {REQUEST_MODIFYRECORD, positioned({Record(10), U8(1), U8(1), U32(0)})},
      {REQUEST_APPENDRECORD, positioned({Record(10), U8(0), U32(0)})},
      {REQUEST_DELETERECORD, positioned({Record(10), U8(1)})},
      {REQUEST_FLUSHBUFFERS, {handle, U8(1), U8(0), U8(1), U8(1), U8(0)}},
      {REQUEST_CANCELRECORD, {handle}},
      {58, positioned({by_name_image, U8(0)})},
      {19, positioned({Text("ByName")})},
      // On the new index the current key has that index's length.
      {59, {handle, [&] {
              // The server reported a 5-byte key, and the rest of the cursor's key buffer is zero.
              // With ByName active AddCursorPosition sends that index's KeySize, so the same five
              // bytes go out padded with zeros. Once the index is deleted, the requests are back
              // to 5 bytes.
              TBytes key = RemoteKey(10);
              key.resize(by_name.KeySize);
              return key;
            }(),
            U8(0), U8(0), Text("ByName"), U8(1)}},
      {69, {handle, U32(tree.size()), tree, U8(1), U8(0), U8(1), U8(0)}},
      {72, positioned({U32(501)})},
      {70, {handle, U8(1), U8(0), U8(0)}},
      {REQUEST_GETNEXTRECORD, positioned({U32(1)})},
      {REQUEST_CALLBACKRESPONSE, {U8(1)}},
      {71, positioned({U32(0)})},
  };
  ASSERT_GE(frames.size(), 4 + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(frames[i + 4].Header.Code, expected[i].first) << i;
    EXPECT_EQ(frames[i + 4].Params, expected[i].second) << i;
  }
}

// Table maintenance of a remote cursor is the server's work, reported back
// through the cursor's events while the request waits.
TEST_F(RemoteTableCursorTest, OptimisationIsTheServersWork) {
  TLoopbackServer server({[&](TServerPeer& peer) {
    ServeStart(peer);
    // There is no open request before this one: the table is optimised through a cursor that is
    // closed and stays so, which is why the request carries the table's name.
    Expect(peer, REQUEST_OPTIMIZETABLE);
    peer.Reply(KURA_REMOTECALLBACK, {U16(rcOptimizeProgress), U16(50)});
    // The client sends nothing in reply to progress, so the script can send both reports and the
    // final answer without receiving in between.
    peer.Reply(KURA_REMOTECALLBACK, {U16(rcOptimizeProgress), U16(100)});
    peer.Reply(0);
    AnswerUntilClosed(peer);
  }});
  StartClient(server);
  auto cursor = NewRemoteCursor(true);
  std::vector<std::uint16_t> progress;
  // Set before the call, because the reports arrive while OptimizeTable is still waiting for its
  // answer.
  cursor->SetOptimizeProgressEvent(
      [&](TDataCursor&, std::uint16_t percent) { progress.push_back(percent); });
  cursor->OptimizeTable("ByName", {.NoBackup = true, .ProgressWanted = true});
  EXPECT_EQ(progress, (std::vector<std::uint16_t>{50, 100}));
  EXPECT_FALSE(cursor->IsOpen());
  cursor.reset();
  StopClient(server);
  const auto frames = server.Frames(0);
  ASSERT_GE(frames.size(), 4u);
  // Frame 3 comes directly after the creation of the cursor. Its params are the handle, the table,
  // a flag of 0, the index to order by and the two options set above.
  EXPECT_EQ(frames[3].Params, (std::vector<TBytes>{U32(kCursorHandle), Text("parts"), U8(0),
                                                   Text("ByName"), U8(1), U8(1)}));
}

}  // namespace
}  // namespace kura
