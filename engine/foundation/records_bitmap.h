#pragma once
// Sets of record numbers 1 to n, one bit per record: the records that pass a
// filter, the visible records a cursor walks.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kura {

class TRecordsBitmap {
 public:
  // The most records a bitmap covers: their bits round up to 32-bit words
  // whose bit count still fits 32 bits.
  static constexpr std::int32_t kMaxRecordCount = 0x7FFFFFE0;

  TRecordsBitmap() = default;

  // Covers records 1 to n (0 to kMaxRecordCount, else KURA_INTERNALLIMIT).
  // The buffer grows in 256-byte blocks and never shrinks; bits kept from an
  // earlier, larger size are not cleared, so callers follow with ClearAll or
  // SetAll.
  void SetSize(std::int32_t n);

  // Records outside 1 to RecordCount read as not set and are not changed.
  // Inline: record locks and cursor views touch several bits per posted row.
  bool GetBit(std::int32_t r) const {
    if (r < 1 || r > record_count_) return false;
    return (bits_[static_cast<std::size_t>(r - 1) / 8] >> ((r - 1) % 8) & 1) != 0;
  }
  void SetBit(std::int32_t r) {
    if (r < 1 || r > record_count_) return;
    bits_[static_cast<std::size_t>(r - 1) / 8] |= static_cast<std::uint8_t>(1u << ((r - 1) % 8));
  }
  void ClearBit(std::int32_t r) {
    if (r < 1 || r > record_count_) return;
    bits_[static_cast<std::size_t>(r - 1) / 8] &= static_cast<std::uint8_t>(~(1u << ((r - 1) % 8)));
  }

  // Set bits among records 1 to RecordCount.
  std::int32_t CountBits() const;
  // Set bits among records 1 to r - 1.
  std::int32_t CountBitsBefore(std::int32_t r) const;

  // Moves r forward to the n-th set record after it, adding to `position` one
  // for every set record passed, the one reached included. False when the end
  // comes first; r is then the last set record found (unchanged when none).
  bool FindNext(std::int32_t& r, std::int32_t n, std::int32_t& position) const;
  // The same backwards, towards record 1, subtracting from `position`.
  bool FindPrior(std::int32_t& r, std::int32_t n, std::int32_t& position) const;

  // Word-wise AND or OR of the other bitmap into this one. The two should
  // cover the same records; where the other has no words, it counts as empty.
  void AndWith(const TRecordsBitmap& other);
  void OrWith(const TRecordsBitmap& other);
  // Flips every bit of the words in use.
  void Invert();
  // Every byte of the whole buffer to 0 or to 255.
  void ClearAll();
  void SetAll();
  // Takes the other's capacity (at least), size and whole buffer.
  void Assign(const TRecordsBitmap& other);

  // Record r is bit (r - 1) mod 8 of byte (r - 1) div 8; 32-bit words are
  // little-endian runs of four bytes.
  const std::vector<std::uint8_t>& Bits() const { return bits_; }
  // Bytes allocated for the bits.
  std::int32_t Capacity() const { return static_cast<std::int32_t>(bits_.size()); }
  std::int32_t RecordCount() const { return record_count_; }
  // RecordCount rounded up to a multiple of 32.
  std::int32_t BitCount() const { return bit_count_; }
  // 32-bit words in use.
  std::int32_t WordCount() const { return bit_count_ / 32; }

 private:
  std::uint32_t Word(std::int32_t index) const;
  void SetWord(std::int32_t index, std::uint32_t word);
  // The bits of word `index` that stand for records 1 to RecordCount.
  std::uint32_t UsedWord(std::int32_t index) const;
  void Grow(std::size_t bytes);

  std::vector<std::uint8_t> bits_;
  std::int32_t record_count_ = 0;
  std::int32_t bit_count_ = 0;
};

// The pool of free bitmaps, so that filters evaluated again and again do not
// allocate. An ordinary object: each engine library keeps one.
class TRecordsBitmapStack {
 public:
  static constexpr std::size_t kMaxPooled = 64;

  TRecordsBitmapStack() { free_.reserve(kMaxPooled); }
  TRecordsBitmapStack(const TRecordsBitmapStack&) = delete;
  TRecordsBitmapStack& operator=(const TRecordsBitmapStack&) = delete;

  // The last pooled bitmap with every bit cleared (it keeps its size), or a
  // new empty one.
  std::unique_ptr<TRecordsBitmap> Pop();
  // Pools the bitmap while fewer than kMaxPooled are pooled, else frees it.
  void Push(std::unique_ptr<TRecordsBitmap> bitmap);
  std::size_t Count() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<TRecordsBitmap>> free_;
};

// Through the given pool; the caller sets the size.
std::unique_ptr<TRecordsBitmap> NewRecordsBitmap(TRecordsBitmapStack& pool);
// Returns the bitmap (if any) to the pool and leaves the variable empty.
void FreeRecordsBitmap(TRecordsBitmapStack& pool, std::unique_ptr<TRecordsBitmap>& bitmap);

// Through the running engine library's pool; without a running library the
// bitmap is simply created or freed.
std::unique_ptr<TRecordsBitmap> NewRecordsBitmap();
void FreeRecordsBitmap(std::unique_ptr<TRecordsBitmap>& bitmap);

}  // namespace kura
