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

// Positions by pairs of small numbers from 0 (the positions of two codes
// among the codes met). While both numbers are small the positions sit in
// a square table, one cell a pair: a look-up reads one cell, with no probe
// and no key to compare, of a table of a few hundred kilobytes for the
// few hundred codes of a chart. A number past kLargestSide moves every pair
// to a key index for good, so that odd codes cannot make the square large.
class TPairIndex {
 public:
  static constexpr int kLargestSide = 1024;  // a square of 4 MB at most

  // The position of the pair; a new pair takes the next position, Size().
  int FindOrAdd(int first, int second) {
    if (first < side_ && second < side_) {
      std::int32_t& cell = cells_[static_cast<std::size_t>(first) * static_cast<std::size_t>(side_) +
                                  static_cast<std::size_t>(second)];
      if (cell == kEmpty) {
        cell = Size();
        pairs_.push_back({first, second});
      }
      return cell;
    }
    return FindOrAddOutside(first, second);
  }
  int Size() const { return static_cast<int>(pairs_.size()); }
  // The two numbers of the pair at `position`.
  int First(int position) const { return pairs_[static_cast<std::size_t>(position)].first; }
  int Second(int position) const { return pairs_[static_cast<std::size_t>(position)].second; }

 private:
  static constexpr std::int32_t kEmpty = -1;
  struct TPair {
    std::int32_t first, second;
  };
  int FindOrAddOutside(int first, int second);

  int side_ = 0;  // the square's side; 0 once the pairs have moved to `keys_`
  bool keyed_ = false;
  std::vector<std::int32_t> cells_;
  TKeyIndex keys_;
  std::vector<TPair> pairs_;
};

}  // namespace app
