/*
 * Copies rows between tables as text, one posted record at a time. MergeTableRows pairs fields by
 * position and finds records by key; MigrateTable pairs them by name and then swaps the tables. On
 * a bad row both cancel the pending change, build the message, close the tables quietly and raise,
 * so the caller hears of the row and not of a later failure to clean up.
 */
#include "app/core/table_copy.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "app/core/field_text.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"

namespace app {
namespace {

using platform::TField;
using platform::TVariant;

void CloseQuietly(kura::TKuraTable& table) {
  try {
    table.Close();
  } catch (const std::exception&) {
  }
}

// Add takes neither precision nor expression, so these are set on the definition it returns. The
// destination's lists are cleared first, so leftovers there do not mix in.
void CopyDefinitions(kura::TKuraTable& from, kura::TKuraTable& to) {
  from.FieldDefs().Update();
  from.IndexDefs().Update();
  to.FieldDefs().Clear();
  for (int i = 0; i < from.FieldDefs().Count(); ++i) {
    const platform::TFieldDef& def = from.FieldDefs()[i];
    to.FieldDefs().Add(def.Name, def.DataType, def.Size, def.Required).Precision = def.Precision;
  }
  to.IndexDefs().Clear();
  for (int i = 0; i < from.IndexDefs().Count(); ++i) {
    const platform::TIndexDef& def = from.IndexDefs()[i];
    to.IndexDefs().Add(def.Name, def.Fields, def.Options).Expression = def.Expression;
  }
}

std::string RowError(const std::string& table, int row, const std::exception& cause) {
  return "表 '" + MessageName(table) + "' の " + std::to_string(row) + " 行目を写せません: " +
         cause.what();
}

}  // namespace

void CreateTableLike(kura::TKuraTable& source, kura::TKuraTable& destination) {
  CopyDefinitions(source, destination);
  destination.CreateTable();
}

void MergeTableRows(kura::TKuraTable& source, kura::TKuraTable& destination, int key_count) {
  if (!destination.Exists()) CreateTableLike(source, destination);
  source.Open();
  destination.Open();
  // Counted once before the loop, which ends at this number or at Eof, whichever comes first.
  const int rows = source.IsEmpty() ? 0 : source.RecordCount();
  const int fields = std::min(source.FieldCount(), destination.FieldCount());
  // Forces the count into range: 5 on a source of two fields becomes 2, and a negative count
  // becomes 0, which means no key.
  const int keys = std::clamp(key_count, 0, std::min(3, source.FieldCount()));
  for (int row = 1; row <= rows && !source.Eof(); ++row) {
    try {
      if (keys == 0) {
        destination.Edit();  // inserts into an empty table
      } else {
        std::vector<TVariant> key;
        for (int i = 0; i < keys; ++i) key.emplace_back(source.Fields()[i]->AsString());
        if (destination.FindKey(key)) {
          destination.Edit();
        } else {
          destination.Append();
        }
      }
      for (int i = 0; i < fields; ++i)
        AssignFieldText(*destination.Fields()[i], source.Fields()[i]->AsString());
      destination.Post();
    } catch (const std::exception& error) {
      CancelPendingChange(destination);
      // Built while `error` is still at hand; the message names the destination, and `row` counts
      // from 1.
      const std::string message = RowError(destination.TableName(), row, error);
      CloseQuietly(source);
      CloseQuietly(destination);
      platform::DatabaseError(message);
    }
    source.Next();
  }
  source.Close();
  destination.Close();
}

void MigrateTable(kura::TKuraTable& old_table, kura::TKuraTable& new_table) {
  // Kept for the rename at the end, when the old table is already deleted.
  const std::string name = old_table.TableName();
  old_table.Open();
  new_table.Open();
  // The new table's field for each old field, by name; null when it has none.
  std::vector<std::pair<TField*, TField*>> pairs;
  for (int i = 0; i < old_table.FieldCount(); ++i) {
    TField* from = old_table.Fields()[i];
    pairs.emplace_back(from, new_table.FindField(from->FieldName()));
  }
  const int rows = old_table.IsEmpty() ? 0 : old_table.RecordCount();
  for (int row = 1; row <= rows && !old_table.Eof(); ++row) {
    try {
      new_table.Append();
      for (const auto& [from, to] : pairs) {
        // An old field without a partner is dropped; a new field without one stays as Append left
        // it.
        if (to != nullptr) AssignFieldText(*to, from->AsString());
      }
      new_table.Post();
    } catch (const std::exception& error) {
      // Nothing is deleted or renamed before every row is across: the old
      // table stays whole and the half-filled new one goes.
      CancelPendingChange(new_table);
      const std::string message = RowError(name, row, error);
      CloseQuietly(old_table);
      CloseQuietly(new_table);
      // A failure to delete is swallowed, as the row's error is the one to report.
      try {
        new_table.DeleteTable();
      } catch (const std::exception&) {
      }
      platform::DatabaseError(message);
    }
    old_table.Next();
  }
  old_table.Close();
  new_table.Close();
  // The old table goes first to free its name for the new one. Both are closed by then, and every
  // row has been posted.
  old_table.DeleteTable();
  new_table.RenameTable(name);
}

}  // namespace app
