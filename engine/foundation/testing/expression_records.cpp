/*
 * Gives the expression tests a table that lives in memory. TTestRecordContext lays the columns out
 * in one flat record, binds column nodes to them during type checking and copies their values into
 * nodes during evaluation. Set fills a record from text, and NodeValueText turns a result back
 * into text, so a test can state both sides as strings. The helpers at the end chain parsing,
 * checking and evaluation. A record must be used with a context of the same columns, since offsets
 * come from the context alone.
 */
#include "engine/foundation/testing/expression_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/foundation/bcd.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/field_conversion.h"
#include "engine/foundation/literal_texts.h"
#include "engine/foundation/testing/expression_trees.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

std::uint32_t ValueSizeOf(const TTestColumn& column) {
  switch (column.type) {
    case kFieldTypeString:
    case kFieldTypeBlob:
      // Memo texts are held like strings.
      return column.size + 1;
    case kFieldTypeBytes:
    case kFieldTypeVarBytes:
      return column.size;
    default:
      return FixedValueSize(column.type);
  }
}

}  // namespace

// Gives each column a flag byte (0 null, 1 set) followed by its value; the stored offset points at
// the value, so the flag is at offset - 1. With Name of 50 and City of 10 characters, Name has its
// flag at 0 and its value at 1 to 51, and City its flag at 52 and its value from 53.
TTestRecordContext::TTestRecordContext(std::vector<TTestColumn> columns)
    : columns_(std::move(columns)) {
  for (const TTestColumn& column : columns_) {
    const std::uint32_t size = ValueSizeOf(column);
    places_.push_back({record_size_ + 1, size});
    record_size_ += 1 + size;
  }
}

