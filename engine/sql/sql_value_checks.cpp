// Binding and checking the target columns and values of INSERT and UPDATE
// at preparation.

#include "engine/sql/sql_value_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/collation.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/expression_context.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/sql/sql_model.h"
#include "engine/storage/cursor/data_cursor.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

[[noreturn]] void RaiseValueCheckError(const TDataQuery& q, std::string_view message) {
  RaiseEngineError(KURA_SQLPARSE,
                   {.database = q.Statement->Directory->GetDatabaseName(), .message = message});
}

// An empty correlation matches every table. A table with an alias answers to both names: for
// orders with the alias o, both "o" and "orders" match, in any letter case.
bool SourceTableMatches(const TSourceTable& table, std::string_view correlation) {
  return correlation.empty() || SameTextIgnoringCase(table.CorrelationName, correlation) ||
         SameTextIgnoringCase(table.TableName, correlation);
}

// Binds the columns of an UPDATE value to the statement's source tables,
// for the type check only: no row is read.
class TValueCheckColumns : public TExpressionContext {
 public:
  // Holds only a reference, so the query must outlive the context.
  explicit TValueCheckColumns(const TDataQuery& q) : q_(q) {}

  bool ResolveColumn(TExpToken& node) override { return BindSourceColumn(q_, node); }
  void ReadColumnValue(const std::uint8_t*, TExpToken& result) override { SetNodeNull(result); }

 private:
  const TDataQuery& q_;
};

// An INSERT without a column list names every column of its target.
void ExpandInsertAllColumns(TDataQuery& q) {
  // Only a lone "*" is expanded; any other column list is left as the statement gave it.
  if (q.Kind != kSqlInsert || q.UpdateFields.size() != 1 || q.UpdateFields.front()->ColumnName != "*") {
    return;
  }
  // The target's cursor must exist here, as its field list supplies the names. Fields are numbered
  // from 1, and the order of the table becomes the order in which values are matched.
  TDataCursor& cursor = *q.FirstSourceTable()->Cursor;
  q.UpdateFields.clear();
  for (std::uint16_t n = 1; n <= cursor.GetFieldCount(); ++n) {
    auto field = std::make_unique<TUpdateField>();
    field->Query = &q;
    field->ColumnName = cursor.GetFieldDesc(n).Name;
    field->ColumnText = field->ColumnName;
    q.UpdateFields.push_back(std::move(field));
  }
}

// Afterwards every target has a Column node with its table, field number and type, which
// CheckUpdateValueTypes relies on. The first name that cannot be found ends the work with an
// error.
void ResolveUpdateColumns(TDataQuery& q) {
  ExpandInsertAllColumns(q);
  for (const auto& field : q.UpdateFields) {
    TSourceTable* table = nullptr;
    std::uint16_t n = 0;
    // The lone "*" of an INSERT is already expanded, so one still present is refused as a column
    // name.
    if (field->ColumnName == "*" ||
        !FindSourceColumn(q, field->TableCorrelation, field->ColumnName, table, n)) {
      RaiseValueCheckError(q, "Invalid column name '" + field->ColumnText + "'" +
                                  " or table correlation name " + "'" + field->TableCorrelation +
                                  "'" + " specified in table columns");
    }
    const TFieldDescriptor desc = table->Cursor->GetFieldDesc(n);
    // A node from the parser is reused; columns added by the "*" expansion have none yet.
    if (!field->Column) field->Column.reset(NewExpToken());
    TExpToken& column = *field->Column;
    column.Kind = kKindColumn;
    column.SourceTable = table;
    column.FieldNumber = n;
    column.ColumnName = desc.Name;
    column.DataType = desc.FieldType;
    column.SubType = desc.SubType;
    column.ValueSize = desc.PhysicalSize;
    column.Scale = desc.PhysicalDecimals;
    // From here on the name has the table's own spelling; ColumnText keeps the written form for
    // messages.
    field->ColumnName = desc.Name;
  }
}

// The columns an INSERT … SELECT receives from its source query.
std::size_t SourceColumnCount(const TDataQuery& source) {
  // An existing result cursor gives the count directly. Otherwise the select items are counted:
  // for a, t.* and COUNT(*), with five fields in t, the result is 1 + 5 + 1 = 7. An aggregate
  // counts once even when its column is "*".
  if (source.ResultCursor != nullptr) return source.ResultCursor->GetCursorFieldCount();
  std::size_t count = 0;
  for (const auto& field : source.ResultFields) {
    if (field->Aggregate != kAggregateNone || field->ColumnName != "*") {
      ++count;
      continue;
    }
    for (const auto& table : source.SourceTables) {
      // A "*" without a correlation takes the fields of all source tables, one with a correlation
      // only those of tables whose correlation name matches.
      if (!field->TableCorrelation.empty() &&
          !SameTextIgnoringCase(field->TableCorrelation, table->CorrelationName)) {
        continue;
      }
      if (table->Cursor && table->Cursor->IsOpen()) count += table->Cursor->GetFieldCount();
    }
  }
  return count;
}

