#include "app/core/era_date.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/char_width.h"
#include "app/core/text_helpers.h"
#include "platform/os/beep.h"
#include "platform/os/clock.h"

namespace app {
namespace {

// The eras from the newest down. An entered text that holds any of an era's
// marks gives a year of that era (the newest such era wins); display names
// an era from its first day on.
struct EraSource {
  const char* name;      // UTF-8
  const char* marks[5];  // UTF-8
  int base_year;         // the western year of era year 0
  int first_year, first_month, first_day;
};

constexpr EraSource kEraSources[] = {
    {"令和", {"Ｒ", "ｒ", "令", "R", "r"}, 2018, 2019, 5, 1},
    {"平成", {"Ｈ", "ｈ", "平", "H", "h"}, 1988, 1989, 1, 8},
    {"昭和", {"Ｓ", "ｓ", "昭", "S", "s"}, 1925, 1926, 12, 25},
    {"大正", {"Ｔ", "ｔ", "大", "T", "t"}, 1911, 1912, 7, 30},
    {"明治", {"Ｍ", "ｍ", "明", "M", "m"}, 1867, 1868, 1, 1},
};

struct Era {
  std::string name;  // CP932
  std::vector<std::string> marks;
  int base_year;
  TDateTime first_day;
};

TDateTime EncodeOrNoDate(int year, int month, int day) {
  TDateTime value;
  return platform::TryEncodeDate(year, month, day, value) ? value : kNoDate;
}

const std::vector<Era>& Eras() {
  static const std::vector<Era> eras = [] {
    std::vector<Era> list;
    for (const EraSource& source : kEraSources) {
      Era era{platform::Utf8ToCp932(source.name),
              {},
              source.base_year,
              EncodeOrNoDate(source.first_year, source.first_month, source.first_day)};
      for (const char* mark : source.marks) era.marks.push_back(platform::Utf8ToCp932(mark));
      list.push_back(std::move(era));
    }
    return list;
  }();
  return eras;
}

// The era whose mark the text holds first in the table's order, or null.
const Era* EraOfMarks(std::string_view text) {
  for (const Era& era : Eras()) {
    for (const std::string& mark : era.marks) {
      if (DbcsFind(mark, text) != std::string_view::npos) return &era;
    }
  }
  return nullptr;
}

// The era a date lies in, or null before the first era.
const Era* EraOfDate(TDateTime value) {
  for (const Era& era : Eras()) {
    if (value >= era.first_day) return &era;
  }
  return nullptr;
}

struct Ymd {
  int year = 0, month = 0, day = 0;
};

bool TryDecode(TDateTime value, Ymd& date) {
  if (!std::isfinite(value) || std::fabs(value) > 1e7) return false;
  const auto day_count = static_cast<std::int32_t>(std::trunc(value)) + platform::kDayCountOf18991230;
  return platform::TryDecodeDayCount(day_count, date.year, date.month, date.day);
}

TDateTime Today() {
  const platform::LocalDateTime now = platform::GetLocalTime();
  return EncodeOrNoDate(now.Year, now.Month, now.Day);
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The number that a whole text spells, digits with an optional sign.
bool TryNumber(std::string_view text, std::int64_t& number) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, number);
  return result.ec == std::errc() && result.ptr == end;
}

struct YearMonth {
  std::int64_t year;
  int month;  // 1-12
};

// Month `month` of `year` with months counted on across years: month 0 is
// the December before, month 14 the February after.
YearMonth CountMonths(std::int64_t year, std::int64_t month) {
  const std::int64_t months = year * 12 + month - 1;
  const std::int64_t whole = months >= 0 ? months / 12 : -((-months + 11) / 12);
  return {whole, static_cast<int>(months - whole * 12) + 1};
}

// The date of year, month and day with the month counted on across years
// (month 0 is the December before, month 14 the February after) and a day
// outside the month (0, 31 of April) taken as the month's last day; false
// when the year leaves the calendar.
bool TryMakeDate(std::int64_t year, std::int64_t month, int day, TDateTime& value) {
  const YearMonth at = CountMonths(year, month);
  if (at.year < 1 || at.year > 9999) return false;
  const int y = static_cast<int>(at.year);
  const int last = DaysInMonth(y, at.month);
  return platform::TryEncodeDate(y, at.month, day < 1 || day > last ? last : day, value);
}

// The value of the first `max_digits` digits of a run of digits.
int LeadingNumber(std::string_view digits, std::size_t max_digits) {
  int number = 0;
  for (char c : digits.substr(0, max_digits)) number = number * 10 + (c - '0');
  return number;
}

bool InEntryRange(int year) { return year >= kFirstEntryYear && year <= kLastEntryYear; }

bool HoldsEither(std::string_view text, std::string_view lower, std::string_view upper) {
  return DbcsFind(lower, text) != std::string_view::npos ||
         DbcsFind(upper, text) != std::string_view::npos;
}

std::string Padded(int number, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, number);
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first character of a CP932 text.
std::string FirstChar(std::string_view text) {
  if (text.empty()) return {};
  return std::string(
      text.substr(0, platform::IsCp932LeadByte(static_cast<unsigned char>(text[0])) ? 2 : 1));
}

}  // namespace

