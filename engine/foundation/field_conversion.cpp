/*
 * Converts a field value in place from the stored form of one type to that of another, and checks
 * whether a text is a valid value for a type. ConvertFieldValue copies the source out of the
 * buffer, clears the buffer and lets Convert choose a From function by the source type; that
 * function writes the new form and reports an Outcome. The buffer must have kValueBufferSize bytes
 * whatever the field sizes are, since it is cleared over that whole length. IsValidFieldValueText
 * stands apart and converts nothing.
 */
#include "engine/foundation/field_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/foundation/bcd.h"
#include "engine/foundation/collation.h"
#include "engine/foundation/currency.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/literal_texts.h"
#include "engine/foundation/validity.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

// kFailed means that the types convert but this value does not, such as 70000 into a smallint;
// kUnsupported means that the pair of types has no conversion. ConvertFieldValue returns false for
// both but leaves different contents in the buffer.
enum class Outcome { kDone, kFailed, kUnsupported };

using ValueBytes = std::array<std::uint8_t, kValueBufferSize>;

bool IsRawType(std::uint8_t type) {
  return type == kFieldTypeBytes || type == kFieldTypeVarBytes;
}

bool IsIntegerFieldType(std::uint8_t type) {
  return type == kFieldTypeSmallInt || type == kFieldTypeInteger || type == kFieldTypeWord ||
         type == kFieldTypeLargeInt;
}

// Types whose values this conversion knows.
bool IsConvertibleSource(std::uint8_t type) {
  // The range test below leans on the numeric order of the type codes, so a BLOB is ruled out
  // before it.
  if (type == kFieldTypeBlob) return false;
  return (type >= kFieldTypeString && type <= kFieldTypeWord) || type == kFieldTypeVarBytes ||
         type == kFieldTypeLargeInt;
}

// Keeps a declared field size from reaching past the value buffers in a memcpy.
std::size_t Clamp(std::size_t size) { return std::min(size, kValueBufferSize); }

// Without a NUL the length is the whole buffer, so the caller must own kValueBufferSize readable
// bytes.
std::size_t TextLength(const std::uint8_t* bytes) {
  return static_cast<std::size_t>(std::find(bytes, bytes + kValueBufferSize, 0) - bytes);
}

// Integer destinations take the value only when it fits them.
bool PutInteger(std::uint8_t* buffer, std::uint8_t type, std::int64_t value) {
  switch (type) {
    case kFieldTypeSmallInt:
      // 40000 is refused here but fits a word; -1 is the other way round.
      if (value < std::numeric_limits<std::int16_t>::min() ||
          value > std::numeric_limits<std::int16_t>::max()) {
        return false;
      }
      PutStoredSmallInt(buffer, static_cast<std::int16_t>(value));
      return true;
    case kFieldTypeWord:
      if (value < 0 || value > std::numeric_limits<std::uint16_t>::max()) return false;
      PutStoredWord(buffer, static_cast<std::uint16_t>(value));
      return true;
    case kFieldTypeInteger:
      if (value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max()) {
        return false;
      }
      PutStoredInteger(buffer, static_cast<std::int32_t>(value));
      return true;
    // Takes any other type code as a largeint, so callers must make sure first that the type is an
    // integer type.
    default:
      PutStoredLargeInt(buffer, value);
      return true;
  }
}

bool PutCurrencyAsBCD(std::uint8_t* buffer, Currency value, std::uint8_t scale) {
  TBcd bcd;
  // On refusal nothing has been written to the buffer yet.
  if (!CurrencyToBCD(value, scale, bcd)) return false;
  WriteBcd(bcd, buffer);
  return true;
}

