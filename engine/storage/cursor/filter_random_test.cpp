// Random filters over random tables: whatever indexes, ranges, estimates and
// cost rules the filter goes through, the cursor shows exactly the records
// that testing every record one by one selects, in the order of its index.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/filter_literal.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/files/record.h"
#include "engine/storage/testing/filter_table_fixture.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura {
namespace {

using testing::TItem;

// Builds the random tables and filter texts for the tests below. Everything draws from one
// generator with a fixed seed, and GoogleTest makes a new fixture for each test, so each language
// starts from the same generator state. Adding, removing or reordering a draw can change whatever
// is generated after it.
class FilterRandomTest : public testing::FilterTableTest {
 protected:
  std::mt19937 random_{20261214};

  // Both bounds are included, and `low` must not exceed `high`.
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }
  // The result refers into `values`, which must not be empty. Callers that pass a temporary vector
  // have to copy the element within the same expression, as Compare() does by returning a string
  // by value.
  template <class T>
  const T& OneOf(const std::vector<T>& values) {
    return values[static_cast<std::size_t>(Pick(0, static_cast<int>(values.size()) - 1))];
  }

  // `longest` counts bytes, not characters. The last piece takes two bytes, the second of them
  // equal to 'A', so a text can pass the drawn length by one byte but never `longest`.
  std::string RandomText(int longest) {
    static const std::vector<std::string> kPieces{"a", "b", "A", "B", "'", "_", "\x83\x41"};
    std::string text;
    const int length = Pick(1, longest);
    while (static_cast<int>(text.size()) < length) {
      const std::string& piece = OneOf(kPieces);
      if (static_cast<int>(text.size() + piece.size()) > longest) break;
      text += piece;
    }
    // With `longest` 1, drawing the two-byte piece first ends the loop with nothing added; the
    // fallback keeps the result at one byte or more.
    return text.empty() ? "a" : text;
  }

  std::vector<TItem> RandomItems(int first_code, int count) {
    std::vector<TItem> items;
    for (int i = 0; i < count; ++i) {
      TItem item;
      // Each item draws from its own block of three codes: 0 to 2 for the first, 3 to 5 for the
      // second. Codes are therefore unique and ascending within a call, which BruteForce needs
      // because it identifies records by code alone.
      item.Code = first_code + i * 3 + Pick(0, 2);
      if (!Chance(10)) item.Group = Pick(0, 9);
      if (!Chance(10)) item.Name = RandomText(4);
      // Multiples of 0.5 are exact in binary, so equality with an AmountValue() constant does not
      // depend on rounding.
      if (!Chance(10)) item.Amount = Pick(-4, 10) * 0.5;
      if (!Chance(20)) item.Day = 739000 + Pick(0, 20);
      if (!Chance(20)) item.Note = RandomText(3);
      item.Deleted = Chance(8);
      items.push_back(item);
    }
    return items;
  }

  static std::string Literal(const std::string& text) { return FilterLiteral(text); }
  // The literal of a constant of the type, its value written by `put`.
  template <class TPut>
  static std::string ConstantLiteral(std::uint8_t type, std::uint32_t size, TPut put) {
    TExpTreeHolder node(NewExpToken());
    node->Kind = kKindConstant;
    node->DataType = type;
    node->SetValueSize(size);
    put(*node);
    return FilterLiteral(*node);
  }
  // The argument type selects the overload: Pick(-1, 10) becomes an integer constant, Pick(-5, 11)
  // * 0.5 a float one. A day count is an integer too, hence the separate name DayLiteral.
  static std::string Literal(std::int32_t value) {
    return ConstantLiteral(kFieldTypeInteger, 4, [&](TExpToken& n) { PutNodeInteger32(n, value); });
  }
  static std::string Literal(double value) {
    return ConstantLiteral(kFieldTypeFloat, 8, [&](TExpToken& n) { PutNodeFloat(n, value); });
  }
  static std::string DayLiteral(std::int32_t day_count) {
    return ConstantLiteral(kFieldTypeDate, 4, [&](TExpToken& n) { PutNodeInteger32(n, day_count); });
  }

  std::string Compare() { return OneOf(std::vector<std::string>{"=", "<>", ">", ">=", "<", "<="}); }
  // Stored groups run from 0 to 9, so -1 and 10 lie just outside and give conditions that hold for
  // none or for all of the values. AmountValue() likewise reaches one step past either end.
  std::string GroupValue() { return Literal(Pick(-1, 10)); }
  std::string AmountValue() { return Literal(Pick(-5, 11) * 0.5); }
  std::string NameValue() { return Chance(8) ? Literal(std::string()) : Literal(RandomText(Chance(10) ? 8 : 3)); }

