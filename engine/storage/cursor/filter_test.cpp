// Filters of a cursor: compiling filter texts and their errors, the filter
// list, records that change under an active filter, callbacks, clones, and
// how far the index ranges serve each kind of condition.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/filter_literal.h"
#include "engine/foundation/stored_values.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/testing/filter_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura {
namespace {

using testing::TItem;

// How the tests' filters are added: with the cost estimates, unless a test
// says otherwise.
struct TAddedFilter {
  // Goes into AddFilter as EstimateCounts. The last check of the level test switches it off, and
  // there "Code > 5" counts as wholly served by its index.
  bool Estimates = true;
  bool CostChecks = true;
  bool CaseInsensitive = false;
};

// Shared ground of the filter tests: Table builds and opens an "items" table, Add compiles a
// filter text onto its cursor, and the tests compare VisibleCodes with codes worked out by hand. A
// filter that Add returns is still inactive, so a test has to activate it before it changes what
// is shown.
class FilterTest : public testing::FilterTableTest {
 protected:
  // Items 1 to n: Grp = code mod 5 (NULL for every 7th), Name "n<code>",
  // Amount code / 2, Note "x" for even codes.
  std::vector<TItem> Items(int n) {
    std::vector<TItem> items;
    for (int code = 1; code <= n; ++code) {
      TItem item;
      item.Code = code;
      // A group left unset is stored as NULL. Code 8 gets group 3, while code 21 would get 1 but
      // stays NULL as a multiple of 7, which is why 21 is missing from the expected lists for "Grp
      // = 1".
      if (code % 7 != 0) item.Group = code % 5;
      item.Name = "n" + std::to_string(code);
      item.Amount = code / 2.0;
      if (code % 2 == 0) item.Note = "x";
      items.push_back(item);
    }
    return items;
  }

  // Codes 1 to 40, each with the day kFirstDay + code % 10 but every fourth
  // with no day.
  static constexpr std::int32_t kFirstDay = 739000;
  static std::vector<TItem> DayItems() {
    std::vector<TItem> items;
    for (std::int32_t code = 1; code <= 40; ++code) {
      TItem item;
      item.Code = code;
      // Ten of the 40 items have no day. The offsets 5 and 7 fall on odd codes only, so each keeps
      // all four of its items: 5, 15, 25, 35 and 7, 17, 27, 37.
      if (code % 4 != 0) item.Day = kFirstDay + code % 10;
      items.push_back(item);
    }
    return items;
  }

  std::unique_ptr<TDataCursor> Table(const std::vector<TItem>& items, bool query_source = false) {
    CreateItems();
    {
      // The writer lives in its own scope, so it is gone before the cursor under test is created
      // and opened on the filled table.
      auto writer = OpenCursor("items");
      AddItems(*writer, items);
    }
    auto cursor = NewCursor("items");
    // Set between creating the cursor and opening it; only the level test asks for a query source.
    cursor->SetQuerySource(query_source);
    cursor->Open();
    return cursor;
  }

  static TItem GroupItem(std::int32_t code, std::int32_t group) {
    TItem item;
    item.Code = code;
    item.Group = group;
    return item;
  }

  // The cursor's list owns the filter, and the returned pointer is good until the filter is
  // dropped or the cursor closed. When the text doesn't compile, the error passes through to the
  // caller and no pointer comes back.
  static TFilter* Add(TDataCursor& cursor, const std::string& text, TAddedFilter added = {}) {
    TFilter* filter = nullptr;
    cursor.AddFilter({.Text = text.c_str()}, filter,
                     {.PartialMatch = true,
                      .CaseInsensitive = added.CaseInsensitive,
                      .CostChecks = added.CostChecks,
                      .EstimateCounts = added.Estimates});
    return filter;
  }

