// The block cache of a BLOB file: getting, reading, allocating, freeing,
// writing and evicting blocks.

#include <algorithm>
#include <exception>

#include "engine/storage/files/blob_cursor.h"
#include "engine/storage/files/blob_file.h"
#include "engine/storage/files/table_file_owner.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"

namespace kura {

using namespace blob_layout;

namespace {

// In a transaction the cache grows by this many blocks instead of writing.
constexpr std::uint32_t kBlockCacheGrowth = 32;
// How many times its configured size the cache may grow to in a transaction
// before the blocks it changed are written out (see TBlockChange).
constexpr std::uint32_t kTransactionBlockGrowth = 256;

}  // namespace

std::unique_ptr<TBlock> TBlobFile::ObtainBlockObject(std::uint32_t number) {
  const std::uint32_t data_size = GetDataBytesPerBlock();
  std::unique_ptr<TBlock> block;
  if (cache_->GetCount() < cache_->GetCapacity()) {
    block = TakeBlock(*pool_, this, data_size);
  } else {
    // No further than the cache's own limit: beyond it the cache has grown
    // with changed blocks, and a walk through all of them for every block
    // made writing a long value cost the square of its length.
    const std::size_t budget = std::max<std::size_t>(CacheLimit(), kBlockCacheGrowth);
    TBlock* reusable = cache_->FindOldestCleanWithin(budget);
    // Nothing is written in a transaction nor half-way through an update.
    if (reusable == nullptr && !table_->TransactionLockHeld() && journal_.Depth == 0) {
      FlushBlocks();
      reusable = cache_->FindOldestCleanWithin(budget);
    }
    if (reusable != nullptr) {
      block = cache_->Remove(reusable);
      if (!block) RaiseBlobError(KURA_MEMOCORRUPT);
      block->Clear();
    } else {
      cache_->SetCapacity(cache_->GetCapacity() + kBlockCacheGrowth);
      block = TakeBlock(*pool_, this, data_size);
    }
  }
  block->number_ = number;
  return block;
}

TBlock* TBlobFile::ReadBlocks(std::uint32_t number, std::uint32_t count) {
  ++reads_requested_;
  const std::uint64_t offset = BlockOffset(number, block_size_);
  const std::uint64_t length = static_cast<std::uint64_t>(count) * block_size_;
  read_range_start_ = offset;
  read_range_length_ = length;
  try {
    // Blocks appended in a transaction, or to a temporary table, may not be
    // on disk yet.
    const bool allow_short =
        table_->Written() && (Temporary || table_->TransactionLockHeld());
    GrowBuffer(read_buffer_, length);
    // Reading ahead may run past the end of the file into blocks appended
    // since the last flush (another BLOB of the same post): those are cached
    // and need nothing from the disk. Only the block asked for must be there.
    const std::int32_t got =
        ReadAt(offset, read_buffer_.data(), static_cast<std::int32_t>(length), true);
    if (got < static_cast<std::int32_t>(block_size_) && !allow_short) Raise(KURA_READERR);
    ++reads_done_;
    const std::uint32_t complete = got > 0 ? static_cast<std::uint32_t>(got / block_size_) : 0;
    // Walk downwards so that the requested block is the newest in the cache.
    for (std::uint32_t i = complete; i-- > 0;) {
      const std::uint8_t* slice = read_buffer_.data() + static_cast<std::size_t>(i) * block_size_;
      TBlock* cached = cache_->Peek(number + i);
      if (cached == nullptr) {
        std::unique_ptr<TBlock> block = ObtainBlockObject(number + i);
        block->LoadFromBuffer(slice);
        cache_->Insert(std::move(block));
      } else if (!cached->IsModified() && cached->UseCount() == 0) {
        cached->LoadFromBuffer(slice);
      }
    }
  } catch (...) {
    read_range_start_ = read_range_length_ = 0;
    throw;
  }
  read_range_start_ = read_range_length_ = 0;
  return cache_->Peek(number);
}

bool TBlobFile::GetBlock(TBlobCursor* cursor, std::uint32_t number,
                         std::uint32_t read_ahead_wanted, bool use_read_ahead, TBlock*& block) {
  block = nullptr;
  const std::uint32_t next = GetNextBlockNumber();
  // Remote tables keep no blocks here: their BLOBs travel whole.
  if (number == 0 || !cache_) RaiseBlobError(KURA_MEMOCORRUPT);
  if (number < next) {
    TBlock* found = cache_->Find(number);
    if (found != nullptr) {
      ++cache_hits_;
    } else {
      if (!StrictChangeDetection() && cursor != nullptr && cursor->BeginRead()) return false;
      std::uint32_t count = 1;
      if (use_read_ahead) {
        count = std::max<std::uint32_t>(
            std::min({read_ahead_limit_, read_ahead_wanted, next - number}), 1);
      }
      found = ReadBlocks(number, count);
    }
    if (found == nullptr || found->GetNumber() != number) RaiseBlobError(KURA_MEMOCORRUPT);
    if (journal_.Depth > 0) RecordBlockBefore(*found);
    found->AddUse();
    block = found;
    return true;
  }
  // Only the block right after the last one can be added.
  if (number > next) RaiseBlobError(KURA_MEMOCORRUPT);
  if (BlockOffset(number, block_size_) + block_size_ > kMaxFileSize) {
    RaiseBlobError(KURA_TABLEFULL);
  }
  CheckNewBlockNumber(number);
  std::unique_ptr<TBlock> fresh = ObtainBlockObject(number);
  TBlock* raw = fresh.get();
  cache_->Insert(std::move(fresh));
  raw->AddUse();
  ++cache_hits_;
  SetNextBlockNumber(next + 1);
  SetHeaderModified();
  block = raw;
  return true;
}

bool TBlobFile::GetChainBlock(TBlobCursor* cursor, std::uint32_t number,
                              std::uint32_t read_ahead_wanted, TBlock*& block) {
  block = nullptr;
  if (number == 0 || number > GetLastBlockNumber()) {
    // Another program may have grown the file since the header was read.
    if (number != 0 && !StrictChangeDetection() && cursor != nullptr && cursor->BeginRead()) {
      return false;
    }
    RaiseBlobError(KURA_MEMOCORRUPT);
  }
  return GetBlock(cursor, number, read_ahead_wanted, true, block);
}

TBlock* TBlobFile::GetChainBlockOrRaise(TBlobCursor* cursor, std::uint32_t number,
                                        std::uint32_t read_ahead_wanted) {
  TBlock* block = nullptr;
  // After a reported change the cursor has caught up, so a second attempt
  // normally succeeds.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (GetChainBlock(cursor, number, read_ahead_wanted, block)) return block;
  }
  RaiseBlobError(KURA_KEYORRECDELETED);
}

