/*
 * Holds the slow paths of both indexes: enlarging the hash table, and enlarging the pair square or
 * leaving it for hashed keys. Positions survive each move, because slots carry theirs along and
 * pairs are re-entered in the order they were added.
 */
#include "app/totals/key_index.h"

#include <algorithm>

namespace app {

void TKeyIndex::Grow() {
  std::vector<TSlot> old(slots_.empty() ? 64 : slots_.size() * 2, TSlot{0, kEmpty});
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  // The old keys are all distinct, so probing looks for an empty slot without comparing keys.
  for (const TSlot& moved : old) {
    if (moved.position == kEmpty) continue;
    std::size_t slot = Hash(moved.key) & mask;
    while (slots_[slot].position != kEmpty) slot = (slot + 1) & mask;
    slots_[slot] = moved;
  }
}

int TPairIndex::FindOrAddOutside(int first, int second) {
  const int larger = std::max(first, second);
  // With side 64, a number of 200 doubles the side to 256; the call below then finds its cell
  // inside the square.
  if (!keyed_ && larger < kLargestSide) {
    // A larger square, filled again from the pairs in their order.
    int side = std::max(side_, 64);
    while (side <= larger) side *= 2;
    side_ = side;
    cells_.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), kEmpty);
    for (std::size_t at = 0; at < pairs_.size(); ++at)
      cells_[static_cast<std::size_t>(pairs_[at].first) * static_cast<std::size_t>(side) +
             static_cast<std::size_t>(pairs_[at].second)] = static_cast<std::int32_t>(at);
    return FindOrAdd(first, second);
  }
  if (!keyed_) {
    // Added in their order, the pairs keep their positions.
    for (const TPair& pair : pairs_) keys_.FindOrAdd(TKeyIndex::KeyOf(pair.first, pair.second));
    keyed_ = true;
    // A zero side sends each later look-up here.
    side_ = 0;
    std::vector<std::int32_t>().swap(cells_);
  }
  const int at = keys_.FindOrAdd(TKeyIndex::KeyOf(first, second));
  if (at == Size()) pairs_.push_back({first, second});
  return at;
}

}  // namespace app