Cp932String DateText(TDateTime value) {
  Ymd date;
  if (!TryDecode(value, date)) return {};
  return Cp932String(Padded(date.year, 4) + "/" + Padded(date.month, 2) + "/" +
                     Padded(date.day, 2));
}

Cp932String LastDayOfMonthText(const Cp932String& date_text) {
  const std::string_view text = date_text.bytes();
  const std::size_t first = text.find('/');
  if (first == std::string_view::npos) return {};
  const std::size_t second = text.find('/', first + 1);
  std::int64_t year, month;
  if (!TryNumber(text.substr(0, first), year) ||
      // Without a second "/" the month runs to the end.
      !TryNumber(text.substr(first + 1, second - first - 1), month) || year < 0 || year > 10000 ||
      month < 0 || month > 12) {
    return {};
  }
  TDateTime value;
  return TryMakeDate(year, month, 31, value) ? DateText(value) : Cp932String();
}

Cp932String MakeDateText(int year, int month, int day) {
  TDateTime value;
  return TryMakeDate(year, month, day, value) ? DateText(value) : Cp932String();
}

EntryDate MakeEntryDate(int year, int month, int day, bool beep) {
  const bool given = year != 0 || month != 0 || day != 0;
  bool error = false;
  if (!InEntryRange(year)) {
    error = true;
    year = 1867;
    month = 12;
    day = 31;
  }
  if (month > 12 || day > 31) error = true;
  month = std::clamp(month, 1, 12);
  day = std::clamp(day, 1, 31);
  // A day beyond the month's end steps back to the month's last day; every
  // month has more than 25 days.
  TDateTime value;
  bool valid = true;
  while (!platform::TryEncodeDate(year, month, day, value)) {
    error = true;
    if (day <= 25) {
      valid = false;
      break;
    }
    --day;
  }
  if (error && given && beep) platform::MessageBeep();
  if (!valid) return {};
  return {value, year, month, day};
}

ParsedDate ParseDateEntry(const Cp932String& text, bool western, const Cp932String& format,
                          bool beep) {
  // Full-width digits, separators and era letters ("２０２４／３／１５",
  // "Ｒ６．３．１５") read as their half-width forms; left double-byte they
  // would be blanked below and the entry would fall back to today.
  const Cp932String half = ToHalfWidth(text, kAsciiChars);
  const Era* era = EraOfMarks(half.bytes());
  int base = era ? era->base_year : 0;

  // Digit groups of the text, double-byte characters blanked so that their
  // trail bytes cannot pass for digits.
  const std::string blanked = BlankDoubleByteChars(half).bytes();
  std::vector<std::string_view> groups;
  std::string digits;
  for (std::size_t i = 0; i < blanked.size();) {
    if (blanked[i] < '0' || blanked[i] > '9') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < blanked.size() && blanked[i] >= '0' && blanked[i] <= '9') ++i;
    groups.push_back(std::string_view(blanked).substr(start, i - start));
    digits.append(groups.back());
  }
  const std::size_t n = groups.size();
  int year = n >= 1 ? LeadingNumber(groups[0], 4) : 0;
  int month = n >= 2 ? LeadingNumber(groups[1], 2) : 0;
  int day = n >= 3 ? LeadingNumber(groups[2], 2) : 0;

  // One group of digits: a date without separators.
  if (n == 1) {
    if (digits.size() == 1) digits.insert(0, "0");
    const std::string all = digits + (era ? "000000" : "00000000");
    const std::string_view d = all;
    if (!era && digits.size() >= 4 && InEntryRange(LeadingNumber(d, 4))) {
      year = LeadingNumber(d, 4);
      month = LeadingNumber(d.substr(4), 2);
      day = LeadingNumber(d.substr(6), 2);
    } else {
      year = LeadingNumber(d, 2);
      month = LeadingNumber(d.substr(2), 2);
      day = LeadingNumber(d.substr(4), 2);
    }
  }

  const std::string_view fmt = format.bytes();
  const bool has_month = HoldsEither(fmt, "m", "M");
  const bool has_day = HoldsEither(fmt, "d", "D");
  const TDateTime today_value = Today();
  const Era* today_era = EraOfDate(today_value);
  // A bare two-digit year is one of today's era under era entry.
  const int era_entry_base = (today_era ? today_era : &Eras().back())->base_year;
  const int year_zero = western ? 2000 : era_entry_base;

  // A short number without an era: the display format tells which parts the
  // numbers are.
  if (!era && !InEntryRange(year)) {
    if (has_month && month == 0) {
      month = year;
      year = 0;
    }
    if (has_day) {
      if (day == 0) {
        day = month;
        month = year;
        year = 0;
      }
      if (n == 3 && year == 0 && month != 0) year = year_zero;
    } else if (has_month) {
      if (n == 2 && year == 0 && month != 0) year = year_zero;
    }
  }

  if (!blanked.empty()) {
    Ymd today;
    TryDecode(today_value, today);
    if (day == 0 && has_day) day = today.day;
    if (month == 0 && has_month) month = today.month;
    if (year == 0) {
      year = today.year;
      if (month == 0 && blanked[0] != '/' && blanked[0] != '-') year = 2000;
    }
    // A leading "-" or "/" steps back or on from the date read: one month
    // for a day alone, one year for a month and day.
    int shift = 0;
    const int sign = blanked[0] == '-' ? -1 : blanked[0] == '/' ? 1 : 0;
    if (has_day) {
      if (n == 1) shift = sign;
      if (n == 2) shift = 2 * sign;
    } else if (has_month) {
      if (n == 1) shift = 2 * sign;
    }
    if (shift != 0) {
      // "--" and "//" step only when the date read lies after (before) today.
      TDateTime read;
      const bool readable = TryMakeDate(year, month, day, read);
      const bool stays = shift < 0 ? blanked.starts_with("--") && readable && read <= today_value
                                   : blanked.starts_with("//") && readable && read >= today_value;
      if (!stays) {
        if (shift == -1 && --month == 0) {
          month = 12;
          --year;
        } else if (shift == 1 && ++month == 13) {
          month = 1;
          ++year;
        } else if (shift == -2) {
          --year;
        } else if (shift == 2) {
          ++year;
        }
      }
    }
  }

  // The century: a four-digit year wins over an era mark.
  if (year > 99) {
    base = 0;
  } else if (!era && year >= 1) {
    base = western ? (year < 88 ? 2000 : 1900) : era_entry_base;
  }
  const EntryDate date = MakeEntryDate(base + year, month, day, beep);
  return {DateText(date.Value), date.Value};
}

