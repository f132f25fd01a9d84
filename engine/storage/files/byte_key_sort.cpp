/*
 * Orders fixed-size byte keys by packing their varying bits into one integer each. Keys already in
 * order are handed on straight from the entries. Otherwise a walk over the keys finds the varying
 * bits, tables built per varying byte squeeze each key into a 32- or 64-bit code, a radix sort
 * orders the codes, and the same tables spread them back into whole keys for the callback. The
 * items and the sort's second array share one block of the caller's buffer, so two sorts must not
 * use one buffer at the same time.
 */
#include "engine/storage/files/byte_key_sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/foundation/little_endian.h"

namespace kura {

std::uint8_t* TKeySortBuffer::Room(std::size_t bytes) {
  if (bytes > size_) {
    // The old block goes before the new one is made, so its contents are lost and pointers from
    // earlier calls dangle.
    bytes_.reset();
    size_ = std::max(bytes, entries_ * kKeySortBytesPerEntry);
    bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(size_);
  }
  return bytes_.get();
}

namespace {

// Where the keys differ: per byte, the bits that are not the same in all.
std::vector<std::uint8_t> DifferingBits(const TKeyEntries& keys) {
  const std::size_t k = keys.KeySize;
  const std::size_t words = k / 8;
  std::vector<std::uint64_t> word_bits(words, 0);
  std::vector<std::uint8_t> bits(k, 0);
  const std::uint8_t* first = keys.Entry(0);
  // Comparing with the first key alone is enough: if two keys differ in a bit, one of them differs
  // from the first there.
  for (std::size_t i = 1; i < keys.Count; ++i) {
    const std::uint8_t* key = keys.Entry(i);
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      std::memcpy(&a, key + 8 * w, 8);
      std::memcpy(&b, first + 8 * w, 8);
      word_bits[w] |= a ^ b;
    }
    for (std::size_t b = words * 8; b < k; ++b) bits[b] |= key[b] ^ first[b];
  }
  // Copied back as bytes: byte b of a word is the key's byte 8w + b.
  if (words > 0) std::memcpy(bits.data(), word_bits.data(), words * 8);
  return bits;
}

// Whether each key comes at or after the one before it.
bool InOrder(const TKeyEntries& keys, bool reversed) {
  for (std::size_t i = 1; i < keys.Count; ++i) {
    const int c = std::memcmp(keys.Entry(i - 1), keys.Entry(i), keys.KeySize);
    // Equal neighbours pass in both directions.
    if (reversed ? c < 0 : c > 0) return false;
  }
  return true;
}

// One differing byte of the keys: its position, its differing bits, and
// each value's differing bits side by side (and back).
struct TPart {
  std::size_t Position = 0;
  std::uint8_t Mask = 0;
  unsigned Bits = 0;
  std::array<std::uint8_t, 256> Squeeze{};
  std::array<std::uint8_t, 256> Spread{};
};

std::vector<TPart> PartsOf(const std::vector<std::uint8_t>& bits) {
  std::vector<TPart> parts;
  for (std::size_t b = 0; b < bits.size(); ++b) {
    if (bits[b] == 0) continue;
    TPart& part = parts.emplace_back();
    part.Position = b;
    part.Mask = bits[b];
    part.Bits = static_cast<unsigned>(std::popcount(bits[b]));
    // With mask 0x24 (bits 2 and 5), byte 0x20 squeezes to 2 and 2 spreads back to 0x20. Bits keep
    // their relative order, so squeezed values order as the masked bytes do.
    for (unsigned value = 0; value < 256; ++value) {
      unsigned squeezed = 0;
      unsigned out = 0;
      for (unsigned bit = 0; bit < 8; ++bit) {
        if ((part.Mask >> bit & 1u) == 0) continue;
        squeezed |= (value >> bit & 1u) << out;
        ++out;
      }
      part.Squeeze[value] = static_cast<std::uint8_t>(squeezed);
      if (value < (1u << part.Bits)) {
        unsigned spread = 0;
        unsigned in = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
          if ((part.Mask >> bit & 1u) == 0) continue;
          spread |= (value >> in & 1u) << bit;
          ++in;
        }
        part.Spread[value] = static_cast<std::uint8_t>(spread);
      }
    }
  }
  return parts;
}

// A key's differing bits as one number; its record number.
#pragma pack(push, 4)
template <typename Code>
struct TItem {
  Code Value;
  std::uint32_t Number;
};
#pragma pack(pop)

