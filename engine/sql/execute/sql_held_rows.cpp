// ORDER BY, or DISTINCT, over a result that fits in memory: the rows are
// held as result records and ordered here (DISTINCT by every column, equal
// rows after the first dropped), by the keys the table's record sort would
// build, before they are written; the record sort's pass over the table is
// saved.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "engine/foundation/field_types.h"
#include "engine/foundation/key_encoding.h"
#include "engine/sql/execute/sql_query_state.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/record_sort.h"

namespace kura {
namespace {

// The ORDER BY items (for DISTINCT every column, ascending) as the record
// sort's key fields of the result table.
std::vector<TFieldDescriptor> HeldRowKeyFields(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  std::vector<TFieldDescriptor> fields;
  if (q.Distinct) {
    for (std::size_t i = 0; i < state.Columns.size(); ++i) {
      TFieldDescriptor desc = state.Result->GetFieldDesc(static_cast<std::uint16_t>(i + 1));
      desc.Descending = 0;
      fields.push_back(desc);
    }
    return fields;
  }
  for (const auto& [column, descending] : state.Order) {
    TFieldDescriptor desc = state.Result->GetFieldDesc(static_cast<std::uint16_t>(column + 1));
    desc.Descending = descending ? 1 : 0;
    fields.push_back(desc);
  }
  return fields;
}

}  // namespace

bool SqlOrdersHeldRows(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  // An INTO table is a lasting table: its file gets its rows as the
  // record sort writes them.
  // DISTINCT is held only without ORDER BY, whose order would be a second
  // sort of the distinct rows.
  const bool ordered = q.HasOrderBy && !q.Distinct && !state.Order.empty();
  const bool distinct = q.Distinct && !q.HasOrderBy && !state.Columns.empty();
  if (q.Kind != kSqlSelect || !(ordered || distinct) || q.HasGroupBy || q.HasUnion || q.IsUnionPart ||
      q.LiveResult || !q.TableName.empty() || state.Aggregating || !state.Result) {
    return false;
  }
  for (const TSqlColumn& column : state.Columns) {
    if (column.Type == kFieldTypeBlob || column.CountField != 0) return false;
  }
  // Under a language other than byte order a text key is compared by the
  // locale, which these keys leave to the record sort.
  const bool byte_order = state.Result->GetLanguageId() == 0;
  for (const TFieldDescriptor& field : HeldRowKeyFields(q)) {
    if (IsAutoIncField(field) || (!byte_order && field.FieldType == kFieldTypeString)) return false;
  }
  return true;
}

void HoldSqlRow(TSqlExecution& state, const std::uint8_t* record) {
  const std::size_t size = state.Result->GetRecordBufferSize();
  // Sorted here, the rows of a result kept in memory are never written to
  // the table: the row bound, which weighs the record sort's pass against
  // the writing it shares, does not hold for them.
  if (state.HeldRows.size() + size <= kSqlHeldRowBytes &&
      (state.HeldRows.size() < kSqlHeldRowCount * size || state.Result->KeepsRecordsInMemory())) {
    state.HeldRows.insert(state.HeldRows.end(), record, record + size);
    return;
  }
  // Too many for memory: the table and its record sort take over.
  std::vector<std::uint8_t> row(size);
  for (std::size_t at = 0; at < state.HeldRows.size(); at += size) {
    std::copy(state.HeldRows.begin() + static_cast<std::ptrdiff_t>(at),
              state.HeldRows.begin() + static_cast<std::ptrdiff_t>(at + size), row.begin());
    state.Result->AppendRecord(row.data(), false);
  }
  state.HeldRows.clear();
  state.HeldRows.shrink_to_fit();
  state.HoldsRows = false;
  std::copy(record, record + size, row.begin());
  state.Result->AppendRecord(row.data(), false);
}

void WriteHeldSqlRows(TDataQuery& q) {
  TSqlQueryState& state = StateOf(q);
  TDataCursor& result = *state.Result;
  const std::size_t size = result.GetRecordBufferSize();
  const std::size_t count = size == 0 ? 0 : state.HeldRows.size() / size;
  const std::vector<TFieldDescriptor> fields = HeldRowKeyFields(q);
  const std::uint16_t language_id = result.GetLanguageId();
  const std::uint16_t sort_id = result.GetSortId();
  std::size_t key_length = 0;
  for (const TFieldDescriptor& field : fields) key_length += 1u + GetKeyFieldSize(field);
  // DISTINCT's keys are compared without case only under ORDER BY ... NOCASE,
  // which it is not held with.
  const bool no_case = q.OrderByNoCase && !q.Distinct;
  std::vector<std::uint8_t> keys(count * key_length, 0);
  for (std::size_t r = 0; r < count; ++r) {
    const std::uint8_t* image = state.HeldRows.data() + r * size;
    std::uint8_t* part = keys.data() + r * key_length;
    for (const TFieldDescriptor& field : fields) {
      part[0] = image[field.Offset];
      BuildFieldKey(field, image + field.Offset + 1, part, language_id, sort_id,
                    TKeyPartOrder{.Descending = field.Descending != 0, .CaseInsensitive = no_case});
      part += 1u + GetKeyFieldSize(field);
    }
  }
  const auto before = [&](std::size_t a, std::size_t b) {
    return CompareSortKeyFields(fields, keys.data() + a * key_length, keys.data() + b * key_length, key_length,
                                language_id, sort_id) < 0;
  };
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), before);
  // DISTINCT keeps the first row of each run of equal keys, as the unique
  // sort does.
  if (q.Distinct) {
    const auto same = [&](std::size_t a, std::size_t b) {
      return CompareSortKeyFields(fields, keys.data() + a * key_length, keys.data() + b * key_length, key_length,
                                  language_id, sort_id) == 0;
    };
    order.erase(std::unique(order.begin(), order.end(), same), order.end());
  }
  const std::size_t kept =
      q.TopCount >= 0 ? std::min<std::size_t>(order.size(), static_cast<std::size_t>(q.TopCount)) : order.size();
  std::vector<std::uint8_t> row(size);
  for (std::size_t i = 0; i < kept; ++i) {
    const std::uint8_t* image = state.HeldRows.data() + order[i] * size;
    std::copy(image, image + size, row.begin());
    result.AppendRecord(row.data(), false);
  }
  state.HeldRows.clear();
  state.HoldsRows = false;
}

}  // namespace kura