  static std::uint64_t RecordReads(TDataCursor& cursor) {
    const auto& statistics = cursor.Table()->DataFile().RecordCacheStatistics();
    // Cache hits count as well as read requests, so a record served from memory is still seen as
    // read. The counters run on, so tests compare a value taken before a step with one taken after
    // it. The first term is widened so that the sum is made in 64 bits.
    return std::uint64_t{statistics.CacheHits} + statistics.ReadRequests;
  }
};

struct TTextCase {
  const char* Text;
  // 0 means that the text compiles and nothing is raised.
  std::uint16_t Code;
  const char* Message;  // the end of the error's message
};

TEST_F(FilterTest, FilterTextsCompileOrSayWhatIsWrong) {
  auto cursor = Table(Items(3));
  // Two of the texts compile, and they are the two filters the list must hold after the loop, the
  // failed ones having added nothing.
  const std::vector<TTextCase> cases{
      {"Amount > 100 AND Name = 'X'", 0, ""},
      {"Amount + 1", KURA_INVALIDFILTER, "filter expression must be a boolean expression"},
      {"Amount >", KURA_INVALIDFILTER, "filter expression"},
      {"   ", KURA_INVALIDFILTER, "in filter expression"},
      {"Nosuch = 1", KURA_INVALIDFILTER, "filter expression"},
      {"Name = 'a' garbage after", 0, ""},
  };
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::string message;
    std::string table;
    // The inner try copies the message and table name out of the error and throws it again,
    // because RaisedCode hands back only the code.
    const std::uint16_t code = RaisedCode([&] {
      try {
        Add(*cursor, c.Text);
      } catch (const EKuraEngineError& e) {
        message = e.Message;
        table = e.Table;
        throw;
      }
    });
    EXPECT_EQ(code, c.Code);
    // A text that compiled left message and table empty, so there is nothing more to compare.
    if (c.Code == 0) continue;
    EXPECT_EQ(table, "items");
    const std::string end = c.Message;
    // The sizes are unsigned: with a message shorter than the expected end, the subtraction in the
    // next line would wrap around. The assertion stops the test before that.
    ASSERT_GE(message.size(), end.size()) << message;
    EXPECT_EQ(message.substr(message.size() - end.size()), end) << message;
  }
  // A failed add leaves the list as it was.
  EXPECT_EQ(cursor->Filters().size(), 2u);
  TFilter* none = nullptr;
  std::string message;
  // A filter with neither text nor callback is refused too, and here the message is compared
  // whole, with nothing in front of it.
  EXPECT_EQ(RaisedCode([&] {
              try {
                cursor->AddFilter({}, none,
                                  {.PartialMatch = true, .CostChecks = true, .EstimateCounts = true});
              } catch (const EKuraEngineError& e) {
                message = e.Message;
                throw;
              }
            }),
            KURA_INVALIDFILTER);
  EXPECT_EQ(message, "filter expression is invalid");
}

TEST_F(FilterTest, AComparisonAtTheTopGetsItsColumnOnTheLeft) {
  auto cursor = Table(Items(3));
  // Swapping the sides has to mirror the operator as well: "100 > Amount" becomes "Amount < 100",
  // hence kOpLess.
  const TExpToken* top = Add(*cursor, "100 > Amount")->Expression;
  EXPECT_EQ(top->Code, kOpLess);
  EXPECT_EQ(top->Left->Kind, kKindColumn);
  // NOT keeps its single operand in Left, and the comparison there is turned round just like one
  // at the top.
  const TExpToken* under_not = Add(*cursor, "NOT (100 > Amount)")->Expression->Left;
  EXPECT_EQ(under_not->Code, kOpLess);
  EXPECT_EQ(under_not->Left->Kind, kKindColumn);
  // Below AND the comparison stays as written (whichever side the AND
  // ordering puts it).
  const TExpToken* chain = Add(*cursor, "100 > Amount AND Grp = 1")->Expression;
  // Only the unturned comparison has kOpGreater, since the other side is an equality. Had it been
  // turned round, neither side would match, the right one would be picked and the next check would
  // fail.
  const TExpToken* written = chain->Left->Code == kOpGreater ? chain->Left : chain->Right;
  EXPECT_EQ(written->Code, kOpGreater);
  EXPECT_EQ(written->Right->Kind, kKindColumn);
}

