#pragma once
// The pool of spare block objects of one BLOB file, so that the cache can
// recycle blocks instead of allocating one per read.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/block.h"

namespace kura {

class TBlockStack {
 public:
  static constexpr std::size_t kCapacity = 32;

  explicit TBlockStack(TBlobFile* owner) : owner_(owner) {}

  // The last spare block, cleared (use count 0), or a new one.
  std::unique_ptr<TBlock> Take(std::uint32_t data_size);
  // Keeps the block while fewer than kCapacity are held, else frees it.
  void GiveBack(std::unique_ptr<TBlock> block);
  // Frees every spare block (their data size no longer fits the file).
  void Clear() { spares_.clear(); }
  std::size_t GetCount() const { return spares_.size(); }

 private:
  TBlobFile* owner_;
  std::vector<std::unique_ptr<TBlock>> spares_;
};

}  // namespace kura