// A date, time or timestamp text becomes a constant of its column's type.
void ConvertTemporalText(const TDataQuery& q, TExpToken& constant, const TExpToken& column) {
  // The zeroed buffer and the limit of one byte less than its size keep the text NUL-terminated.
  // The conversion works in place, so the same buffer holds the text before the call and the
  // stored value after it.
  char buffer[kValueBufferSize] = {};
  const std::string_view text = NodeText(constant);
  std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
  if (!TextToDateTimeField(buffer, column.DataType)) {
    RaiseValueCheckError(q, "Date, time, or timestamp expression expected, instead found '" +
                                std::string(text) + "'" + " in update values");
  }
  constant.DataType = column.DataType;
  constant.SubType = column.SubType;
  constant.Scale = column.Scale;
  // The constant is given the column's size before the bytes are copied, so that there is room for
  // them.
  constant.SetValueSize(column.ValueSize);
  std::memcpy(constant.Value.data(), buffer, std::min<std::size_t>(column.ValueSize, sizeof buffer));
}

// Value i belongs to column i, so the columns must be resolved and the two counts compared before
// this runs.
void CheckUpdateValueTypes(TDataQuery& q) {
  TValueCheckColumns columns(q);
  const bool update = q.Kind == kSqlUpdate;
  for (std::size_t i = 0; i < q.UpdateValues.size(); ++i) {
    TUpdateValue& value = *q.UpdateValues[i];
    const TExpToken& column = *q.UpdateFields[i]->Column;
    // The check runs on a copy, so the types it assigns do not reach the statement's own tree,
    // which changes only when a temporal text is converted.
    TExpTreeHolder checked(CopyExpressionTree(value.Value.get()));
    CheckExpressionTypes(KURA_SQLPARSE, q.Statement->Directory->GetDatabaseName(), "",
                         update ? "update values" : "insert values", checked.get(), nullptr,
                         update ? &columns : nullptr, {.Rewrite = false});
    // Only a non-NULL constant whose type differs from the column's is examined further. A
    // parameter has no value to judge yet, and the type of a computed expression is not compared
    // with the column here.
    if (checked->Kind != kKindConstant || checked->IsParameter != 0 || checked->IsNull != 0 ||
        checked->DataType == 0 || checked->DataType == column.DataType) {
      continue;
    }
    // A text for a date, time or timestamp column is converted now, so an unreadable one fails at
    // preparation rather than while rows are being written.
    if (IsTemporalType(column.DataType) && IsStringOrMemo(checked->DataType, checked->SubType)) {
      ConvertTemporalText(q, *value.Value, column);
      continue;
    }
    // The auto-increment subtype counts as plain, so such a column is compared like an ordinary
    // one of its type. The test is the one for an equality comparison between column and constant.
    const std::uint8_t column_subtype = column.SubType == kSubTypeAutoInc ? 0 : column.SubType;
    if (!OperandTypesCompatible(kOpEqual, column.DataType, column_subtype, checked->DataType,
                                checked->SubType)) {
      RaiseValueCheckError(q, "Type mismatch between " + std::string("column") + " " + "'" +
                                  column.ColumnName + "'" + " and " + "constant" + " " + "'" +
                                  value.ValueText + "'" + " in update values");
    }
  }
}

}  // namespace

// Tables are tried in the order of SourceTables and the first match wins: if two tables have an id
// column, a bare id means the first one's, with no error. Tables without an open cursor are passed
// over. On false, table and field keep their values.
bool FindSourceColumn(const TDataQuery& query, std::string_view correlation,
                      std::string_view column, TSourceTable*& table, std::uint16_t& field) {
  for (const auto& source : query.SourceTables) {
    if (!SourceTableMatches(*source, correlation)) continue;
    if (!source->Cursor || !source->Cursor->IsOpen()) continue;
    const std::uint16_t n = source->Cursor->GetFieldNumber(column);
    // Field number 0 means the table lacks the column, so the search goes on with the next table.
    if (n == 0) continue;
    table = source.get();
    field = n;
    return true;
  }
  return false;
}

// A false result leaves the node untouched; on success it carries the table and field number
// needed to read the column later.
bool BindSourceColumn(const TDataQuery& query, TExpToken& node) {
  TSourceTable* table = nullptr;
  std::uint16_t n = 0;
  if (!FindSourceColumn(query, node.TableName, node.ColumnName, table, n)) return false;
  // The table's field: a live result's cursor lists the selected columns.
  const TFieldDescriptor desc = table->Cursor->GetTableFieldDesc(n);
  node.FieldNumber = n;
  node.DataType = desc.FieldType;
  node.SubType = desc.SubType;
  node.ValueSize = desc.PhysicalSize;
  node.Scale = desc.PhysicalDecimals;
  node.SourceTable = table;
  return true;
}