template <typename Code>
void RadixSort(TItem<Code>* items, TItem<Code>* spare, std::size_t count, unsigned bits,
               TItem<Code>*& sorted) {
  // Digits are at most 11 bits wide and evenly shared: 12 bits take two passes of 6, 33 bits three
  // of 11. `bits` must not be 0, or the next line divides by zero.
  const unsigned passes = (bits + 10) / 11;
  const unsigned width = (bits + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << width;
  const Code digit_mask = static_cast<Code>(buckets - 1);
  std::vector<std::uint32_t> counts(passes * buckets, 0);
  // One walk counts the digits of every pass, since moving items between passes does not change
  // how often a digit occurs.
  for (std::size_t i = 0; i < count; ++i) {
    const Code value = items[i].Value;
    for (unsigned p = 0; p < passes; ++p) ++counts[p * buckets + (value >> (p * width) & digit_mask)];
  }
  TItem<Code>* from = items;
  TItem<Code>* to = spare;
  for (unsigned p = 0; p < passes; ++p) {
    std::uint32_t* c = counts.data() + p * buckets;
    // A digit the same in every key moves nothing.
    if (c[from[0].Value >> (p * width) & digit_mask] == count) continue;
    std::uint32_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::uint32_t n = c[b];
      // The count turns into the index where the bucket's first item goes.
      c[b] = sum;
      sum += n;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const TItem<Code> item = from[i];
      // Items of one bucket keep their order, which preserves the work of the earlier, lower
      // digits.
      to[c[item.Value >> (p * width) & digit_mask]++] = item;
    }
    std::swap(from, to);
  }
  // Skipped passes do not swap, so the result may lie in either array.
  sorted = from;
}

template <typename Code>
void SortAndHand(const TKeyEntries& keys, bool reversed, const std::vector<TPart>& parts,
                 unsigned bits, TKeySortBuffer& buffer,
                 TFunctionRef<void(const std::uint8_t*, std::uint32_t, bool)> add) {
  const std::size_t n = keys.Count;
  const std::size_t k = keys.KeySize;
  static_assert(2 * sizeof(TItem<Code>) <= kKeySortBytesPerEntry);
  auto* items = reinterpret_cast<TItem<Code>*>(buffer.Room(2 * n * sizeof(TItem<Code>)));
  TItem<Code>* spare = items + n;
  // The full width is a separate case because shifting by all the bits of the type is undefined.
  const Code all = bits == sizeof(Code) * 8 ? static_cast<Code>(~Code{0})
                                            : static_cast<Code>((Code{1} << bits) - 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* key = keys.Entry(i);
    Code value = 0;
    for (const TPart& part : parts) {
      // Parts run from the first key byte on, so the earliest differing byte ends up in the
      // highest bits, as byte order needs.
      value = static_cast<Code>(value << part.Bits | part.Squeeze[key[part.Position]]);
    }
    // Subtracting from all ones turns the order round, so the same ascending sort serves both
    // directions.
    new (&items[i]) TItem<Code>{reversed ? static_cast<Code>(all - value) : value, GetU32(key + k)};
  }
  TItem<Code>* sorted = nullptr;
  RadixSort(items, spare, n, bits, sorted);
  // Every key is the first with its differing bits put back.
  std::vector<std::uint8_t> key(keys.Entry(0), keys.Entry(0) + k);
  for (const TPart& part : parts) key[part.Position] &= static_cast<std::uint8_t>(~part.Mask);
  std::vector<std::uint8_t> fixed = key;
  for (std::size_t i = 0; i < n; ++i) {
    const Code stored = sorted[i].Value;
    Code value = reversed ? static_cast<Code>(all - stored) : stored;
    // The last part lies in the lowest bits, so unpacking runs backwards.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
      const std::size_t at = part->Position;
      key[at] = static_cast<std::uint8_t>(fixed[at] |
                                          part->Spread[value & ((Code{1} << part->Bits) - 1)]);
      value = static_cast<Code>(value >> part->Bits);
    }
    // The same key buffer is overwritten for the next item, so `add` must copy what it wants to
    // keep.
    add(key.data(), sorted[i].Number, i > 0 && sorted[i - 1].Value == stored);
  }
}

}  // namespace

bool SortKeysByDifferingBits(
    const TKeyEntries& keys, bool reversed, TKeySortBuffer& buffer,
    TFunctionRef<void(const std::uint8_t* key, std::uint32_t number, bool same_as_last)> add) {
  const std::size_t k = keys.KeySize;
  // This also takes no keys, one key and all keys equal, so past this point at least one bit
  // differs.
  if (InOrder(keys, reversed)) {
    for (std::size_t i = 0; i < keys.Count; ++i) {
      const std::uint8_t* key = keys.Entry(i);
      add(key, GetU32(key + k), i > 0 && std::memcmp(keys.Entry(i - 1), key, k) == 0);
    }
    return true;
  }
  const std::vector<TPart> parts = PartsOf(DifferingBits(keys));
  unsigned bits = 0;
  for (const TPart& part : parts) bits += part.Bits;
  if (bits > 64) return false;
  if (bits <= 32) {
    SortAndHand<std::uint32_t>(keys, reversed, parts, bits, buffer, add);
  } else {
    SortAndHand<std::uint64_t>(keys, reversed, parts, bits, buffer, add);
  }
  return true;
}

}  // namespace kura
