// Single-table conditions of a query at its tables: key lookups through a
// unique index, and the index rule that decides which conditions count
// before the join order is chosen.

#include "engine/sql/plan/sql_pushdown.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_prepare.h"
#include "engine/foundation/expression_rewrites.h"
#include "engine/foundation/expression_types.h"
#include "engine/foundation/expression_values.h"
#include "engine/foundation/field_types.h"
#include "engine/sql/sql_model.h"
#include "engine/sql/sql_value_checks.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/files/index_header.h"

namespace kura {
namespace {

// Whether the tree names a sub-select or a column of `table`; the source
// tables of its other columns go to `named`.
bool NamesTableOrSubSelect(const TExpToken* node, const TSourceTable* table,
                           std::vector<TSourceTable*>& named) {
  if (node == nullptr) return false;
  if (node->Kind == kKindSubSelect) return true;
  if (node->Kind == kKindColumn) {
    if (node->SourceTable == nullptr || node->SourceTable == table) return true;
    named.push_back(node->SourceTable);
  }
  if (NamesTableOrSubSelect(node->Left, table, named)) return true;
  if (NamesTableOrSubSelect(node->Right, table, named)) return true;
  return std::any_of(node->Arguments.begin(), node->Arguments.end(),
                     [&](const TExpToken* argument) { return NamesTableOrSubSelect(argument, table, named); });
}

bool IsKeyColumnOf(const TExpToken* node, const TSourceTable* table) {
  return node != nullptr && node->Kind == kKindColumn && node->SourceTable == table &&
         node->FieldNumber != 0 && node->ColumnName != "*";
}

// An index whose key is fixed by one value per field: unique, and with a
// text field only when it compares texts exactly as "=" does.
bool LookupIndex(const TIndexDescriptor& index, const TDataCursor& cursor) {
  if (index.Unique == 0 || index.KeyFieldCount == 0) return false;
  if (index.CaseInsensitive == 0) return true;
  for (int k = 0; k < index.KeyFieldCount && k < kMaxIndexKeyFields; ++k) {
    if (cursor.GetFieldDesc(index.FieldNumbers[k]).FieldType == kFieldTypeString) return false;
  }
  return true;
}

// Integer types: a value of one put into a field of another (or the same)
// is the very value when NodeInteger reads the same number from both; a
// float, a BCD or a text may compare equal with a value it is not.
bool IsExactIntegerType(std::uint8_t type) {
  return type == kFieldTypeSmallInt || type == kFieldTypeInteger || type == kFieldTypeWord ||
         type == kFieldTypeLargeInt;
}

// The value a key part compares with: a constant (a bound parameter, a
// literal) is its own value, as the evaluator's copy of it would be.
const TExpToken& KeyPartValue(const TExpToken* node, std::optional<TExpressionValue>& evaluated,
                              TExpressionContext* context) {
  if (node != nullptr && node->Kind == kKindConstant && node->Left == nullptr &&
      node->Right == nullptr && node->Arguments.empty()) {
    return *node;
  }
  evaluated.emplace(node, nullptr, context, 0, 0);
  return **evaluated;
}

}  // namespace

bool SqlKeyEquality(const TExpToken* condition, const TSourceTable* table, std::uint16_t& field,
                    const TExpToken*& value, std::vector<TSourceTable*>& named) {
  if (condition == nullptr ||
      (condition->Kind != kKindBinary && condition->Kind != kKindStringCompare) ||
      condition->Code != kOpEqual || condition->CaseInsensitive != 0 || condition->MatchLength != 0) {
    return false;
  }
  const TExpToken* column = condition->Left;
  const TExpToken* other = condition->Right;
  if (!IsKeyColumnOf(column, table)) std::swap(column, other);
  if (!IsKeyColumnOf(column, table) || other == nullptr) return false;
  // Only a plain stored field has the key's value.
  if (column->DataType != table->Cursor->GetFieldDesc(column->FieldNumber).FieldType) return false;
  if (NamesTableOrSubSelect(other, table, named)) return false;
  field = column->FieldNumber;
  value = other;
  return true;
}

std::unique_ptr<TSqlKeyLookup> TSqlKeyLookup::Choose(TSourceTable& table,
                                                     const std::vector<TKeyPart>& equalities) {
  TDataCursor& cursor = *table.Cursor;
  for (const std::uint8_t slot : SqlIndexSlots(cursor)) {
    const TIndexDescriptor index = cursor.GetIndexDesc(slot);
    if (!LookupIndex(index, cursor)) continue;
    std::vector<TKeyPart> key;
    for (int k = 0; k < index.KeyFieldCount && k < kMaxIndexKeyFields; ++k) {
      const auto found = std::find_if(equalities.begin(), equalities.end(), [&](const TKeyPart& part) {
        return part.Field == index.FieldNumbers[k];
      });
      if (found == equalities.end()) break;
      key.push_back(*found);
    }
    if (key.size() != index.KeyFieldCount) continue;
    auto lookup = std::make_unique<TSqlKeyLookup>();
    lookup->table_ = &table;
    lookup->slot_ = slot;
    lookup->key_ = std::move(key);
    return lookup;
  }
  return nullptr;
}

TSqlKeyLookup::TSeek TSqlKeyLookup::Seek(TExpressionContext* context) {
  TDataCursor& cursor = *table_->Cursor;
  if (cursor.GetActiveIndexNumber() != slot_) cursor.SwitchToIndex(slot_);
  record_.resize(cursor.GetRecordBufferSize());
  cursor.InitRecord(record_.data());
  // The key fields' descriptors do not change while the table is open, and
  // a prepared statement seeks again and again: they, and the nodes their
  // values are converted into, are made once.
  if (fields_.size() != key_.size()) {
    fields_.clear();
    for (const TKeyPart& part : key_) {
      TKeyField field;
      field.Desc = cursor.GetFieldDesc(part.Field);
      field.Typed.reset(NewExpToken());
      fields_.push_back(std::move(field));
    }
  }
  exact_.assign(key_.size(), 0);
  decided_.assign(key_.size(), 0);
  for (std::size_t k = 0; k < key_.size(); ++k) {
    const TKeyPart& part = key_[k];
    const TFieldDescriptor& desc = fields_[k].Desc;
    std::optional<TExpressionValue> evaluated;
    const TExpToken& value = KeyPartValue(part.Value, evaluated, context);
    // "=" is never true with NULL.
    if (value.IsNull != 0) return TSeek::NoRow;
    if (desc.FieldType == kFieldTypeString) {
      // A longer text equals no value of the field.
      if (!IsStringOrMemo(value.DataType, value.SubType)) return TSeek::WholeIndex;
      if (NodeText(value).size() > desc.Size) return TSeek::NoRow;
    }
    TExpToken& typed = *fields_[k].Typed;
    SqlPutValueAsField(desc, value, typed);
    if (typed.IsNull != 0) return TSeek::WholeIndex;
    cursor.PutField(part.Field, record_.data(), typed.Value.data());
    exact_[k] = IsExactIntegerType(desc.FieldType) && IsExactIntegerType(value.DataType) &&
                desc.Calculated == 0 && !IsAutoIncField(desc) && desc.PhysicalSize > 0 &&
                record_.size() >= std::size_t{desc.Offset} + 1 + desc.PhysicalSize &&
                record_[desc.Offset] != 0 && NodeInteger(typed) == NodeInteger(value);
  }
  return TSeek::Range;
}

bool TSqlKeyLookup::Read(std::uint8_t* record) {
  std::fill(decided_.begin(), decided_.end(), std::uint8_t{0});
  // The whole key of a unique index: one search, no range to work out.
  if (!table_->Cursor->FindKey(false, record_.data(), static_cast<std::int32_t>(key_.size()), false, 0,
                               record)) {
    return false;
  }
  // The row holds the very bytes the key's value was put as (its NULL flag
  // set): its field has that value, whatever the index said.
  for (std::size_t k = 0; k < key_.size() && k < exact_.size(); ++k) {
    if (exact_[k] == 0) continue;
    const TFieldDescriptor& desc = fields_[k].Desc;
    decided_[k] = std::memcmp(record + desc.Offset, record_.data() + desc.Offset,
                              std::size_t{1} + desc.PhysicalSize) == 0
                      ? 1
                      : 0;
  }
  return true;
}

bool TSqlKeyLookup::Decides(const TExpToken* condition) const {
  for (std::size_t k = 0; k < key_.size() && k < decided_.size(); ++k) {
    if (decided_[k] != 0 && key_[k].Condition == condition) return true;
  }
  return false;
}

std::vector<std::uint8_t> SqlIndexSlots(const TDataCursor& cursor) {
  std::vector<std::uint8_t> slots;
  if (!cursor.HasNoPrimaryIndex()) slots.push_back(kPrimaryIndexSlot);
  for (std::uint8_t slot = 1; slot <= cursor.GetIndexCount() && slot < kRecordIdIndexSlot; ++slot) {
    slots.push_back(slot);
  }
  return slots;
}

TExpToken* SqlColumnLeft(TExpToken* condition) {
  if (condition != nullptr && (condition->Kind == kKindBinary || condition->Kind == kKindStringCompare) &&
      condition->Code >= kOpEqual && condition->Code <= kOpLessOrEqual && !HasColumnReference(condition->Left) &&
      HasColumnReference(condition->Right)) {
    ReverseComparison(condition);
  }
  return condition;
}

bool SqlIndexServes(TDataCursor& cursor, const TExpToken* condition) {
  TExpTreeHolder prepared(PrepareExpression(condition, &cursor, cursor.GetLanguageId(),
                                            cursor.GetSortId(),
                                            {.CaseInsensitive = false, .NoPartialCompare = true}));
  return cursor.OptimizeFilterNode(prepared.get(), {.EstimateCounts = true, .CostChecks = true}) ==
         kIndexLevelWholly;
}

}  // namespace kura