  // One condition on one column, indexed or not.
  std::string Condition() {
    // The default branch stands for 17. A new case needs a higher upper bound here, or it is never
    // drawn.
    switch (Pick(0, 17)) {
      case 0: return "Grp " + Compare() + " " + GroupValue();
      // The bounds are drawn independently and may be reversed, as in BETWEEN 7 AND 2, which
      // covers the case of a low key above the high key.
      case 1: return "Grp BETWEEN " + GroupValue() + " AND " + GroupValue();
      case 2: return "Grp NOT BETWEEN " + GroupValue() + " AND " + GroupValue();
      case 3: return "Grp IN (" + GroupValue() + ", " + GroupValue() + ", " + GroupValue() + ")";
      case 4: return "Grp NOT IN (" + GroupValue() + ", " + GroupValue() + ")";
      case 5: return OneOf(std::vector<std::string>{"Grp IS NULL", "Grp IS NOT NULL",
                                                    "Name IS NULL", "Amount IS NOT NULL"});
      case 6: return "Name " + OneOf(std::vector<std::string>{"=", "<>", ">", ">=", "<", "<="}) + " " +
                     NameValue();
      case 7: return "Name = " + Literal(RandomText(2) + "*");
      case 8: return "Name LIKE " + Literal(RandomText(2) + "%");
      case 9: return "UPPER(Name) = " + Literal(RandomText(2));
      case 10: return Chance(50) ? "Name IN (" + NameValue() + ", " + NameValue() + ")"
                                 : "Name BETWEEN " + NameValue() + " AND " + NameValue();
      case 11: return "Amount " + Compare() + " " + AmountValue();
      case 12: return "Amount BETWEEN " + AmountValue() + " AND " + AmountValue();
      // Reaches past the highest code the test can store, 2000 + 149 * 3 + 2 = 2449.
      case 13: return "Code " + Compare() + " " + Literal(Pick(0, 2500));
      case 14: return "Note " + OneOf(std::vector<std::string>{"=", "<>"}) + " " +
                      Literal(RandomText(2));
      case 15: return "Day " + Compare() + " " + DayLiteral(739000 + Pick(-2, 22));
      case 16: return OneOf(std::vector<std::string>{"1 = 1", "1 = 2"});
      // Puts the constant on the left, so that the operator has to be read from the column's side:
      // 3 < Grp means Grp > 3.
      default: return GroupValue() + " " + Compare() + " Grp";
    }
  }

  // Stops early in 35 of 100 cases and always at depth 0, so depth 3 gives at most eight
  // conditions. The parentheses keep the drawn tree whatever the precedence of the operators.
  std::string Expression(int depth) {
    if (depth == 0 || Chance(35)) return Condition();
    switch (Pick(0, 4)) {
      case 0: return "NOT (" + Expression(depth - 1) + ")";
      case 1: case 2: return "(" + Expression(depth - 1) + ") AND (" + Expression(depth - 1) + ")";
      default: return "(" + Expression(depth - 1) + ") OR (" + Expression(depth - 1) + ")";
    }
  }
};

// The codes of the records testing every live record selects, in the order
// the cursor shows the table without filters.
std::vector<std::int32_t> BruteForce(TDataCursor& cursor, TFilter& filter,
                                     const std::vector<std::int32_t>& order) {
  std::set<std::int32_t> passing;
  TDataTable& table = *cursor.Table();
  // Record numbers start at 1 and include the count. Reading the table by number avoids the
  // cursor's own navigation, which is what the result is compared with.
  for (std::uint32_t r = 1; r <= table.GetPhysicalRecordCount(); ++r) {
    TRecord* record = nullptr;
    EXPECT_TRUE(table.GetRecord(nullptr, r, record, {.Forward = true}));
    if (!record->IsDeleted() && filter.TestRecord(record->GetBuffer(), r)) {
      passing.insert(testing::GetInteger(record->GetBuffer(), table.GetFieldDesc(testing::kItemCode)));
    }
    table.ReleaseRecord(record);
  }
  std::vector<std::int32_t> codes;
  // Walking `order` supplies the index order that the set has lost. It also drops passing codes
  // that `order` does not contain, which the test uses to intersect two filters.
  for (const std::int32_t code : order) {
    if (passing.count(code) != 0) codes.push_back(code);
  }
  return codes;
}