// Texts are written with their NUL byte and not cut to the destination size.
void PutText(std::uint8_t* buffer, std::string_view text) {
  // Leaves one byte for the NUL; a longer text is cut there.
  const std::size_t length = std::min(text.size(), kValueBufferSize - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
}

// The first min(source size, destination size) bytes of the stored form.
void CopyBytes(std::uint8_t* buffer, const ValueBytes& source, std::size_t source_size,
               std::size_t dest_size) {
  // When the source is the shorter one, the rest of the destination keeps the zeros that
  // ConvertFieldValue put there.
  std::memcpy(buffer, source.data(), Clamp(std::min(source_size, dest_size)));
}

// The stored form of a date-time value in a date, time or timestamp field.
void PutTimeStamp(std::uint8_t* buffer, std::uint8_t type, const TTimeStamp& stamp) {
  if (type == kFieldTypeDate) {
    PutStoredDate(buffer, stamp.Date);
  } else if (type == kFieldTypeTime) {
    PutStoredTime(buffer, stamp.Time);
  } else {
    PutStoredTimestamp(buffer, TimeStampToMSecs(stamp));
  }
}

// Zero bytes alone are not the zero value of a date or timestamp: those get day kDateDelta at time
// 0, the same day FromDateTime assumes for a bare time.
void PutZeroValue(std::uint8_t* buffer, std::uint8_t type) {
  std::memset(buffer, 0, kValueBufferSize);
  if (type == kFieldTypeDate || type == kFieldTypeTimestamp) {
    PutTimeStamp(buffer, type, TTimeStamp{0, kDateDelta});
  }
}

Outcome FromString(std::string_view text, const ValueBytes& source, std::size_t source_size,
                   std::uint8_t type, std::size_t size, std::uint8_t scale, std::uint8_t* buffer) {
  TTimeStamp stamp;
  std::int64_t integer = 0;
  Currency currency = 0;
  switch (type) {
    case kFieldTypeDate:
    case kFieldTypeTime:
    case kFieldTypeTimestamp: {
      // An EConvertError raised while reading the text is caught in ConvertFieldValue and counts
      // as kFailed, so no handler is needed here.
      const TDateTime value = type == kFieldTypeDate   ? TextToDate(text)
                              : type == kFieldTypeTime ? TextToTime(text)
                                                       : TextToDateTime(text);
      if (!TryDateTimeToTimeStamp(value, stamp)) return Outcome::kFailed;
      PutTimeStamp(buffer, type, stamp);
      return Outcome::kDone;
    }
    case kFieldTypeBoolean:
      PutStoredWord(buffer, NormalizeBoolean(TextToBoolean(text) ? 1 : 0));
      return Outcome::kDone;
    case kFieldTypeSmallInt:
    case kFieldTypeWord:
    case kFieldTypeInteger:
    case kFieldTypeLargeInt:
      // The text must be an integer and also fit the destination: "70000" passes the first test
      // and fails the second for a smallint or word.
      return TryTextToInteger(text, integer) && PutInteger(buffer, type, integer)
                 ? Outcome::kDone
                 : Outcome::kFailed;
    case kFieldTypeFloat:
      PutStoredFloat(buffer, TextToFloat(text));
      return Outcome::kDone;
    case kFieldTypeBCD:
      return TryTextToCurrencyValue(text, kSystemDecimalSeparator, currency) &&
                     PutCurrencyAsBCD(buffer, currency, scale)
                 ? Outcome::kDone
                 : Outcome::kFailed;
    case kFieldTypeBytes:
    case kFieldTypeVarBytes:
      // Copies the stored bytes, not the text view, so a short text brings along the zeros behind
      // it up to the smaller field size.
      CopyBytes(buffer, source, source_size, size);
      return Outcome::kDone;
    // A BLOB destination ends here. String to string does not, as ConvertFieldValue handles equal
    // types itself.
    default:
      return Outcome::kUnsupported;
  }
}

// Integer sources: integer, smallint, word, largeint.
Outcome FromInteger(std::int64_t value, std::uint8_t source_type, const ValueBytes& source,
                    std::size_t source_size, std::uint8_t type, std::size_t size,
                    std::uint8_t scale, std::uint8_t* buffer) {
  if (type == kFieldTypeString) {
    PutText(buffer, std::to_string(value));
    return Outcome::kDone;
  }
  if (type == kFieldTypeFloat) {
    // A double holds integers exactly only up to 2^53, so a larger largeint may lose its last
    // digits.
    PutStoredFloat(buffer, static_cast<double>(value));
    return Outcome::kDone;
  }
  if (type == kFieldTypeBCD) {
    // Checked before the multiplication below, which would overflow the 64-bit currency. With
    // ten-thousandths the limit is 922337203685477 whole units.
    constexpr std::int64_t kLimit = std::numeric_limits<Currency>::max() / kCurrencyScale;
    if (value > kLimit || value < -kLimit) return Outcome::kFailed;
    return PutCurrencyAsBCD(buffer, value * kCurrencyScale, scale) ? Outcome::kDone
                                                                   : Outcome::kFailed;
  }
  if (IsIntegerFieldType(type)) {
    return PutInteger(buffer, type, value) ? Outcome::kDone : Outcome::kFailed;
  }
  // Only the two 16-bit integers become booleans; an integer or largeint goes on to kUnsupported.
  if (type == kFieldTypeBoolean &&
      (source_type == kFieldTypeSmallInt || source_type == kFieldTypeWord)) {
    PutStoredWord(buffer, NormalizeBoolean(static_cast<std::uint16_t>(value)));
    return Outcome::kDone;
  }
  if (IsRawType(type)) {
    CopyBytes(buffer, source, source_size, size);
    return Outcome::kDone;
  }
  return Outcome::kUnsupported;
}

Outcome FromBoolean(std::uint16_t value, const ValueBytes& source, std::size_t source_size,
                    std::uint8_t type, std::size_t size, std::uint8_t scale,
                    std::uint8_t* buffer) {
  const bool truth = value != 0;
  if (type == kFieldTypeString) {
    PutText(buffer, BooleanToText(truth));
    return Outcome::kDone;
  }
  if (IsIntegerFieldType(type)) {
    // The result needs no check, as 0 and 1 fit all the integer types.
    PutInteger(buffer, type, truth ? 1 : 0);
    return Outcome::kDone;
  }
  if (type == kFieldTypeBCD) {
    // True is one whole unit, which is kCurrencyScale ten-thousandths.
    return PutCurrencyAsBCD(buffer, truth ? kCurrencyScale : 0, scale) ? Outcome::kDone
                                                                       : Outcome::kFailed;
  }
  if (IsRawType(type)) {
    CopyBytes(buffer, source, source_size, size);
    return Outcome::kDone;
  }
  return Outcome::kUnsupported;
}

Outcome FromFloat(double value, const ValueBytes& source, std::size_t source_size,
                  std::uint8_t type, std::size_t size, std::uint8_t scale, std::uint8_t* buffer) {
  // 2^63: the first double beyond the 64-bit integers.
  constexpr long double kTwoTo63 = 9223372036854775808.0L;
  if (type == kFieldTypeString) {
    PutText(buffer, FloatToText(value));
    return Outcome::kDone;
  }
  if (IsIntegerFieldType(type)) {
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    const long double whole = std::trunc(static_cast<long double>(value));
    // Must come before the cast, which is undefined outside the 64-bit range. The negated form
    // also sends NaN to kFailed. PutInteger then applies the narrower range of the destination.
    if (!(whole >= -kTwoTo63 && whole < kTwoTo63)) return Outcome::kFailed;
    return PutInteger(buffer, type, static_cast<std::int64_t>(whole)) ? Outcome::kDone
                                                                      : Outcome::kFailed;
  }
  if (type == kFieldTypeBCD) {
    // Ties to even, the default rounding of the floating-point unit.
    const long double units = std::nearbyint(static_cast<long double>(value) * kCurrencyScale);
    // The value 0.03125 makes 312.5 ten-thousandths and is rounded to 312. The range test guards
    // the cast below and catches NaN.
    if (!(units >= -kTwoTo63 && units < kTwoTo63)) return Outcome::kFailed;
    return PutCurrencyAsBCD(buffer, static_cast<Currency>(units), scale) ? Outcome::kDone
                                                                         : Outcome::kFailed;
  }
  if (IsRawType(type)) {
    CopyBytes(buffer, source, source_size, size);
    return Outcome::kDone;
  }
  return Outcome::kUnsupported;
}

Outcome FromBCD(const ValueBytes& source, std::size_t source_size, std::uint8_t type,
                std::size_t size, std::uint8_t* buffer) {
  // Raw destinations take the BCD bytes as they are, without decoding them.
  if (IsRawType(type)) {
    CopyBytes(buffer, source, source_size, size);
    return Outcome::kDone;
  }
  // Turns other destinations away before the value is decoded, so that only strings, floats and
  // integer types go on; PutInteger at the end relies on that.
  if (type != kFieldTypeString && type != kFieldTypeFloat && !IsIntegerFieldType(type)) {
    return Outcome::kUnsupported;
  }
  const Currency value = BCDToCurrency(ReadBcd(source.data()));
  if (type == kFieldTypeString) {
    PutText(buffer, CurrencyToDecimalText(value, kSystemDecimalSeparator));
    return Outcome::kDone;
  }
  if (type == kFieldTypeFloat) {
    // The division is done in long double, so rounding to the narrower double comes last.
    PutStoredFloat(buffer, static_cast<double>(static_cast<long double>(value) / kCurrencyScale));
    return Outcome::kDone;
  }
  // Integer division drops the decimals toward zero: 2.75 is held as 27500 and gives 2.
  return PutInteger(buffer, type, value / kCurrencyScale) ? Outcome::kDone : Outcome::kFailed;
}

// Date, time and timestamp sources, given as their time stamp.
Outcome FromDateTime(std::uint8_t source_type, const ValueBytes& source, std::size_t source_size,
                     std::uint8_t type, std::size_t size, std::uint8_t* buffer) {
  if (IsRawType(type)) {
    CopyBytes(buffer, source, source_size, size);
    return Outcome::kDone;
  }
  // Supplies the half that the source lacks: a date gets time 0, a time gets day kDateDelta.
  TTimeStamp stamp{0, kDateDelta};
  if (source_type == kFieldTypeDate) {
    stamp.Date = GetStoredDate(source.data());
  } else if (source_type == kFieldTypeTime) {
    stamp.Time = GetStoredTime(source.data());
    // A time must lie within one day; anything else would spill into the date part of the stamp.
    if (stamp.Time < 0 || stamp.Time >= kMSecsPerDay) return Outcome::kFailed;
  } else if (!TryMSecsToTimeStamp(GetStoredTimestamp(source.data()), stamp)) {
    return Outcome::kFailed;
  }
  if (type == kFieldTypeString) {
    const TDateTime value = TimeStampToDateTime(stamp);
    // The text form follows the source type, so a date shows no time and a time does not show the
    // day filled in above.
    PutText(buffer, source_type == kFieldTypeDate   ? DateToText(value)
                    : source_type == kFieldTypeTime ? TimeToText(value)
                                                    : DateTimeToText(value));
    return Outcome::kDone;
  }
  // A timestamp can be split into its date or its time, and either of them can grow into a
  // timestamp. Date to time and time to date have nothing in common to carry over.
  const bool supported = source_type == kFieldTypeTimestamp
                             ? type == kFieldTypeDate || type == kFieldTypeTime
                             : type == kFieldTypeTimestamp;
  if (!supported) return Outcome::kUnsupported;
  PutTimeStamp(buffer, type, stamp);
  return Outcome::kDone;
}

// Decodes integers, booleans and floats here, so that four integer types share FromInteger. BCD
// and temporal sources are passed on as bytes, because their functions may copy them raw without
// decoding.
Outcome Convert(std::uint8_t source_type, const ValueBytes& source, std::string_view text,
                std::size_t source_size, std::uint8_t type, std::size_t size, std::uint8_t scale,
                std::uint8_t* buffer) {
  switch (source_type) {
    case kFieldTypeString:
      return FromString(text, source, source_size, type, size, scale, buffer);
    case kFieldTypeSmallInt:
      return FromInteger(GetStoredSmallInt(source.data()), source_type, source, source_size, type,
                         size, scale, buffer);
    case kFieldTypeWord:
      return FromInteger(GetStoredWord(source.data()), source_type, source, source_size, type,
                         size, scale, buffer);
    case kFieldTypeInteger:
      return FromInteger(GetStoredInteger(source.data()), source_type, source, source_size, type,
                         size, scale, buffer);
    case kFieldTypeLargeInt:
      return FromInteger(GetStoredLargeInt(source.data()), source_type, source, source_size, type,
                         size, scale, buffer);
    case kFieldTypeBoolean:
      return FromBoolean(GetStoredBoolean(source.data()), source, source_size, type, size, scale,
                         buffer);
    case kFieldTypeFloat:
      return FromFloat(GetStoredFloat(source.data()), source, source_size, type, size, scale,
                       buffer);
    case kFieldTypeBCD:
      return FromBCD(source, source_size, type, size, buffer);
    case kFieldTypeDate:
    case kFieldTypeTime:
    case kFieldTypeTimestamp:
      return FromDateTime(source_type, source, source_size, type, size, buffer);
    default:  // bytes and varbytes
      // Raw bytes are taken as the stored form of the destination without any check of their
      // contents; only a BLOB is refused.
      if (type == kFieldTypeBlob) return Outcome::kUnsupported;
      CopyBytes(buffer, source, source_size, size);
      return Outcome::kDone;
  }
}

}  // namespace