void ReleasePin(TBlock* block) { block->GetOwner()->ReleaseBlock(block); }

void TBlobFile::ReleaseBlock(TBlock* block) {
  if (block == nullptr) return;
  block->ReleaseUse();
  if (block->orphaned_ && block->UseCount() == 0) {
    auto it = std::find_if(orphans_.begin(), orphans_.end(),
                           [block](const std::unique_ptr<TBlock>& b) { return b.get() == block; });
    if (it != orphans_.end()) {
      std::unique_ptr<TBlock> owned = std::move(*it);
      orphans_.erase(it);
      pool_->Give(std::move(owned));
    }
  }
}

TBlock* TBlobFile::AllocateBlock(TBlobCursor* cursor) {
  const std::uint32_t head = GetFreeChainHead();
  TBlock* block = nullptr;
  if (head != 0) {
    block = GetChainBlockOrRaise(cursor, head, 1);
    // A free chain that runs into a block in use, or into itself, would hand
    // one block out twice.
    if (block->UseCount() > 1 || block->GetNext() == head) {
      ReleaseBlock(block);
      RaiseBlobError(KURA_MEMOCORRUPT);
    }
    SetFreeChainHead(block->GetNext());
    SetHeaderModified();
  } else {
    // A new block at the end is never read, so this cannot report a change.
    GetBlock(cursor, GetNextBlockNumber(), 1, false, block);
  }
  block->Clear();
  // The block now holds the caller's data: make sure it reaches the disk
  // even if nothing else changes it.
  block->MarkModified();
  return block;
}

