#pragma once
// A workbook of one sheet written as its rows come, in memory that stays the
// same whatever the number of rows: each row is deflated into a temporary
// file as soon as it is complete, and on Close the parts are laid into the
// .xlsx file around it. Strings are kept in their cells (never in a table of
// shared strings), numbers as numbers, each cell in a style made beforehand.
// A cell carries its reference only where it does not follow the cell
// before it in its row.
//
// A writer dropped without Close, or whose Close fails, leaves no file at
// `path`. Failures throw EXlsxError with a Japanese message.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xlsx/xlsx_styles.h"

namespace platform {

class TDeflatePiece;

// The largest sheet a workbook holds.
inline constexpr std::uint32_t kXlsxMaxRows = 1048576;
inline constexpr std::uint32_t kXlsxMaxColumns = 16384;

class TXlsxSheetStream {
 public:
  // Makes `path`, replacing any file there. An empty or unfit sheet name
  // (XlsxSheetNameValid) names the sheet "Sheet1".
  TXlsxSheetStream(std::string path, const std::string& sheet_name);
  ~TXlsxSheetStream();
  TXlsxSheetStream(const TXlsxSheetStream&) = delete;
  TXlsxSheetStream& operator=(const TXlsxSheetStream&) = delete;

  // The style of cells in `format`: 1 for the first format added, 2 for the
  // next; 0 is the workbook's standard cell.
  int AddFormat(const TXlsxCellFormat& format);

  // Starts the next row: the first call starts row 1. Cells go into the
  // current row, each to the right of the one before.
  void NextRow();
  void String(std::uint32_t column, std::string_view utf8, int style);
  void Number(std::uint32_t column, double value, int style);
  // An empty cell that shows its style (borders, fill); with style 0 nothing.
  void Blank(std::uint32_t column, int style);

  // The width of a column in characters of the standard font (at least 1).
  void SetColumnWidth(std::uint32_t column, double characters);
  void SetLandscape(bool landscape) { landscape_ = landscape; }
  // The page header's text in the sheet's header codes ("&C&A").
  void SetPageHeader(const std::string& utf8) { page_header_ = utf8; }

  // Writes the workbook to `path`.
  void Close();

 private:
  void Cell(std::uint32_t column, int style);
  void FlushRows();
  void EndRow();
  std::string SheetHead() const;
  std::string SheetTail() const;

  std::string path_;
  std::string sheet_name_;
  std::FILE* file_ = nullptr;
  std::FILE* rows_file_ = nullptr;
  std::unique_ptr<TDeflatePiece> rows_piece_;
  std::string rows_;
  std::vector<TXlsxCellFormat> formats_;
  std::vector<std::string> style_texts_;
  std::vector<std::string> column_letters_;
  std::map<std::uint32_t, double> widths_;
  bool landscape_ = false;
  std::string page_header_;
  // The row now written, 0-based; -1 before the first.
  std::int64_t row_ = -1;
  std::string row_text_;
  bool row_open_ = false;
  // The column a cell without its reference would be read into.
  std::uint32_t next_column_ = 0;
  bool any_cell_ = false;
  std::uint32_t first_row_ = 0, last_row_ = 0, first_column_ = 0, last_column_ = 0;
  bool closed_ = false;
};

}  // namespace platform
