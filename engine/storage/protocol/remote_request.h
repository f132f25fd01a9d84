#pragma once
// The frames of a remote session. A request and a reply share one layout,
// little-endian: u32 total size (header included), u16 code (the request
// code, or the reply's engine error code: 0 success, 11284 a callback), u32
// payload size, then the payload: parameters, each a u32 length and that many
// bytes. Unless the session is on a LAN the payload travels as one zlib
// stream and the header carries the compressed size.
//
// Every size a reply states is checked against what arrived and against
// kMaxRemoteFrameSize before it is used, so a lying peer gives an engine
// error, never an overrun or an unbounded allocation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/files/data_file_header.h"
#include "engine/foundation/field_descriptor.h"

namespace kura {

inline constexpr std::size_t kRemoteHeaderSize = 10;
// Sockets move at most this much per call.
inline constexpr std::size_t kRemoteChunkSize = 65536;
// Request and reply buffers grow in these steps.
inline constexpr std::size_t kRemoteBufferStep = 32768;
// The largest frame, and the largest payload after inflation, taken from a
// server: well above any reply the protocol carries (a record block, a BLOB
// piece, a table header with 1024 field descriptors).
inline constexpr std::uint32_t kMaxRemoteFrameSize = 64u << 20;
// Texts in replies are read into short strings.
inline constexpr std::size_t kMaxRemoteTextLength = 255;
// The engine version this client announces.
inline constexpr std::int64_t kClientEngineVersion = 33000;

// Request codes of the client's own exchanges; the rest are sent by the
// directory, table and cursor code with the codes GetRequestName knows.
inline constexpr std::uint16_t REQUEST_RECONNECT = 0;
inline constexpr std::uint16_t REQUEST_LOGIN = 1;
inline constexpr std::uint16_t REQUEST_LOGOUT = 2;
inline constexpr std::uint16_t REQUEST_SESSIONPARAMS = 3;
inline constexpr std::uint16_t REQUEST_OPENDATADIR = 5;
inline constexpr std::uint16_t REQUEST_CLOSEDATADIR = 6;
inline constexpr std::uint16_t REQUEST_ADDPASSWORD = 7;
inline constexpr std::uint16_t REQUEST_DELPASSWORD = 8;
inline constexpr std::uint16_t REQUEST_DELALLPASSWORDS = 9;
inline constexpr std::uint16_t REQUEST_STARTTRANSACTION = 11;
inline constexpr std::uint16_t REQUEST_COMMIT = 12;
inline constexpr std::uint16_t REQUEST_ROLLBACK = 13;
inline constexpr std::uint16_t REQUEST_CREATECURSOR = 14;
inline constexpr std::uint16_t REQUEST_OPENCURSOR = 15;
inline constexpr std::uint16_t REQUEST_CLOSECURSOR = 16;
inline constexpr std::uint16_t REQUEST_CLONECURSOR = 17;
inline constexpr std::uint16_t REQUEST_FREECURSOR = 18;
inline constexpr std::uint16_t REQUEST_SETTOBEGIN = 20;
inline constexpr std::uint16_t REQUEST_SETTOEND = 21;
inline constexpr std::uint16_t REQUEST_SETTORECNO = 22;
inline constexpr std::uint16_t REQUEST_SETTOCURSOR = 23;
inline constexpr std::uint16_t REQUEST_GETCURRECORD = 24;
inline constexpr std::uint16_t REQUEST_CLONECURRECORD = 25;
inline constexpr std::uint16_t REQUEST_GETNEXTRECORD = 26;
inline constexpr std::uint16_t REQUEST_GETPRIORRECORD = 27;
inline constexpr std::uint16_t REQUEST_APPENDRECORD = 28;
inline constexpr std::uint16_t REQUEST_MODIFYRECORD = 29;
inline constexpr std::uint16_t REQUEST_DELETERECORD = 30;
inline constexpr std::uint16_t REQUEST_FLUSHBUFFERS = 31;
inline constexpr std::uint16_t REQUEST_REFRESH = 33;
inline constexpr std::uint16_t REQUEST_SETTOBOOKMARK = 34;
inline constexpr std::uint16_t REQUEST_FIND = 35;
inline constexpr std::uint16_t REQUEST_SETRANGE = 36;
inline constexpr std::uint16_t REQUEST_RESETRANGE = 37;
inline constexpr std::uint16_t REQUEST_WRITEUNLOCKRECORD = 42;
inline constexpr std::uint16_t REQUEST_GETDATAHEADER = 45;
inline constexpr std::uint16_t REQUEST_TABLEEXISTS = 46;
inline constexpr std::uint16_t REQUEST_CREATETABLE = 48;
inline constexpr std::uint16_t REQUEST_RESTRUCTURETABLE = 49;
inline constexpr std::uint16_t REQUEST_REPAIRTABLE = 50;
inline constexpr std::uint16_t REQUEST_DELETETABLE = 53;
inline constexpr std::uint16_t REQUEST_EMPTYTABLE = 52;
inline constexpr std::uint16_t REQUEST_RENAMETABLE = 54;
inline constexpr std::uint16_t REQUEST_OPTIMIZETABLE = 55;
inline constexpr std::uint16_t REQUEST_SUPPRESSAUTOINC = 61;
inline constexpr std::uint16_t REQUEST_OPENBLOB = 62;
inline constexpr std::uint16_t REQUEST_FREEBLOB = 63;
inline constexpr std::uint16_t REQUEST_FREEALLBLOBS = 64;
inline constexpr std::uint16_t REQUEST_GETBLOB = 65;
inline constexpr std::uint16_t REQUEST_PUTBLOB = 66;
inline constexpr std::uint16_t REQUEST_TRUNCATEBLOB = 67;
inline constexpr std::uint16_t REQUEST_GETBLOBSIZE = 68;
inline constexpr std::uint16_t REQUEST_CALLBACKRESPONSE = 75;
inline constexpr std::uint16_t REQUEST_CONNECTPARAMS = 82;
inline constexpr std::uint16_t REQUEST_TEXTINDEXPARAMS = 120;
inline constexpr std::uint16_t REQUEST_READRECORDBLOCK = 123;
inline constexpr std::uint16_t REQUEST_CANCELRECORD = 124;

// Whether a cursor remembers the header of a request it sends: the remote
// record-block reading looks at the last remembered code, which requests that
// do not move or read the cursor (cloning, flushing, lock questions, BLOB and
// filter requests, callback answers, buffered loads) must not replace.
bool RemembersRequestHeader(std::uint16_t code);

struct TRemoteFrameHeader {
  std::uint32_t TotalSize = 0;
  std::uint16_t Code = 0;
  std::uint32_t PayloadSize = 0;

