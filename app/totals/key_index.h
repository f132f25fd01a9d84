#pragma once
// Positions by 64-bit keys (two positions of other indexes side by side),
// looked up for every journal line the totals count. Open addressing over
// a power-of-two table whose slots hold the key beside its position, so
// that a look-up reads one slot, where an index of texts reads the slot and
// then the text it points to: with a hundred thousand keys each read is a
// miss of the processor's cache.

#include <cstdint>
#include <vector>

namespace app {

class TKeyIndex {
 public:
  // The position of `key`; a new key takes the next position, Size().
  int FindOrAdd(std::uint64_t key) {
    // At most half the slots taken, so that a probe ends soon.
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = Hash(key) & mask;; slot = (slot + 1) & mask) {
      TSlot& at = slots_[slot];
      if (at.position == kEmpty) {
        at = {key, static_cast<std::int32_t>(size_++)};
        return at.position;
      }
      if (at.key == key) return at.position;
    }
  }
  int Size() const { return static_cast<int>(size_); }

  // Two positions (from 0) as one key.
  static std::uint64_t KeyOf(int first, int second) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32 | static_cast<std::uint32_t>(second);
  }

 private:
  static constexpr std::int32_t kEmpty = -1;
  struct TSlot {
    std::uint64_t key;
    std::int32_t position;
  };
  static std::uint64_t Hash(std::uint64_t key) {
    // The high half of the product mixes every bit of the key.
    const unsigned __int128 product = static_cast<unsigned __int128>(key ^ (key >> 29)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
  }
  void Grow();

  std::vector<TSlot> slots_;
  std::size_t size_ = 0;
};

}  // namespace app
