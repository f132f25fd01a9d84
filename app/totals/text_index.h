#pragma once
// Positions by short byte strings (account codes, descriptions), looked up
// for every journal line the totals count. Open addressing over a
// power-of-two table: a look-up hashes the bytes once and compares the few
// texts of its probe, without the division and node walk of a hashed map.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class TTextIndex {
 public:
  static constexpr int kNone = -1;

  // The position of `text`, or kNone.
  int Find(std::string_view text) const;
  // The position of `text`; a new text takes the next position, Size().
  int FindOrAdd(std::string_view text);
  int Size() const { return static_cast<int>(texts_.size()); }
  const std::string& Text(int position) const { return texts_[static_cast<std::size_t>(position)]; }

 private:
  static std::uint64_t Hash(std::string_view text);
  // The slot that holds `text`, or the empty slot where it would go.
  std::size_t SlotOf(std::string_view text, std::uint64_t hash) const;
  void Grow();

  std::vector<std::string> texts_;
  std::vector<std::int32_t> slots_;  // positions in texts_, kNone when empty
};

}  // namespace app
