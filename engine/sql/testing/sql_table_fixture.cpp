/*
 * Runs SQL on the test's tables and turns what comes back into texts that tests can compare. Run
 * and TableRows both end in RowsOf, which walks a cursor and joins the texts ValueText makes of
 * each field. The functions at the end build parameter values in stored form for statements that
 * have markers.
 */
#include "engine/sql/testing/sql_table_fixture.h"

#include <filesystem>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/sql/sql_model.h"

namespace kura::testing {

SqlTableTest::SqlTableTest() {
  private_dir_ = File("private");
  // The folder is made before the session is given its path.
  std::filesystem::create_directories(private_dir_);
  Session().SetPrivateDir(private_dir_);
}

TSqlTextRows SqlTableTest::Run(std::string_view sql) { return RunIn(Directory(), sql); }

TSqlTextRows SqlTableTest::RunIn(TDataDirectory& directory, std::string_view sql) {
  TQueryStatement statement(&directory);
  statement.Prepare(sql);
  TDataCursor* result = nullptr;
  statement.Execute(result);
  // The rows are copied into texts while the statement still exists, so the caller keeps nothing
  // that depends on it. The cursor stays null when the text yields no result, and that gives an
  // empty list.
  return result == nullptr ? TSqlTextRows{} : RowsOf(*result);
}

std::string SqlTableTest::RunError(std::string_view sql) {
  try {
    Run(sql);
  } catch (const EKuraEngineError& e) {
    return e.Message;
  }
  return "";
}

TSqlTextRows SqlTableTest::TableRows(const std::string& table) {
  auto cursor = OpenCursor(table);
  return RowsOf(*cursor);
}

std::vector<std::string> SqlTableTest::TableColumns(const std::string& table) {
  auto cursor = OpenCursor(table);
  std::vector<std::string> names;
  // Field numbers start at 1, so the count itself is the last valid number.
  for (std::uint16_t n = 1; n <= cursor->GetFieldCount(); ++n) {
    names.push_back(cursor->GetFieldDesc(n).Name);
  }
  return names;
}

std::string SqlTableTest::ValueText(TDataCursor& cursor, std::uint16_t n,
                                    const std::uint8_t* record) {
  const TFieldDescriptor desc = cursor.GetFieldDesc(n);
  TExpTreeHolder node(NewExpToken());
  // The node is set up as a column of the field's type before the cursor reads the value into it.
  node->Kind = kKindColumn;
  node->FieldNumber = n;
  node->DataType = desc.FieldType;
  node->SubType = desc.SubType;
  cursor.ReadCursorFieldValue(n, record, *node);
  // Tested before the type, since a NULL has no value to convert.
  if (node->IsNull != 0) return "null";
  if (desc.FieldType == kFieldTypeString) return std::string(NodeText(*node));
  if (desc.FieldType == kFieldTypeBlob) {
    // The BLOB's bytes; a memo without its terminating zero.
    const std::size_t size = node->ValueSize - (desc.SubType == kSubTypeMemo ? 1 : 0);
    return std::string(node->Value.begin(), node->Value.begin() + static_cast<std::ptrdiff_t>(size));
  }
  if (desc.FieldType == kFieldTypeFloat || desc.FieldType == kFieldTypeBCD) {
    // std::to_string writes six decimals: 1.5 becomes "1.500000" and is trimmed to "1.5". 10
    // becomes "10.", where the point keeps the zero of the whole part from being trimmed, and then
    // "10".
    std::string text = std::to_string(static_cast<double>(NodeFloat(*node)));
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }
  // The remaining types read as their integer, so a date shows as a number and not as calendar
  // text.
  return std::to_string(NodeInteger(*node));
}

TSqlTextRows SqlTableTest::RowsOf(TDataCursor& cursor) {
  TSqlTextRows rows;
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  // Starting from the beginning makes the result independent of where the cursor stood.
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) {
    std::string row;
    for (std::uint16_t n = 1; n <= cursor.GetCursorFieldCount(); ++n) {
      row += (n > 1 ? "|" : "") + ValueText(cursor, n, record.data());
    }
    rows.push_back(row);
  }
  return rows;
}

namespace {

// A number parameter: its type and the stored form `put` writes.
template <typename T>
TParamValue StoredNumberParam(std::uint8_t type, void (*put)(std::uint8_t*, T), T value) {
  TParamValue param;
  param.FieldType = type;
  param.IsNull = false;
  // T sets the buffer's size, so it must be the width that `put` writes: 2 bytes for std::int16_t,
  // 8 for double.
  param.Value.resize(sizeof(T));
  put(param.Value.data(), value);
  return param;
}

}  // namespace

TParamValue IntegerParam(std::int32_t value) {
  return StoredNumberParam(kFieldTypeInteger, PutStoredInteger, value);
}

TParamValue SmallIntParam(std::int16_t value) {
  return StoredNumberParam(kFieldTypeSmallInt, PutStoredSmallInt, value);
}

TParamValue LargeIntParam(std::int64_t value) {
  return StoredNumberParam(kFieldTypeLargeInt, PutStoredLargeInt, value);
}

TParamValue FloatParam(double value) { return StoredNumberParam(kFieldTypeFloat, PutStoredFloat, value); }

TParamValue TextParam(const std::string& value) {
  TParamValue param;
  param.FieldType = kFieldTypeString;
  param.IsNull = false;
  param.Value.assign(value.begin(), value.end());
  // The zero counts in the size: "ab" takes 3 bytes, and an empty text takes 1 and is not NULL.
  param.Value.push_back(0);
  return param;
}

TParamValue NullIntegerParam() {
  TParamValue param;
  // IsNull keeps its initial value, unlike in the functions above, which clear it; only the type
  // is set.
  param.FieldType = kFieldTypeInteger;
  return param;
}

}  // namespace kura::testing
