/*
 * Drives the bitmap and a plain vector of bools through the same random operations and compares
 * them after each step, then checks fixed sizes, counts and searches, and last the pool. Model
 * repeats the rules one bit at a time, so the word masks and skips have something independent to
 * agree with. ExpectSame stops at the first difference, and the loop must then stop too, because
 * later steps build on the earlier state.
 */
#include "engine/foundation/records_bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/foundation/engine_library.h"
#include "engine/foundation/engine_error.h"

namespace kura {
namespace {

// A bitmap kept as plain bits: the whole buffer, so that bits left over from
// an earlier, larger size come back as the bitmap says they do.
struct Model {
  std::vector<bool> buffer;  // every bit of the allocated bytes
  int count = 0;

  int BitCount() const { return (count + 31) / 32 * 32; }
  void SetSize(int n) {
    count = n;
    const std::size_t bytes = static_cast<std::size_t>(BitCount()) / 8;
    // Whole 256-byte blocks, as in the bitmap: 2048 records take 256 bytes, while 2049 round up to
    // 260 bytes and take 512.
    const std::size_t capacity = (bytes + 255) / 256 * 256;
    if (capacity * 8 > buffer.size()) buffer.resize(capacity * 8, false);
  }
  bool Get(int r) const { return r >= 1 && r <= count && buffer[r - 1]; }
  void Set(int r, bool on) {
    if (r >= 1 && r <= count) buffer[r - 1] = on;
  }
  int Count() const { return static_cast<int>(std::count(buffer.begin(), buffer.begin() + count, true)); }
  int CountBefore(int r) const {
    int n = 0;
    for (int i = 1; i < r && i <= count; ++i) n += Get(i);
    return n;
  }
  // Moves r and position at each set record it meets, so when the end comes first both already
  // stand at the last one found.
  bool FindNext(int& r, int n, int& position) const {
    if (n <= 0) return true;
    int found = 0;
    for (int i = std::max(r, 0) + 1; i <= count; ++i) {
      if (!Get(i)) continue;
      ++found;
      ++position;
      r = i;
      if (found == n) return true;
    }
    return false;
  }
  bool FindPrior(int& r, int n, int& position) const {
    if (n <= 0) return true;
    int found = 0;
    for (int i = std::min(r, count + 1) - 1; i >= 1; --i) {
      if (!Get(i)) continue;
      ++found;
      --position;
      r = i;
      if (found == n) return true;
    }
    return false;
  }
};

// Returns nothing because the ASSERT macros need a void function; they leave only this function,
// so the caller asks HasFatalFailure.
void ExpectSame(const TRecordsBitmap& bitmap, const Model& model) {
  ASSERT_EQ(bitmap.RecordCount(), model.count);
  ASSERT_EQ(bitmap.BitCount(), model.BitCount());
  ASSERT_EQ(bitmap.WordCount(), model.BitCount() / 32);
  ASSERT_EQ(static_cast<std::size_t>(bitmap.Capacity()) * 8, model.buffer.size());
  for (std::size_t i = 0; i < model.buffer.size(); ++i) {
    ASSERT_EQ((bitmap.Bits()[i / 8] >> (i % 8) & 1) != 0, model.buffer[i]) << "bit " << i;
  }
  ASSERT_EQ(bitmap.CountBits(), model.Count());
  // Starts below record 1 and ends past the last, where reads must give not set and searches must
  // clamp.
  for (int r = -1; r <= model.count + 2; ++r) {
    ASSERT_EQ(bitmap.GetBit(r), model.Get(r)) << "record " << r;
    // In large bitmaps the searches start at the word edges and the ends.
    const bool edge = r % 32 <= 1 || r % 32 == 31 || r < 3 || r > model.count - 2;
    if (model.count > 200 && !edge) continue;
    ASSERT_EQ(bitmap.CountBitsBefore(r), model.CountBefore(r)) << "before " << r;
    // Zero must move nothing; 31 to 33 lie around one word, and 65 set records always span at
    // least three words.
    for (int n : {0, 1, 2, 3, 31, 32, 33, 65}) {
      int r1 = r, p1 = 100;
      int r2 = r, p2 = 100;
      ASSERT_EQ(bitmap.FindNext(r1, n, p1), model.FindNext(r2, n, p2)) << r << " next " << n;
      ASSERT_EQ(r1, r2) << r << " next " << n;
      ASSERT_EQ(p1, p2) << r << " next " << n;
      r1 = r2 = r;
      p1 = p2 = 100;
      ASSERT_EQ(bitmap.FindPrior(r1, n, p1), model.FindPrior(r2, n, p2)) << r << " prior " << n;
      ASSERT_EQ(r1, r2) << r << " prior " << n;
      ASSERT_EQ(p1, p2) << r << " prior " << n;
    }
  }
}

TEST(RecordsBitmap, MatchesPlainBitsAtWordEdges) {
  // Sizes on both sides of word edges, and around 2048, where the buffer gains a second block.
  const int sizes[] = {0, 1, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 2047, 2048, 2049};
  std::mt19937 random(1123);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  TRecordsBitmap a, b;
  Model ma, mb;
  for (int step = 0; step < 400; ++step) {
    const int op = pick(0, 11);
    switch (op) {
      case 0: {
        const int n = sizes[pick(0, std::size(sizes) - 1)];
        a.SetSize(n);
        ma.SetSize(n);
        break;
      }
      case 1:
      case 2:
      case 3: {  // runs of set or cleared records, often across word edges
        const bool on = op != 3;
        const int first = pick(-1, ma.count + 1);
        for (int r = first, end = first + pick(0, 70); r <= end; ++r) {
          on ? a.SetBit(r) : a.ClearBit(r);
          ma.Set(r, on);
        }
        break;
      }
      case 4:
        a.SetAll();
        std::fill(ma.buffer.begin(), ma.buffer.end(), true);
        break;
      case 5:
        a.ClearAll();
        std::fill(ma.buffer.begin(), ma.buffer.end(), false);
        break;
      case 6:
        a.Invert();
        // Spare bits of the last word flip too, but the buffer beyond the words in use stays.
        for (int i = 0; i < ma.BitCount(); ++i) ma.buffer[i] = !ma.buffer[i];
        break;
      case 7: {  // a second bitmap of the same size, or of another one
        // One time in four the size is drawn anew; otherwise it matches a, as AND and OR expect.
        const int n = pick(0, 3) == 0 ? sizes[pick(0, std::size(sizes) - 1)] : ma.count;
        b.SetSize(n);
        mb.SetSize(n);
        b.ClearAll();
        std::fill(mb.buffer.begin(), mb.buffer.end(), false);
        for (int i = 0; i < n / 2; ++i) {
          const int r = pick(1, std::max(n, 1));
          b.SetBit(r);
          mb.Set(r, true);
        }
        break;
      }
      case 8:
      case 9: {
        const bool is_and = op == 8;
        is_and ? a.AndWith(b) : a.OrWith(b);
        for (int i = 0; i < ma.BitCount(); ++i) {
          // Beyond b's words a bit counts as clear: AND clears it in a, OR keeps a's. Spare bits
          // inside b's last word do take part.
          const bool other = i < mb.BitCount() && mb.buffer[i];
          ma.buffer[i] = is_and ? ma.buffer[i] && other : ma.buffer[i] || other;
        }
        break;
      }
      case 10:
        a.Assign(b);
        // Capacity comes first, as in Assign, because mb's buffer can exceed what its count needs.
        if (ma.buffer.size() < mb.buffer.size()) ma.buffer.resize(mb.buffer.size());
        ma.SetSize(mb.count);
        std::copy(mb.buffer.begin(), mb.buffer.end(), ma.buffer.begin());
        break;
      default:
        // The operations above, except the filling of b, change a alone; the swap brings their
        // leftovers into the second operand.
        std::swap(a, b);
        std::swap(ma, mb);
        break;
    }
    SCOPED_TRACE(::testing::Message() << "step " << step << " op " << op);
    ExpectSame(a, ma);
    if (HasFatalFailure()) return;
  }
}

TEST(RecordsBitmap, SizesRoundUpToWords) {
  TRecordsBitmap bitmap;
  EXPECT_EQ(bitmap.Capacity(), 0);
  bitmap.SetSize(33);
  EXPECT_EQ(bitmap.BitCount(), 64);
  EXPECT_EQ(bitmap.WordCount(), 2);
  EXPECT_EQ(bitmap.Capacity(), 256);
  bitmap.SetSize(0);
  EXPECT_EQ(bitmap.BitCount(), 0);
  EXPECT_EQ(bitmap.WordCount(), 0);
  EXPECT_EQ(bitmap.Capacity(), 256);  // never shrinks
  // Just outside each end of the range; a call that returns without raising is the failure.
  for (std::int32_t bad : {-1, TRecordsBitmap::kMaxRecordCount + 1}) {
    try {
      bitmap.SetSize(bad);
      ADD_FAILURE() << bad;
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_INTERNALLIMIT);
    }
  }
}

TEST(RecordsBitmap, CountsAndFindsAsNavigationNeeds) {
  TRecordsBitmap bitmap;
  bitmap.SetSize(100);
  bitmap.SetAll();
  EXPECT_EQ(bitmap.CountBits(), 100);  // the 28 spare bits do not count
  EXPECT_EQ(bitmap.CountBitsBefore(51), 50);

  bitmap.ClearAll();
  // Sets the 28 spare bits as well, which the count must leave out.
  bitmap.Invert();
  EXPECT_EQ(bitmap.CountBits(), 100);

  bitmap.ClearAll();
  bitmap.SetBit(3);
  bitmap.SetBit(70);
  std::int32_t r = 0, position = 0;
  EXPECT_TRUE(bitmap.FindNext(r, 2, position));
  EXPECT_EQ(r, 70);
  EXPECT_EQ(position, 2);
  r = 0;
  position = 0;
  // There is no third set record: r stops at the last one found and position counts the two
  // passed.
  EXPECT_FALSE(bitmap.FindNext(r, 3, position));
  EXPECT_EQ(r, 70);
  EXPECT_EQ(position, 2);
  r = 1;
  position = 5;
  EXPECT_FALSE(bitmap.FindPrior(r, 1, position));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(position, 5);
}

TEST(RecordsBitmapStack, PoolsAtMostSixtyFour) {
  TRecordsBitmapStack pool;
  std::vector<std::unique_ptr<TRecordsBitmap>> bitmaps;
  // All 70 are taken before the first goes back; returning each at once would pass a single bitmap
  // round and never fill the pool.
  for (int i = 0; i < 70; ++i) bitmaps.push_back(NewRecordsBitmap(pool));
  for (auto& bitmap : bitmaps) {
    FreeRecordsBitmap(pool, bitmap);
    EXPECT_EQ(bitmap, nullptr);
  }
  EXPECT_EQ(pool.Count(), 64u);
  std::unique_ptr<TRecordsBitmap> none;
  FreeRecordsBitmap(pool, none);
  EXPECT_EQ(pool.Count(), 64u);
}

TEST(RecordsBitmapStack, ReusedBitmapsComeBackClearedWithTheirSize) {
  TRecordsBitmapStack pool;
  TRecordsBitmapStack other;  // two engines side by side share nothing
  auto bitmap = NewRecordsBitmap(pool);
  bitmap->SetSize(40);
  bitmap->SetAll();
  // Kept only to compare identity: the pool must hand back the same object.
  const TRecordsBitmap* address = bitmap.get();
  FreeRecordsBitmap(pool, bitmap);
  EXPECT_EQ(other.Count(), 0u);
  auto again = NewRecordsBitmap(pool);
  EXPECT_EQ(again.get(), address);
  EXPECT_EQ(again->RecordCount(), 40);
  EXPECT_EQ(again->CountBits(), 0);
  EXPECT_EQ(pool.Count(), 0u);
}

TEST(RecordsBitmapStack, DefaultPoolBelongsToTheRunningLibrary) {
  StopEngineLibrary();
  auto loose = NewRecordsBitmap();  // no library: simply created and freed
  FreeRecordsBitmap(loose);
  EXPECT_EQ(loose, nullptr);

  StartEngineLibrary();
  TRecordsBitmapStack& pool = RunningEngineLibrary()->RecordsBitmaps();
  const std::size_t before = pool.Count();
  auto bitmap = NewRecordsBitmap();
  FreeRecordsBitmap(bitmap);
  // An empty pool gains the new bitmap, 0 to 1; otherwise one is taken and returned and the count
  // stays.
  EXPECT_EQ(pool.Count(), std::max<std::size_t>(before, 1));
  StopEngineLibrary();
}

}  // namespace
}  // namespace kura
