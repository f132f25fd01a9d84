/*
 * Writes a date in one fixed era format or else with dots: 2026 less 2018 gives era year 8, and a
 * value that does not decode gives an empty string.
 */
#include "platform/report/testing/fake_era.h"

#include <string>

namespace platform::testing {

Cp932String FakeEraDate(const Cp932String& format, TDateTime value) {
  int year, month, day;
  if (!TryDecodeDate(value, year, month, day)) return Cp932String();
  std::string m = std::to_string(month), d = std::to_string(day);
  if (format == Cp932String::FromUtf8("ggge年m月d日"))
    return Cp932String::FromUtf8("令和" + std::to_string(year - 2018) + "年" + m + "月" + d + "日");
  return Cp932String(std::to_string(year) + "." + m + "." + d);
}

}  // namespace platform::testing
