/*
 * Turns calls for rows and cells into sheet XML, gathered in a buffer that is deflated into a
 * temporary file whenever it has grown past a run. The sheet's head depends on the extent of the
 * cells and on the column widths, so it is made only in Close, which joins head, rows and tail
 * into one zip member and adds the other parts around it. Formats, widths and page settings may
 * thus be set at any time before Close. The closed flag, set last, decides whether the destructor
 * keeps the file.
 */
#include "platform/xlsx/xlsx_sheet_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>

#include "platform/xlsx/xlsx_error.h"
#include "platform/xlsx/xlsx_parts.h"
#include "platform/xlsx/xml_text.h"
#include "platform/xlsx/zip_writer.h"

namespace platform {

using namespace std::string_view_literals;

namespace {

// Rows are deflated in runs of about this many bytes of XML.
constexpr std::size_t kRowsRun = 64 * 1024;

// A column's width as the sheet stores it: whole pixels of the standard
// font (7 pixels a digit, 5 of padding) in 1/256ths of a digit.
double StoredColumnWidth(double characters) {
  // For 10 characters: 70 pixels and 5 of padding make 75; 75 / 7 * 256 is 2742.86, cut to 2742,
  // which gives 10.7109375.
  constexpr double kDigit = 7;
  constexpr double kPadding = 5;
  const double pixels = std::floor(characters * kDigit + 0.5) + kPadding;
  return std::floor(pixels / kDigit * 256) / 256;
}

// to_chars writes the fewest digits that read back as the same double, and ignores the locale, so
// the decimal point stays a point.
std::string ShortestNumber(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

void RemoveRegularFile(const std::string& path) {
  // Only a file this writer made: a device such as /dev/null stays.
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) std::remove(path.c_str());
}

}  // namespace

TXlsxSheetStream::TXlsxSheetStream(std::string path, const std::string& sheet_name)
    : path_(std::move(path)), sheet_name_(XlsxSheetNameValid(sheet_name) ? sheet_name : "Sheet1") {
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) throw XlsxWriteError(path_, errno);
  rows_file_ = std::tmpfile();
  if (rows_file_ == nullptr) {
    // Saved first, as the clean-up calls may change errno. The clean-up is done by hand because a
    // constructor that throws gets no destructor call.
    const int error = errno;
    std::fclose(file_);
    file_ = nullptr;
    RemoveRegularFile(path_);
    throw XlsxWriteError(path_, error);
  }
  rows_piece_ = std::make_unique<TDeflatePiece>(rows_file_, path_);
  rows_.reserve(kRowsRun + 4096);
}

// The piece goes before the temporary file it was given. After a successful Close, file_ is null
// and the workbook stays.
TXlsxSheetStream::~TXlsxSheetStream() {
  rows_piece_.reset();
  if (rows_file_ != nullptr) std::fclose(rows_file_);
  if (file_ != nullptr) std::fclose(file_);
  if (!closed_) RemoveRegularFile(path_);
}

int TXlsxSheetStream::AddFormat(const TXlsxCellFormat& format) {
  formats_.push_back(format);
  // The attribute text is made once per format and reused for each cell. The number returned is
  // the position plus one, leaving 0 for cells without the attribute.
  style_texts_.push_back(" s=\"" + std::to_string(formats_.size()) + "\"");
  return static_cast<int>(formats_.size());
}

void TXlsxSheetStream::NextRow() {
  EndRow();
  // row_ is 0-based, so the last row allowed is 1048575; the call after it throws.
  if (row_ + 1 >= kXlsxMaxRows)
    throw EXlsxError("Excelファイル「" + path_ + "」に書ける行数（1,048,576 行）を超えました。");
  ++row_;
  next_column_ = 0;
  row_text_.clear();
  AppendDecimal(row_text_, static_cast<std::uint64_t>(row_ + 1));
}

void TXlsxSheetStream::EndRow() {
  if (row_open_) rows_ += "</row>"sv;
  row_open_ = false;
  // Checked only between rows, so a single long row can take the buffer past the run size.
  if (rows_.size() >= kRowsRun) FlushRows();
}

void TXlsxSheetStream::FlushRows() {
  rows_piece_->Add(rows_);
  rows_.clear();
}

// Opens the row element if needed, widens the used extent and writes the start of a cell tag
// without its ">". The caller must finish the tag. A row that gets no cell leaves no element,
// though its number is used up.
void TXlsxSheetStream::Cell(std::uint32_t column, int style) {
  if (row_ < 0) NextRow();
  if (column >= kXlsxMaxColumns)
    throw EXlsxError("Excelファイル「" + path_ + "」に書ける列数（16,384 列）を超えました。");
  const auto row = static_cast<std::uint32_t>(row_);
  if (!row_open_) {
    rows_ += "<row r=\""sv;
    rows_ += row_text_;
    rows_ += "\">"sv;
    row_open_ = true;
  }
  if (!any_cell_) {
    first_row_ = row;
    first_column_ = last_column_ = column;
    any_cell_ = true;
  }
  last_row_ = row;
  first_column_ = std::min(first_column_, column);
  last_column_ = std::max(last_column_, column);
  // A cell right after the one before it in its row (the first: in column
  // A) needs no reference: readers place it there. Written in every cell,
  // the references (a row number each) were half the sheet's deflated
  // bytes and half the time spent deflating it.
  if (column == next_column_) {
    rows_ += "<c"sv;
  } else {
    // With cells in columns 0, 1 and 3 of row 5, the first two go without a reference and the
    // third gets "D5". The letters are cached in column order, so the index is the column.
    while (column_letters_.size() <= column)
      column_letters_.push_back(SheetColumnLetters(static_cast<std::uint32_t>(column_letters_.size())));
    rows_ += "<c r=\""sv;
    rows_ += column_letters_[column];
    rows_ += row_text_;
    rows_ += '"';
  }
  next_column_ = column + 1;
  // A style number outside those handed out is dropped, and the cell shows the standard style.
  if (style > 0 && static_cast<std::size_t>(style) <= style_texts_.size()) rows_ += style_texts_[style - 1];
}

