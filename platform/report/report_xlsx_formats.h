#pragma once
// What the Excel export writes beside a cell's value: the layout's display
// formats turned into Excel's number formats (so that a sheet shows amounts
// as the paper does, "△1,234" for a negative), the sheet's name and the
// width a text needs. Formats and texts here are UTF-8.

#include <string>

namespace platform {

// A number format of the layout ("#,0;△#,#": sections for positive,
// negative and zero values) as an Excel format ("#,##0;\"△\"#,##0");
// empty when the layout's format has no digit to place.
std::string ExcelNumberFormat(const std::string& format);

// A date format of the layout ("ggge年m月d日", "yyyy/mm/dd") as an Excel
// date format; Japanese eras under the Japanese locale; "yyyy/mm/dd" for an
// empty format.
std::string ExcelDateFormat(const std::string& format);

// A report's name as a sheet name: at most 31 characters, none of the ones
// Excel refuses ([ ] : * ? / \), never empty ("Sheet1").
std::string ExcelSheetName(const std::string& report_name);

// The width of a text in the sheet's character widths: a full-width
// character counts two.
double ExcelTextWidth(const std::string& text);

}  // namespace platform
