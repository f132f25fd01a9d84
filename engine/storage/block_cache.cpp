/*
 * Blocks are held in two orders at once: a vector sorted by block number owns them, and a list
 * linked through the blocks themselves runs from newest to oldest use. Insert, Remove and
 * RemoveAll change both together, so a block is linked only while the vector owns it. Find moves
 * its hit to the new end of the list, Peek leaves the order alone, and FindOldestClean starts from
 * the old end.
 */
#include "engine/storage/block_cache.h"

#include <algorithm>

#include "engine/foundation/cache_ordering.h"

namespace kura {

namespace {
// Recently used blocks are the likeliest hits (the next block of a chain
// being walked, the block just written).
constexpr int kNewestLookups = 4;
}  // namespace

std::vector<std::unique_ptr<TBlock>>::const_iterator TBlockCache::LowerBound(
    std::uint32_t number) const {
  // The binary search relies on this order, so a block's number must not change while it is
  // cached.
  return std::lower_bound(sorted_.begin(), sorted_.end(), number,
                          [](const std::unique_ptr<TBlock>& block, std::uint32_t n) {
                            return CompareBlockNumber(block->GetNumber(), n) < 0;
                          });
}

TBlock* TBlockCache::Peek(std::uint32_t number) const {
  auto it = LowerBound(number);
  if (it == sorted_.end() || (*it)->GetNumber() != number) return nullptr;
  return it->get();
}

TBlock* TBlockCache::Find(std::uint32_t number) {
  TBlock* hit = nullptr;
  TBlock* block = newest_;
  for (int i = 0; i < kNewestLookups && block != nullptr; ++i, block = block->older_) {
    if (block->GetNumber() == number) {
      hit = block;
      break;
    }
  }
  if (hit == nullptr) hit = Peek(number);
  if (hit != nullptr) MoveToHead(hit);
  return hit;
}

// The number must not be cached yet: a twin would land in front of the first block, and Remove of
// the first would then return null.
void TBlockCache::Insert(std::unique_ptr<TBlock> block) {
  TBlock* raw = block.get();
  auto it = LowerBound(raw->GetNumber());
  sorted_.insert(sorted_.begin() + (it - sorted_.cbegin()), std::move(block));
  LinkAtHead(raw);
}

std::unique_ptr<TBlock> TBlockCache::Remove(TBlock* block) {
  auto it = LowerBound(block->GetNumber());
  // Comparing the pointer as well leaves another block with the same number in place.
  if (it == sorted_.end() || it->get() != block) return nullptr;
  auto pos = sorted_.begin() + (it - sorted_.cbegin());
  std::unique_ptr<TBlock> owned = std::move(*pos);
  sorted_.erase(pos);
  Unlink(block);
  return owned;
}

std::vector<std::unique_ptr<TBlock>> TBlockCache::RemoveAll() {
  std::vector<std::unique_ptr<TBlock>> all = std::move(sorted_);
  sorted_.clear();
  for (auto& block : all) block->newer_ = block->older_ = nullptr;
  newest_ = oldest_ = nullptr;
  return all;
}

void TBlockCache::MoveToHead(TBlock* block) {
  if (block == newest_) return;
  Unlink(block);
  LinkAtHead(block);
}

TBlock* TBlockCache::FindOldestClean() const {
  for (TBlock* block = oldest_; block != nullptr; block = block->newer_) {
    if (!block->IsModified() && block->GetUseCount() == 0) return block;
  }
  return nullptr;
}

std::vector<TBlock*> TBlockCache::CollectModifiedUnused() const {
  std::vector<TBlock*> blocks;
  // Walking the vector returns the blocks in number order, not in order of use.
  for (const auto& block : sorted_) {
    if (block->IsModified() && block->GetUseCount() == 0) blocks.push_back(block.get());
  }
  return blocks;
}

void TBlockCache::Unlink(TBlock* block) {
  // An end moves only if this block is that end, so unlinking an unlinked block changes nothing.
  if (block->newer_ != nullptr) block->newer_->older_ = block->older_;
  else if (newest_ == block) newest_ = block->older_;
  if (block->older_ != nullptr) block->older_->newer_ = block->newer_;
  else if (oldest_ == block) oldest_ = block->newer_;
  block->newer_ = block->older_ = nullptr;
}

void TBlockCache::LinkAtHead(TBlock* block) {
  block->newer_ = nullptr;
  block->older_ = newest_;
  if (newest_ != nullptr) newest_->newer_ = block;
  newest_ = block;
  if (oldest_ == nullptr) oldest_ = block;
}

}  // namespace kura
