#pragma once
// The cached blocks of one BLOB file: one list sorted by block number for
// lookups and flushing in file order, and a most-recently-used list that
// decides which clean block is reused first.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/files/block.h"

namespace kura {

class TBlockCache {
 public:
  TBlockCache() = default;
  TBlockCache(const TBlockCache&) = delete;
  TBlockCache& operator=(const TBlockCache&) = delete;

  std::size_t GetCount() const { return items_.Count(); }
  std::uint32_t GetCapacity() const { return capacity_; }
  void SetCapacity(std::uint32_t capacity) { capacity_ = capacity; }

  // The cached block of that number or nullptr. The four newest blocks are
  // looked at before the binary search; a hit becomes the newest block.
  TBlock* Find(std::uint32_t number);
  // The same lookup without touching the recently-used order.
  TBlock* Peek(std::uint32_t number) const { return items_.Find(number); }
  // Adds a block (not cached yet) at its place and as the newest block.
  void Insert(std::unique_ptr<TBlock> block) { items_.Insert(std::move(block)); }
  // Takes the block out of both lists; nullptr when it is not cached.
  std::unique_ptr<TBlock> Remove(TBlock* block) { return items_.Remove(block); }
  // Takes out up to `count` blocks that are neither modified nor in use,
  // least recently used first, in one pass over the lists.
  std::vector<std::unique_ptr<TBlock>> RemoveOldestClean(std::size_t count) {
    return items_.RemoveOldestIdle(count);
  }
  // Takes every block out, oldest number first.
  std::vector<std::unique_ptr<TBlock>> RemoveAll() { return items_.RemoveAll(); }
  void MoveToHead(TBlock* block) { items_.MakeNewest(block); }
  // The least recently used block that is neither modified nor in use.
  TBlock* FindOldestClean() const { return items_.OldestIdle(); }
  // The same among the `budget` least recently used blocks; those passed
  // over (changed or in use) become the newest, so that the next search goes
  // on where this one stopped. A cache full of changed blocks (a long
  // transaction, a long BLOB being written) costs each search at most
  // `budget` steps however far it has grown.
  TBlock* FindOldestCleanWithin(std::size_t budget) {
    return items_.OldestIdleMovingOthers([](const TBlock*) { return false; }, budget);
  }
  // The modified blocks not in use, in block-number order.
  std::vector<TBlock*> CollectModifiedUnused() const;
  TBlock* GetNewest() const { return items_.Recency().Newest(); }
  TBlock* GetOldest() const { return items_.Recency().Oldest(); }

 private:
  TItemCache<TBlock> items_;
  std::uint32_t capacity_ = 0;
};

}  // namespace kura