// The first source table is the target and its cursor must be open. The steps depend on their
// order: resolving expands "*", so INSERT INTO t VALUES (1, 2, 3) has three targets rather than
// one when the counts are compared, and the type check then pairs values with columns by index.
void PrepareDataChangeValues(TDataQuery& query) {
  TDataCursor& target = *query.FirstSourceTable()->Cursor;
  // The setting is passed on whether true or false, so one left on the cursor earlier does not
  // carry over.
  if (target.HasAutoIncField()) target.SetSuppressAutoInc(query.NoAutoInc);
  if (query.Kind == kSqlDelete) return;
  ResolveUpdateColumns(query);
  const std::size_t values = query.HasInsertQuery && query.InsertQuery != nullptr
                                 ? SourceColumnCount(*query.InsertQuery)
                                 : query.UpdateValues.size();
  if (values != query.UpdateFields.size()) {
    RaiseValueCheckError(query, "The number of values must match the number of table columns");
  }
  CheckUpdateValueTypes(query);
}

// The caller owns the returned node. Until the release the holder owns it, so a conversion that
// throws leaks nothing.
TExpToken* SqlValueAsField(const TFieldDescriptor& desc, const TExpToken& value) {
  TExpTreeHolder typed(NewExpToken());
  SqlPutValueAsField(desc, value, *typed);
  return typed.release();
}

// The two nodes must be distinct, because typed is cleared before value is read.
void SqlPutValueAsField(const TFieldDescriptor& desc, const TExpToken& value, TExpToken& typed) {
  // A reused node starts as a new one would: not NULL, its bytes zero (a
  // conversion may write fewer bytes than the field has).
  typed.IsNull = 0;
  std::fill(typed.Value.begin(), typed.Value.end(), std::uint8_t{0});
  typed.DataType = desc.FieldType;
  typed.SubType = desc.SubType == kSubTypeAutoInc ? 0 : desc.SubType;
  typed.Scale = desc.PhysicalDecimals;
  // The conversion gets at least 256 bytes of room, then the true size is set: a 4-byte field asks
  // for 256 and ends with a ValueSize of 4.
  typed.SetValueSize(std::max<std::uint32_t>(desc.PhysicalSize, 256));
  typed.ValueSize = desc.PhysicalSize;
  AssignNodeValue(&typed, &value);
}

// The converted text is discarded; only whether the conversion throws matters.
bool IsCp932Text(std::string_view bytes) {
  try {
    static_cast<void>(platform::Cp932ToUtf8(bytes));
    return true;
  } catch (const platform::ECp932ConversionError&) {
    return false;
  }
}

// An empty result means no fault; otherwise the text is a phrase to follow the parameter's name in
// a message. NULL passes before any byte is read.
std::string ParamValueFault(const TParamValue& value) {
  if (value.IsNull) return {};
  const auto* bytes = value.Value.data();
  const std::size_t size = value.Value.size();
  switch (value.FieldType) {
    case kFieldTypeString:
    case kFieldTypeBlob: {
      // A blob that is not a memo may hold any bytes.
      if (value.FieldType == kFieldTypeBlob && value.SubType != kSubTypeMemo) return {};
      std::string_view text(reinterpret_cast<const char*>(bytes), size);
      // Only the bytes before the first NUL count as text; without a NUL the whole value is
      // checked.
      text = text.substr(0, text.find('\0'));
      return IsCp932Text(text) ? std::string() : "is not CP932 text";
    }
    case kFieldTypeFloat:
      // The size is tested first, so a value that is too short is never read past its end. The
      // other fixed-size types follow the same pattern. Infinity and NaN are refused.
      if (size < 8 || !std::isfinite(GetStoredFloat(bytes))) return "is not a number";
      return {};
    case kFieldTypeDate: {
      int year = 0, month = 0, day = 0;
      if (size < 4 || !TryDecodeDayCount(GetStoredDate(bytes), year, month, day)) return "is not a date";
      return {};
    }
    case kFieldTypeTime:
      // Zero, midnight, is accepted, and kMSecsPerDay itself is already outside the range.
      if (size < 4 || GetStoredTime(bytes) < 0 || GetStoredTime(bytes) >= kMSecsPerDay) return "is not a time";
      return {};
    case kFieldTypeTimestamp: {
      TTimeStamp stamp;
      if (size < 8 || !TryMSecsToTimeStamp(GetStoredTimestamp(bytes), stamp)) return "is not a timestamp";
      int year = 0, month = 0, day = 0;
      // Splitting the timestamp is not enough: its date part must also decode to a calendar day,
      // as for a plain date.
      if (!TryDecodeDayCount(stamp.Date, year, month, day)) return "is not a timestamp";
      return {};
    }
    default:
      return {};
  }
}

}  // namespace kura
