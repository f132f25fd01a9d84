#pragma once
// Sorting the kept keys of an index whose keys order as their bytes do (or
// the reverse) by only the bits in which they differ. The keys of a work
// table differ in few of their bytes, and in few bits of those: the bits
// that differ, put side by side, make a number of at most 64 bits that
// orders as the keys do, and a radix sort over it needs a few passes. The
// keys are given back rebuilt from those numbers, in order, so the sort
// never goes back to the entries it read once.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/foundation/function_ref.h"

namespace kura {

// The kept keys of one index, each followed by its record number (four
// bytes), in chunks of `PerChunk` entries `Stride` bytes apart.
struct TKeyEntries {
  const std::unique_ptr<std::uint8_t[]>* Chunks = nullptr;
  std::size_t PerChunk = 1;
  std::size_t Stride = 0;
  std::size_t Count = 0;
  std::uint16_t KeySize = 0;
  const std::uint8_t* Entry(std::size_t i) const {
    return Chunks[i / PerChunk].get() + i % PerChunk * Stride;
  }
};

// Room for the sorts of every index of one fill: taken once, for the
// largest sort of its entries (a sort uses at most kKeySortBytesPerEntry
// bytes an entry), and never cleared: each sort writes what it reads, and
// only the pages a sort touches are ever given memory.
inline constexpr std::size_t kKeySortBytesPerEntry = 24;
class TKeySortBuffer {
 public:
  explicit TKeySortBuffer(std::size_t entries) : entries_(entries) {}
  std::uint8_t* Room(std::size_t bytes);

 private:
  std::size_t entries_;
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// Hands every key with its record number to `add` in the order of the
// keys' bytes (the reverse with `reversed`), and whether it equals the key
// handed before it. False, with nothing handed, when the keys differ in
// more than 64 bits: the caller then sorts them otherwise.
bool SortKeysByDifferingBits(
    const TKeyEntries& keys, bool reversed, TKeySortBuffer& buffer,
    TFunctionRef<void(const std::uint8_t* key, std::uint32_t number, bool same_as_last)> add);

}  // namespace kura