  friend bool operator==(const TRemoteFrameHeader&, const TRemoteFrameHeader&) = default;
};

TRemoteFrameHeader DecodeRemoteFrameHeader(const std::uint8_t* bytes);
void EncodeRemoteFrameHeader(const TRemoteFrameHeader& header, std::uint8_t* bytes);

// The request being built: SetRequestCode, BeginRequest, AddRequestParam...,
// FinishRequest, then Frame() is what goes on the wire.
class TRemoteRequest {
 public:
  void SetRequestCode(std::uint16_t code) { header_.Code = code; }
  std::uint16_t Code() const { return header_.Code; }
  // Starts an empty payload after the header.
  void BeginRequest();
  // Appends one parameter: its u32 length, then the bytes.
  void AddRequestParam(const void* data, std::size_t count);
  void AddU8(std::uint8_t value) { AddRequestParam(&value, 1); }
  void AddFlag(bool value) { AddU8(value ? 1 : 0); }
  void AddU16(std::uint16_t value);
  void AddU32(std::uint32_t value);
  void AddI64(std::int64_t value);
  void AddText(std::string_view text) { AddRequestParam(text.data(), text.size()); }
  // Fills the header; the payload is compressed when `compress` is set.
  void FinishRequest(bool compress);

  const TRemoteFrameHeader& Header() const { return header_; }
  // The finished frame.
  std::span<const std::uint8_t> Frame() const;
  // Overwrites the frame (a login carries the password) and empties it.
  void Wipe();

 private:
  void Reserve(std::size_t size);

