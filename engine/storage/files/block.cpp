/*
 * Keeps one BLOB block decoded in memory and converts it to and from its stored bytes. Loading
 * unscrambles the image and fills the fields; reads, writes and setters then work on those plain
 * values, and saving encodes them back into the header image before scrambling. The modified flag
 * ties these together: changes set it, while loading, saving and clearing reset it. Spare blocks
 * are recycled through a pool rather than allocated anew.
 */
#include "engine/storage/files/block.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/files/blob_file.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"

namespace kura {

using namespace blob_layout;

TBlock::TBlock(TBlobFile* owner, std::uint32_t data_size) : owner_(owner), data_(data_size) {}

void TBlock::SetBlobID(std::uint32_t id) {
  if (blob_id_ != id) {
    blob_id_ = id;
    modified_ = true;
  }
}

void TBlock::SetTotalSize(std::uint32_t size) {
  if (total_size_ != size) {
    total_size_ = size;
    modified_ = true;
  }
}

void TBlock::SetPrevious(std::uint32_t number) {
  if (previous_ != number) {
    previous_ = number;
    modified_ = true;
  }
}

void TBlock::SetNext(std::uint32_t number) {
  if (next_ != number) {
    next_ = number;
    modified_ = true;
  }
}

std::uint32_t TBlock::ReadData(std::uint32_t offset, std::uint32_t count, void* dest) const {
  const std::uint32_t size = GetDataSize();
  // Testing count first keeps size - count from wrapping below zero. With 494 data bytes and a
  // count of 100, offset 394 passes and 395 raises.
  if (count > size || offset > size - count) owner_->RaiseBlobError(KURA_INVALIDBLOBLEN);
  // A damaged bytes-used value may claim more than the data area holds.
  const std::uint32_t used = std::min<std::uint32_t>(bytes_used_, size);
  // Must come before the subtraction below, which would wrap for an offset past the used data.
  // With 120 bytes used, reading 50 from offset 100 copies 20.
  if (offset >= used) return 0;
  const std::uint32_t n = std::min(count, used - offset);
  if (n > 0) std::memcpy(dest, data_.data() + offset, n);
  return n;
}

std::uint32_t TBlock::WriteData(std::uint32_t offset, std::uint32_t count, const void* src) {
  const std::uint32_t size = GetDataSize();
  if (count > size || offset > size - count) owner_->RaiseBlobError(KURA_INVALIDBLOBLEN);
  if (count > 0) std::memcpy(data_.data() + offset, src, count);
  bytes_used_ = static_cast<std::uint16_t>(offset + count);
  modified_ = true;
  return count;
}

void TBlock::LoadFromBuffer(const std::uint8_t* src) {
  std::memcpy(header_, src, kBlockHeaderSize);
  std::memcpy(data_.data(), src + kBlockHeaderSize, data_.size());
  // Header and data are unscrambled as two separate images, matching the two calls in
  // SaveToBuffer; the fields can be decoded only afterwards.
  owner_->UnscrambleImage(header_, kBlockHeaderSize);
  owner_->UnscrambleImage(data_.data(), GetDataSize());
  previous_ = GetU32(header_ + kPreviousOffset);
  next_ = GetU32(header_ + kNextOffset);
  bytes_used_ = GetU16(header_ + kBytesUsedOffset);
  blob_id_ = GetU32(header_ + kBlobIdOffset);
  total_size_ = GetU32(header_ + kTotalSizeOffset);
  modified_ = false;
}

void TBlock::SaveToBuffer(std::uint8_t* dest) {
  PutU32(header_ + kPreviousOffset, previous_);
  PutU32(header_ + kNextOffset, next_);
  PutU16(header_ + kBytesUsedOffset, bytes_used_);
  PutU32(header_ + kBlobIdOffset, blob_id_);
  PutU32(header_ + kTotalSizeOffset, total_size_);
  std::memcpy(dest, header_, kBlockHeaderSize);
  std::memcpy(dest + kBlockHeaderSize, data_.data(), data_.size());
  // Scrambles the copy in dest, so header_ and data_ stay plain and the block remains usable after
  // saving.
  owner_->ScrambleImage(dest, kBlockHeaderSize);
  owner_->ScrambleImage(dest + kBlockHeaderSize, GetDataSize());
  modified_ = false;
}

void TBlock::Clear() {
  std::memset(header_, 0, sizeof header_);
  std::fill(data_.begin(), data_.end(), 0);
  bytes_used_ = 0;
  blob_id_ = 0;
  total_size_ = 0;
  previous_ = 0;
  next_ = 0;
  modified_ = false;
}

std::unique_ptr<TBlock> TakeBlock(TItemPool<TBlock>& pool, TBlobFile* owner,
                                  std::uint32_t data_size) {
  // Only a spare with the same data size fits, since data_ is never resized. A reused block also
  // keeps its original owner_.
  std::unique_ptr<TBlock> block =
      pool.Take([data_size](const TBlock& spare) { return spare.GetDataSize() == data_size; });
  if (block == nullptr) return std::make_unique<TBlock>(owner, data_size);
  block->Clear();
  // Clear leaves the number, use count and orphaned flag alone, so they are reset here.
  block->number_ = 0;
  block->ClearUses();
  block->orphaned_ = false;
  return block;
}

}  // namespace kura
