/*
 * Sorts field types by how their values travel, in a BLOB or in a fixed buffer, and gives the
 * buffer's length.
 */
#include "platform/data/field_type.h"

#include <cstdint>

namespace platform {

bool IsBlobFieldType(TFieldType type) {
  switch (type) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftOraClob:
      return true;
    default:
      return false;
  }
}

int FieldTypeDataSize(TFieldType type, int size) {
  switch (type) {
    case ftString: case ftFixedChar: return size + 1;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftCurrency: case ftBCD: case ftDateTime: return 8;
    case ftBytes: case ftVarBytes: return size;
    // This 0 covers BLOB kinds and others such as ftCursor, so use IsBlobFieldType to tell them
    // apart.
    default: return 0;
  }
}

}  // namespace platform
