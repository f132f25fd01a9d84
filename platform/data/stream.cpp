/*
 * Builds the common stream operations on the virtual Read, Write and Seek, and keeps a memory
 * stream as a byte vector with a position. Seek may leave the position past the end: reading there
 * gives nothing, and writing there first extends the vector.
 */
#include "platform/data/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"

namespace platform {

std::int64_t TStream::Size() {
  // Finds the size by moving to the end, then restores the position.
  std::int64_t position = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0 && Read(buffer, count) != count) DatabaseError(std::string(SStreamReadError));
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && Write(buffer, count) != count) DatabaseError(std::string(SStreamReadError));
}

TBytes TStream::ReadAll() {
  TBytes bytes;
  std::uint8_t chunk[4096];
  for (;;) {
    std::int64_t n = Read(chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  std::int64_t available = Size() - position_;
  // At position 8 of 10 bytes, a request for 5 gives 2; past the end the difference is negative
  // and becomes 0.
  std::int64_t n = std::max<std::int64_t>(0, std::min(count, available));
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  // A gap is filled with zeros: writing 2 bytes at position 5 of a 3-byte stream makes 7, with
  // bytes 3 and 4 zero.
  if (position_ + count > Size()) bytes_.resize(position_ + count);
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : Size();
  position_ = std::max<std::int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  bytes_.resize(std::max<std::int64_t>(0, size));
  position_ = std::min(position_, Size());
}

}  // namespace platform
