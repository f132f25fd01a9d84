#include "engine/foundation/memory_file.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <new>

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
  const std::int64_t rounded = (size + kBufferBlock - 1) / kBufferBlock * kBufferBlock;
  buffer_.resize(static_cast<std::size_t>(rounded));
}

std::int32_t TMemoryFile::CreateHandle() {
  TFileAccess access(*this);
  ReallocBuffer(0);
  return TAbstractFile::CreateHandle();
}

std::int32_t TMemoryFile::Read(std::uint32_t id, void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  const std::int32_t read = TAbstractFile::Read(id, buffer, count);
  if (read > 0) {
    const std::int64_t end = handles_[FindHandle(id)].Position;
    std::memcpy(buffer, buffer_.data() + (end - read), static_cast<std::size_t>(read));
  }
  return read;
}

std::int32_t TMemoryFile::Write(std::uint32_t id, const void* buffer, std::int32_t count) {
  TFileAccess access(*this);
  const int index = FindHandle(id);
  if (index < 0) return 0;
  const std::int64_t position = handles_[index].Position;
  const std::int64_t old_size = size_;
  if (count < 0 || position < 0 || position > INT64_MAX - count) return -1;
  const std::int64_t end = position + count;
  try {
    ReallocBuffer(end);
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
  // Bytes left over from before a truncation must not reappear in a gap:
  // a gap reads as zeros, as on disk.
  if (end > old_size) {
    const std::int64_t gap_end = count == 0 ? end : position;
    if (gap_end > old_size) {
      std::memset(buffer_.data() + old_size, 0, static_cast<std::size_t>(gap_end - old_size));
    }
  }
  const std::int32_t written = TAbstractFile::Write(id, buffer, count);
  if (count == 0) {
    ReallocBuffer(position);
  } else if (written > 0) {
    std::memcpy(buffer_.data() + position, buffer, static_cast<std::size_t>(written));
  }
  return written;
}

}  // namespace kura
