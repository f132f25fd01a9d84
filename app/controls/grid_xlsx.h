#pragma once
// The Excel sheet of a grid export, written as an .xlsx file: the exported
// lines as cells, numbers as numbers (negative ones shown after "△" as the
// prints show them) and everything else as strings (never as formulas), the
// columns whose title ends with "." and the codes of the book's text fields
// as text, with borders,
// colours, font, column widths fitted to the texts, orientation and a page
// header naming the sheet.

#include <cstdint>
#include <string>
#include <vector>

#include "app/controls/grid_csv.h"

namespace app {

// Colours as the form layouts give them: 0x00BBGGRR.
using TColor = std::uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;  // no colour at all
inline constexpr TColor clBlack = 0x000000;

struct TExcelFont {
  Cp932String Name = Cp932String("IPAGothic");
  int Size = 10;  // points
  TColor Color = clBlack;
  bool Bold = false;
  bool Italic = false;
  bool StrikeOut = false;
};

struct TGridSheetStyle {
  Cp932String SheetName;    // an empty or invalid name keeps the writer's own
  bool PageHeader = false;  // the centre header shows the sheet's name
  bool TitleRow = true;     // the first line holds the column titles
  bool AutoFitColumns = true;
  TExcelFont Font;
  int BorderWeight = 2;  // 1 hairline, 2 thin, -4138 medium, 4 thick; 0 none
  TColor BorderColor = clBlack;
  TColor RangeColor = clNone;
  TColor TitleColor = clNone;
  bool Landscape = false;
};

// The letters of sheet column `column` (0-based): A to Z, then AA to ZZ, ...
std::string ExcelColumnName(int column);

// The address of the range from A1 to the 0-based last row and column.
std::string ExcelRangeAddress(int last_row, int last_column);

// A cell text that the sheet takes as a number: an optional "-" or "△",
// digits (grouped by "," in threes or not at all, no leading zero) and
// optional decimals, at most 15 digits. `format` receives the number format
// that shows it as the grid did, a negative number after "△"
// ("#,##0;"△"#,##0", "0.0;"△"0.0").
bool ReadSheetNumber(const Cp932String& text, double& value, std::string& format);

// Writes the sheet to `path`. Throws std::runtime_error when the file cannot
// be written or a text is not valid CP932.
void WriteGridXlsx(const std::string& path, const std::vector<TExportLine>& lines, const TGridSheetStyle& style);

}  // namespace app
