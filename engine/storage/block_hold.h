#pragma once
// One use of a cached block, given back to its BLOB file when the hold ends,
// so that an error half-way through a chain never leaves a block held.

#include "engine/storage/blob_file.h"
#include "engine/storage/block.h"

namespace kura {

class TBlockHold {
 public:
  TBlockHold() = default;
  explicit TBlockHold(TBlock* block) : block_(block) {}
  ~TBlockHold() { Reset(); }
  TBlockHold(const TBlockHold&) = delete;
  TBlockHold& operator=(const TBlockHold&) = delete;

  TBlock* get() const { return block_; }
  TBlock* operator->() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }

  // Hands the use over to the caller.
  TBlock* Release() {
    TBlock* block = block_;
    block_ = nullptr;
    return block;
  }
  // Gives the held use back and holds `block` instead.
  void Reset(TBlock* block = nullptr) {
    if (block_ != nullptr) block_->GetOwner()->ReleaseBlock(block_);
    block_ = block;
  }

 private:
  TBlock* block_ = nullptr;
};

}  // namespace kura