TEST_F(FilterTest, TheFilterListShowsTheIntersectionOfItsActiveFilters) {
  auto cursor = Table(Items(30));
  const std::vector<std::int32_t> all = VisibleCodes(*cursor);
  TFilter* group = Add(*cursor, "Grp = 1");
  EXPECT_EQ(VisibleCodes(*cursor), all) << "an inactive filter changes nothing";
  cursor->ActivateFilter(group);
  EXPECT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{1, 6, 11, 16, 26}));
  TFilter* note = Add(*cursor, "Note = 'x'");
  cursor->ActivateFilter(note);
  // Of the codes with group 1 only the even ones have the note, which leaves 6, 16 and 26.
  EXPECT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{6, 16, 26}));
  EXPECT_EQ(cursor->GetRecordCount(), 3u);
  // With the group filter off, the note alone decides: the 15 even codes of 30.
  cursor->DeactivateFilter(group);
  EXPECT_EQ(VisibleCodes(*cursor).size(), 15u);
  // A null handle means every filter of the list, here and in ActivateFilter and DropFilter. The
  // filters stay in the list, so activating all of them brings back the same three records.
  cursor->DeactivateFilter(nullptr);
  EXPECT_EQ(VisibleCodes(*cursor), all);
  cursor->ActivateFilter(nullptr);
  EXPECT_EQ(VisibleCodes(*cursor).size(), 3u);
  // The "Code < 10" filter is added only to have its text compiled, and is never activated. It
  // stays in the list with its own tree, so the replaced filter is given a copy. Together with
  // "Grp = 1" that leaves codes 1 and 6.
  cursor->ReplaceFilterExpression(note, CopyExpressionTree(Add(*cursor, "Code < 10")->Expression));
  EXPECT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{1, 6}));

  // An unknown handle, and the 65th filter.
  TFilter stranger(cursor.get());
  // Built on this very cursor but never added to its list, and being in the list is what counts.
  EXPECT_EQ(RaisedCode([&] { cursor->ActivateFilter(&stranger); }), KURA_NOSUCHFILTER);
  EXPECT_EQ(RaisedCode([&] { cursor->DropFilter(&stranger); }), KURA_NOSUCHFILTER);
  while (cursor->Filters().size() < kMaxCursorFilters) Add(*cursor, "Grp = 2");
  // The loop above has filled the list to its limit, so one more add raises the error and the size
  // stays as it was.
  EXPECT_EQ(RaisedCode([&] { Add(*cursor, "Grp = 3"); }), KURA_INTERNALLIMIT);
  EXPECT_EQ(cursor->Filters().size(), kMaxCursorFilters);
  cursor->DropFilter(nullptr);
  EXPECT_TRUE(cursor->Filters().empty());
  EXPECT_EQ(VisibleCodes(*cursor), all);
  // A closed cursor has no filters and takes none.
  cursor->ActivateFilter(Add(*cursor, "Grp = 1"));
  // Closing drops the filters, active ones too. After that even dropping all filters raises an
  // error instead of passing as a call with nothing to do.
  cursor->Close();
  EXPECT_TRUE(cursor->Filters().empty());
  EXPECT_EQ(RaisedCode([&] { Add(*cursor, "Grp = 1"); }), KURA_OSEBADF);
  EXPECT_EQ(RaisedCode([&] { cursor->DropFilter(nullptr); }), KURA_OSEBADF);
}

TEST_F(FilterTest, RecordsThatChangeUnderAnActiveFilterAreShownOnlyWhenTheyPass) {
  auto cursor = Table(Items(10));
  cursor->ActivateFilter(Add(*cursor, "Grp = 1"));
  ASSERT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{1, 6}));
  const TItem passes = GroupItem(50, 1);
  const TItem fails = GroupItem(51, 2);
  // AddItems gives back the record numbers, which are also the positions of the records' bits in
  // the visible set.
  const std::vector<std::uint32_t> numbers = AddItems(*cursor, {passes, fails});
  // What record editing reports is taken in record by record.
  cursor->RefreshAfterInsert(numbers[0], RecordOf(*cursor, passes).data());
  cursor->RefreshAfterInsert(numbers[1], RecordOf(*cursor, fails).data());
  EXPECT_TRUE(cursor->VisibleRecords().GetBit(static_cast<std::int32_t>(numbers[0])));
  EXPECT_FALSE(cursor->VisibleRecords().GetBit(static_cast<std::int32_t>(numbers[1])));
  EXPECT_EQ(cursor->VisibleCount(), 3u);
  // Only the cursor is told of a deletion; the record itself stays in the table. Its bit goes and
  // the count falls from 3 to 2.
  cursor->RefreshAfterDelete(1);
  EXPECT_EQ(cursor->VisibleCount(), 2u);
  EXPECT_FALSE(cursor->VisibleRecords().GetBit(1));
  // The table as it is (record 1 still there) after another program's
  // change.
  cursor->RebuildFilters();
  // Rebuilding renews the filters' own results; the visible set is then worked out from them, so
  // this call has to come second.
  cursor->ComputeVisibleRecords();
  EXPECT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{1, 6, 50}));
}

