// Filters whose conditions overflow: integer arithmetic wraps, a condition
// that cannot be evaluated for a stored record hides it without failing the
// update that stored it, and a filter that cannot be activated stays
// inactive.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/bcd.h"
#include "engine/foundation/literal_texts.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/editing_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::Field;

constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

class FilterEvaluationFailureTest : public testing::EditingTableTest {
 protected:
  // "grp": Code (primary), Grp integer, Price BCD with 2 decimals.
  std::unique_ptr<TDataCursor> GroupsCursor() {
    MakeTable("grp",
              {Field("Code", kFieldTypeInteger), Field("Grp", kFieldTypeInteger),
               Field("Price", kFieldTypeBCD, 0, 2)},
              {});
    return OpenCursor("grp");
  }
  static void AppendRow(TDataCursor& cursor, std::int32_t code, std::int32_t group,
                        const char* price = nullptr) {
    std::vector<std::uint8_t> record = NewRecord(cursor);
    PutInt(cursor, record, 1, code);
    PutInt(cursor, record, 2, group);
    if (price != nullptr) {
      std::array<std::uint8_t, kValueBufferSize> value{};
      TBcd bcd;
      ASSERT_TRUE(CurrencyToBCD(TextToCurrency(price), 2, bcd));
      WriteBcd(bcd, value.data());
      cursor.PutField(3, record.data(), value.data());
    }
    cursor.AppendRecord(record.data(), true);
  }
  static std::vector<std::int32_t> ShownCodes(TDataCursor& cursor) {
    std::vector<std::int32_t> codes;
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) codes.push_back(*GetInt(cursor, record.data(), 1));
    return codes;
  }
  static TFilter* AddFilter(TDataCursor& cursor, const char* text) {
    TFilter* filter = nullptr;
    cursor.AddFilter({.Text = text}, filter,
                     {.PartialMatch = true, .CostChecks = true, .EstimateCounts = true});
    return filter;
  }
};

TEST_F(FilterEvaluationFailureTest, IntegerOverflowInAConditionWraps) {
  auto cursor = GroupsCursor();
  AppendRow(*cursor, 1, 1);
  AppendRow(*cursor, 2, kIntMax);
  TFilter* filter = AddFilter(*cursor, "Grp + 1 > 0");
  cursor->ActivateFilter(filter);
  EXPECT_EQ(ShownCodes(*cursor), (std::vector<std::int32_t>{1}));
  // Posts under the filter store their record and report no failure.
  EXPECT_EQ(RaisedCode([&] { AppendRow(*cursor, 3, kIntMax); }), 0);
  EXPECT_EQ(RaisedCode([&] { AppendRow(*cursor, 4, 7); }), 0);
  ASSERT_TRUE(Find(*cursor, 1));
  std::vector<std::uint8_t> record = BeginEdit(*cursor);
  PutInt(*cursor, record, 2, kIntMax);
  EXPECT_EQ(RaisedCode([&] {
              cursor->ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = true});
            }),
            0);
  EXPECT_EQ(ShownCodes(*cursor), (std::vector<std::int32_t>{4}));
  EXPECT_EQ(cursor->GetRecordCount(), 1u);
  cursor->DropFilter(filter);
  EXPECT_EQ(ShownCodes(*cursor), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST_F(FilterEvaluationFailureTest, AConditionThatCannotBeEvaluatedHidesTheStoredRecord) {
  // A currency beyond its 64-bit range is an error of the evaluation.
  const char* condition = "Price * 922337203685477 > 0";
  auto cursor = GroupsCursor();
  AppendRow(*cursor, 1, 1);
  AppendRow(*cursor, 2, 2);
  TFilter* filter = AddFilter(*cursor, "Price IS NULL OR Price * 922337203685477 > 0");
  cursor->ActivateFilter(filter);
  EXPECT_EQ(ShownCodes(*cursor), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(RaisedCode([&] { AppendRow(*cursor, 3, 3, "10.25"); }), 0);
  EXPECT_EQ(ShownCodes(*cursor), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(cursor->GetRecordCount(), 2u);
  cursor->DropFilter(filter);
  EXPECT_EQ(ShownCodes(*cursor), (std::vector<std::int32_t>{1, 2, 3}));

  // Activating a filter that fails over the stored records raises and leaves
  // it inactive: the cursor shows what it showed, on the record it was on.
  TFilter* failing = AddFilter(*cursor, condition);
  ASSERT_TRUE(Find(*cursor, 2));
  EXPECT_NE(RaisedCode([&] { cursor->ActivateFilter(failing); }), 0);
  EXPECT_EQ(failing->Active, 0);
  EXPECT_EQ(cursor->GetRecordCount(), 3u);
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  ASSERT_EQ(cursor->GetCurRecord(record.data(), false), 0);
  EXPECT_EQ(GetInt(*cursor, record.data(), 1), 2);
  EXPECT_EQ(ShownCodes(*cursor), (std::vector<std::int32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace kura