void TXlsxSheetStream::String(std::uint32_t column, std::string_view utf8, int style) {
  Cell(column, style);
  rows_ += XmlTextNeedsPreserve(utf8) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"sv : " t=\"inlineStr\"><is><t>"sv;
  AppendXmlText(rows_, utf8);
  rows_ += "</t></is></c>"sv;
}

void TXlsxSheetStream::Number(std::uint32_t column, double value, int style) {
  Cell(column, style);
  rows_ += "><v>"sv;
  AppendSheetNumber(rows_, value);
  rows_ += "</v></c>"sv;
}

void TXlsxSheetStream::Blank(std::uint32_t column, int style) {
  // Returning before Cell keeps the extent and next_column_ as they were, so the next cell written
  // after the gap carries a reference.
  if (style == 0) return;
  Cell(column, style);
  rows_ += "/>"sv;
}

void TXlsxSheetStream::SetColumnWidth(std::uint32_t column, double characters) {
  // The map keeps columns ascending for the cols element, and a later call for the same column
  // replaces the width.
  widths_[column] = StoredColumnWidth(std::max(characters, 1.0));
}

std::string TXlsxSheetStream::SheetHead() const {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><dimension ref=\"";
  auto address = [&xml](std::uint32_t column, std::uint32_t row) {
    xml += SheetColumnLetters(column);
    AppendDecimal(xml, std::uint64_t{row} + 1);
  };
  // Cells from column 0, row 0 to column 3, row 9 give "A1:D10"; a single cell, or none, gives one
  // address such as "A1".
  address(first_column_, first_row_);
  if (first_column_ != last_column_ || first_row_ != last_row_) {
    xml += ':';
    address(last_column_, last_row_);
  }
  xml +=
      "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!widths_.empty()) {
    xml += "<cols>";
    for (const auto& [column, width] : widths_) {
      const std::string number = std::to_string(column + 1);
      xml += "<col min=\"" + number + "\" max=\"" + number + "\" width=\"" + ShortestNumber(width) +
             "\" customWidth=\"1\"/>";
    }
    xml += "</cols>";
  }
  // SheetTail closes sheetData under the same condition; the two must stay in step.
  xml += any_cell_ ? "<sheetData>" : "<sheetData/>";
  return xml;
}

std::string TXlsxSheetStream::SheetTail() const {
  std::string xml = any_cell_ ? "</sheetData>" : "";
  // Margins, page setup and header follow the order the sheet schema prescribes.
  xml += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
  xml += landscape_ ? "<pageSetup orientation=\"landscape\"/>" : "<pageSetup orientation=\"portrait\"/>";
  if (!page_header_.empty()) {
    xml += "<headerFooter><oddHeader>";
    AppendXmlText(xml, page_header_);
    xml += "</oddHeader></headerFooter>";
  }
  return xml + "</worksheet>";
}

void TXlsxSheetStream::Close() {
  // Ends and flushes the last row before anything else, so that the rows piece is complete when it
  // is finished.
  EndRow();
  FlushRows();
  rows_piece_->Finish(false);
  TDeflatePiece head(nullptr, path_);
  head.Add(SheetHead());
  head.Finish(false);
  TDeflatePiece tail(nullptr, path_);
  tail.Add(SheetTail());
  // Only the tail is finished with true: the three pieces form one member, and it is the last of
  // them.
  tail.Finish(true);

  TZipWriter zip(file_, path_);
  zip.AddMember("[Content_Types].xml", XlsxContentTypesXml());
  zip.AddMember("_rels/.rels", XlsxPackageRelsXml());
  zip.AddMember("xl/_rels/workbook.xml.rels", XlsxWorkbookRelsXml());
  zip.AddMember("xl/worksheets/sheet1.xml", {&head, rows_piece_.get(), &tail}, {nullptr, rows_file_, nullptr});
  zip.AddMember("xl/workbook.xml", XlsxWorkbookXml(sheet_name_));
  zip.AddMember("xl/theme/theme1.xml", XlsxThemeXml());
  zip.AddMember("xl/styles.xml", XlsxStylesXml(formats_));
  zip.AddMember("docProps/core.xml", XlsxCoreXml(std::time(nullptr)));
  zip.AddMember("docProps/app.xml", XlsxAppXml(sheet_name_));
  zip.Finish();

  std::FILE* file = file_;
  // Cleared before fclose, which ends the stream even when it fails; otherwise the destructor
  // would close it twice. On failure closed_ is still false, so the destructor removes the file.
  file_ = nullptr;
  if (std::fclose(file) != 0) throw XlsxWriteError(path_, errno);
  closed_ = true;
}

}  // namespace platform
