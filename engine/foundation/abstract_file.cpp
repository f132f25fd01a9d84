/*
 * Keeps the books of a file without moving any bytes: transfers check their arguments, advance
 * positions and adjust the size, and the buffers go unused here. Calls that take a handle id look
 * up its record first, while the offset calls work on the size alone. Size and locked ranges are
 * shared by all handles; only the position belongs to one. Methods call each other with
 * TFileAccess already held, so lock_ has to let its owner enter again.
 */
#include "engine/foundation/abstract_file.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/foundation/engine_error.h"

namespace kura {

TAbstractFile::TAbstractFile(std::string name) : name_(std::move(name)) {}

TAbstractFile::~TAbstractFile() = default;

int TAbstractFile::FindHandle(std::uint32_t id) {
  TFileAccess access(*this);
  if (open_count_ == 0) return -1;
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i].Id == id) return static_cast<int>(i);
  }
  return -1;
}

std::int64_t TAbstractFile::GetSize() {
  TFileAccess access(*this);
  return size_;
}

// Enters no section itself: CreateHandle and OpenHandle hold it around the call.
TFileResult TAbstractFile::AddHandle() {
  // A wrapped count would free the object under its live handles.
  if (open_count_ == std::numeric_limits<std::uint16_t>::max()) {
    return TFileResult::Failure(KURA_OSEMFILE);
  }
  // Ids start at 1, as 0 in a result means no handle was made.
  handles_.push_back(THandleRecord{++last_handle_id_, 0});
  ++open_count_;
  return TFileResult::Done(last_handle_id_);
}

TFileResult TAbstractFile::CreateHandle() {
  TFileAccess access(*this);
  size_ = 0;
  return AddHandle();
}

TFileResult TAbstractFile::OpenHandle() {
  TFileAccess access(*this);
  return AddHandle();
}

void TAbstractFile::CloseHandle(std::uint32_t id) {
  TFileAccess access(*this);
  const int index = FindHandle(id);
  if (index < 0) return;
  // Later records move down one place, so an index from FindHandle holds only while the section is
  // held.
  handles_.erase(handles_.begin() + index);
  // With the last handle gone nobody holds a lock: drop them, as the system
  // drops a disk file's, so that a memory table closed without its unlocks
  // is not locked for good.
  if (--open_count_ == 0) locked_ranges_.clear();
}

TFileResult TAbstractFile::Rename(const std::string& new_name) {
  TFileAccess access(*this);
  name_ = new_name;
  return TFileResult::Done();
}

TFileResult TAbstractFile::Delete() { return TFileResult::Done(); }

TFileTransfer TAbstractFile::Read(std::uint32_t id, void* /*buffer*/, std::int32_t count) {
  TFileAccess access(*this);
  const int index = FindHandle(id);
  if (index < 0) return TFileTransfer::Done(0);
  if (count < 0) return TFileTransfer::Failure(KURA_READERR);
  std::int64_t& position = handles_[index].Position;
  // Seek can leave a position outside the file; reading there gives 0 bytes and does not move it.
  if (position < 0 || position > size_) return TFileTransfer::Done(0);
  // Comparing with the remainder avoids an overflow in position + count. With size 100 and
  // position 90, a read of 20 gives 10 and ends at 100.
  if (count <= size_ - position) {
    position += count;
    return TFileTransfer::Done(count);
  }
  const std::int64_t left = size_ - position;
  position = size_;
  return TFileTransfer::Done(static_cast<std::int32_t>(left));
}

TFileTransfer TAbstractFile::Write(std::uint32_t id, const void* /*buffer*/, std::int32_t count) {
  TFileAccess access(*this);
  const int index = FindHandle(id);
  if (index < 0) return TFileTransfer::Done(0);
  std::int64_t& position = handles_[index].Position;
  // A write before the start, or past the largest position, is refused
  // rather than reaching outside the file.
  if (count < 0 || position < 0 || position > std::numeric_limits<std::int64_t>::max() - count) {
    return TFileTransfer::Failure(KURA_WRITEERR);
  }
  // Sets the size in either direction: at position 40 a file of 100 bytes shrinks to 40, one of 10
  // grows to 40.
  if (count == 0) {
    size_ = position;
    return TFileTransfer::Done(0);
  }
  position += count;
  // Overwriting inside the file keeps its size: 10 bytes at 20 leave 100 as it is, at 95 they make
  // it 105.
  size_ = std::max(size_, position);
  return TFileTransfer::Done(count);
}

