#include "engine/storage/cursor/blob_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/storage/files/blob_cursor.h"
#include "engine/storage/files/blob_file.h"
#include "engine/storage/files/cache_core.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"

namespace kura {

namespace {

// A load starts again when another program changed the table under it; a
// table that keeps changing ends the load with an error instead of a hang.
constexpr int kMaxLoadAttempts = 32;
// Servers from this engine version on take the internal flag of a BLOB.
constexpr std::int64_t kInternalFlagServerVersion = 32700;

std::uint32_t BlocksFor(std::uint64_t bytes, std::uint32_t per_block) {
  return static_cast<std::uint32_t>((bytes + per_block - 1) / per_block);
}

}  // namespace

void TBlobBuffer::SetSize(std::uint32_t size) {
  if (size == data_.size()) return;
  data_.resize(size, 0);
  modified_ = true;
}

// ---------------------------------------------------------------------------
// Loading

void TBlobBuffer::Load() { cursor_->BlobValues().Load(*this); }

void TBlobBuffer::LoadLocal() {
  if (first_block_ == 0) return;
  for (int attempt = 0; attempt < kMaxLoadAttempts; ++attempt) {
    if (TryLoadLocal()) return;
  }
  cursor_->GetBlobFile()->RaiseBlobError(KURA_KEYORRECDELETED);
}

void TBlobBuffer::LoadRemote() {
  const std::string size_param = cursor_->GetReplyParam();
  if (size_param.size() != 4) RaiseEngineError(KURA_UNCOMPRESS);
  const std::uint32_t size = GetU32(reinterpret_cast<const std::uint8_t*>(size_param.data()));
  const std::string bytes = cursor_->GetReplyParam();
  // A reply whose bytes do not match its size is malformed.
  if (bytes.size() != size) RaiseEngineError(KURA_UNCOMPRESS);
  data_.assign(bytes.begin(), bytes.end());
  modified_ = false;
}

// False when the table changed on disk half-way and the load must start over.
bool TBlobBuffer::TryLoadLocal() {
  TBlobFile& file = *cursor_->GetBlobFile();
  const std::uint32_t per_block = file.GetDataBytesPerBlock();
  TBlock* got = nullptr;
  if (!file.GetChainBlock(cursor_, first_block_, 1, got)) return false;
  TPin<TBlock> block(got);
  if (block->GetBlobID() != blob_id_) file.RaiseBlobError(KURA_KEYORRECDELETED);
  const std::uint32_t size = block->GetTotalSize();
  // A size larger than the whole file can hold would end the chain early
  // anyway; refuse it before allocating that much.
  if (size > static_cast<std::uint64_t>(file.GetLastBlockNumber()) * per_block) {
    file.RaiseBlobError(KURA_ENDOFBLOB);
  }
  // The value grows with the blocks read: a damaged header and first block
  // can claim gigabytes that the chain does not hold.
  data_.clear();
  std::uint32_t done = 0;
  std::unordered_set<std::uint32_t> visited{first_block_};
  for (;;) {
    if (block->GetBlobID() != blob_id_) file.RaiseBlobError(KURA_KEYORRECDELETED);
    if (block->UseCount() > 1) file.RaiseBlobError(KURA_MEMOCORRUPT);
    const std::uint32_t want = std::min(per_block, size - done);
    data_.resize(done + want);
    const std::uint32_t copied = block->ReadData(0, want, data_.data() + done);
    if (copied == 0 || copied < want) break;
    done += copied;
    if (done == size || block->GetNext() == 0) break;
    const std::uint32_t number = block->GetNext();
    // A chain that loops back would repeat its bytes into the value.
    if (visited.contains(number)) file.RaiseBlobError(KURA_MEMOCORRUPT);
    if (!file.GetChainBlock(cursor_, number, BlocksFor(size - done, per_block), got)) return false;
    TPin<TBlock> next(got);
    // The next block is the current one, or is held elsewhere.
    if (next->UseCount() > 1) file.RaiseBlobError(KURA_MEMOCORRUPT);
    visited.insert(number);
    block.Reset(next.Release());
  }
  block.Reset();
  modified_ = false;
  if (done != size) file.RaiseBlobError(KURA_ENDOFBLOB);
  return true;
}

// ---------------------------------------------------------------------------
// Saving and freeing

void TBlobBuffer::Save() { cursor_->BlobValues().Save(*this); }

void TBlobBuffer::SaveLocal() {
  if (data_.empty()) return;
  TBlobFile& file = *cursor_->GetBlobFile();
  const std::uint32_t per_block = file.GetDataBytesPerBlock();
  const std::uint32_t size = GetSize();
  TPin<TBlock> block;
  std::uint32_t old_size = 0;
  std::uint32_t old_id = blob_id_;
  if (first_block_ != 0) {
    block.Reset(file.GetChainBlockOrRaise(cursor_, first_block_, 1));
    old_id = block->GetBlobID();
    old_size = block->GetTotalSize();
  } else {
    block.Reset(file.AllocateBlock(cursor_));
    first_block_ = block->GetNumber();
  }
  block->SetBlobID(blob_id_);
  block->SetTotalSize(size);
  // Blocks of the new value: the old chain must never lead back into them.
  std::unordered_set<std::uint32_t> written{block->GetNumber()};
  std::uint32_t done = 0;
  for (;;) {
    const std::uint32_t want = std::min(per_block, size - done);
    const std::uint32_t count = block->WriteData(0, want, data_.data() + done);
    if (count == 0 || count < want) break;
    done += count;
    if (done == size) break;
    TPin<TBlock> next;
    const std::uint32_t link = block->GetNext();
    if (link != 0) {
      if (written.contains(link)) file.RaiseBlobError(KURA_MEMOCORRUPT);
      const std::uint32_t ahead = old_size > done ? BlocksFor(old_size - done, per_block) : 1;
      next.Reset(file.GetChainBlockOrRaise(cursor_, link, ahead));
      // The old chain may only go on with blocks of the old value; anything
      // else belongs to another BLOB and must not be overwritten.
      if (next->UseCount() > 1 ||
          (next->GetBlobID() != old_id && next->GetBlobID() != blob_id_)) {
        file.RaiseBlobError(KURA_MEMOCORRUPT);
      }
    } else {
      next.Reset(file.AllocateBlock(cursor_));
      // A free chain that loops back hands out a block of this value again.
      if (written.contains(next->GetNumber())) file.RaiseBlobError(KURA_MEMOCORRUPT);
    }
    block->SetNext(next->GetNumber());
    next->SetPrevious(block->GetNumber());
    next->SetBlobID(blob_id_);
    next->SetTotalSize(0);
    written.insert(next->GetNumber());
    block.Reset(next.Release());
  }
  if (done != size) file.RaiseBlobError(KURA_ENDOFBLOB);
  const std::uint32_t surplus = block->GetNext();
  if (surplus != 0) {
    // The old value was longer: its remaining blocks go to the free chain.
    if (written.contains(surplus)) file.RaiseBlobError(KURA_MEMOCORRUPT);
    const std::uint32_t ahead = old_size > done ? BlocksFor(old_size - done, per_block) : 1;
    TBlock* rest = file.GetChainBlockOrRaise(cursor_, surplus, ahead);
    file.FreeChainTail(cursor_, rest, blob_id_, old_id, ahead, written);
    block->SetNext(0);
  }
  modified_ = false;
}

void TBlobBuffer::Free() { cursor_->BlobValues().Free(*this); }

void TBlobBuffer::FreeLocal() {
  if (first_block_ != 0) {
    cursor_->GetBlobFile()->FreeBlobChain(cursor_, first_block_, true, record_number_, blob_id_);
  }
}

void TBlobBuffer::SendRemote(bool with_data) {
  std::uint8_t word[4];
  PutU32(word, remote_handle_);
  cursor_->AddRequestParam(word, sizeof word);
  if (cursor_->GetServerEngineVersion() >= kInternalFlagServerVersion) {
    cursor_->AddRequestParam(&internal_, 1);
  }
  PutU32(word, GetSize());
  cursor_->AddRequestParam(word, sizeof word);
  if (with_data) cursor_->AddRequestParam(data_.data(), GetSize());
}

// ---------------------------------------------------------------------------
// The two stores

class TBlobChainStore final : public TBlobValueStore {
 public:
  void Load(TBlobBuffer& blob) override { blob.LoadLocal(); }
  void Save(TBlobBuffer& blob) override { blob.SaveLocal(); }
  void Free(TBlobBuffer& blob) override { blob.FreeLocal(); }
};

class TBlobServerStore final : public TBlobValueStore {
 public:
  void Load(TBlobBuffer& blob) override { blob.LoadRemote(); }
  void Save(TBlobBuffer& blob) override { blob.SendRemote(true); }
  void Free(TBlobBuffer& blob) override { blob.SendRemote(false); }
};

TBlobValueStore& BlobChainStore() {
  static TBlobChainStore store;
  return store;
}

TBlobValueStore& BlobServerStore() {
  static TBlobServerStore store;
  return store;
}

}  // namespace kura
