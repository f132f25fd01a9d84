/*
 * Recycles block objects last in, first out: Take resets a spare before handing it out.
 */
#include "engine/storage/block_stack.h"

namespace kura {

std::unique_ptr<TBlock> TBlockStack::Take(std::uint32_t data_size) {
  while (!spares_.empty()) {
    std::unique_ptr<TBlock> block = std::move(spares_.back());
    spares_.pop_back();
    // A spare of another size is freed here, as it has already left the vector.
    if (block->GetDataSize() != data_size) continue;
    block->Clear();
    block->number_ = 0;
    block->use_count_ = 0;
    block->orphaned_ = false;
    block->newer_ = block->older_ = nullptr;
    return block;
  }
  return std::make_unique<TBlock>(owner_, data_size);
}

void TBlockStack::GiveBack(std::unique_ptr<TBlock> block) {
  if (block && spares_.size() < kCapacity) spares_.push_back(std::move(block));
}

}  // namespace kura
