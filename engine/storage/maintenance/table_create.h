#pragma once
// Making a table through a cursor (TDataCursor::CreateTable): the checks,
// the shared table made with its files, the side's last step, the close.

#include "engine/storage/cursor/data_cursor.h"

namespace kura {

class TTableCreate {
 public:
  TTableCreate(TDataCursor& cursor, TDataCursor::TTableDefinition& definition)
      : cursor_(cursor), definition_(definition) {}
  // Needs an exclusive (10253), writable (11013), closed cursor; leaves it
  // closed. The definition's descriptors are checked and normalised in
  // place.
  void Run();
  // The local side's last step before the close: the new table's
  // text-index parameters, written by the close.
  static void TakeTextIndexParams(TDataCursor& cursor,
                                  const TDataCursor::TTableDefinition& definition);

 private:
  TDataCursor& cursor_;
  TDataCursor::TTableDefinition& definition_;
};

}  // namespace kura