std::uint16_t NormalizeBoolean(std::uint16_t value) { return value == 0 ? 0 : 1; }

bool ConvertFieldValue(std::uint8_t source_type, std::uint8_t source_size,
                       std::uint8_t /*source_scale*/, std::uint8_t dest_type,
                       std::uint8_t dest_size, std::uint8_t dest_scale, std::uint8_t* buffer) {
  const bool text_source = source_type == kFieldTypeString;
  if (source_type == dest_type) {
    // Numbers, booleans and temporal values of the same type stay untouched. Sizes matter only for
    // texts and raw bytes, and a different BCD scale is not applied here.
    if (!text_source && !IsRawType(source_type)) return true;
    ValueBytes source{};
    const std::size_t kept = text_source ? TextLength(buffer) : Clamp(source_size);
    std::memcpy(source.data(), buffer, kept);
    std::memset(buffer, 0, kValueBufferSize);
    // With sizes 21 and 11, a 15-character text keeps its first 11 characters, and the cleared
    // buffer supplies the NUL behind them.
    CopyBytes(buffer, source, source_size, dest_size);
    return true;
  }
  // A source type without a conversion, such as a BLOB, leaves the buffer as it was and still
  // returns true.
  if (!IsConvertibleSource(source_type)) return true;

  ValueBytes source{};
  // The source is copied out first because the result goes into the same buffer. A text is copied
  // only up to its NUL, so leftover bytes behind it cannot reach a raw destination.
  const std::size_t kept = text_source ? TextLength(buffer) : Clamp(source_size);
  std::memcpy(source.data(), buffer, kept);
  const std::string text(reinterpret_cast<const char*>(source.data()), text_source ? kept : 0);
  // Cleared before converting, as the From functions write only the bytes of their result.
  std::memset(buffer, 0, kValueBufferSize);

  Outcome outcome = Outcome::kFailed;
  try {
    outcome = Convert(source_type, source, text, source_size, dest_type, dest_size, dest_scale,
                      buffer);
  } catch (const EConvertError&) {
    outcome = Outcome::kFailed;
  }
  if (outcome == Outcome::kDone) return true;
  if (outcome == Outcome::kFailed) {
    // The buffer is reset so that no half-written result stays behind. A failed date or timestamp
    // gets its zero value; an unsupported pair gets plain zero bytes.
    PutZeroValue(buffer, dest_type);
  } else {
    std::memset(buffer, 0, kValueBufferSize);
  }
  return false;
}

