#include "platform/report/report_xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "platform/report/report_error.h"

namespace platform {

namespace {

struct ReportXlsxCell {
  long row_key_instance;
  long row_key_top;
  long column_key;
  const TReportText* text;
  double width;
};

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
      if (!ReportXlsxExports(item.BandKind)) continue;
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
                                     text->Size.Width});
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
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
  std::vector<double> widths(columns.size(), 0);
  for (const auto& cell : cells) {
    lxw_row_t row = rows.at({cell.row_key_instance, cell.row_key_top});
    lxw_col_t column = columns.at(cell.column_key);
    widths[column] = std::max(widths[column], cell.width);
    lxw_error error = LXW_NO_ERROR;
    if (cell.text->PrintedNumber()) {
      error = worksheet_write_number(sheet, row, column, *cell.text->PrintedNumber(), nullptr);
    } else if (!cell.text->PrintedText().empty()) {
      // Book text becomes UTF-8 only here, at the file's edge; the run
      // refused damaged text already, any left would be written as U+FFFD.
      std::string utf8 = Cp932ToUtf8ForDisplay(cell.text->PrintedText().bytes());
      error = worksheet_write_string(sheet, row, column, utf8.c_str(), nullptr);
    }
    if (error != LXW_NO_ERROR)
      throw EReportError(ReportMessage(SReportOutputError, {path, lxw_strerror(error)}));
  }
  for (std::size_t column = 0; column < widths.size(); ++column) {
    // About seven report units to a character of the sheet's default font.
    double characters = std::max(4.0, widths[column] / 7.0);
    worksheet_set_column(sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                         characters, nullptr);
  }
  lxw_error error = workbook_close(workbook.release());
  if (error != LXW_NO_ERROR)
    throw EReportError(ReportMessage(SReportOutputError, {path, lxw_strerror(error)}));
}

}  // namespace platform