TFileTransfer TAbstractFile::ReadAt(std::int64_t offset, void* /*buffer*/, std::int32_t count) {
  TFileAccess access(*this);
  if (count < 0 || offset < 0) return TFileTransfer::Failure(KURA_READERR);
  if (offset >= size_) return TFileTransfer::Done(0);
  // The minimum is taken in 64 bits and cannot exceed count, so the cast back loses nothing.
  return TFileTransfer::Done(static_cast<std::int32_t>(std::min<std::int64_t>(count, size_ - offset)));
}

TFileTransfer TAbstractFile::WriteGatheredAt(std::int64_t offset,
                                             std::span<const TWritePiece> pieces) {
  std::int32_t done = 0;
  for (const TWritePiece& piece : pieces) {
    const TFileTransfer written = WriteAt(offset + done, piece.Bytes, piece.Count);
    // Pieces before the failed one stay written, though the failure reports a count of 0.
    if (written.Failed()) return written;
    done += written.Count;
  }
  return TFileTransfer::Done(done);
}

TFileTransfer TAbstractFile::WriteAt(std::int64_t offset, const void* /*buffer*/,
                                     std::int32_t count) {
  TFileAccess access(*this);
  if (count < 0 || offset < 0 || offset > std::numeric_limits<std::int64_t>::max() - count) {
    return TFileTransfer::Failure(KURA_WRITEERR);
  }
  // Unlike Write, a count of 0 leaves the size alone.
  if (count > 0) size_ = std::max(size_, offset + count);
  return TFileTransfer::Done(count);
}

bool TAbstractFile::SetSize(std::int64_t size) {
  TFileAccess access(*this);
  if (size < 0) return false;
  // Handle positions stay as they are, so after a cut some may lie past the end.
  size_ = size;
  return true;
}

bool TAbstractFile::Flush() { return true; }

std::int64_t TAbstractFile::Seek(std::uint32_t id, int origin, std::int64_t offset) {
  TFileAccess access(*this);
  const int index = FindHandle(id);
  if (index < 0) return 0;
  std::int64_t& position = handles_[index].Position;
  std::int64_t from = 0;
  switch (origin) {
    case 0: from = 0; break;
    case 1: from = position; break;
    // Goes through the virtual GetSize, so a derived class that overrides it decides where the end
    // is.
    case 2: from = GetSize(); break;
    default: return position;
  }
  std::int64_t target = 0;
  // On overflow the position is kept. A negative target is stored, and Write then refuses it.
  if (__builtin_add_overflow(from, offset, &target)) return -1;
  position = target;
  return position;
}

bool TAbstractFile::Lock(std::int64_t offset, std::int64_t length) {
  TFileAccess access(*this);
  std::int64_t end = 0;
  // The end is inclusive: offset 10 and length 5 cover 10 to 14. A range whose end overflows is
  // refused.
  if (length < 0 || __builtin_add_overflow(offset, length - 1, &end)) return false;
  for (const TLockedRange& range : locked_ranges_) {
    // Two ranges overlap when either one's start lies inside the other. With 10 to 14 locked, a
    // lock at 14 fails and one at 15 succeeds.
    if ((range.Start <= offset && offset <= range.End) ||
        (offset <= range.Start && range.Start <= end)) {
      return false;
    }
  }
  locked_ranges_.push_back(TLockedRange{offset, end, length});
  return true;
}

bool TAbstractFile::LockBytes(std::int64_t, std::int64_t) { return false; }

std::size_t TAbstractFile::UnlockBytes(std::span<const std::int64_t>) { return 0; }

bool TAbstractFile::UnlockByteSpan(std::int64_t, std::int64_t) { return false; }

bool TAbstractFile::Unlock(std::int64_t offset, std::int64_t length) {
  TFileAccess access(*this);
  auto range = std::find_if(locked_ranges_.begin(), locked_ranges_.end(),
                            [&](const TLockedRange& r) {
                              // Both values must match, so a lock of 5 bytes at 10 cannot be
                              // released in parts.
                              return r.Start == offset && r.Length == length;
                            });
  if (range == locked_ranges_.end()) return false;
  locked_ranges_.erase(range);
  return true;
}

}  // namespace kura
