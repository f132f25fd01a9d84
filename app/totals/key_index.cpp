#include "app/totals/key_index.h"

namespace app {

void TKeyIndex::Grow() {
  std::vector<TSlot> old(slots_.empty() ? 64 : slots_.size() * 2, TSlot{0, kEmpty});
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const TSlot& moved : old) {
    if (moved.position == kEmpty) continue;
    std::size_t slot = Hash(moved.key) & mask;
    while (slots_[slot].position != kEmpty) slot = (slot + 1) & mask;
    slots_[slot] = moved;
  }
}

}  // namespace app
