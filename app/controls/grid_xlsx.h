#pragma once
// The Excel sheet of a grid export, written as an .xlsx file: the exported
// lines as cells, numbers as numbers (negative ones shown after "△" as the
// prints show them) and everything else as strings (never as formulas), the
// columns whose title ends with "." and the codes of the book's text fields
// as text, with borders,
// colours, font, column widths fitted to the texts, orientation and a page
// header naming the sheet.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/grid_csv.h"

struct lxw_workbook;
struct lxw_worksheet;

namespace platform {
class TXlsxSheetStream;
}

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

// The cells of `line` in the sheet: the leading empty cell and the fields.
std::size_t SheetCellCount(const TExportLine& line);

// How a sheet is kept while it is written. Held, every cell stays in memory
// until the file is made and equal strings are stored once for the whole
// sheet. Streamed, each row is deflated into a temporary file as soon as it
// is complete (the program's own writer, platform/xlsx), so that memory
// stays the same whatever the number of rows, and each string is stored in
// its own cell; the cells, styles and workbook read the same.
enum class TSheetKeeping { Held, Streamed };

// Writes a sheet a line at a time, in order: the first line decides which
// columns hold text, as in WriteGridXlsx. Every row is filled with blanks up
// to `width` cells (the widest line's), so the range keeps its borders.
// Throws std::runtime_error when the file cannot be made or a cell cannot be
// written; a writer dropped without Close writes nothing more to `path`.
class TGridSheetWriter {
 public:
  TGridSheetWriter(const std::string& path, const TGridSheetStyle& style, std::size_t width, TSheetKeeping keeping);
  ~TGridSheetWriter();
  TGridSheetWriter(const TGridSheetWriter&) = delete;
  TGridSheetWriter& operator=(const TGridSheetWriter&) = delete;

  void Add(const TExportLine& line);
  // The column widths and page set-up, then the file itself.
  void Close();

 private:
  class TFormats;
  ::lxw_workbook* workbook_ = nullptr;
  ::lxw_worksheet* sheet_ = nullptr;
  std::unique_ptr<platform::TXlsxSheetStream> stream_;
  std::unique_ptr<TFormats> formats_;
  TGridSheetStyle style_;
  std::size_t width_;
  std::vector<bool> text_column_;
  std::vector<std::size_t> column_bytes_;
  std::size_t row_ = 0;
  // Kept from line to line, so that a line makes no new ones.
  std::vector<const Cp932String*> cells_;
  std::string number_format_;
};

}  // namespace app