TEST_F(FilterTest, RecordsPostedUnderAnActiveFilterAreShownOnlyWhenTheyPass) {
  auto cursor = Table(Items(10));
  cursor->ActivateFilter(Add(*cursor, "Grp = 1"));
  const TItem passes = GroupItem(50, 1);
  const TItem fails = GroupItem(51, 2);
  for (const TItem& item : {passes, fails}) {
    std::vector<std::uint8_t> record = RecordOf(*cursor, item);
    cursor->AppendRecord(record.data(), true);
  }
  EXPECT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{1, 6, 50}));
  // Changed so that it fails, a record leaves; deleted, it is gone.
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  // Code 51 was appended last but is hidden by the filter, so going back from the end lands on
  // code 50.
  cursor->SetToEnd();
  ASSERT_EQ(cursor->GetPriorRecord(record.data()), 0);
  // Group 3 no longer passes "Grp = 1", so posting the change must take the record out of the set
  // without a rebuild.
  testing::PutInteger(record.data(), cursor->Table()->GetFieldDesc(testing::kItemGroup), 3);
  cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
  EXPECT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{1, 6}));
  cursor->SetToBegin();
  // The first visible record is code 1. Deleting it leaves only code 6.
  ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
  cursor->DeleteRecord(record.data(), true);
  EXPECT_EQ(cursor->GetRecordCount(), 1u);
  EXPECT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{6}));
}

TEST_F(FilterTest, ThePostedRecordsVisibleSetIsTheOneAFullCountGives) {
  // Each post works out only its own record's visible bit; after appends,
  // changes both ways, deletes and appends into deleted slots the set and
  // its count are what working them out from all the bitmaps gives.
  auto cursor = Table(Items(10));
  cursor->ActivateFilter(Add(*cursor, "Grp = 1"));
  const auto expect_full_count = [&](const std::string& step) {
    // The set and its count are copied first, because ComputeVisibleRecords overwrites both.
    // Records are numbered from 1, so the loop below starts there.
    const TRecordsBitmap posted = cursor->VisibleRecords();
    const std::uint32_t count = cursor->VisibleCount();
    cursor->ComputeVisibleRecords();
    EXPECT_EQ(count, cursor->VisibleCount()) << step;
    for (std::int32_t r = 1; r <= cursor->VisibleRecords().RecordCount(); ++r) {
      EXPECT_EQ(posted.GetBit(r), cursor->VisibleRecords().GetBit(r)) << step << " record " << r;
    }
  };
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  const TFieldDescriptor group = cursor->Table()->GetFieldDesc(testing::kItemGroup);
  for (std::int32_t code = 100; code < 130; ++code) {
    // Codes divisible by 3 get group 1 and pass: 102, 105 and so on to 129, ten of the thirty.
    // Appends that pass and appends that fail are thus both checked.
    std::vector<std::uint8_t> item = RecordOf(*cursor, GroupItem(code, code % 3 == 0 ? 1 : 2));
    cursor->AppendRecord(item.data(), false);
    expect_full_count("append " + std::to_string(code));
  }
  cursor->SetToBegin();
  // The cursor walks only records that pass, so each of the six steps takes one out of the set:
  // steps 0, 2 and 4 by deleting it, steps 1, 3 and 5 by moving it to group 2.
  for (int step = 0; cursor->GetNextRecord(record.data()) == 0 && step < 6; ++step) {
    if (step % 2 == 0) {
      cursor->DeleteRecord(record.data(), false);
      expect_full_count("delete " + std::to_string(step));
    } else {
      testing::PutInteger(record.data(), group, 2);
      cursor->ModifyRecord(record.data(), {.ReleaseLock = true});
      expect_full_count("modify " + std::to_string(step));
    }
  }
  // All six pass. Only three records were deleted above, so at most three of these can take a
  // freed slot and the others need new ones.
  for (std::int32_t code = 200; code < 206; ++code) {
    std::vector<std::uint8_t> item = RecordOf(*cursor, GroupItem(code, 1));
    cursor->AppendRecord(item.data(), false);
    expect_full_count("append into a freed slot " + std::to_string(code));
  }
}

