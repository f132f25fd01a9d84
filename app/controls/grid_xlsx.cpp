#include "app/controls/grid_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace app {
namespace {

// "△" in CP932.
constexpr char kTriangle[] = "\x81\xA2";

struct SheetWorkbookCloser {
  void operator()(lxw_workbook* workbook) const {
    if (workbook) workbook_close(workbook);
  }
};

lxw_color_t SheetRgb(TColor color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Only plain RGB colours reach the sheet; "none" and the system colours of
// the form layer do not.
bool SheetHasColour(TColor color) { return color != clNone && (color & 0xFF000000) == 0; }

std::uint8_t SheetBorderStyle(int weight) {
  switch (weight) {
    case 1: return LXW_BORDER_HAIR;
    case -4138: return LXW_BORDER_MEDIUM;
    case 4: return LXW_BORDER_THICK;
    default: return LXW_BORDER_THIN;
  }
}

// The cells' formats, made once per kind of cell.
class SheetFormats {
 public:
  SheetFormats(lxw_workbook* workbook, const TGridSheetStyle& style)
      : workbook_(workbook), style_(style), font_name_(style.Font.Name.ToUtf8()) {}

  lxw_format* Get(bool title_row, const std::string& number_format) {
    const auto key = std::make_pair(title_row, number_format);
    if (auto found = formats_.find(key); found != formats_.end()) return found->second;
    lxw_format* format = workbook_add_format(workbook_);
    if (!font_name_.empty()) format_set_font_name(format, font_name_.c_str());
    if (style_.Font.Size > 0) format_set_font_size(format, style_.Font.Size);
    if (SheetHasColour(style_.Font.Color)) format_set_font_color(format, SheetRgb(style_.Font.Color));
    if (style_.Font.Bold) format_set_bold(format);
    if (style_.Font.Italic) format_set_italic(format);
    if (style_.Font.StrikeOut) format_set_font_strikeout(format);
    if (style_.BorderWeight != 0) {
      format_set_border(format, SheetBorderStyle(style_.BorderWeight));
      if (SheetHasColour(style_.BorderColor)) format_set_border_color(format, SheetRgb(style_.BorderColor));
    }
    TColor fill = style_.RangeColor;
    if (title_row && SheetHasColour(style_.TitleColor)) fill = style_.TitleColor;
    if (SheetHasColour(fill)) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, SheetRgb(fill));
    }
    if (!number_format.empty()) format_set_num_format(format, number_format.c_str());
    formats_.emplace(key, format);
    return format;
  }

 private:
  lxw_workbook* workbook_;
  const TGridSheetStyle& style_;
  std::string font_name_;
  std::map<std::pair<bool, std::string>, lxw_format*> formats_;
};

void SheetCheck(lxw_error error, const char* what) {
  if (error != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw_strerror(error));
}

// A cell of a text field of the book that holds only digits is a code
// (10110, 001) and stays text; `cell` counts the leading empty cell.
bool IsBookCode(const TExportLine& line, std::size_t cell, const Cp932String& text) {
  const std::size_t field = cell - (line.LeadingSeparator ? 1 : 0);
  if ((line.LeadingSeparator && cell == 0) || field >= line.FromText.size() || !line.FromText[field]) return false;
  return std::all_of(text.bytes().begin(), text.bytes().end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string ExcelColumnName(int column) {
  std::string name;
  for (int n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
  return name;
}

std::string ExcelRangeAddress(int last_row, int last_column) {
  return "A1:" + ExcelColumnName(last_column) + std::to_string(last_row + 1);
}

bool ReadSheetNumber(const Cp932String& text, double& value, std::string& format) {
  const std::string& s = text.bytes();
  // A minus, or the triangle the prints put before a negative amount.
  const bool negative = s.starts_with('-') || s.starts_with(kTriangle);
  std::size_t i = s.starts_with('-') ? 1 : (negative ? std::string_view(kTriangle).size() : 0);
  const std::size_t first_digit = i;
  std::string digits;
  bool grouped = false;
  std::size_t group_length = 0;
  while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ',')) {
    if (s[i] == ',') {
      // Groups of three after a first group of one to three digits.
      if (digits.empty() || (grouped ? group_length != 3 : group_length > 3)) return false;
      grouped = true;
      group_length = 0;
    } else {
      digits += s[i];
      ++group_length;
    }
    ++i;
  }
  if (digits.empty() || (grouped && group_length != 3)) return false;
  // A leading zero marks a code such as 00123, which must keep its zeros.
  if (digits.size() > 1 && digits[0] == '0') return false;
  std::size_t decimals = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      digits += s[i];
      ++decimals;
      ++i;
    }
    if (decimals == 0) return false;
  }
  if (i != s.size() || digits.size() > 15) return false;
  std::string plain = negative ? "-" : "";
  for (char c : s.substr(first_digit)) {
    if (c != ',') plain += c;
  }
  value = std::strtod(plain.c_str(), nullptr);
  // Negative amounts show as the prints show them, after a triangle.
  std::string positive = grouped ? "#,##0" : "0";
  if (decimals > 0) positive += "." + std::string(decimals, '0');
  format = positive + ";\"△\"" + positive;
  return true;
}

