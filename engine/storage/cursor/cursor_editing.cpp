// What record editing needs besides the posting itself: new record buffers
// with the fields' defaults, the checks of required fields and limits, the
// record and table locks as an editing cursor takes them, the flush after
// an update, and the end of an edit.

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/foundation/bcd.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/convert_error.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/literal_texts.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {

namespace {

// Raises instead of returning 0 for text that is no integer, so a malformed default or limit stops
// the operation that needs it.
std::int64_t TextToInteger(std::string_view text) {
  std::int64_t value = 0;
  if (!TryTextToInteger(text, value)) RaiseConvertError("'%s' is not a valid integer value", {text});
  return value;
}

// Callers take only the half they need, Date or Time, or both for a timestamp. A value that does
// not convert raises with its own text in the message.
TTimeStamp StampOf(TDateTime value) {
  TTimeStamp stamp;
  if (!TryDateTimeToTimeStamp(value, stamp)) {
    RaiseConvertError("'%s' is not a valid date and time", {DateTimeToText(value)});
  }
  return stamp;
}

// Flooring drops the time of day before the conversion, as only the day count is wanted.
std::int32_t TodayDayCount() { return StampOf(std::floor(LocalNow())).Date; }
std::int32_t NowTimeOfDay() { return StampOf(LocalNow()).Time; }

// Compares without subtracting, so values at the ends of an integer type cannot overflow: 3
// against 5 gives -1.
template <class T>
int Compare(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// New records

void TDataCursor::InitRecord(std::uint8_t* buffer) {
  // Comes before the early return, since fields without a default keep whatever this leaves in
  // them.
  ClearRecordBuffer(buffer);
  if (!has_defaults_) return;
  const std::uint16_t count = GetFieldCount();
  for (std::uint16_t n = 1; n <= count; ++n) {
    const TFieldDescriptor field = GetTableFieldDescByNumber(n);
    const std::string& text = field.DefaultValue;
    // An empty text means the field has no default, so a default of empty text cannot be told from
    // none.
    if (text.empty()) continue;
    // Fresh zeros for each field: no bytes of the previous field's default remain behind a shorter
    // value.
    std::array<std::uint8_t, kValueBufferSize> value{};
    std::uint8_t* v = value.data();
    const auto is = [&](std::string_view word) { return SameTextIgnoringCase(text, word); };
    switch (field.FieldType) {
      case kFieldTypeString:
        // At most one byte less than the buffer is copied, so a zero always ends the text, even
        // when a long default is cut.
        std::memcpy(v, text.data(), std::min(text.size(), value.size() - 1));
        break;
      case kFieldTypeDate:
        // The word is resolved each time a record is initialized, so the day is that of the new
        // record and not of the table's definition.
        PutStoredDate(v, is("CURRENT_DATE") ? TodayDayCount() : StampOf(TextToDate(text)).Date);
        break;
      case kFieldTypeBoolean:
        PutStoredBoolean(v, TextToBoolean(text));
        break;
      case kFieldTypeSmallInt:
        PutStoredSmallInt(v, static_cast<std::int16_t>(TextToInteger(text)));
        break;
      case kFieldTypeInteger:
        PutStoredInteger(v, static_cast<std::int32_t>(TextToInteger(text)));
        break;
      case kFieldTypeWord:
        PutStoredWord(v, static_cast<std::uint16_t>(TextToInteger(text)));
        break;
      case kFieldTypeFloat:
        PutStoredFloat(v, TextToFloat(text));
        break;
      case kFieldTypeBCD: {
        TBcd bcd;
        // The amount is converted with the field's own number of decimals; a failed conversion
        // raises before anything is written to the record.
        if (!CurrencyToBCD(TextToCurrency(text), field.PhysicalDecimals, bcd)) {
          RaiseConvertError("'%s' is not a valid BCD value", {text});
        }
        WriteBcd(bcd, v);
        break;
      }
      case kFieldTypeTime:
        PutStoredTime(v, is("CURRENT_TIME") ? NowTimeOfDay() : StampOf(TextToTime(text)).Time);
        break;
      case kFieldTypeTimestamp: {
        TTimeStamp stamp;
        // TTimeStamp takes the time first, then the day. CURRENT_DATE therefore gives today at
        // time 0, and CURRENT_TIME gives the present time on day 0.
        if (is("CURRENT_TIMESTAMP")) stamp = StampOf(LocalNow());
        else if (is("CURRENT_DATE")) stamp = TTimeStamp{0, TodayDayCount()};
        else if (is("CURRENT_TIME")) stamp = TTimeStamp{NowTimeOfDay(), 0};
        else stamp = StampOf(TextToDateTime(text));
        // Stored as one count of milliseconds, the same form in which CheckFieldLimit compares
        // timestamps.
        PutStoredTimestamp(v, TimeStampToMSecs(stamp));
        break;
      }
      case kFieldTypeLargeInt:
        PutStoredLargeInt(v, TextToInteger(text));
        break;
      case kFieldTypeBlob:
        continue;  // stays null
      default:
        break;
    }
    PutTableField(n, buffer, v);
  }
}

// ---------------------------------------------------------------------------
// Checks

void TDataCursor::ValidateRecord(const std::uint8_t* buffer) {
  // Fields are checked in number order, and within one field required comes before minimum and
  // minimum before maximum; the first failure is the one reported.
  if (!has_validity_checks_) return;
  const std::uint16_t count = GetFieldCount();
  for (std::uint16_t n = 1; n <= count; ++n) {
    const TFieldDescriptor field = GetTableFieldDescByNumber(n);
    // Fields without any rule are passed over before their value is fetched.
    if (field.Required == 0 && field.MinValue.empty() && field.MaxValue.empty()) continue;
    std::array<std::uint8_t, kValueBufferSize> value{};
    bool is_null = false;
    GetTableField(n, buffer, is_null, value.data());
    const auto raise = [&](std::uint16_t code) {
      RaiseEngineError(code, {.database = DatabaseName(), .table = table_name_,
                              .field = field.Name});
    };
    if (field.Required != 0 && is_null) raise(KURA_REQDERR);
    // A NULL optional field holds zero bytes: it is compared with its limits
    // as the zero value (an empty text, 0, day 0).
    if (!field.MinValue.empty() && !CheckFieldLimit(field.MinValue, true, field, value.data())) {
      raise(KURA_MINVALERR);
    }
    if (!field.MaxValue.empty() && !CheckFieldLimit(field.MaxValue, false, field, value.data())) {
      raise(KURA_MAXVALERR);
    }
  }
}

// The limit is kept as text and converted to the field's type on each call, so a malformed limit
// raises a conversion error here. Words such as CURRENT_DATE get no special treatment, unlike in
// InitRecord.
bool TDataCursor::CheckFieldLimit(std::string_view limit, bool minimum,
                                  const TFieldDescriptor& desc, const std::uint8_t* value) const {
  int order = 0;  // the value against the limit
  switch (desc.FieldType) {
    case kFieldTypeString: {
      // A string_view need not end in a zero, but the comparison takes C strings, hence the copy.
      const std::string text(limit);
      order = LocaleCompare(language_id_, sort_id_, reinterpret_cast<const char*>(value),
                            text.c_str(), 0, false);
      break;
    }
    case kFieldTypeDate:
      order = Compare(GetStoredDate(value), StampOf(TextToDate(limit)).Date);
      break;
    case kFieldTypeSmallInt:
      order = Compare(GetStoredSmallInt(value), static_cast<std::int16_t>(TextToInteger(limit)));
      break;
    case kFieldTypeInteger:
      order = Compare(GetStoredInteger(value), static_cast<std::int32_t>(TextToInteger(limit)));
      break;
    case kFieldTypeWord:
      order = Compare(GetStoredWord(value), static_cast<std::uint16_t>(TextToInteger(limit)));
      break;
    case kFieldTypeFloat:
      order = Compare(GetStoredFloat(value), TextToFloat(limit));
      break;
    case kFieldTypeBCD:
      // Both sides are brought to currency, so differing numbers of decimals do not matter.
      order = Compare(BCDToCurrency(ReadBcd(value)), TextToCurrency(limit));
      break;
    case kFieldTypeTime:
      order = Compare(GetStoredTime(value), StampOf(TextToTime(limit)).Time);
      break;
    case kFieldTypeTimestamp:
      order = Compare(GetStoredTimestamp(value), TimeStampToMSecs(StampOf(TextToDateTime(limit))));
      break;
    case kFieldTypeLargeInt:
      order = Compare(GetStoredLargeInt(value), TextToInteger(limit));
      break;
    default:
      // Types without a comparison above, blobs among them, pass whatever their limit says.
      return true;
  }
  // Both limits are inclusive. With a limit of 5, a value of 5 gives order 0 and passes either
  // way; 4 gives -1, which fails as a minimum and passes as a maximum.
  return minimum ? order >= 0 : order <= 0;
}

// ---------------------------------------------------------------------------
// Locks

void TDataCursor::LockCurrentRecord(std::uint32_t n) {
  // Without a lock to take, locked_record_ stays as it was. Below, n == 0 stands for the record
  // the cursor is on.
  if (open_mode_.Exclusive || table_->ReadOnlyAttribute()) return;
  if (n == 0) n = GetPhysicalRecordNumber();
  access_->LockRecord(n);
  // Noted only after LockRecord returns: if it throws, the cursor does not claim a lock it never
  // got.
  locked_record_ = n;
}

// Skips under the same condition as LockCurrentRecord, so a lock that was never taken is never
// released.
void TDataCursor::UnlockCurrentRecord(std::uint32_t n, bool no_request) {
  if (open_mode_.Exclusive || table_->ReadOnlyAttribute()) return;
  if (n == 0) n = GetPhysicalRecordNumber();
  // access_ is told first, while the record's lock has not yet been given up by the last call.
  access_->UnlockingRecord(n, no_request);
  // Releasing another record keeps the note: with 7 locked, unlocking 5 leaves locked_record_ at
  // 7.
  if (locked_record_ == n) locked_record_ = 0;
  UnlockRecordForCursor(n);
}

// Must be paired with WriteUnlockTable, which tests the same condition; the lock is taken through
// the cursor but released on the table directly.
void TDataCursor::WriteLockTable() {
  if (open_mode_.Exclusive || table_->ReadOnlyAttribute()) return;
  WriteLockForCursor();
}

void TDataCursor::WriteUnlockTable() {
  if (open_mode_.Exclusive || table_->ReadOnlyAttribute()) return;
  table_->WriteUnlock();
}

// ---------------------------------------------------------------------------
// Flush and cancel

void TDataCursor::FlushChanges(const TChangeFlush& flush) { access_->FlushChanges(flush); }

// Like the flush, this is left entirely to access_, which may be remote; the cursor changes none
// of its own fields here.
void TDataCursor::CancelRecord() { access_->CancelRecord(); }

}  // namespace kura