// What the callback gets through its data pointer: the table whose field layout it needs to read a
// raw record, and a log of the group of each record it was asked about.
struct TCalls {
  std::vector<std::int32_t> Groups;
  const TDataTable* Table = nullptr;
};

bool GroupIsEvenOrNull(void* data, TDataCursor&, const std::uint8_t* record, std::uint32_t) {
  auto& calls = *static_cast<TCalls*>(data);
  const TFieldDescriptor& field = calls.Table->GetFieldDesc(testing::kItemGroup);
  // -1 stands for NULL, which works because no item has a negative group.
  const std::int32_t group = testing::IsNull(record, field) ? -1 : testing::GetInteger(record, field);
  calls.Groups.push_back(group);
  // The sign is tested first because -1 % 2 is -1 in C++, so the evenness test alone would turn
  // NULL away.
  return group < 0 || group % 2 == 0;
}

TEST_F(FilterTest, ACallbackAfterTheOtherFiltersSeesOnlyTheRecordsThatPassThem) {
  auto cursor = Table(Items(20));
  TCalls calls;
  calls.Table = cursor->Table();
  TFilter* callback = nullptr;
  cursor->AddFilter({.Callback = GroupIsEvenOrNull, .CallbackData = &calls}, callback,
                    {.PartialMatch = true,
                     .CostChecks = true,
                     .EstimateCounts = true,
                     .AfterOtherFilters = true});
  // Added later, the expression still stands before the callback.
  TFilter* expression = Add(*cursor, "Grp >= 3");
  EXPECT_EQ(cursor->Filters().front().get(), expression);
  cursor->ActivateFilter(nullptr);
  // "Grp >= 3" passes codes 3, 4, 8, 9, 13, 18 and 19, with 14 being NULL. The callback then keeps
  // those with group 4.
  EXPECT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{4, 9, 19}));
  ASSERT_FALSE(calls.Groups.empty());
  // A NULL would have been logged as -1, so this also shows that the callback never saw a record
  // without a group.
  for (const std::int32_t group : calls.Groups) EXPECT_GE(group, 3);
  // A clone carries both filters with their settings.
  auto clone = cursor->Clone();
  EXPECT_EQ(clone->Filters().size(), 2u);
  EXPECT_EQ(VisibleCodes(*clone), (std::vector<std::int32_t>{4, 9, 19}));
}

TEST_F(FilterTest, AnIndexedEqualityReadsNoRecordWhileANonIndexedFilterReadsThemAll) {
  auto cursor = Table(Items(200));
  cursor->ActivateFilter(Add(*cursor, "Grp = 3"));
  // Taken after the activation, so that only the reads of the rebuild are counted.
  std::uint64_t before = RecordReads(*cursor);
  cursor->RebuildFilters();
  EXPECT_EQ(RecordReads(*cursor), before);
  EXPECT_EQ(cursor->Filters().front()->OptimizeLevel, kIndexLevelWholly);
  cursor->ComputeVisibleRecords();
  // 40 of the 200 codes end in 3 or 8, and five of them (28, 63, 98, 133, 168) are multiples of 7
  // and so NULL.
  EXPECT_EQ(cursor->VisibleCount(), 35u);

  // The group filter has to go, or the rebuild would cover both filters and the count would not be
  // the note's alone.
  cursor->DropFilter(nullptr);
  cursor->ActivateFilter(Add(*cursor, "Note = 'x'"));
  before = RecordReads(*cursor);
  cursor->RebuildFilters();
  EXPECT_GE(RecordReads(*cursor) - before, 200u);
}

