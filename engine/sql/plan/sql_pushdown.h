#pragma once
// How the single-table conditions of a query reach its tables: through an
// index that one key fixes, or as a filter on the table's cursor, where the
// engine's index ranges serve them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/field_descriptor.h"

namespace kura {

class TDataCursor;
class TExpToken;
class TExpressionContext;
class TSourceTable;

// The rows of a table that equalities on every key field of a unique index
// fix: the cursor walks that index over the one key instead of working out
// which of the table's records pass a filter. The equalities stay conditions
// tested on the row, so the range only has to hold every row that can pass;
// an equality whose row holds the key's very value needs no test (Decides).
class TSqlKeyLookup {
 public:
  enum class TSeek : std::uint8_t { Range, NoRow, WholeIndex };

  // The lookup the conditions allow on `table`, or none. A condition's other
  // side may name only tables for which `earlier` answers true.
  template <class TEarlier>
  static std::unique_ptr<TSqlKeyLookup> Find(TSourceTable& table,
                                             const std::vector<TExpToken*>& conditions,
                                             TEarlier&& earlier);

  // Puts the cursor on its index and builds the key the current values
  // give (Range: Read finds its row): NoRow when a value is NULL or cannot
  // be a value of its field, WholeIndex when a value cannot be brought to
  // the field's type (the whole index is read and the conditions decide
  // row by row).
  TSeek Seek(TExpressionContext* context);
  // The row of the key Seek built, into `record`; false when there is none.
  bool Read(std::uint8_t* record);
  // Whether the row the last Read found is known to pass `condition`: an
  // equality of an integer key field with an integer value the field holds
  // exactly, whose stored bytes in that row are the key's own.
  bool Decides(const TExpToken* condition) const;

 private:
  // One key field and the value expression it is compared with.
  struct TKeyPart {
    std::uint16_t Field = 0;
    const TExpToken* Value = nullptr;
    const TExpToken* Condition = nullptr;
  };
  // What Seek needs of a key field at every execution, taken once: the
  // field's descriptor and a node its value is converted into.
  struct TKeyField {
    TFieldDescriptor Desc;
    TExpTreeHolder Typed;
  };
  static std::unique_ptr<TSqlKeyLookup> Choose(TSourceTable& table,
                                               const std::vector<TKeyPart>& equalities);

  TSourceTable* table_ = nullptr;
  std::uint8_t slot_ = 0;
  std::vector<TKeyPart> key_;
  std::vector<TKeyField> fields_;
  std::vector<std::uint8_t> record_;
  // Per key part: the value Seek put is the condition's value itself
  // (exact), and the row Read found holds it (decided).
  std::vector<std::uint8_t> exact_;
  std::vector<std::uint8_t> decided_;
};

// The column of `table` that one side of an equality names, with the other
// side, when the other side names no column of `table` and no sub-select;
// the tables that side names are added to `named`.
bool SqlKeyEquality(const TExpToken* condition, const TSourceTable* table, std::uint16_t& field,
                    const TExpToken*& value, std::vector<TSourceTable*>& named);

template <class TEarlier>
std::unique_ptr<TSqlKeyLookup> TSqlKeyLookup::Find(TSourceTable& table,
                                                   const std::vector<TExpToken*>& conditions,
                                                   TEarlier&& earlier) {
  std::vector<TKeyPart> equalities;
  for (const TExpToken* condition : conditions) {
    TKeyPart part;
    std::vector<TSourceTable*> named;
    if (!SqlKeyEquality(condition, &table, part.Field, part.Value, named)) continue;
    part.Condition = condition;
    bool known = true;
    for (TSourceTable* other : named) known = known && earlier(other);
    if (known) equalities.push_back(part);
  }
  return equalities.empty() ? nullptr : Choose(table, equalities);
}

// The slots of the table's indexes a query may read through: the primary
// index when the table has one, then each secondary index.
std::vector<std::uint8_t> SqlIndexSlots(const TDataCursor& cursor);

// A comparison whose only columns stand right turned round (a < b becomes
// b > a), so that the engine finds the column where its index ranges look
// for it; the node itself is returned.
TExpToken* SqlColumnLeft(TExpToken* condition);

// Whether an index range of the table's cursor serves the condition (one
// table's, values bound) under the engine's rule: an index on its column and
// fewer estimated keys than 0.9 times the table's records.
bool SqlIndexServes(TDataCursor& cursor, const TExpToken* condition);

}  // namespace kura
