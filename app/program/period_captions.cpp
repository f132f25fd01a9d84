/*
 * Makes period captions in two ways: as display formats that a report applies to its dates, and as
 * finished text. A display format cannot pad with a blank by itself, so MakeHeadDateFormats looks
 * at the actual start and end and writes the blanks into the formats. Such a format therefore
 * suits only dates whose month and day have the same number of digits. FormatPeriodDate pads the
 * numbers directly and should give the same captions.
 */
#include "app/program/period_captions.h"

#include <cstdio>
#include <string>

#include "app/core/era_date.h"

namespace app {

namespace {

using platform::Cp932String;

Cp932String Text(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// " m" below 10, else "m" (the same for "d"): a blank stands in for the
// missing digit.
std::string PaddedPart(int value, char letter) {
  return value < 10 ? std::string(" ") + letter : std::string(1, letter);
}

struct Parts {
  int Year = 0, Month = 0, Day = 0;
};

// A value without a calendar date (an empty field) gives zeros.
Parts Decode(platform::TDateTime date) {
  Parts parts;
  // Zeros replace whatever a failed call left behind; both then count as one-digit parts, so the
  // format is still well formed.
  if (!platform::TryDecodeDate(date, parts.Year, parts.Month, parts.Day)) parts = Parts();
  return parts;
}

// `year_format` + "年" + month part + "月" + day part + "日" + `ending`, as a
// display format, with `opening` before it.
Cp932String BoundFormat(const char* opening, const char* year_format, platform::TDateTime date,
                        const char* ending) {
  // For 2016-04-01 with "yyyy" and the ending から this gives yyyy"年" m"月" d"日から", which prints
  // 2016年 4月 1日から. The literals are quoted so that they are not read as format letters.
  const Parts parts = Decode(date);
  std::string utf8 = opening;
  utf8 += year_format;
  utf8 += "\"年\"" + PaddedPart(parts.Month, 'm') + "\"月\"" + PaddedPart(parts.Day, 'd') + "\"日" + ending + "\"";
  return Text(utf8.c_str());
}

std::string TwoWide(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%2d", value);
  return buffer;
}

}  // namespace

THeadDateFormats MakeHeadDateFormats(int mode, int date_display_mode, const Cp932String& product_code,
                                     platform::TDateTime start, platform::TDateTime end) {
  // Any value but 0 means western years here, while FormatPeriodDate accepts only 0 and 1.
  const bool western = date_display_mode != 0;
  const bool w8k3 = product_code.bytes() == kProductCodeW8K3;
  const char* year = western ? "yyyy" : "ggee";
  THeadDateFormats formats;
  formats.FiscalYear = Text(western ? "yyyy' 年度" : "gg''ee' 年度");
  if (w8k3) {
    formats.PeriodStart = BoundFormat("\"(自)\"", year, start, "");
    formats.PeriodEnd = BoundFormat("\"(至)\"", year, end, "");
  } else {
    formats.PeriodStart = BoundFormat("", year, start, "から");
    formats.PeriodEnd = BoundFormat("", year, end, "まで");
  }
  // This replaces the end format made above, dropping the blanks as well as まで or (至): 2017-03-31
  // prints as 2017年3月31日. The start keeps its caption form.
  if (mode == 1) formats.PeriodEnd = Text(western ? "yyyy'年'm'月'd'日'" : "gg''ee'年'm'月'd'日'");
  return formats;
}

void FormatPeriodDate(int kind, Cp932String& text, platform::TDateTime date, int date_display_mode,
                      const Cp932String& product_code) {
  if (kind < 0 || kind > 2 || (date_display_mode != 0 && date_display_mode != 1)) return;
  int year_number = 0, month = 0, day = 0;
  // A value without a calendar date also leaves `text` untouched, like the kinds and modes turned
  // away above.
  if (!platform::TryDecodeDate(date, year_number, month, day)) return;
  const bool western = date_display_mode == 1;
  // The full date takes no blanks and does not depend on the product: 2016年4月1日.
  if (kind == 0) {
    text = FormatDate(Text(western ? "yyyy\"年\"m\"月\"d\"日\"" : "ggee\"年\"m\"月\"d\"日\""), date);
    return;
  }
  Cp932String year;
  if (western) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%4d", year_number);
    year = Cp932String(buffer);
  } else {
    year = FormatDate(Cp932String("ggee"), date);
  }
  const bool w8k3 = product_code.bytes() == kProductCodeW8K3;
  // Kind is 1 or 2 from here on, so "not 1" means the period's end.
  const char* opening = !w8k3 ? "" : kind == 1 ? "(自)" : "(至)";
  const char* ending = w8k3 ? "" : kind == 1 ? "から" : "まで";
  // The pieces are joined as CP932 bytes. A W8K3 end of 2017-03-31 in era years becomes (至)平成29年
  // 3月31日.
  text = Cp932String(Text(opening).bytes() + year.bytes() + Text("年").bytes() + TwoWide(month) +
                     Text("月").bytes() + TwoWide(day) + Text("日").bytes() + Text(ending).bytes());
}

}  // namespace app
