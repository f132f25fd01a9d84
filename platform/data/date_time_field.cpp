/*
 * Moves date values between the dataset's stored forms, TDateTime and text. DataType picks the
 * form in each method, and with it the width of the buffer handed to GetData or SetData: a 32-bit
 * integer for dates and times, a double for date-times. Text goes in through DoSetAsDateTime and
 * comes out through GetAsDateTime, so it meets the same conversions as a typed value.
 */
#include "platform/data/date_time_field.h"

#include <cstdint>

#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/number_format.h"

namespace platform {

TDateTime TDateTimeField::GetAsDateTime() const {
  switch (DataType()) {
    case ftDate: {
      std::int32_t days = 0;
      // A blank date reads as 0, which is also midnight of 30 December 1899; only IsNull tells the
      // two apart.
      return GetData(&days) ? DayCountToDateTime(days) : 0;
    }
    case ftTime: {
      std::int32_t msecs = 0;
      return GetData(&msecs) ? MSecsOfDayToDateTime(msecs) : 0;
    }
    default: {
      double msecs = 0;
      return GetData(&msecs) ? MSecsToDateTime(msecs) : 0;
    }
  }
}

void TDateTimeField::DoSetAsDateTime(TDateTime value) {
  switch (DataType()) {
    case ftDate: {
      std::int32_t days;
      // The conversion is checked before SetData, so a refused value leaves the field as it was.
      if (!TryDateTimeToDayCount(value, days))
        DatabaseError(FormatMessage(SInvalidDateTime, {FloatToText(value), DisplayName()}));
      SetData(&days);
      break;
    }
    case ftTime: {
      std::int32_t msecs = DateTimeToMSecsOfDay(value);
      SetData(&msecs);
      break;
    }
    default: {
      double msecs;
      if (!TryDateTimeToMSecs(value, msecs))
        DatabaseError(FormatMessage(SInvalidDateTime, {FloatToText(value), DisplayName()}));
      SetData(&msecs);
      break;
    }
  }
}

void TDateTimeField::DoSetAsString(const Cp932String& value) {
  // Only a zero-length text clears the field; text made of blanks goes on to the parser.
  if (value.empty()) {
    Clear();
    return;
  }
  TDateTime v;
  const std::string& text = value.bytes();
  // A date-time field tries the forms with a date first, then accepts a bare time such as 9:05.
  bool ok = DataType() == ftDate   ? TryTextToDate(text, v)
            : DataType() == ftTime ? TryTextToTime(text, v)
                                   : TryTextToDateTime(text, v) || TryTextToTime(text, v);
  if (!ok) DatabaseError(FormatMessage(SInvalidDateTime, {MessageText(value), DisplayName()}));
  DoSetAsDateTime(v);
}

Cp932String TDateTimeField::GetText(bool display) const {
  if (IsNull()) return Cp932String();
  // DisplayFormat applies to display only. Edit text keeps the platform's format because
  // DoSetAsString must be able to read it back: a field shown as 2024年4月1日 is still edited as
  // 2024/04/01.
  std::string_view format = display && !DisplayFormat.empty() ? std::string_view(DisplayFormat.bytes())
                            : DataType() == ftDate ? kShortDateFormat
                            : DataType() == ftTime ? kLongTimeFormat
                                                   : std::string_view("c");
  return Cp932String(FormatDateTime(format, GetAsDateTime()));
}

}  // namespace platform