  std::vector<std::uint8_t> buffer_;
  TRemoteFrameHeader header_;
};

// The last reply and the read position in its parameters.
class TRemoteReply {
 public:
  // Takes a whole received frame. Its header must agree with its length; a
  // compressed payload is inflated (at most kMaxRemoteFrameSize bytes) and the
  // header rewritten with the inflated sizes. Raises 15002 KURA_UNCOMPRESS
  // when the frame is malformed; the reply is then empty.
  void Load(std::vector<std::uint8_t> frame, bool compressed);
  void Clear();

  std::uint16_t Code() const { return header_.Code; }
  const TRemoteFrameHeader& Header() const { return header_; }
  // Payload bytes not read yet.
  std::size_t Unread() const { return payload_.size() - position_; }

  // The next parameter's bytes; 15002 KURA_UNCOMPRESS when fewer than four
  // bytes remain or its length reaches past the reply.
  std::span<const std::uint8_t> NextParam();
  // Copies the next parameter into `buffer` and returns its length; a
  // parameter longer than `capacity` is refused with 15002.
  std::size_t GetReplyParam(void* buffer, std::size_t capacity);
  void SkipParam() { NextParam(); }

  // Parameters of a fixed width must have exactly that width (15002).
  std::uint8_t ReadU8();
  bool ReadFlag() { return ReadU8() != 0; }
  std::uint16_t ReadU16();
  std::uint32_t ReadU32();
  std::int64_t ReadI64();
  double ReadDouble();
  // A text of at most `max_length` bytes (15002 when longer).
  std::string ReadText(std::size_t max_length = kMaxRemoteTextLength);

 private:
  std::span<const std::uint8_t> FixedParam(std::size_t width);

  TRemoteFrameHeader header_;
  std::vector<std::uint8_t> payload_;
  std::size_t position_ = 0;
};

// What a data file takes from a server instead of reading its own header.
struct TRemoteDataCounters {
  std::uint32_t NextRecordNumber = 0;  // the server's record count + 1
  std::uint32_t LastRecordID = 0;
  double TimeStamp = 0;  // as the data header keeps it
};
// The record count (u32), last record ID (u32) and time stamp (f64 day
// number) of a table.
TRemoteDataCounters ReadRemoteDataCounters(TRemoteReply& reply);

// The table counters that come with a cursor's state: the data file's
// three, then the index file's active record count (u32).
struct TRemoteTableCounters {
  TRemoteDataCounters Data;
  std::uint32_t ActiveRecordCount = 0;
};
TRemoteTableCounters ReadRemoteTableCounters(TRemoteReply& reply);

// A cursor's state as a server reports it, in this order:
//   position record (16 bytes): record number u32, physical record number
//     u32, current page number u32, current entry u16, before-first u8,
//     after-last u8;
//   range record (12 bytes): range start u32, range end u32, the number of
//     records the cursor shows u32;
//   state word u32: kRemoteStateRangeActive while a range restricts the
//     active index;
//   the table counters;
//   the current key (at most the 526 bytes of a key buffer: the key fields
//     of a non-unique index and its record ID);
//   the before-first and after-last flags, one byte each (these count, not
//   the two in the position record).
inline constexpr std::size_t kRemotePositionRecordSize = 16;
inline constexpr std::size_t kRemoteRangeRecordSize = 12;
inline constexpr std::uint32_t kRemoteStateRangeActive = 1;
inline constexpr std::size_t kMaxRemoteKeyLength = 526;
struct TRemoteCursorState {
  std::uint32_t RecordNumber = 0;
  std::uint32_t PhysicalRecordNo = 0;
  std::uint32_t CurrentPageNumber = 0;
  std::uint16_t CurrentEntry = 0;
  std::uint32_t RangeStart = 0;
  std::uint32_t RangeEnd = 0;
  std::uint32_t RecordCount = 0;
  bool RangeActive = false;
  TRemoteTableCounters Counters;
  std::vector<std::uint8_t> Key;
  bool AtBeginning = false;
  bool AtEnd = false;
};
TRemoteCursorState ReadRemoteCursorState(TRemoteReply& reply);

struct TRemoteDataHeader {
  TDataHeaderImage Header{};
  std::vector<TFieldDescriptorImage> Descriptors;
};
// The 127-byte header, then one 768-byte descriptor per field of the
// header's field count (at most 1024).
TRemoteDataHeader ReadRemoteDataHeader(TRemoteReply& reply);

}  // namespace kura
