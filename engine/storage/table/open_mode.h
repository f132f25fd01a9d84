#pragma once

namespace kura {

// How a cursor opens its table: the cursor keeps it, and the directory and
// the shared table take it at the open.
struct TOpenMode {
  // Nobody else, in this program or another, opens the table meanwhile.
  bool Exclusive = false;
  // A clone of an exclusive cursor, which opens beside its original.
  bool CloneOfExclusive = false;
  bool InMemory = false;
  // The table's files go when it closes.
  bool Temporary = false;
  // A query's result table, and a table a query reads: the directory
  // counts the cursors of plain opens apart from them.
  bool ResultTable = false;
  bool QuerySource = false;
};

}  // namespace kura