struct TLevelCase {
  const char* Text;
  bool CaseInsensitive;
  std::uint8_t Level;
  // Looked up on the top node only, so an AND whose member has a wide range still expects false.
  bool RangeTooLarge;
  std::uint32_t Visible;
};

// 100 items: Grp = code mod 5 with NULL for every 7th (14 NULLs; 20 of each
// value but for the multiples of 7 taken out), Note "x" on even codes.
TEST_F(FilterTest, TheLevelOfEachKindOfCondition) {
  auto cursor = Table(Items(100), true);
  // Some counts traced: "Grp = 3" gives 20 codes less 28, 63 and 98, so 17. "Grp <> 3" gives the
  // other 83, the 14 NULLs included, and NOT IN likewise keeps the NULLs: 100 - 51 = 49. "Amount
  // BETWEEN 3 AND 7" takes codes 6 to 14. 'N1*' without case finds n1, n10 to n19 and n100, which
  // is 12, and with case none, as the names are in lower case.
  const std::vector<TLevelCase> cases{
      {"Grp = 3", false, kIndexLevelWholly, false, 17},
      {"Note = 'x'", false, kIndexLevelNone, false, 50},
      {"Code > 5", false, kIndexLevelNone, true, 95},
      {"Code > 5 AND Grp = 1", false, kIndexLevelWholly, false, 16},
      {"Grp = 1 OR Note LIKE 'x%'", false, kIndexLevelNone, false, 58},
      {"Grp = 1 OR Name LIKE '_1'", false, kIndexLevelNone, false, 17},
      {"Grp = 1 AND Note = 'x'", false, kIndexLevelPartly, false, 9},
      {"Note = 'x' AND Grp = 1", false, kIndexLevelPartly, false, 9},
      {"1 = 1", false, kIndexLevelNone, false, 100},
      {"1 = 2", false, kIndexLevelNone, false, 0},
      {"Grp <> 3", false, kIndexLevelWholly, false, 83},
      {"Grp <> NULL", false, kIndexLevelWholly, false, 86},
      {"Grp IS NULL", false, kIndexLevelWholly, false, 14},
      {"Amount BETWEEN 3 AND 7", false, kIndexLevelWholly, false, 9},
      {"Amount NOT BETWEEN 3 AND 7", false, kIndexLevelWholly, false, 91},
      {"Grp IN (1, 2, 3)", false, kIndexLevelWholly, false, 51},
      {"Grp NOT IN (1, 2, 3)", false, kIndexLevelWholly, false, 49},
      {"UPPER(Name) = 'N12'", true, kIndexLevelWholly, false, 1},
      {"UPPER(Name) = 'N12'", false, kIndexLevelNone, false, 1},
      {"Name = 'N1*'", true, kIndexLevelWholly, false, 12},
      {"Name = 'N1*'", false, kIndexLevelWholly, false, 0},
  };
  for (const TLevelCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + (c.CaseInsensitive ? " without case" : ""));
    TFilter* filter = Add(*cursor, c.Text, {.CaseInsensitive = c.CaseInsensitive});
    EXPECT_EQ(filter->OptimizeLevel, c.Level);
    EXPECT_EQ(filter->Expression->RangeTooLarge != 0, c.RangeTooLarge);
    cursor->ActivateFilter(filter);
    EXPECT_EQ(cursor->GetRecordCount(), c.Visible);
    // Dropped so that the next case's count comes from its own filter alone.
    cursor->DropFilter(filter);
  }
  // Without estimates every condition an index serves is wholly served.
  EXPECT_EQ(Add(*cursor, "Code > 5", {.Estimates = false})->OptimizeLevel, kIndexLevelWholly);
}

struct TStoredCompareCase {
  const char* Text;  // the condition, the constant following it
  // Gets the day as an offset from kFirstDay, so 5 is the day of the constant.
  std::function<bool(std::int32_t held)> Passes;
};

