/*
 * Builds request frames and takes reply frames apart. A request grows in one buffer that holds
 * room for the header in front, and the header is written last, when the final payload size is
 * known. A reply is checked as a whole when loaded and then consumed through a read position that
 * NextParam moves; the typed readers and the functions for counters, cursor state and data headers
 * build on it. Those functions depend on call order, since parameters carry a length but no type
 * or name.
 */
#include "engine/storage/protocol/remote_request.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/foundation/compression.h"
#include "engine/storage/files/data_file.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"

namespace kura {
namespace {

[[noreturn]] void RaiseMalformed() { RaiseEngineError(KURA_UNCOMPRESS); }

// Rounds up to a multiple of 32768: 1 gives 32768, 32768 stays, 32769 gives 65536.
std::size_t RoundUpToStep(std::size_t size) {
  return (size + kRemoteBufferStep - 1) / kRemoteBufferStep * kRemoteBufferStep;
}

}  // namespace

bool RemembersRequestHeader(std::uint16_t code) {
  const auto in = [code](std::uint16_t low, std::uint16_t high) {
    return code >= low && code <= high;
  };
  // The list names the codes that are not remembered: 65 (GETBLOB) lies in 61 to 70 and gives
  // false, 26 (GETNEXTRECORD) is in no range and gives true.
  return !(code == 17 || in(31, 32) || in(38, 39) || in(41, 45) || in(61, 70) || code == 75 ||
           in(83, 85) || code == 120);
}

// Fields are read one by one at offsets 0, 4 and 6 because the wire layout has no padding, while
// the struct may have some after Code. The caller must supply at least ten bytes.
TRemoteFrameHeader DecodeRemoteFrameHeader(const std::uint8_t* bytes) {
  return {GetU32(bytes), GetU16(bytes + 4), GetU32(bytes + 6)};
}

void EncodeRemoteFrameHeader(const TRemoteFrameHeader& header, std::uint8_t* bytes) {
  PutU32(bytes, header.TotalSize);
  PutU16(bytes + 4, header.Code);
  PutU32(bytes + 6, header.PayloadSize);
}

// Only capacity changes here; callers still have to resize.
void TRemoteRequest::Reserve(std::size_t size) {
  if (size > buffer_.capacity()) buffer_.reserve(RoundUpToStep(size));
}

// The request code is kept, so it may be set before or after this call. The ten header bytes hold
// no valid header until FinishRequest writes them.
void TRemoteRequest::BeginRequest() {
  buffer_.resize(kRemoteHeaderSize);
  header_.PayloadSize = 0;
  header_.TotalSize = kRemoteHeaderSize;
}

void TRemoteRequest::AddRequestParam(const void* data, std::size_t count) {
  // The sizes travel as u32: a request past that cannot be framed.
  if (count > UINT32_MAX - 4 || buffer_.size() + 4 + count > UINT32_MAX) {
    RaiseEngineError(KURA_INTERNALLIMIT);
  }
  const std::size_t at = buffer_.size();
  Reserve(at + 4 + count);
  // A u16 parameter adds six bytes, the length 2 as u32 and then the value. Growing may move the
  // buffer, so data must not point into it. BeginRequest must have run, or the parameter would
  // occupy the place of the header.
  buffer_.resize(at + 4 + count);
  PutU32(buffer_.data() + at, static_cast<std::uint32_t>(count));
  if (count > 0) std::memcpy(buffer_.data() + at + 4, data, count);
}

void TRemoteRequest::AddU16(std::uint16_t value) {
  std::uint8_t bytes[2];
  PutU16(bytes, value);
  AddRequestParam(bytes, sizeof(bytes));
}

void TRemoteRequest::AddU32(std::uint32_t value) {
  std::uint8_t bytes[4];
  PutU32(bytes, value);
  AddRequestParam(bytes, sizeof(bytes));
}

void TRemoteRequest::AddI64(std::int64_t value) {
  std::uint8_t bytes[8];
  PutU64(bytes, static_cast<std::uint64_t>(value));
  AddRequestParam(bytes, sizeof(bytes));
}

void TRemoteRequest::FinishRequest(bool compress) {
  // A request that was never begun still becomes a complete frame of ten bytes with an empty
  // payload.
  if (buffer_.size() < kRemoteHeaderSize) BeginRequest();
  if (compress) {
    // The result goes to a separate vector because the source is the very buffer that is
    // overwritten next. A second compressing call would pack the packed payload again.
    const std::vector<std::uint8_t> packed =
        CompressData(buffer_.data() + kRemoteHeaderSize, buffer_.size() - kRemoteHeaderSize);
    if (packed.size() > UINT32_MAX - kRemoteHeaderSize) RaiseEngineError(KURA_INTERNALLIMIT);
    Reserve(kRemoteHeaderSize + packed.size());
    buffer_.resize(kRemoteHeaderSize + packed.size());
    std::memcpy(buffer_.data() + kRemoteHeaderSize, packed.data(), packed.size());
  }
  // Sizes are taken after compression, so they describe what is sent: one uncompressed u16
  // parameter gives a total of 16 and a payload of 6.
  header_.TotalSize = static_cast<std::uint32_t>(buffer_.size());
  header_.PayloadSize = static_cast<std::uint32_t>(buffer_.size() - kRemoteHeaderSize);
  EncodeRemoteFrameHeader(header_, buffer_.data());
}

// The span views the request's own buffer and must not be used after the request is changed or
// wiped.
std::span<const std::uint8_t> TRemoteRequest::Frame() const {
  return {buffer_.data(), buffer_.size()};
}

void TRemoteRequest::Wipe() {
  std::fill(buffer_.begin(), buffer_.end(), 0);
  buffer_.clear();
}

void TRemoteReply::Clear() {
  header_ = {};
  payload_.clear();
  position_ = 0;
}

void TRemoteReply::Load(std::vector<std::uint8_t> frame, bool compressed) {
  // Clearing first, and storing the header only at the end, leaves the reply empty when any check
  // on the way raises.
  Clear();
  if (frame.size() < kRemoteHeaderSize || frame.size() > kMaxRemoteFrameSize) RaiseMalformed();
  TRemoteFrameHeader header = DecodeRemoteFrameHeader(frame.data());
  if (header.TotalSize != frame.size() ||
      header.PayloadSize != frame.size() - kRemoteHeaderSize) {
    RaiseMalformed();
  }
  // An empty payload has no stream to inflate, so it takes the plain path even in a compressed
  // session.
  if (compressed && header.PayloadSize > 0) {
    std::vector<std::uint8_t> inflated =
        DecompressData(frame.data() + kRemoteHeaderSize, header.PayloadSize,
                       kMaxRemoteFrameSize - kRemoteHeaderSize);
    // The limit passed above leaves room for the header, so both sizes fit in u32.
    header.PayloadSize = static_cast<std::uint32_t>(inflated.size());
    header.TotalSize = static_cast<std::uint32_t>(inflated.size() + kRemoteHeaderSize);
    payload_ = std::move(inflated);
  } else {
    frame.erase(frame.begin(), frame.begin() + kRemoteHeaderSize);
    payload_ = std::move(frame);
  }
  header_ = header;
}

std::span<const std::uint8_t> TRemoteReply::NextParam() {
  if (Unread() < 4) RaiseMalformed();
  const std::uint32_t length = GetU32(payload_.data() + position_);
  // The length is compared with what remains instead of being added to the position, so a huge
  // value cannot wrap. With six bytes unread, length 2 passes and length 3 raises. The position
  // moves only after both tests, and the returned span lasts until the next Load or Clear.
  if (length > Unread() - 4) RaiseMalformed();
  const std::span<const std::uint8_t> param(payload_.data() + position_ + 4, length);
  position_ += 4 + length;
  return param;
}

std::size_t TRemoteReply::GetReplyParam(void* buffer, std::size_t capacity) {
  const std::size_t saved = position_;
  const std::span<const std::uint8_t> param = NextParam();
  if (param.size() > capacity) {
    // NextParam has already moved on, so the position is put back and the refused parameter stays
    // unread.
    position_ = saved;
    RaiseMalformed();
  }
  if (!param.empty()) std::memcpy(buffer, param.data(), param.size());
  return param.size();
}

// The exact width lets the readers below decode the bytes without a length test of their own.
std::span<const std::uint8_t> TRemoteReply::FixedParam(std::size_t width) {
  const std::size_t saved = position_;
  const std::span<const std::uint8_t> param = NextParam();
  if (param.size() != width) {
    position_ = saved;
    RaiseMalformed();
  }
  return param;
}

std::uint8_t TRemoteReply::ReadU8() { return FixedParam(1)[0]; }
std::uint16_t TRemoteReply::ReadU16() { return GetU16(FixedParam(2).data()); }
std::uint32_t TRemoteReply::ReadU32() { return GetU32(FixedParam(4).data()); }
std::int64_t TRemoteReply::ReadI64() {
  return static_cast<std::int64_t>(GetU64(FixedParam(8).data()));
}
double TRemoteReply::ReadDouble() { return GetF64(FixedParam(8).data()); }

std::string TRemoteReply::ReadText(std::size_t max_length) {
  const std::size_t saved = position_;
  const std::span<const std::uint8_t> param = NextParam();
  if (param.size() > max_length) {
    position_ = saved;
    RaiseMalformed();
  }
  // The text is copied with its length, so it outlives the reply and keeps any zero bytes.
  return std::string(reinterpret_cast<const char*>(param.data()), param.size());
}

TRemoteDataCounters ReadRemoteDataCounters(TRemoteReply& reply) {
  TRemoteDataCounters counters;
  const std::uint32_t record_count = reply.ReadU32();
  // The next record number must stay representable.
  if (record_count == UINT32_MAX) RaiseMalformed();
  // A record count of 41 gives 42; UINT32_MAX would have wrapped to 0.
  counters.NextRecordNumber = record_count + 1;
  counters.LastRecordID = reply.ReadU32();
  counters.TimeStamp = reply.ReadDouble() - kTimeStampShift;
  return counters;
}

TRemoteTableCounters ReadRemoteTableCounters(TRemoteReply& reply) {
  TRemoteTableCounters counters;
  counters.Data = ReadRemoteDataCounters(reply);
  counters.ActiveRecordCount = reply.ReadU32();
  return counters;
}

TRemoteCursorState ReadRemoteCursorState(TRemoteReply& reply) {
  TRemoteCursorState state;
  const std::span<const std::uint8_t> position = reply.NextParam();
  // The exact size keeps the fixed offsets below inside the parameter.
  if (position.size() != kRemotePositionRecordSize) RaiseMalformed();
  state.RecordNumber = GetU32(position.data());
  state.PhysicalRecordNo = GetU32(position.data() + 4);
  state.CurrentPageNumber = GetU32(position.data() + 8);
  state.CurrentEntry = GetU16(position.data() + 12);
  const std::span<const std::uint8_t> range = reply.NextParam();
  if (range.size() != kRemoteRangeRecordSize) RaiseMalformed();
  state.RangeStart = GetU32(range.data());
  state.RangeEnd = GetU32(range.data() + 4);
  state.RecordCount = GetU32(range.data() + 8);
  // Only the lowest bit counts: a state word of 3 means an active range, 2 does not.
  state.RangeActive = (reply.ReadU32() & kRemoteStateRangeActive) != 0;
  state.Counters = ReadRemoteTableCounters(reply);
  const std::span<const std::uint8_t> key = reply.NextParam();
  if (key.size() > kMaxRemoteKeyLength) RaiseMalformed();
  state.Key.assign(key.begin(), key.end());
  state.AtBeginning = reply.ReadFlag();
  state.AtEnd = reply.ReadFlag();
  return state;
}

TRemoteDataHeader ReadRemoteDataHeader(TRemoteReply& reply) {
  TRemoteDataHeader result;
  const std::span<const std::uint8_t> header = reply.NextParam();
  if (header.size() != kDataHeaderSize) RaiseMalformed();
  std::memcpy(result.Header.data(), header.data(), kDataHeaderSize);
  const std::uint16_t field_count = DecodeDataFileHeader(result.Header).FieldCount;
  // The count comes from the server, so it is limited before it sizes the vector and sets how many
  // further parameters are read.
  if (field_count > kMaxFieldCount) RaiseMalformed();
  result.Descriptors.resize(field_count);
  for (auto& descriptor : result.Descriptors) {
    const std::span<const std::uint8_t> item = reply.NextParam();
    if (item.size() != kFieldDescriptorSize) RaiseMalformed();
    std::memcpy(descriptor.data(), item.data(), kFieldDescriptorSize);
  }
  return result;
}

}  // namespace kura