void WriteGridXlsx(const std::string& path, const std::vector<TExportLine>& lines, const TGridSheetStyle& style) {
  std::unique_ptr<lxw_workbook, SheetWorkbookCloser> workbook(workbook_new(path.c_str()));
  if (!workbook) throw std::runtime_error("cannot create " + path);

  const std::string sheet_name = style.SheetName.ToUtf8();
  const bool named = !sheet_name.empty() &&
                     workbook_validate_sheet_name(workbook.get(), sheet_name.c_str()) == LXW_NO_ERROR;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), named ? sheet_name.c_str() : nullptr);
  if (!sheet) throw std::runtime_error("cannot add a sheet to " + path);

  // The cells as the CSV has them: a leading separator leaves column A empty.
  std::vector<std::vector<Cp932String>> rows;
  std::size_t width = 0;
  for (const TExportLine& line : lines) {
    std::vector<Cp932String> cells;
    if (line.LeadingSeparator) cells.emplace_back();
    cells.insert(cells.end(), line.Fields.begin(), line.Fields.end());
    width = std::max(width, cells.size());
    rows.push_back(std::move(cells));
  }

  // Columns whose first cell ends with "." (such as "No.") hold text.
  std::vector<bool> text_column(width, false);
  if (!rows.empty()) {
    for (std::size_t c = 0; c < rows[0].size(); ++c) text_column[c] = rows[0][c].bytes().ends_with('.');
  }

  SheetFormats formats(workbook.get(), style);
  std::vector<std::size_t> column_bytes(width, 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool title_row = style.TitleRow && r == 0;
    for (std::size_t c = 0; c < width; ++c) {
      const auto row = static_cast<lxw_row_t>(r);
      const auto col = static_cast<lxw_col_t>(c);
      if (c >= rows[r].size() || rows[r][c].empty()) {
        // Empty cells of the range still get its borders and colours.
        SheetCheck(worksheet_write_blank(sheet, row, col, formats.Get(title_row, r > 0 && text_column[c] ? "@" : "")),
                   "blank cell");
        continue;
      }
      const Cp932String& text = rows[r][c];
      column_bytes[c] = std::max(column_bytes[c], text.size());
      double value = 0;
      std::string number_format;
      if ((r > 0 && text_column[c]) || (!title_row && IsBookCode(lines[r], c, text))) {
        SheetCheck(worksheet_write_string(sheet, row, col, text.ToUtf8().c_str(), formats.Get(title_row, "@")),
                   "text cell");
      } else if (!title_row && ReadSheetNumber(text, value, number_format)) {
        SheetCheck(worksheet_write_number(sheet, row, col, value, formats.Get(title_row, number_format)),
                   "number cell");
      } else {
        SheetCheck(worksheet_write_string(sheet, row, col, text.ToUtf8().c_str(), formats.Get(title_row, "")),
                   "text cell");
      }
    }
  }

  if (style.AutoFitColumns) {
    // A CP932 byte is about one character width of the sheet's standard
    // font; larger fonts need wider columns.
    const double scale = style.Font.Size > 0 ? style.Font.Size / 11.0 : 1.0;
    for (std::size_t c = 0; c < width; ++c) {
      const double chars = std::clamp(static_cast<double>(column_bytes[c]) + 1.0, 2.0, 100.0) * std::max(scale, 0.5);
      SheetCheck(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), chars, nullptr),
                 "column width");
    }
  }
  if (style.Landscape) {
    worksheet_set_landscape(sheet);
  } else {
    worksheet_set_portrait(sheet);
  }
  if (style.PageHeader) SheetCheck(worksheet_set_header(sheet, "&C&A"), "page header");
  worksheet_activate(sheet);
  worksheet_set_selection(sheet, 0, 0, 0, 0);

  lxw_error closed = workbook_close(workbook.release());
  SheetCheck(closed, "cannot write the sheet");
}

}  // namespace app