// Comparisons of a field no index serves with a constant, decided on every
// record's stored bytes: a NULL field passes only "<>", as the evaluator has
// it; dates compare with dates, integers of any width with each other.
TEST_F(FilterTest, ComparisonsOnStoredFieldsKeepTheEvaluatorsAnswers) {
  const std::vector<TItem> items = DayItems();
  auto cursor = Table(items);
  TExpTreeHolder day(NewExpToken());
  day->Kind = kKindConstant;
  day->DataType = kFieldTypeDate;
  day->SetValueSize(4);
  PutNodeInteger32(*day, kFirstDay + 5);
  // The constant is built as a node and turned into text by FilterLiteral, so the test doesn't
  // depend on how a date literal is spelled.
  const std::string day_literal = FilterLiteral(*day);
  const std::vector<TStoredCompareCase> cases{
      {"Day = ", [](std::int32_t d) { return d == 5; }},
      {"Day <> ", [](std::int32_t d) { return d != 5; }},
      {"Day < ", [](std::int32_t d) { return d < 5; }},
      {"Day <= ", [](std::int32_t d) { return d <= 5; }},
      {"Day > ", [](std::int32_t d) { return d > 5; }},
      {"Day >= ", [](std::int32_t d) { return d >= 5; }},
  };
  for (const TStoredCompareCase& c : cases) {
    SCOPED_TRACE(c.Text);
    std::vector<std::int32_t> expected;
    for (const TItem& item : items) {
      // An item without a day must not reach Passes, which needs a value. "Day = " thus expects 5,
      // 15, 25 and 35, while "Day <> " expects the other 36, ten of them without a day.
      const bool passes = item.Day ? c.Passes(*item.Day - kFirstDay) : std::string(c.Text) == "Day <> ";
      if (passes) expected.push_back(item.Code);
    }
    TFilter* filter = Add(*cursor, c.Text + day_literal);
    cursor->ActivateFilter(filter);
    EXPECT_EQ(VisibleCodes(*cursor), expected);
    cursor->DropFilter(filter);
  }
  // The primary key, tested record by record when its range is too large;
  // a negative constant in its literal form.
  for (const auto& [text, least] : std::vector<std::pair<std::string, std::int32_t>>{
           {"Code > 5", 6}, {"Code >= (-3)", 1}, {"Code <> 0", 1}}) {
    SCOPED_TRACE(text);
    TFilter* filter = Add(*cursor, text);
    cursor->ActivateFilter(filter);
    const std::vector<std::int32_t> shown = VisibleCodes(*cursor);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), least);
    // The codes run from 1 to 40 without a gap, so the lowest one shown fixes the count: 35 for
    // "Code > 5" and all 40 for the other two.
    EXPECT_EQ(shown.size(), static_cast<std::size_t>(40 - least + 1));
    cursor->DropFilter(filter);
  }
}

struct TParameterCompareCase {
  const char* Text;         // the condition as compiled, its constant then made a parameter
  std::uint8_t Type;        // the parameter's type
  // Wide enough for the large integer cases; it is cut to the parameter's own width when written
  // into the node.
  std::int64_t Value;
  std::function<bool(const TItem&)> Passes;
};

