/*
 * Keeps a file's bytes in one vector and serves reads, writes and size changes from it. Writes
 * pass through Place, which calls Resize when the end moves out, and Resize calls ReallocBuffer
 * for the memory. size_ is the file's logical end, while buffer_ is often longer because it grows
 * in blocks and is kept after a truncation. The public calls take a TFileAccess first; Place,
 * Resize and ReallocBuffer take none and rely on their caller holding one.
 */
#include "engine/foundation/memory_file.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <new>

#include "engine/foundation/engine_error.h"

namespace kura {
namespace {

constexpr std::int64_t kBufferBlock = 4096;

}  // namespace

void TMemoryFile::ReallocBuffer(std::int64_t size) {
  if (size <= 0) {
    buffer_.clear();
    buffer_.shrink_to_fit();
    return;
  }
  if (size <= static_cast<std::int64_t>(buffer_.size())) return;
  // A size this close to the largest position cannot be rounded up.
  if (size > std::numeric_limits<std::int64_t>::max() - (kBufferBlock - 1)) {
    throw std::length_error("memory file size out of range");
  }
  // Rounds up to whole blocks: 1 becomes 4096, 4096 stays as it is and 4097 becomes 8192.
  const std::int64_t rounded = (size + kBufferBlock - 1) / kBufferBlock * kBufferBlock;
  buffer_.resize(static_cast<std::size_t>(rounded));
}

TFileResult TMemoryFile::CreateHandle() {
  TFileAccess access(*this);
  ReallocBuffer(0);
  return TAbstractFile::CreateHandle();
}

TFileTransfer TMemoryFile::Read(std::uint32_t id, void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  const TFileTransfer read = TAbstractFile::Read(id, buffer, count);
  if (read.Count > 0) {
    // The base read has already moved the position past the bytes, so they start Count before it:
    // 10 bytes read from 40 leave 50, and the copy starts at 40.
    const std::int64_t end = handles_[FindHandle(id)].Position;
    std::memcpy(buffer, buffer_.data() + (end - read.Count), static_cast<std::size_t>(read.Count));
  }
  return read;
}

bool TMemoryFile::Place(std::int64_t offset, const void* buffer, std::int32_t count) {
  const std::int64_t end = offset + count;
  if (end > size_) {
    if (!Resize(end)) return false;
  }
  if (count > 0) std::memcpy(buffer_.data() + offset, buffer, static_cast<std::size_t>(count));
  return true;
}

bool TMemoryFile::Resize(std::int64_t size) {
  if (size < 0) return false;
  if (size > size_) {
    try {
      ReallocBuffer(size);
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    // Bytes left over from before a truncation must not reappear in a gap:
    // a gap reads as zeros, as on disk.
    std::memset(buffer_.data() + size_, 0, static_cast<std::size_t>(size - size_));
  } else if (size == 0) {
    ReallocBuffer(0);
  }
  // Set last, so a failed allocation leaves the file at its old size.
  size_ = size;
  return true;
}

TFileTransfer TMemoryFile::Write(std::uint32_t id, const void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  const int index = FindHandle(id);
  if (index < 0) return TFileTransfer::Done(0);
  std::int64_t& position = handles_[index].Position;
  // The test for a negative count comes first, so the subtraction cannot overflow.
  if (count < 0 || position < 0 || position > INT64_MAX - count) {
    return TFileTransfer::Failure(KURA_WRITEERR);
  }
  // A write of 0 bytes ends the file at the position.
  if (count == 0) {
    return Resize(position) ? TFileTransfer::Done(0) : TFileTransfer::Failure(KURA_WRITEERR);
  }
  if (!Place(position, buffer, count)) return TFileTransfer::Failure(KURA_WRITEERR);
  position += count;
  return TFileTransfer::Done(count);
}

TFileTransfer TMemoryFile::ReadAt(std::int64_t offset, void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  const TFileTransfer read = TAbstractFile::ReadAt(offset, buffer, count);
  if (read.Count > 0) {
    std::memcpy(buffer, buffer_.data() + offset, static_cast<std::size_t>(read.Count));
  }
  return read;
}

TFileTransfer TMemoryFile::WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  if (count < 0 || offset < 0 || offset > INT64_MAX - count ||
      !Place(offset, buffer, count)) {
    return TFileTransfer::Failure(KURA_WRITEERR);
  }
  return TFileTransfer::Done(count);
}

bool TMemoryFile::SetSize(std::int64_t size) {
  TFileAccess access(*this);
  return Resize(size);
}

}  // namespace kura