// Returns the 0-based index of the first column of that name, or -1.
int TTestRecordContext::Find(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (SameTextIgnoringCase(columns_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// Binds the node to its column by name. An unknown name returns false and leaves the node as it
// was.
bool TTestRecordContext::ResolveColumn(TExpToken& node) {
  const int i = Find(node.ColumnName);
  if (i < 0) return false;
  const TTestColumn& column = columns_[static_cast<std::size_t>(i)];
  // Field numbers start at 1: a column at index 4 becomes field 5, and ReadColumnValue subtracts
  // the 1 again.
  node.FieldNumber = static_cast<std::uint16_t>(i + 1);
  node.DataType = column.type;
  node.SubType = column.subtype;
  node.Scale = column.scale;
  // The node's value buffer keeps what it holds (a quoted name keeps its
  // text); only the size changes.
  node.SetValueSize(places_[static_cast<std::size_t>(i)].value_size);
  return true;
}

void TTestRecordContext::ReadColumnValue(const std::uint8_t* record, TExpToken& result) {
  const std::size_t i = static_cast<std::size_t>(result.FieldNumber - 1);
  // A node that was never bound has no valid index: field number 0 wraps to a huge value and fails
  // here instead of reading outside the table.
  ASSERT_LT(i, columns_.size()) << result.ColumnName;
  // Counted before the null check, so reading a null counts too.
  ++reads_[columns_[i].name];
  const TPlace& place = places_[i];
  result.SetValueSize(place.value_size);
  // Clears what an earlier value left in the buffer, so a null result holds only zeros.
  std::fill(result.Value.begin(), result.Value.end(), 0);
  // Without a record, every column reads as null.
  if (record == nullptr || record[place.offset - 1] == 0) {
    result.IsNull = 1;
    return;
  }
  result.IsNull = 0;
  std::memcpy(result.Value.data(), record + place.offset, place.value_size);
}

// All flags start at 0, so a new record is null in every column.
TTestRecord TTestRecordContext::NewRecord() const { return TTestRecord(record_size_, 0); }

// Stores a value given as UTF-8 text, converting it to the column's type through the engine's own
// field conversion. A failed assertion returns early and leaves the record unchanged, because the
// flag and the value are written last.
void TTestRecordContext::Set(TTestRecord& record, std::string_view column,
                             std::string_view utf8) const {
  const int i = Find(column);
  ASSERT_GE(i, 0) << column;
  const TTestColumn& c = columns_[static_cast<std::size_t>(i)];
  const TPlace& place = places_[static_cast<std::size_t>(i)];
  const std::string text = platform::Utf8ToCp932(utf8);
  // At least as large as the column's value, because the final copy always takes value_size bytes,
  // however short the text is.
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(kValueBufferSize, place.value_size), 0);
  // Stops one byte short of the end, so a zero always follows the text.
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
  if (c.type != kFieldTypeString && c.type != kFieldTypeBlob) {
    ASSERT_TRUE(ConvertFieldValue(kFieldTypeString, static_cast<std::uint8_t>(text.size() + 1), 0,
                                  c.type, static_cast<std::uint8_t>(place.value_size), c.scale,
                                  buffer.data()))
        << column << " = " << utf8;
  }
  record[place.offset - 1] = 1;
  std::memcpy(record.data() + place.offset, buffer.data(), place.value_size);
}

void TTestRecordContext::SetNull(TTestRecord& record, std::string_view column) const {
  const int i = Find(column);
  ASSERT_GE(i, 0) << column;
  const TPlace& place = places_[static_cast<std::size_t>(i)];
  record[place.offset - 1] = 0;
  // Zeroes the old value as well, so records with the same nulls compare equal byte for byte
  // whatever they held before.
  std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(place.offset), place.value_size, 0);
}

// Counts are kept under the name as declared in the column list; a column not read yet gives 0.
int TTestRecordContext::Reads(std::string_view column) const {
  const auto found = reads_.find(std::string(column));
  return found == reads_.end() ? 0 : found->second;
}

// Columns for the tests, with edge cases among them: zeros to divide by, the smallest SmallInt,
// and names that start with Null for columns SampleTestRecord leaves unset. The entries give name,
// type, subtype, size and scale.
TTestRecordContext SampleTestTable() {
  return TTestRecordContext({
      {"Name", kFieldTypeString, 0, 50},
      {"City", kFieldTypeString, 0, 10},
      {"Town", kFieldTypeString, 0, 5},
      {"NullName", kFieldTypeString, 0, 10},
      {"Qty", kFieldTypeInteger},
      {"Two", kFieldTypeInteger},
      {"Zero", kFieldTypeInteger},
      {"NullQty", kFieldTypeInteger},
      {"Small", kFieldTypeSmallInt},
      {"SmallMin", kFieldTypeSmallInt},
      {"Word", kFieldTypeWord},
      {"Big", kFieldTypeLargeInt},
      {"Id", kFieldTypeInteger, kSubTypeAutoInc},
      {"Price", kFieldTypeFloat},
      {"ZeroF", kFieldTypeFloat},
      {"Amount", kFieldTypeBCD, 0, 0, 2},
      {"Amount4", kFieldTypeBCD, 0, 0, 4},
      {"Negative", kFieldTypeBCD, 0, 0, 2},
      {"Day", kFieldTypeDate},
      {"Day2", kFieldTypeDate},
      {"At", kFieldTypeTime},
      {"Stamp", kFieldTypeTimestamp},
      {"Stamp2", kFieldTypeTimestamp},
      {"Flag", kFieldTypeBoolean},
      {"Off", kFieldTypeBoolean},
      {"NullFlag", kFieldTypeBoolean},
      {"Note", kFieldTypeBlob, kSubTypeMemo, 100},
      {"Pic", kFieldTypeBlob, kSubTypeGraphic, 8},
  });
}

// Fills the sample table's columns except NullName, NullQty, NullFlag and Pic, which stay null
// from NewRecord. Tests state results worked out from these values, so changing one can break
// them.
TTestRecord SampleTestRecord(const TTestRecordContext& table) {
  TTestRecord record = table.NewRecord();
  const std::pair<const char*, const char*> values[] = {
      {"Name", "abc"},          {"City", "Tokyo"},      {"Town", "Ome"},
      {"Qty", "7"},             {"Two", "2"},           {"Zero", "0"},
      {"Small", "-1"},          {"SmallMin", "-32768"}, {"Word", "65535"},
      {"Big", "1"},             {"Id", "1"},            {"Price", "7"},
      {"ZeroF", "0"},           {"Amount", "10.25"},    {"Amount4", "1.0001"},
      {"Negative", "-3.5"},     {"Day", "2024-01-31"},  {"Day2", "2024-01-01"},
      {"At", "10:00"},          {"Stamp", "2024-01-31 23:30"},
      {"Stamp2", "2024-01-31 23:00"},                   {"Flag", "True"},
      {"Off", "False"},         {"Note", "memo text"},
  };
  for (const auto& [column, value] : values) table.Set(record, column, value);
  return record;
}

// The null flag is checked before the type, so a null of any type gives NULL. Strings and memos
// come in quotes, which tells the text '7' from the number 7.
std::string NodeValueText(const TExpToken& node) {
  if (node.IsNull) return "NULL";
  const std::uint8_t* p = node.Value.data();
  switch (node.DataType) {
    case kFieldTypeString:
    case kFieldTypeBlob:
      return "'" + platform::Cp932ToUtf8(node.ValueText()) + "'";
    case kFieldTypeBoolean:
      return GetStoredBoolean(p) ? "True" : "False";
    case kFieldTypeSmallInt:
      return std::to_string(GetStoredSmallInt(p));
    case kFieldTypeWord:
      return std::to_string(GetStoredWord(p));
    case kFieldTypeInteger:
      return std::to_string(GetStoredInteger(p));
    case kFieldTypeLargeInt:
      return std::to_string(GetStoredLargeInt(p));
    case kFieldTypeFloat:
      return FloatToText(GetStoredFloat(p));
    case kFieldTypeBCD:
      return CurrencyToDecimalText(BCDToCurrency(ReadBcd(p)), '.');
    case kFieldTypeDate:
      // Only the day is stored, so the milliseconds are given as 0.
      return DateToText(TimeStampToDateTime({0, GetStoredDate(p)}));
    case kFieldTypeTime:
      // Only the milliseconds are stored, so kDateDelta fills the day.
      return TimeToText(TimeStampToDateTime({GetStoredTime(p), kDateDelta}));
    case kFieldTypeTimestamp: {
      TTimeStamp stamp;
      if (!TryMSecsToTimeStamp(GetStoredTimestamp(p), stamp)) return "bad timestamp";
      return DateTimeToText(TimeStampToDateTime(stamp));
    }
    default:
      return "untyped";
  }
}

// Parses and type-checks the text and hands the tree to the caller. Errors from either step pass
// through.
TExpTreeHolder CheckedTestExpression(std::string_view utf8, TExpressionContext* context,
                                     TTypeCheckOptions options) {
  TExpTreeHolder tree = ParseTestExpression(utf8, kAllowExtendedPredicates | kAllowAggregates);
  CheckExpressionTypes(kTestParserErrorCode, "db", "T", kTestClauseName, tree.get(), nullptr,
                       context, options);
  return tree;
}

// Returns the message of the engine error the expression raises, or an empty string when it
// passes. Parsing happens inside the try as well, so its engine errors are reported the same way;
// other exceptions pass on.
std::string CheckErrorMessage(std::string_view utf8, TExpressionContext* context, bool rewrite,
                              bool quoted_names) {
  try {
    CheckedTestExpression(utf8, context, {.Rewrite = rewrite, .QuotedNames = quoted_names});
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, kTestParserErrorCode);
    return e.Message;
  }
  return {};
}

// Runs the whole path from text to text: parse, check with rewriting on, evaluate against the
// record, format.
std::string EvaluateTestText(std::string_view utf8, TTestRecordContext& context,
                             const TTestRecord& record) {
  const TExpTreeHolder tree = CheckedTestExpression(utf8, &context, {.Rewrite = true});
  // The holder owns the result node and keeps it alive until its text has been made.
  const TExpTreeHolder result(EvaluateExpression(tree.get(), record.data(), &context, 0, 0));
  return NodeValueText(*result);
}

}  // namespace kura
