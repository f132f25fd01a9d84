#pragma once
// Dates as the program's screens take and show them: date texts
// "yyyy/mm/dd", the short forms the date fields accept (two-digit years, era
// years, dates without separators, a day alone, the 15th of last month ...),
// and dates shown in the Japanese era.
//
// Today is the clock's local date (platform::GetLocalTime), never read from
// the system directly, so that tests can fix it.

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

using platform::TDateTime;
using platform::Cp932String;

// Every date at or before 1867-12-31 counts as no date; entries that cannot
// be a date become this one.
inline constexpr TDateTime kNoDate = -11687.0;
inline bool IsNoDate(TDateTime value) { return value <= kNoDate; }

// Entered years must lie in this range.
inline constexpr int kFirstEntryYear = 1868;
inline constexpr int kLastEntryYear = 2087;

// "yyyy/mm/dd" of a date; empty when the value has no calendar date.
Cp932String DateText(TDateTime value);

// The last day of the month of a date text; only the year before the first
// "/" and the month between the first two are read (month 0 is the December
// before). Empty when they are not numbers, the month lies outside 0-12 or
// the year outside the calendar.
Cp932String LastDayOfMonthText(const Cp932String& date_text);

// A valid date text from possibly out-of-range parts: the month is brought
// into 1-12 by moving the year, a day beyond the month's end becomes its last
// day, and a day the calendar lacks (0) gives the month's last day. Empty
// when the year leaves 1-9999.
Cp932String MakeDateText(int year, int month, int day);

struct EntryDate {
  TDateTime Value = kNoDate;
  int Year = 1867;
  int Month = 12;
  int Day = 31;
};

// Builds an entered date: a year outside 1868-2087 gives no date, a month or
// day out of range is clamped, a day beyond the month's end steps back to its
// last day. Beeps when `beep` and any part was given and had to be corrected.
EntryDate MakeEntryDate(int year, int month, int day, bool beep);

struct ParsedDate {
  Cp932String Text;  // the date text of Value ("1867/12/31" for no date)
  TDateTime Value = kNoDate;
};

// The date-entry grammar of the date fields; full-width digits, separators
// and era letters count as their half-width forms. `western` reads a bare two-digit
// year as 19xx/20xx, otherwise as a year of the era of today's date;
// `format` is the field's display format, whose "m" and "d" decide how short
// numbers are read and which parts today fills in.
ParsedDate ParseDateEntry(const Cp932String& text, bool western, const Cp932String& format,
                          bool beep);

// Shows the first seven days of 1989, which an era display gives as Showa
// year 64, as Heisei year 1: "昭" becomes "平", "和" becomes "成" and "64"
// becomes "01" when `format` holds "ee", else "1".
Cp932String FixFirstHeiseiYear(const Cp932String& text, const Cp932String& format);

// Formats a date by a display format: "yyyy" (or "yyy") four-digit year, "yy"
// (or "y") two-digit year, "mm"/"m" month, "dd"/"d" day with or without a
// leading zero, "gg" era name, "g" its first character, "ee" era year with
// two digits, "e" without a leading zero; letters in either case; text in
// double or single quotes and every other character copied as it stands.
// A date before the first era has no era name and the western year as era
// year. Empty when the value has no calendar date.
Cp932String FormatDate(const Cp932String& format, TDateTime value);

}  // namespace app
