/*
 * Stores record sets as bytes and counts and searches them in 32-bit words. SetSize rounds up to
 * whole words, so the last word can hold spare bits past the last record. AND, OR and Invert let
 * those bits change with the rest, so counts and searches must leave them out. The second half
 * recycles bitmaps through a mutex-guarded pool; one taken from it keeps its former size, so it
 * needs a SetSize before use.
 */
#include "engine/foundation/records_bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/foundation/engine_library.h"
#include "engine/foundation/engine_error.h"

namespace kura {
namespace {

constexpr std::size_t kBlockSize = 256;

// The bits of a word from bit `low` to bit `high`, both included.
std::uint32_t BitRange(int low, int high) {
  // Shifting a 32-bit value by 32 is undefined, so bit 31 gets its full mask separately.
  // BitRange(2, 4) is 0x1F without 0x3, which leaves 0x1C.
  const std::uint32_t up_to_high = high >= 31 ? ~0u : (1u << (high + 1)) - 1;
  return up_to_high & ~((1u << low) - 1);
}

// Called only on words with a set bit: for zero this gives 32 and HighestBit gives -1, neither of
// them a bit position.
int LowestBit(std::uint32_t word) { return std::countr_zero(word); }

// The set bits of a word. Inline: the library's popcount is an out-of-line
// call on processors targeted without a population-count instruction, and
// the bitmaps of large tables are counted word by word on every filter and
// positioning; most words of a selective filter are zero.
int BitmapWordBits(std::uint32_t word) {
  if (word == 0) return 0;
  // Adds neighbouring bits into 2-bit sums, then 4-bit, then byte sums; the multiplication gathers
  // the four bytes in the top one. For 7 the steps give 6 (pairs 1 and 2), then 3.
  word = word - ((word >> 1) & 0x55555555u);
  word = (word & 0x33333333u) + ((word >> 2) & 0x33333333u);
  return static_cast<int>((((word + (word >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}
int HighestBit(std::uint32_t word) { return 31 - std::countl_zero(word); }

}  // namespace

void TRecordsBitmap::SetSize(std::int32_t n) {
  if (n == record_count_) return;
  // Refused before anything changes. The limit also keeps n + 31 in range: 0x7FFFFFE0 + 31 is the
  // largest 32-bit signed value.
  if (n < 0 || n > kMaxRecordCount) RaiseEngineError(KURA_INTERNALLIMIT);
  record_count_ = n;
  bit_count_ = (n + 31) / 32 * 32;
  Grow(static_cast<std::size_t>(bit_count_ / 8));
}

void TRecordsBitmap::Grow(std::size_t bytes) {
  if (bytes <= bits_.size()) return;
  bits_.resize((bytes + kBlockSize - 1) / kBlockSize * kBlockSize, 0);
}

std::uint32_t TRecordsBitmap::Word(std::int32_t index) const {
  const std::uint8_t* p = bits_.data() + static_cast<std::size_t>(index) * 4;
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void TRecordsBitmap::SetWord(std::int32_t index, std::uint32_t word) {
  std::uint8_t* p = bits_.data() + static_cast<std::size_t>(index) * 4;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::uint32_t TRecordsBitmap::UsedWord(std::int32_t index) const {
  // At least 1 for a word in use. With 33 records, word 1 stands for one record and keeps only bit
  // 0.
  const std::int32_t records_in_word = record_count_ - index * 32;
  const std::uint32_t word = Word(index);
  return records_in_word >= 32 ? word : word & BitRange(0, records_in_word - 1);
}

std::int32_t TRecordsBitmap::CountBits() const {
  const std::int32_t words = WordCount();
  if (words == 0) return 0;
  std::int32_t count = 0;
  for (std::int32_t w = 0; w + 1 < words; ++w) count += BitmapWordBits(Word(w));
  return count + BitmapWordBits(UsedWord(words - 1));
}

std::int32_t TRecordsBitmap::CountBitsBefore(std::int32_t r) const {
  // The last record counted, in 64 bits because r - 1 can overflow. For r = 51 it is 50: bits 0 to
  // 17 of word 1 and all of word 0.
  const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(r) - 1, record_count_);
  if (last <= 0) return 0;
  const auto last_word = static_cast<std::int32_t>((last - 1) / 32);
  std::int32_t count =
      BitmapWordBits(Word(last_word) & BitRange(0, static_cast<int>((last - 1) % 32)));
  for (std::int32_t w = 0; w < last_word; ++w) count += BitmapWordBits(Word(w));
  return count;
}

// Skips whole words by their counts and picks out single bits only in the word that holds the n-th
// set record. With records 3 and 70 set, r = 0 and n = 2, word 0 yields one, word 1 none, and bit
// 5 of word 2 gives 2 * 32 + 5 + 1 = 70.
bool TRecordsBitmap::FindNext(std::int32_t& r, std::int32_t n, std::int32_t& position) const {
  if (n <= 0) return true;
  const std::int64_t start = std::max<std::int64_t>(r, 0) + 1;  // first record examined
  if (start > record_count_) return false;
  std::int32_t found = 0;
  std::int64_t last = -1;
  int low = static_cast<int>((start - 1) % 32);
  for (auto w = static_cast<std::int32_t>((start - 1) / 32); w < WordCount(); ++w, low = 0) {
    std::uint32_t word = UsedWord(w) & BitRange(low, 31);
    const int count = BitmapWordBits(word);
    if (found + count < n) {
      found += count;
      if (count > 0) last = static_cast<std::int64_t>(w) * 32 + HighestBit(word) + 1;
      continue;
    }
    // Each step clears the lowest set bit, so the one sought is then the lowest left.
    for (int skip = n - found - 1; skip > 0; --skip) word &= word - 1;
    r = w * 32 + LowestBit(word) + 1;
    position += n;
    return true;
  }
  position += found;
  if (last >= 0) r = static_cast<std::int32_t>(last);
  return false;
}

bool TRecordsBitmap::FindPrior(std::int32_t& r, std::int32_t n, std::int32_t& position) const {
  if (n <= 0) return true;
  const std::int64_t start = std::min<std::int64_t>(r, record_count_ + 1LL) - 1;
  if (start < 1) return false;
  std::int32_t found = 0;
  std::int64_t last = -1;
  int high = static_cast<int>((start - 1) % 32);
  for (auto w = static_cast<std::int32_t>((start - 1) / 32); w >= 0; --w, high = 31) {
    std::uint32_t word = UsedWord(w) & BitRange(0, high);
    const int count = BitmapWordBits(word);
    if (found + count < n) {
      found += count;
      if (count > 0) last = static_cast<std::int64_t>(w) * 32 + LowestBit(word) + 1;
      continue;
    }
    for (int skip = n - found - 1; skip > 0; --skip) word &= ~(1u << HighestBit(word));
    r = w * 32 + HighestBit(word) + 1;
    position -= n;
    return true;
  }
  position -= found;
  if (last >= 0) r = static_cast<std::int32_t>(last);
  return false;
}

// Byte by byte: a word is its four bytes in order, so the result is the
// same, and the loops stay plain enough for the compiler to widen.
void TRecordsBitmap::AndWith(const TRecordsBitmap& other) {
  const auto bytes = static_cast<std::size_t>(WordCount()) * 4;
  const std::size_t shared = std::min(bytes, static_cast<std::size_t>(other.WordCount()) * 4);
  std::uint8_t* target = bits_.data();
  const std::uint8_t* source = other.bits_.data();
  for (std::size_t i = 0; i < shared; ++i) target[i] &= source[i];
  // Words the other lacks count as empty, so an AND clears them; OrWith can leave them alone.
  std::fill(target + shared, target + bytes, std::uint8_t{0});
}

void TRecordsBitmap::OrWith(const TRecordsBitmap& other) {
  const std::size_t shared =
      static_cast<std::size_t>(std::min(WordCount(), other.WordCount())) * 4;
  std::uint8_t* target = bits_.data();
  const std::uint8_t* source = other.bits_.data();
  for (std::size_t i = 0; i < shared; ++i) target[i] |= source[i];
}

void TRecordsBitmap::Invert() {
  const auto bytes = static_cast<std::size_t>(WordCount()) * 4;
  std::uint8_t* target = bits_.data();
  for (std::size_t i = 0; i < bytes; ++i) target[i] = static_cast<std::uint8_t>(~target[i]);
}

void TRecordsBitmap::ClearAll() { std::fill(bits_.begin(), bits_.end(), 0); }

void TRecordsBitmap::SetAll() { std::fill(bits_.begin(), bits_.end(), 0xFF); }

void TRecordsBitmap::Assign(const TRecordsBitmap& other) {
  if (&other == this) return;
  // The other's buffer may be larger than its present size needs, so SetSize alone might not make
  // room for the whole copy.
  Grow(other.bits_.size());
  SetSize(other.record_count_);
  std::copy(other.bits_.begin(), other.bits_.end(), bits_.begin());
}

std::unique_ptr<TRecordsBitmap> TRecordsBitmapStack::Pop() {
  std::unique_ptr<TRecordsBitmap> bitmap;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!free_.empty()) {
      bitmap = std::move(free_.back());
      free_.pop_back();
    }
  }
  if (!bitmap) return std::make_unique<TRecordsBitmap>();
  // Outside the lock: the bitmap has already left the pool and belongs to this call alone.
  bitmap->ClearAll();
  return bitmap;
}

void TRecordsBitmapStack::Push(std::unique_ptr<TRecordsBitmap> bitmap) {
  if (!bitmap) return;
  std::lock_guard<std::mutex> guard(lock_);
  // The constructor reserved kMaxPooled places, so this never reallocates. A bitmap too many is
  // freed with the parameter.
  if (free_.size() < kMaxPooled) free_.push_back(std::move(bitmap));
}

std::size_t TRecordsBitmapStack::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return free_.size();
}

std::unique_ptr<TRecordsBitmap> NewRecordsBitmap(TRecordsBitmapStack& pool) { return pool.Pop(); }

void FreeRecordsBitmap(TRecordsBitmapStack& pool, std::unique_ptr<TRecordsBitmap>& bitmap) {
  pool.Push(std::move(bitmap));
  bitmap.reset();
}

std::unique_ptr<TRecordsBitmap> NewRecordsBitmap() {
  TEngineLibrary* library = RunningEngineLibrary();
  return library ? NewRecordsBitmap(library->RecordsBitmaps())
                 : std::make_unique<TRecordsBitmap>();
}

void FreeRecordsBitmap(std::unique_ptr<TRecordsBitmap>& bitmap) {
  // Asks for the library at release time: a bitmap made without one is pooled if a library has
  // since started.
  TEngineLibrary* library = RunningEngineLibrary();
  if (library) {
    FreeRecordsBitmap(library->RecordsBitmaps(), bitmap);
  } else {
    bitmap.reset();
  }
}

}  // namespace kura