bool IsValidFieldValueText(std::string_view text, std::uint16_t field_type) {
  // An empty text passes for all types, before any rule of the type is looked at.
  if (text.empty()) return true;
  switch (field_type) {
    case kFieldTypeDate:
      return SameTextIgnoringCase(text, "CURRENT_DATE") || IsValidDateText(text);
    case kFieldTypeTime:
      return SameTextIgnoringCase(text, "CURRENT_TIME") || IsValidTimeText(text);
    case kFieldTypeTimestamp:
      // A timestamp also accepts a date or a time alone, and the keywords of all three temporal
      // types; date and time fields take only their own keyword.
      return SameTextIgnoringCase(text, "CURRENT_TIMESTAMP") || SameTextIgnoringCase(text, "CURRENT_DATE") ||
             SameTextIgnoringCase(text, "CURRENT_TIME") || IsValidDateText(text) ||
             IsValidDateTimeText(text) || IsValidTimeText(text);
    case kFieldTypeBoolean:
      return IsValidBooleanText(text);
    case kFieldTypeSmallInt:
      return IsValidSmallIntText(text);
    case kFieldTypeWord:
      return IsValidWordText(text);
    case kFieldTypeInteger:
      return IsValidIntegerText(text);
    case kFieldTypeLargeInt:
      return IsValidLargeIntText(text);
    case kFieldTypeFloat:
      return IsValidFloatText(text);
    case kFieldTypeBCD:
      return IsValidCurrencyText(text);
    default:  // string, BLOB, bytes and the types without value rules
      return true;
  }
}

}  // namespace kura
