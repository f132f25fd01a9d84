#include "platform/report/report_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "platform/report/report_error.h"
#include "platform/report/report_xlsx_formats.h"

namespace platform {

namespace {

struct ReportXlsxCell {
  long row_key_instance;
  long row_key_top;
  long column_key;
  const TReportText* text;
  TReportBandKind band;
};

// The bands whose texts set a column's width: the title (and group lines
// that span the row) would widen the first column far beyond its data.
bool ReportXlsxSizesColumn(TReportBandKind kind) {
  return kind != TReportBandKind::Title && kind != TReportBandKind::GroupHeader;
}

bool ReportXlsxExports(TReportBandKind kind) {
  return kind != TReportBandKind::PageHeader && kind != TReportBandKind::PageFooter;
}

struct ReportWorkbookCloser {
  void operator()(lxw_workbook* workbook) const {
    if (workbook) workbook_close(workbook);
  }
};

}  // namespace

void ExportReportXlsx(const TPreparedReport& report, const std::string& path) {
  std::vector<ReportXlsxCell> cells;
  bool column_header_seen = false;
  int column_header_instance = -1;
  for (const TPreparedPage& page : report.Pages) {
    for (const TPreparedItem& item : page.Items) {
      // Headings repeated on continuation pages are paper's, not data.
      if (!ReportXlsxExports(item.BandKind) || item.Repeated) continue;
      if (item.BandKind == TReportBandKind::ColumnHeader) {
        // The column header repeats on every page; the sheet needs it once.
        if (!column_header_seen) {
          column_header_seen = true;
          column_header_instance = item.BandInstance;
        }
        if (item.BandInstance != column_header_instance) continue;
      }
      const auto* text = dynamic_cast<const TReportText*>(item.Object.get());
      if (!text || !text->Enabled) continue;
      // Positions to half a unit, so that objects placed on the same edge by
      // hand share their column.
      cells.push_back(ReportXlsxCell{item.BandInstance, std::lround(text->Size.Top * 2),
                                     std::lround((item.OffsetX + text->Size.Left) * 2), text,
                                     item.BandKind});
    }
  }
  std::set<long> column_keys;
  std::set<std::pair<long, long>> row_keys;
  for (const auto& cell : cells) {
    column_keys.insert(cell.column_key);
    row_keys.insert({cell.row_key_instance, cell.row_key_top});
  }
  std::map<long, lxw_col_t> columns;
  for (long key : column_keys) columns.emplace(key, static_cast<lxw_col_t>(columns.size()));
  std::map<std::pair<long, long>, lxw_row_t> rows;
  for (const auto& key : row_keys) rows.emplace(key, static_cast<lxw_row_t>(rows.size()));

  std::unique_ptr<lxw_workbook, ReportWorkbookCloser> workbook(workbook_new(path.c_str()));
  if (!workbook) throw EReportError(ReportMessage(SReportOutputError, {path, "ファイルを作れません"}));
  const std::string sheet_name = ExcelSheetName(report.Name);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheet_name.c_str());
  if (!sheet) sheet = workbook_add_worksheet(workbook.get(), nullptr);
  // One cell format per display format of the layout.
  std::map<std::string, lxw_format*> formats;
  auto format_for = [&](const std::string& excel_format) -> lxw_format* {
    if (excel_format.empty()) return nullptr;
    auto [it, added] = formats.emplace(excel_format, nullptr);
    if (added) {
      it->second = workbook_add_format(workbook.get());
      format_set_num_format(it->second, excel_format.c_str());
    }
    return it->second;
  };
  std::vector<double> widths(columns.size(), 0);
  for (const auto& cell : cells) {
    lxw_row_t row = rows.at({cell.row_key_instance, cell.row_key_top});
    lxw_col_t column = columns.at(cell.column_key);
    const TReportText& text = *cell.text;
    // Book text becomes UTF-8 only here, at the file's edge; a byte that is
    // not CP932 is written as U+FFFD.
    const std::string printed = Cp932ToUtf8ForDisplay(text.PrintedText().bytes());
    if (ReportXlsxSizesColumn(cell.band)) widths[column] = std::max(widths[column], ExcelTextWidth(printed));
    lxw_error error = LXW_NO_ERROR;
    if (text.PrintedNumber()) {
      lxw_format* format = text.FormatKind == TReportFormatKind::Number
                               ? format_for(ExcelNumberFormat(Cp932ToUtf8(text.Format.bytes())))
                               : nullptr;
      error = worksheet_write_number(sheet, row, column, *text.PrintedNumber(), format);
    } else if (int year, month, day; text.PrintedDate() && TryDecodeDate(*text.PrintedDate(), year, month, day)) {
      lxw_datetime date{year, month, day, 0, 0, 0};
      const std::string date_format =
          text.FormatKind == TReportFormatKind::Date ? Cp932ToUtf8(text.Format.bytes()) : std::string();
      error = worksheet_write_datetime(sheet, row, column, &date, format_for(ExcelDateFormat(date_format)));
    } else if (!printed.empty()) {
      error = worksheet_write_string(sheet, row, column, printed.c_str(), nullptr);
    }
    if (error != LXW_NO_ERROR)
      throw EReportError(ReportMessage(SReportOutputError, {path, lxw_strerror(error)}));
  }
  for (std::size_t column = 0; column < widths.size(); ++column) {
    // As wide as the column's widest text, with a character to spare.
    double characters = std::max(4.0, std::min(80.0, widths[column] + 1));
    worksheet_set_column(sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                         characters, nullptr);
  }
  lxw_error error = workbook_close(workbook.release());
  if (error != LXW_NO_ERROR)
    throw EReportError(ReportMessage(SReportOutputError, {path, lxw_strerror(error)}));
}

}  // namespace platform