// A statement's parameter stands where a constant stood, and its value is
// put in again before each run: the records that pass are those its
// current value gives, decided on the stored bytes as the constant's would
// be (integers of any width, dates with dates).
TEST_F(FilterTest, AParameterComparedWithAStoredFieldGivesTheRecordsOfItsCurrentValue) {
  const std::vector<TItem> items = DayItems();
  auto cursor = Table(items);
  const auto day = [](std::int32_t offset) {
    // The offset is captured by value because the returned function outlives this call. An item
    // without a day gives false.
    return [offset](const TItem& item) { return item.Day && *item.Day - kFirstDay == offset; };
  };
  // The same condition comes twice in a row with days 5 and 7, so a value kept from the run before
  // would show. 2^40 has only zeros in its low 32 bits: cut to that width, "Code < " would compare
  // with 0 and pass nothing instead of everything.
  const std::vector<TParameterCompareCase> cases{
      {"Day = ", kFieldTypeDate, kFirstDay + 5, day(5)},
      {"Day = ", kFieldTypeDate, kFirstDay + 7, day(7)},
      {"Day <> ", kFieldTypeDate, kFirstDay + 7,
       [](const TItem& item) { return !item.Day || *item.Day != kFirstDay + 7; }},
      {"Day < ", kFieldTypeDate, kFirstDay + 3,
       [](const TItem& item) { return item.Day && *item.Day < kFirstDay + 3; }},
      {"Day >= ", kFieldTypeDate, kFirstDay + 30, [](const TItem&) { return false; }},
      {"Code > ", kFieldTypeSmallInt, 35, [](const TItem& item) { return item.Code > 35; }},
      {"Code <= ", kFieldTypeInteger, 4, [](const TItem& item) { return item.Code <= 4; }},
      {"Code < ", kFieldTypeLargeInt, std::int64_t{1} << 40,
       [](const TItem&) { return true; }},
      {"Code >= ", kFieldTypeLargeInt, -(std::int64_t{1} << 40),
       [](const TItem&) { return true; }},
  };
  // This one filter stays active through all the cases, and only its expression is exchanged.
  TFilter* filter = Add(*cursor, "Code > 0", {.CostChecks = true});
  cursor->ActivateFilter(filter);
  TExpTreeHolder first_day(NewExpToken());
  first_day->Kind = kKindConstant;
  first_day->DataType = kFieldTypeDate;
  first_day->SetValueSize(4);
  PutNodeInteger32(*first_day, kFirstDay);
  const std::string day_literal = FilterLiteral(*first_day);
  for (const TParameterCompareCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + std::to_string(c.Value));
    // The literal only gets the condition compiled with a constant of a fitting kind; its value is
    // overwritten below.
    const std::string literal = c.Type == kFieldTypeDate ? day_literal : "1";
    TFilter* compiled = Add(*cursor, c.Text + literal);
    // Copied before the next line drops the filter that owns the original tree. The drop also
    // keeps the list down to the one active filter.
    TExpToken* tree = CopyExpressionTree(compiled->Expression);
    cursor->DropFilter(compiled);
    TExpToken* parameter = tree->Right;
    ASSERT_EQ(parameter->Kind, kKindConstant);
    parameter->IsParameter = 1;
    parameter->DataType = c.Type;
    parameter->SetValueSize(c.Type == kFieldTypeLargeInt ? 8 : c.Type == kFieldTypeSmallInt ? 2 : 4);
    // The literal's bytes are cleared after the resize and before the new value goes in, so
    // nothing of the old constant is left behind.
    std::fill(parameter->Value.begin(), parameter->Value.end(), 0);
    parameter->IsNull = 0;
    if (c.Type == kFieldTypeLargeInt) {
      PutNodeInteger64(*parameter, c.Value);
    } else if (c.Type == kFieldTypeSmallInt) {
      PutStoredSmallInt(parameter->Value.data(), static_cast<std::int16_t>(c.Value));
    } else {
      PutNodeInteger32(*parameter, c.Value);
    }
    cursor->ReplaceFilterExpression(filter, tree);
    std::vector<std::int32_t> expected;
    for (const TItem& item : items) {
      if (c.Passes(item)) expected.push_back(item.Code);
    }
    EXPECT_EQ(VisibleCodes(*cursor), expected);
  }
}

TEST_F(FilterTest, ValuesWrittenAsLiteralsFindExactlyTheirRecords) {
  // Names that would end the quoted text or change what the filter says if
  // they were pasted in as they are; "\x95\x5C" is a CP932 character whose
  // trail byte is a backslash.
  const std::vector<std::string> names{"O'Br", "' OR ", "a''", "\x95\x5C", "\x95\x5C'", "*", "%"};
  std::vector<TItem> items;
  for (std::size_t i = 0; i < names.size(); ++i) {
    TItem item;
    item.Code = static_cast<std::int32_t>(i + 1);
    item.Name = names[i];
    items.push_back(item);
  }
  auto cursor = Table(items);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    for (const bool indexed_compare : {true, false}) {
      // No item has a note, so the added condition passes every record and the name still decides,
      // now as one part of an AND.
      const std::string text = (indexed_compare ? "Name = " : "Note IS NULL AND Name = ") +
                               FilterLiteral(names[i]);
      TFilter* filter = Add(*cursor, text);
      cursor->ActivateFilter(filter);
      // Codes follow the positions in names, so exactly one code is right for each.
      EXPECT_EQ(VisibleCodes(*cursor), (std::vector<std::int32_t>{static_cast<std::int32_t>(i + 1)}));
      cursor->DropFilter(filter);
    }
  }
}

}  // namespace
}  // namespace kura
