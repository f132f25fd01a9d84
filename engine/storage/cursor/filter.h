#pragma once
// One filter of a cursor: an expression over the record's fields or a
// record callback of the caller, and the bitmap of the records that pass it.
// The cursor keeps its filters in evaluation order and combines their
// bitmaps into its visible records (TDataCursor, filter.cpp).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/records_bitmap.h"

namespace kura {

class TDataCursor;
class TExpToken;

// The most filters one cursor carries.
inline constexpr std::size_t kMaxCursorFilters = 64;

// Contexts of TFilter::ApplyNode: the code of the parent operator. Under an
// AND (and at the top) the bitmap already holds the only candidates.
inline constexpr std::uint8_t kApplyUnderNot = 9;
inline constexpr std::uint8_t kApplyUnderAnd = 10;
inline constexpr std::uint8_t kApplyUnderOr = 11;

// Levels of OptimizeFilterNode: how far index ranges serve a node.
inline constexpr std::uint8_t kIndexLevelNone = 0;
inline constexpr std::uint8_t kIndexLevelPartly = 1;
inline constexpr std::uint8_t kIndexLevelWholly = 2;

// What a remote cursor asks of the server for its filters.
enum class TFilterRequest : std::uint8_t { AddExpression, AddCallback, Drop, Activate, Deactivate };

// A bitmap from the pool, given back when it goes out of scope.
class TPooledBitmap {
 public:
  TPooledBitmap() : bitmap_(NewRecordsBitmap()) {}
  explicit TPooledBitmap(const TRecordsBitmap& source) : TPooledBitmap() { bitmap_->Assign(source); }
  ~TPooledBitmap() { FreeRecordsBitmap(bitmap_); }
  TPooledBitmap(const TPooledBitmap&) = delete;
  TPooledBitmap& operator=(const TPooledBitmap&) = delete;
  TRecordsBitmap& operator*() { return *bitmap_; }
  TRecordsBitmap* operator->() { return bitmap_.get(); }

 private:
  std::unique_ptr<TRecordsBitmap> bitmap_;
};

// A record callback: true when the record passes.
using TFilterCallback = bool (*)(void* callback_data, TDataCursor& cursor,
                                 const std::uint8_t* record, std::uint32_t record_number);

// What a new filter tests; of `Text` (NUL-terminated, compiled by the
// cursor), `Tree` (taken as it is) and `Callback` the first given is used.
struct TFilterSource {
  const char* Text = nullptr;
  TExpToken* Tree = nullptr;
  // The filter frees `Tree` (a compiled text always belongs to the filter).
  bool OwnsTree = false;
  TFilterCallback Callback = nullptr;
  void* CallbackData = nullptr;
};

// How a new filter compiles and is applied.
struct TFilterOptions {
  // A text compared over the length of the constant ("abc" finds "abcd").
  bool PartialMatch = false;
  bool CaseInsensitive = false;
  // Index ranges are weighed against reading the candidates.
  bool CostChecks = false;
  // Counts of the filter's records may be estimated from the index.
  bool EstimateCounts = false;
  // Tested after every filter added without it (callbacks read records).
  bool AfterOtherFilters = false;
};

class TFilter {
 public:
  explicit TFilter(TDataCursor* cursor) : Cursor(cursor) {}
  // Frees the tree when owned and gives the bitmap back to the pool.
  ~TFilter();
  TFilter(const TFilter&) = delete;
  TFilter& operator=(const TFilter&) = delete;

  // Whether the record (a record image, record number r) passes: the
  // callback, or the node (by default the whole expression) is true.
  bool TestRecord(const std::uint8_t* record, std::uint32_t r, const TExpToken* node = nullptr);
  // Narrows the bitmap to the records that satisfy the node; `context` as
  // the constants above (or a unary operator's code).
  void ApplyNode(TRecordsBitmap& bitmap, TExpToken* node, std::uint8_t context);
  // The cost rule: whether collecting the node's index range is cheaper than
  // reading the candidates of the bitmap.
  bool UseIndex(const TExpToken* node, const TRecordsBitmap& candidates) const;
  // Tests the candidates (under an AND) or every record of the table with
  // the node (nullptr: the whole filter).
  void TestRecordsInBitmap(TRecordsBitmap& bitmap, std::uint8_t context,
                           const TExpToken* node = nullptr);
  // Frees the tree when the filter owns it.
  void FreeExpression();

  TDataCursor* Cursor;
  std::uint8_t OwnsExpression = 0;
  TExpToken* Expression = nullptr;
  void* CallbackData = nullptr;
  TFilterCallback Callback = nullptr;
  std::unique_ptr<TRecordsBitmap> Records;
  std::uint8_t Active = 0;
  std::uint8_t IsCallback = 0;
  std::uint8_t OptimizeLevel = 0;
  std::uint8_t AfterOtherFilters = 0;
  std::uint8_t EstimateCounts = 0;
  std::uint8_t CostChecks = 0;
  std::uint32_t ServerHandle = 0;
  // The record under test when an expression is tested on a copy of its
  // image (a callback gets the table's pinned record); in use while a test
  // runs, so that a nested test of the same filter copies into no image in
  // use.
  std::vector<std::uint8_t> TestedImage;
  bool TestedImageInUse = false;

 private:
  // A comparison of a stored integer, date or time field with a constant of
  // its kind, which the stored bytes decide without the evaluator.
  struct TStoredComparison {
    std::uint8_t Op = 0;
    std::uint8_t FieldType = 0;
    std::uint32_t Offset = 0;
    std::int64_t Constant = 0;
  };
  // The node as such a comparison; false when it is anything else.
  bool AsStoredComparison(const TExpToken& node, TStoredComparison& comparison) const;
  // Whether the record image passes the comparison.
  static bool StoredComparisonHolds(const TStoredComparison& comparison,
                                    const std::uint8_t* record);
  // The node TestRecordsInBitmap is testing record after record, when it is
  // such a comparison, and the comparison worked out once for the whole
  // test; nullptr outside it.
  const TExpToken* prepared_node_ = nullptr;
  TStoredComparison prepared_{};
  // A comparison, null test, BETWEEN or IN whose column an index serves:
  // its records collected from the index into the bitmap.
  // False when no index serves it now (an index dropped since).
  bool CollectNodeRecords(TRecordsBitmap& bitmap, const TExpToken* node);
  // One range, through its complement when the cost checks find the range
  // larger than what lies outside it.
  void CollectKeyRange(TRecordsBitmap& bitmap, const std::uint8_t* low, const std::uint8_t* high);
};

}  // namespace kura
