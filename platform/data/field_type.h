#pragma once
// Field data types and kinds, and the bytes a value of each type takes in the
// buffers through which fields and datasets exchange values.
//
// Buffer forms (little-endian, as the engine stores them): string and
// fixed-char the CP932 bytes and a NUL (size + 1 bytes); smallint i16; word
// u16; integer and auto-increment i32; large integer i64; Boolean u16 0 or 1;
// float and currency f64; BCD a currency (i64 ten-thousandths); date i32 day
// count (0001-01-01 = day 1); time i32 milliseconds since midnight;
// date-time f64 milliseconds (day count x 86,400,000 + milliseconds); bytes
// and variable bytes the field's size in bytes. BLOB kinds have no buffer:
// they go through the dataset's BLOB streams.

#include <string_view>

namespace platform {

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

// True for the types held in BLOBs.
bool IsBlobFieldType(TFieldType type);

// The buffer bytes of a value of the type with the given size (0 for BLOB
// kinds and for types without a field class).
int FieldTypeDataSize(TFieldType type, int size);

}  // namespace platform
