// Where bookmarks, SetToCursor and Open leave a cursor, in every order, with
// and without a filter: the cursor must stand on a record it shows and read
// it whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/testing/editing_table_fixture.h"

namespace kura {
namespace {

using testing::TValues;

constexpr std::uint8_t kBooksByName = 1;

class CursorPositioningTest : public testing::EditingTableTest {
 protected:
  // "books" with codes 10, 20, ... 80 and names cycling through c, a, b.
  std::unique_ptr<TDataCursor> BooksCursor() {
    MakeBooks();
    auto cursor = OpenCursor("books");
    for (std::int32_t code = 10; code <= 80; code += 10) {
      Append(*cursor, code, std::string(1, "cab"[(code / 10) % 3]));
    }
    return cursor;
  }
  static TFilter* AddActiveFilter(TDataCursor& cursor, const char* text) {
    TFilter* filter = nullptr;
    cursor.AddFilter({.Text = text}, filter,
                     {.PartialMatch = true, .CostChecks = true, .EstimateCounts = true});
    cursor.ActivateFilter(filter);
    return filter;
  }
  // The current record's values, or nullopt with the read's code.
  static std::optional<TValues> Current(TDataCursor& cursor) {
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    if (cursor.GetCurRecord(record.data(), false) != 0) return std::nullopt;
    return TValues{GetInt(cursor, record.data(), 1), GetText(cursor, record.data(), 2)};
  }
  static std::optional<std::int32_t> NextCode(TDataCursor& cursor) {
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    if (cursor.GetNextRecord(record.data()) != 0) return std::nullopt;
    return GetInt(cursor, record.data(), 1);
  }
};

// Every record's bookmark, in every order and with and without filters,
// taken while all records are there and used after some are deleted: the
// cursor stands on the first record it shows at or after the bookmarked
// place, and the result says whether that is the bookmarked record.
TEST_F(CursorPositioningTest, BookmarksFindTheirRecordOrTheNextShownOne) {
  struct TCase {
    std::uint8_t index;
    const char* filter;
  };
  const TCase cases[] = {
      {kPrimaryIndexSlot, nullptr}, {kBooksByName, nullptr}, {kRecordOrderIndex, nullptr},
      {kPrimaryIndexSlot, "Code > 20"}, {kBooksByName, "Name <> 'a'"},
      {kRecordOrderIndex, "Code >= 30 AND Code <> 60"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + (c.filter ? c.filter : "-"));
    auto cursor = BooksCursor();
    cursor->SwitchToIndex(c.index);
    if (c.filter != nullptr) AddActiveFilter(*cursor, c.filter);
    // The records shown, in order, with their bookmarks.
    std::vector<std::int32_t> shown;
    std::vector<std::vector<std::uint8_t>> bookmarks;
    cursor->SetToBegin();
    while (const auto code = NextCode(*cursor)) {
      shown.push_back(*code);
      bookmarks.emplace_back(kCursorKeyBufferSize);
      cursor->GetBookmark(bookmarks.back().data());
    }
    ASSERT_GE(shown.size(), 4u);
    // Every bookmark while nothing changed, the first one included.
    for (std::size_t i = 0; i < shown.size(); ++i) {
      cursor->SetToEnd();
      EXPECT_TRUE(cursor->SetToBookmark(bookmarks[i].data())) << shown[i];
      const auto here = Current(*cursor);
      ASSERT_TRUE(here.has_value()) << shown[i];
      EXPECT_EQ(here->Code, shown[i]);
      EXPECT_TRUE(here->Name.has_value());
      EXPECT_EQ(NextCode(*cursor), i + 1 < shown.size() ? std::optional(shown[i + 1]) : std::nullopt);
    }
    // The second and the last shown records deleted.
    for (const std::size_t gone : {shown.size() - 1, std::size_t{1}}) {
      ASSERT_TRUE(cursor->SetToBookmark(bookmarks[gone].data()));
      std::vector<std::uint8_t> record = BeginEdit(*cursor);
      cursor->DeleteRecord(record.data(), true);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const bool gone = i == 1 || i + 1 == shown.size();
      EXPECT_EQ(cursor->SetToBookmark(bookmarks[i].data()), !gone) << shown[i];
      const auto here = Current(*cursor);
      if (i == 1) {
        // The next shown record.
        ASSERT_TRUE(here.has_value());
        EXPECT_EQ(here->Code, shown[2]);
      } else if (gone && c.index == kRecordOrderIndex) {
        // Nothing follows in record order: the last shown record.
        ASSERT_TRUE(here.has_value());
        EXPECT_EQ(here->Code, shown[shown.size() - 2]);
      } else if (gone) {
        // Nothing follows in an index: after the last.
        EXPECT_FALSE(here.has_value());
        EXPECT_EQ(NextCode(*cursor), std::nullopt);
      } else {
        ASSERT_TRUE(here.has_value());
        EXPECT_EQ(here->Code, shown[i]);
      }
    }
  }
}

// In record order a bookmark of a record the filter hides is not shown; the
// cursor stands on a shown record, which a filter switch and a modify keep.
TEST_F(CursorPositioningTest, RecordOrderBookmarksKeepToTheFilter) {
  auto cursor = BooksCursor();
  cursor->SwitchToIndex(kRecordOrderIndex);
  ASSERT_TRUE(cursor->SetToRecNo(2));
  std::vector<std::uint8_t> hidden(4);
  cursor->GetBookmark(hidden.data());  // Code 20
  TFilter* filter = AddActiveFilter(*cursor, "Code <> 20");
  EXPECT_FALSE(cursor->SetToBookmark(hidden.data()));
  EXPECT_EQ(Current(*cursor)->Code, 30);
  cursor->DeactivateFilter(filter);
  EXPECT_EQ(Current(*cursor)->Code, 30);
  cursor->ActivateFilter(filter);
  EXPECT_EQ(Current(*cursor)->Code, 30);
  std::vector<std::uint8_t> record = BeginEdit(*cursor);
  PutText(*cursor, record, 2, "zz");
  cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  EXPECT_EQ(Current(*cursor), (TValues{30, "zz"}));
  EXPECT_EQ(NextCode(*cursor), 40);
}

// A bookmark kept under one index and used under another (inside a
// transaction, the rollback moves the cursor back to it) must be searched as
// a key of the index it is used in.
TEST_F(CursorPositioningTest, ARollbackAfterAnIndexSwitchFindsTheRecordByItsKey) {
  auto cursor = BooksCursor();
  Directory().StartTransaction();
  Append(*cursor, 45, "b");
  cursor->SwitchToIndex(kBooksByName);
  TFilter* filter = AddActiveFilter(*cursor, "Code > 30");
  Directory().Rollback();
  cursor->DropFilter(filter);
  std::vector<TValues> walked;
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  cursor->SetToBegin();
  while (cursor->GetNextRecord(record.data()) == 0) {
    walked.push_back({GetInt(*cursor, record.data(), 1), GetText(*cursor, record.data(), 2)});
  }
  EXPECT_EQ(walked.size(), 8u);
  EXPECT_EQ(Walk(*cursor, kPrimaryIndexSlot).size(), 8u);
}

// SetToCursor finds the other cursor's record by its key in this cursor's
// own index, whatever index the other walks; a record this cursor does not
// show is 8710 with the position kept.
TEST_F(CursorPositioningTest, SetToCursorAcrossIndexes) {
  auto cursor = BooksCursor();
  auto other = OpenCursor("books");
  other->SwitchToIndex(kBooksByName);
  // Names by code: a b c a b c a b; by name the fourth is b (20).
  ASSERT_TRUE(other->SetToRecNo(4));
  const auto there = Current(*other);
  ASSERT_TRUE(there.has_value());
  for (const std::uint8_t index :
       std::vector<std::uint8_t>{kPrimaryIndexSlot, kBooksByName, kRecordOrderIndex}) {
    SCOPED_TRACE(int{index});
    cursor->SwitchToIndex(index);
    cursor->SetToBegin();
    EXPECT_EQ(cursor->SetToCursor(*other), KURA_NONE);
    EXPECT_EQ(Current(*cursor), there);
  }
  cursor->SwitchToIndex(kPrimaryIndexSlot);
  ASSERT_TRUE(Find(*cursor, 70));
  cursor->ResetRange();
  const std::string hide = "Code <> " + std::to_string(*there->Code);
  AddActiveFilter(*cursor, hide.c_str());
  EXPECT_EQ(cursor->SetToCursor(*other), KURA_RECNOTFOUND);
  EXPECT_EQ(Current(*cursor)->Code, 70);
}

// Right after Open the cursor stands as SetToBegin leaves it: an append
// with reposition shows the new record.
TEST_F(CursorPositioningTest, OpenLeavesTheCursorAsSetToBeginDoes) {
  for (const bool explicit_begin : {false, true}) {
    SCOPED_TRACE(explicit_begin);
    BooksCursor();
    auto cursor = OpenCursor("books");
    if (explicit_begin) cursor->SetToBegin();
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    EXPECT_EQ(cursor->GetCurRecord(record.data(), false), KURA_BOF);
    Append(*cursor, 45, "n");
    EXPECT_EQ(Current(*cursor), (TValues{45, "n"}));
    EXPECT_EQ(NextCode(*cursor), 50);
  }
}

// In record order an append without reposition leaves the cursor on the new
// record's slot. The record number must be that slot's place among the
// records shown (also when the append reuses a deleted slot before the
// cursor), or stepping back counts down to 0, the number of no record, while
// records remain before the cursor, and a later repositioning update then
// sends it before the first record.
TEST_F(CursorPositioningTest, AppendWithoutRepositionInRecordOrderKeepsTheRecordNumber) {
  for (const bool reuse_slot : {false, true}) {
    SCOPED_TRACE(reuse_slot);
    auto cursor = BooksCursor();
    cursor->SwitchToIndex(kRecordOrderIndex);
    if (reuse_slot) {
      // Slot 2 becomes free; the append below takes it.
      ASSERT_TRUE(cursor->SetToRecNo(2));
      std::vector<std::uint8_t> gone = BeginEdit(*cursor);
      cursor->DeleteRecord(gone.data(), true);
    }
    ASSERT_TRUE(cursor->SetToRecNo(5));
    Append(*cursor, 90, "n", false);
    const std::uint32_t slot = reuse_slot ? 2 : 9;
    EXPECT_EQ(Current(*cursor), (TValues{90, "n"}));
    EXPECT_EQ(cursor->GetRecordNumber(), slot);
    // Back to the first record, every number on the way the record's place.
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    for (std::uint32_t n = slot - 1; n >= 1; --n) {
      ASSERT_EQ(cursor->GetPriorRecord(record.data()), KURA_NONE) << n;
      EXPECT_EQ(cursor->GetRecordNumber(), n);
    }
    // On the first record: a repositioning modify stays on it, and the next
    // record follows.
    std::vector<std::uint8_t> edit = BeginEdit(*cursor);
    const std::int32_t first = *GetInt(*cursor, edit.data(), 1);
    PutText(*cursor, edit, 2, "m");
    cursor->ModifyRecord(edit.data(), {.ReleaseLock = true, .Reposition = true});
    EXPECT_EQ(Current(*cursor), (TValues{first, "m"}));
    EXPECT_EQ(cursor->GetPriorRecord(record.data()), KURA_BOF);
  }
}

// Before the first (after the last) record, an append without reposition in
// record order leaves the cursor there, as in index order: the read towards
// the end it stands at gives that end, the other way the first (last) record.
TEST_F(CursorPositioningTest, AppendWithoutRepositionKeepsAnEndInRecordOrder) {
  for (const bool at_beginning : {true, false}) {
    SCOPED_TRACE(at_beginning);
    auto cursor = BooksCursor();
    cursor->SwitchToIndex(kRecordOrderIndex);
    if (at_beginning) cursor->SetToBegin();
    else cursor->SetToEnd();
    Append(*cursor, 90, "n", false);
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    EXPECT_EQ(cursor->GetCurRecord(record.data(), false), at_beginning ? KURA_BOF : KURA_EOF);
    const auto read = [&](bool forward) {
      return forward ? cursor->GetNextRecord(record.data()) : cursor->GetPriorRecord(record.data());
    };
    EXPECT_EQ(read(!at_beginning), at_beginning ? KURA_BOF : KURA_EOF);
    ASSERT_EQ(read(at_beginning), KURA_NONE);
    EXPECT_EQ(GetInt(*cursor, record.data(), 1), at_beginning ? 10 : 90);
    EXPECT_EQ(cursor->GetRecordNumber(), at_beginning ? 1u : 9u);
  }
}

// The same in index order, with appends of keys sorting before the cursor's
// place: the cursor keeps its place in the index as the keys before it
// shift, so the read towards its end gives that end, not a record from
// inside the index (or, with a range, from below it).
TEST_F(CursorPositioningTest, AppendWithoutRepositionKeepsAnEndInIndexOrder) {
  for (const bool ranged : {false, true}) {
    for (const bool at_beginning : {true, false}) {
      SCOPED_TRACE(std::string(ranged ? "range 50..80 " : "") +
                   (at_beginning ? "before first" : "after last"));
      auto cursor = BooksCursor();
      if (ranged) {
        std::vector<std::uint8_t> low = NewRecord(*cursor);
        std::vector<std::uint8_t> high = NewRecord(*cursor);
        PutInt(*cursor, low, 1, 50);
        PutInt(*cursor, high, 1, 80);
        cursor->SetRange(false, low.data(), 1, high.data(), 1);
      }
      if (at_beginning) cursor->SetToBegin();
      else cursor->SetToEnd();
      Append(*cursor, 1, "n", false);
      Append(*cursor, 2, "n", false);
      std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
      EXPECT_EQ(cursor->GetCurRecord(record.data(), false), at_beginning ? KURA_BOF : KURA_EOF);
      const auto read = [&](bool forward) {
        return forward ? cursor->GetNextRecord(record.data())
                       : cursor->GetPriorRecord(record.data());
      };
      EXPECT_EQ(read(!at_beginning), at_beginning ? KURA_BOF : KURA_EOF);
      ASSERT_EQ(read(at_beginning), KURA_NONE);
      const std::int32_t first = ranged ? 50 : 1;
      EXPECT_EQ(GetInt(*cursor, record.data(), 1), at_beginning ? first : 80);
      EXPECT_EQ(cursor->GetRecordNumber(), at_beginning ? 1u : cursor->GetRecordCount());
    }
  }
}

// A cursor that read during a transaction that was then rolled back keeps a
// view of the records the transaction had appended. Changes after the
// rollback bring the table's update counters back to the values that cursor
// saw; it must notice the rollback all the same, or it shows the given-up
// slots, and reading the slot just past the table's end appends a blank
// record to the table.
TEST_F(CursorPositioningTest, ACursorThatReadInARolledBackTransactionSeesTheRollback) {
  auto writer = BooksCursor();
  auto reader = OpenCursor("books");
  reader->SwitchToIndex(kRecordOrderIndex);
  Directory().StartTransaction();
  Append(*writer, 91, "t", false);
  Append(*writer, 92, "t", false);
  reader->SetToEnd();
  ASSERT_EQ(reader->GetRecordCount(), 10u);
  const TUpdateCounters seen = writer->Table()->GetUpdateCounters();
  Directory().Rollback();
  // One record appended and changed: as many header updates as the
  // transaction made.
  Append(*writer, 95, "n", false);
  ASSERT_TRUE(Find(*writer, 95));
  std::vector<std::uint8_t> edit = BeginEdit(*writer);
  PutInt(*writer, edit, 1, 96);
  writer->ModifyRecord(edit.data(), {.ReleaseLock = true});
  const TUpdateCounters now = writer->Table()->GetUpdateCounters();
  ASSERT_EQ(std::tie(now.Data, now.Index, now.Blob), std::tie(seen.Data, seen.Index, seen.Blob));

  reader->SetToEnd();
  EXPECT_EQ(reader->GetRecordCount(), 9u);
  std::vector<std::uint8_t> record(reader->GetRecordBufferSize());
  ASSERT_EQ(reader->GetPriorRecord(record.data()), KURA_NONE);
  EXPECT_EQ(GetInt(*reader, record.data(), 1), 96);
  EXPECT_FALSE(reader->SetToRecNo(10));
  EXPECT_EQ(writer->Table()->GetPhysicalRecordCount(), 9u);
  EXPECT_EQ(Walk(*writer, kPrimaryIndexSlot).size(), 9u);
}

}  // namespace
}  // namespace kura