class FilterRandomLanguageTest : public FilterRandomTest,
                                 public ::testing::WithParamInterface<std::uint16_t> {};

// Byte order, and a language whose texts compare under a locale.
INSTANTIATE_TEST_SUITE_P(Languages, FilterRandomLanguageTest, ::testing::Values(0, 1033));

// The table is created once and grows by 40, 150 and 150 items, so later rounds filter a larger
// table. Each inner round opens a new cursor, notes its unfiltered order, then adds a filter and
// compares.
TEST_P(FilterRandomLanguageTest, EveryWayThroughTheIndexesShowsWhatTestingEveryRecordSelects) {
  CreateItems(GetParam());
  for (int table_round = 0; table_round < 3; ++table_round) {
    auto writer = OpenCursor("items");
    // A batch spans fewer than 450 codes, so steps of 1000 keep codes unique across batches as
    // well.
    AddItems(*writer, RandomItems(table_round * 1000, table_round == 0 ? 40 : 150));
    writer->Close();
    for (int round = 0; round < 120; ++round) {
      const bool query_source = Chance(30);
      auto cursor = NewCursor("items");
      cursor->SetQuerySource(query_source);
      cursor->Open();
      const std::uint8_t slot = OneOf(std::vector<std::uint8_t>{
          kPrimaryIndexSlot, testing::kItemsByGroup, testing::kItemsByName,
          testing::kItemsByNameNoCase, testing::kItemsByAmountDown});
      if (!query_source) {
        cursor->SetActiveIndexNumber(slot);
        cursor->ResetRange();
      }
      // Must be read before a filter is active. Taken later, it would lack any record the filter
      // wrongly hides, and the expected list would lack it too.
      const std::vector<std::int32_t> order = VisibleCodes(*cursor);
      const std::string text = Expression(3);
      const bool case_insensitive = Chance(30);
      const bool partial = Chance(70);
      const bool estimates = Chance(60);
      const bool cost_checks = Chance(60);
      // A failure prints the filter text, its options and the index; 255 marks a query source, for
      // which the drawn slot is not used.
      SCOPED_TRACE(std::to_string(round) + ": " + text + (case_insensitive ? " [no case]" : "") + (partial ? " [partial]" : "") +
                   (estimates ? " [estimates]" : "") + (cost_checks ? " [cost]" : "") +
                   " index " + std::to_string(query_source ? 255 : slot));
      TFilter* filter = nullptr;
      // Cost checks and estimates may change how records are found but not which ones. Partial
      // match and case can change the selection, and the expectation follows because BruteForce
      // tests with this same filter object.
      cursor->AddFilter({.Text = text.c_str()}, filter,
                        {.PartialMatch = partial,
                         .CaseInsensitive = case_insensitive,
                         .CostChecks = cost_checks,
                         .EstimateCounts = estimates});
      cursor->ActivateFilter(filter);
      const std::vector<std::int32_t> expected = BruteForce(*cursor, *filter, order);
      EXPECT_EQ(VisibleCodes(*cursor), expected);
      // The count is checked separately from the walk, as the two could disagree.
      EXPECT_EQ(cursor->GetRecordCount(), expected.size());
      // A second filter shows the intersection, and dropping the first
      // leaves the second's records.
      if (Chance(30)) {
        const std::string second = Expression(1);
        SCOPED_TRACE("and " + second);
        TFilter* other = nullptr;
        cursor->AddFilter({.Text = second.c_str()}, other,
                          {.PartialMatch = true, .CostChecks = true, .EstimateCounts = true});
        cursor->ActivateFilter(other);
        // Passing `expected` as the order yields the intersection: if the first filter leaves 3,
        // 7, 12 and the second selects 7, 12, 20, the result is 7, 12.
        const std::vector<std::int32_t> both = BruteForce(*cursor, *other, expected);
        EXPECT_EQ(VisibleCodes(*cursor), both);
        cursor->DropFilter(filter);
        // Starts again from the unfiltered `order`, since records that only the dropped filter had
        // hidden must reappear.
        EXPECT_EQ(VisibleCodes(*cursor), BruteForce(*cursor, *other, order));
      }
    }
  }
}

}  // namespace
}  // namespace kura