void TBlobFile::FreeBlock(TBlock* block) {
  const std::uint32_t head = GetFreeChainHead();
  // Freeing the head again would link it to itself.
  if (head == block->GetNumber()) RaiseBlobError(KURA_MEMOCORRUPT);
  block->SetNext(head);
  SetFreeChainHead(block->GetNumber());
  SetHeaderModified();
}

bool TBlobFile::FlushBlocks() {
  if (!cache_) return false;
  std::vector<TBlock*> dirty = cache_->CollectModifiedUnused();
  // A block inside a read being spread into the cache must not be written
  // now: the read would reload it from older bytes.
  if (read_range_length_ > 0) {
    std::erase_if(dirty, [this](TBlock* block) {
      const std::uint64_t offset = BlockOffset(block->GetNumber(), block_size_);
      return offset >= read_range_start_ && offset < read_range_start_ + read_range_length_;
    });
  }
  if (dirty.empty()) return false;
  // Outside a flush of the table, part of a change: the table journals it.
  TWriteOutScope journaled(*table_);
  if (journal_.Depth > 0) journal_.Written = true;
  std::vector<TBlock*> run;
  for (TBlock* block : dirty) {
    if (!run.empty() && block->GetNumber() != run.back()->GetNumber() + 1) {
      WriteRun(run);
      run.clear();
    }
    run.push_back(block);
  }
  WriteRun(run);
  table_->SetWritten(true);
  return true;
}

void TBlobFile::WriteRun(const std::vector<TBlock*>& run) {
  const std::size_t length = run.size() * block_size_;
  GrowBuffer(write_buffer_, length);
  for (std::size_t i = 0; i < run.size(); ++i) {
    run[i]->SaveToBuffer(write_buffer_.data() + i * block_size_);
  }
  try {
    WriteAt(BlockOffset(run.front()->GetNumber(), block_size_), write_buffer_.data(),
            static_cast<std::int32_t>(length));
  } catch (...) {
    // Not written after all: keep the changes for a later flush.
    for (TBlock* block : run) block->MarkModified();
    throw;
  }
}

void TBlobFile::ReleaseBlocks() {
  if (!cache_) return;
  for (std::unique_ptr<TBlock>& block : cache_->RemoveAll()) {
    if (block->UseCount() > 0) {
      // Still held by an operation under way: it lives on, out of the cache,
      // until released.
      block->orphaned_ = true;
      orphans_.push_back(std::move(block));
    } else {
      pool_->Give(std::move(block));
    }
  }
}

void TBlobFile::TrimBlockCache() {
  if (!cache_) return;
  const std::uint32_t limit = CacheLimit();
  // The blocks beyond the limit go in one pass: taken out one by one, each
  // would move the rest of the sorted list, and a cache grown to many
  // thousand blocks (a long transaction's commit) took the square of its
  // length to trim.
  const auto evict = [&] {
    if (cache_->GetCount() <= limit) return;
    for (auto& block : cache_->RemoveOldestClean(cache_->GetCount() - limit)) {
      pool_->Give(std::move(block));
    }
  };
  evict();
  // Under the transaction lock nothing may reach the disk before commit,
  // nor half-way through an update.
  if (cache_->GetCount() > limit && !table_->TransactionLockHeld() && journal_.Depth == 0 &&
      FlushBlocks()) {
    evict();
  }
  cache_->SetCapacity(std::max<std::uint32_t>(static_cast<std::uint32_t>(cache_->GetCount()), limit));
}

