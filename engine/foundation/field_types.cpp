/*
 * Turns declared field types and sizes into the bytes a record holds, and date or time text into
 * its stored form. LayOutRecord drives the first part: for each field that is not calculated it
 * runs SetPhysicalSize, then SetPhysicalDecimals, and advances a running offset by one flag byte
 * plus the physical size. The descriptors are changed in place, so GetKeyFieldSize gives a
 * meaningful answer only after SetPhysicalSize has run. TextToDateTimeField stands apart and works
 * on a value buffer.
 */
#include "engine/foundation/field_types.h"

#include <cstring>

#include "engine/foundation/date_time.h"
#include "engine/foundation/literal_texts.h"
#include "engine/foundation/record_layout.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/stored_values.h"

namespace kura {

bool FieldTypeKeepsSize(std::uint8_t type) {
  return type == kFieldTypeString || type == kFieldTypeBytes || type == kFieldTypeVarBytes;
}

bool FieldTypeKeepsDecimals(std::uint8_t type) { return type == kFieldTypeBCD; }

bool IsKnownFieldType(std::uint8_t type) {
  return type != kFieldTypeNone && type != 16 && type != 17 && type <= kFieldTypeLargeInt;
}

namespace {

// Codes 16, 17 and above 18 are not known types, so they count as unsized here and SetPhysicalSize
// leaves their declared size alone.
bool HasFixedSize(std::uint8_t type) {
  return IsKnownFieldType(type) && !FieldTypeKeepsSize(type);
}

}  // namespace

std::uint16_t PhysicalFieldSize(std::uint8_t type, std::uint8_t size) {
  switch (type) {
    case kFieldTypeString:
      return static_cast<std::uint16_t>(size + 1);  // the NUL byte
    case kFieldTypeDate:
    case kFieldTypeInteger:
    case kFieldTypeTime:
    case kFieldTypeRaw4:
      return 4;
    case kFieldTypeBlob:
    case kFieldTypeFloat:
    case kFieldTypeTimestamp:
    case kFieldTypeLargeInt:
      return 8;
    case kFieldTypeBoolean:
    case kFieldTypeSmallInt:
    case kFieldTypeWord:
      return 2;
    case kFieldTypeBCD:
      return kBCDSize;
    case kFieldTypeRaw10:
      return 10;
    default:  // none, bytes, varbytes, 16, 17 and codes above 18
      return size;
  }
}

void SetPhysicalSize(TFieldDescriptor& desc) {
  const bool bad_size =
      FieldTypeKeepsSize(desc.FieldType) && (desc.Size < 1 || desc.Size > kMaxFieldSize);
  if (desc.FieldType == kFieldTypeNone || bad_size) {
    RaiseEngineError(KURA_INVALIDFLDTYPE, {.field = desc.Name});
  }
  const std::uint16_t physical = PhysicalFieldSize(desc.FieldType, desc.Size);
  // Guards the narrowing to one byte; the longest string, 250 characters, gives 251 and fits.
  if (physical > 0xFF) RaiseEngineError(KURA_INVALIDFLDTYPE, {.field = desc.Name});
  desc.PhysicalSize = static_cast<std::uint8_t>(physical);
  // A declared size means nothing to a fixed-size type.
  if (!FieldTypeKeepsSize(desc.FieldType) && HasFixedSize(desc.FieldType)) desc.Size = 0;
}

void SetPhysicalDecimals(TFieldDescriptor& desc) {
  if (!FieldTypeKeepsDecimals(desc.FieldType)) desc.Decimals = 0;
  desc.PhysicalDecimals = desc.Decimals;
}

std::uint8_t GetKeyFieldSize(const TFieldDescriptor& desc) {
  return desc.FieldType == kFieldTypeBCD ? kBCDKeySize : desc.PhysicalSize;
}

std::uint16_t LayOutRecord(std::vector<TFieldDescriptor>& fields, std::string_view table_name) {
  std::uint32_t offset = kRecordHeaderSize;
  for (TFieldDescriptor& desc : fields) {
    // Skipped before any check, so a calculated field keeps its offset and sizes and cannot raise
    // for its type.
    if (desc.Calculated != 0) continue;
    SetPhysicalSize(desc);
    SetPhysicalDecimals(desc);
    if (IsAutoIncField(desc)) {
      desc.Offset = kAutoIncOffset;
      continue;
    }
    // The sum is the record length including this field, held in 32 bits so that it cannot wrap
    // before the test. At offset 65529 a string of 250 would reach 65529 + 1 + 251 = 65781 and
    // raises.
    if (offset + 1 + desc.PhysicalSize > 0xFFFF) {
      RaiseEngineError(KURA_RECTOOBIG, {.table = table_name});
    }
    desc.Offset = static_cast<std::uint16_t>(offset);
    offset += 1 + desc.PhysicalSize;
  }
  return static_cast<std::uint16_t>(offset);
}

bool TextToDateTimeField(char* buffer, std::uint8_t type) {
  if (type != kFieldTypeDate && type != kFieldTypeTime && type != kFieldTypeTimestamp) {
    return true;
  }
  // The bound keeps the scan inside the value buffer even when no NUL byte is present.
  const std::size_t length = strnlen(buffer, kValueBufferSize - 1);
  const std::string text(buffer, length);
  auto* stored = reinterpret_cast<std::uint8_t*>(buffer);
  TTimeStamp stamp{0, kDateDelta};  // the zero date-time
  bool ok = true;
  try {
    TDateTime value = 0;
    switch (type) {
      case kFieldTypeDate:
        value = TextToDate(text);
        break;
      case kFieldTypeTime:
        value = TextToTime(text);
        break;
      default:
        value = TextToDateTime(text);
        break;
    }
    ok = TryDateTimeToTimeStamp(value, stamp);
    if (!ok) stamp = TTimeStamp{0, kDateDelta};
  } catch (const EConvertError&) {
    ok = false;
  }
  // Runs after a failed conversion too, so the text is overwritten even when the result is false.
  switch (type) {
    case kFieldTypeDate:
      PutStoredDate(stored, stamp.Date);
      break;
    case kFieldTypeTime:
      PutStoredTime(stored, stamp.Time);
      break;
    default:
      PutStoredTimestamp(stored, TimeStampToMSecs(stamp));
      break;
  }
  return ok;
}

}  // namespace kura