Cp932String FixFirstHeiseiYear(const Cp932String& text, const Cp932String& format) {
  static const std::string showa = platform::Utf8ToCp932("昭");
  static const std::string wa = platform::Utf8ToCp932("和");
  static const std::string hei = platform::Utf8ToCp932("平");
  static const std::string sei = platform::Utf8ToCp932("成");
  const std::string_view bytes = text.bytes();
  const std::size_t era_at = DbcsFind(showa, bytes);
  const std::size_t year_at = DbcsFind("64", bytes);
  if (era_at == std::string_view::npos || year_at == std::string_view::npos) return text;
  const std::size_t name_at = DbcsFind(wa, bytes);
  std::string out(bytes);
  // The kanji keep the byte length, so the year's position stays valid.
  out.replace(era_at, 2, hei);
  if (name_at != std::string_view::npos) out.replace(name_at, 2, sei);
  out.replace(year_at, 2, DbcsFind("ee", format.bytes()) != std::string_view::npos ? "01" : "1");
  return Cp932String(std::move(out));
}

Cp932String FormatDate(const Cp932String& format, TDateTime value) {
  Ymd date;
  if (!TryDecode(value, date)) return {};
  const Era* era = EraOfDate(value);
  const std::string era_name = era ? era->name : std::string();
  const int era_year = era ? date.year - era->base_year : date.year;

  const std::string_view fmt = format.bytes();
  std::string out;
  for (std::size_t i = 0; i < fmt.size();) {
    const char c = fmt[i];
    if (platform::IsCp932LeadByte(static_cast<unsigned char>(c))) {
      out.append(fmt.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      // A quoted literal runs to the same quote; a trail byte is never one.
      std::size_t j = i + 1;
      while (j < fmt.size() && fmt[j] != c) {
        j += platform::IsCp932LeadByte(static_cast<unsigned char>(fmt[j])) ? 2 : 1;
      }
      out.append(fmt.substr(i + 1, std::min(j, fmt.size()) - i - 1));
      i = j + 1;
      continue;
    }
    const char letter = Lower(c);
    if (std::string_view("ymdge").find(letter) == std::string_view::npos) {
      out += c;
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < fmt.size() && Lower(fmt[i + run]) == letter) ++run;
    i += run;
    switch (letter) {
      case 'y':
        out += run >= 3 ? Padded(date.year, 4) : Padded(date.year % 100, 2);
        break;
      case 'm':
        out += Padded(date.month, run >= 2 ? 2 : 1);
        break;
      case 'd':
        out += Padded(date.day, run >= 2 ? 2 : 1);
        break;
      case 'g':
        out += run >= 2 || era_name.empty() ? era_name : FirstChar(era_name);
        break;
      case 'e':
        out += Padded(era_year, run >= 2 ? 2 : 1);
        break;
    }
  }
  return Cp932String(std::move(out));
}

}  // namespace app