bool TBlobFile::EvictBlock() {
  if (!cache_) return false;
  TBlock* victim = cache_->FindOldestClean();
  // Under the transaction lock nothing may reach the disk before commit,
  // nor half-way through an update.
  if (victim == nullptr && !table_->TransactionLockHeld() && journal_.Depth == 0) {
    FlushBlocks();
    victim = cache_->FindOldestClean();
  }
  if (victim == nullptr) return false;
  std::unique_ptr<TBlock> owned = cache_->Remove(victim);
  if (!owned) RaiseBlobError(KURA_MEMOCORRUPT);
  pool_->Give(std::move(owned));
  return true;
}

// ---------------------------------------------------------------------------
// Changes of one update

TBlobFile::TBlockChange::TBlockChange(TBlobFile& file)
    : file_(file), exceptions_(std::uncaught_exceptions()) {
  TBlockJournal& journal = file_.journal_;
  if (journal.Depth++ > 0) return;
  journal.Header = file_.header_;
  journal.AppendedBlock = file_.appended_block_;
  // As a block read would when the cache is full of changed blocks: during
  // the change the cache grows instead.
  try {
    const auto& cache = file_.cache_;
    // In a transaction the blocks it changed stay cached until the commit,
    // the cache growing as they fill it, up to a bound; past it they are
    // written out under the table's journal before the next update begins,
    // and the cache goes on with the blocks made clean.
    const std::uint32_t most = std::max<std::uint32_t>(file_.CacheLimit(), 1) * kTransactionBlockGrowth;
    // (The cache grows past the bound only when it found no clean block.)
    if (cache && file_.table_->TransactionLockHeld() && cache->GetCapacity() > most &&
        file_.table_->WriteOutInTransaction()) {
      file_.FlushBlocks();
      cache->SetCapacity(most);
    }
    if (cache && !file_.table_->TransactionLockHeld() &&
        cache->GetCount() >= cache->GetCapacity() &&
        cache->FindOldestCleanWithin(std::max<std::size_t>(file_.CacheLimit(), kBlockCacheGrowth)) ==
            nullptr) {
      file_.FlushBlocks();
    }
  } catch (...) {
    --journal.Depth;
    throw;
  }
  // What that wrote came before the change.
  journal.Written = false;
}

TBlobFile::TBlockChange::~TBlockChange() {
  TBlockJournal& journal = file_.journal_;
  if (--journal.Depth > 0) return;
  if (std::uncaught_exceptions() > exceptions_) file_.RollBackBlocks();
  journal.Blocks.clear();
}

void TBlobFile::RecordBlockBefore(TBlock& block) {
  for (const TBlockBefore& before : journal_.Blocks) {
    if (before.Number == block.GetNumber()) return;
  }
  TBlockBefore before{block.GetNumber(), block.IsModified(),
                      std::vector<std::uint8_t>(block_size_)};
  // Saving clears the flag, which stays as it was.
  block.SaveToBuffer(before.Image.data());
  if (before.Modified) block.MarkModified();
  journal_.Blocks.push_back(std::move(before));
}

void TBlobFile::RollBackBlocks() {
  if (!cache_) return;
  const std::uint32_t next = GetNextBlockNumber();
  for (auto it = journal_.Blocks.rbegin(); it != journal_.Blocks.rend(); ++it) {
    // A block evicted during the change was clean and unchanged.
    TBlock* block = cache_->Peek(it->Number);
    if (block == nullptr) continue;
    block->LoadFromBuffer(it->Image.data());
    if (it->Modified || journal_.Written) block->MarkModified();
  }
  const std::uint32_t counter = GetUpdateCounter();
  header_ = journal_.Header;
  PutU32(&header_[kUpdateCounterOffset], counter);
  if (journal_.Written) header_[kHeaderModifiedOffset] = 1;
  appended_block_ = journal_.AppendedBlock;
  // Blocks appended during the change were never part of a chain.
  for (std::uint32_t number = GetNextBlockNumber(); number < next; ++number) {
    TBlock* block = cache_->Peek(number);
    if (block != nullptr && block->UseCount() == 0) pool_->Give(cache_->Remove(block));
  }
}

}  // namespace kura
