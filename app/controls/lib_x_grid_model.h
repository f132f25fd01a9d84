#pragma once
// The data grid's behaviour without its widget: the rows and columns it
// shows (TDataSetRows) and its two exports. CopyCsvFile writes the visible
// columns of every record to a CP932 CSV file; CopyExcel writes the same
// lines as an .xlsx sheet beside it, formatted by the export settings, names
// it to the user and opens that one file with the desktop's program for it.

#include <functional>
#include <string>
#include <vector>

#include "app/controls/data_set_rows.h"
#include "app/controls/grid_csv.h"
#include "app/controls/grid_xlsx.h"

namespace platform {
class TDataSet;
class TField;
}  // namespace platform

namespace app {

// Where the producer of a streamed export hands its record lines, for
// records that no dataset holds.
class TExportFeed {
 public:
  virtual ~TExportFeed() = default;
  // Before the first line: the length of the progress bar, in the
  // producer's own steps (records, or groups of them).
  virtual void Begin(int steps) = 0;
  // The next record line, in the grid's columns (every shown column has a
  // cell): false when the user cancelled, and the producer then stops.
  virtual bool Add(TExportLine&& line) = 0;
  // One step of the progress bar done.
  virtual void Step() = 0;
};
using TExportProducer = std::function<void(TExportFeed&)>;

class TLibXGridModel {
 public:
  TLibXGridModel();
  TLibXGridModel(const TLibXGridModel&) = delete;
  TLibXGridModel& operator=(const TLibXGridModel&) = delete;

  TDataSetRows& Rows() { return rows_; }
  const TDataSetRows& Rows() const { return rows_; }

  // ---- Export settings. ----
  bool ExportTitles = true;      // the first line holds the column titles
  bool ShowExportErrors = true;  // the exports' error boxes
  bool AutoFitColumns = true;    // column widths fitted to the texts
  Cp932String SheetName;         // empty keeps the default name, without page header
  TExcelFont ExcelFont;
  int BorderWeight = 2;          // 0 draws no borders
  TColor BorderColor = clBlack;
  TColor RangeColor = clNone;
  TColor TitleColor = clNone;
  bool Landscape = false;
  // "TMP$$$.CSV" in the folder "CSV" of the user's private folder (or the
  // private folder itself when that cannot be made).
  std::string CsvFileName;
  // The result of the last CopyCsvFile that CopyExcel ran.
  int LastLineCount = 0;

  // Writes the CSV file: the number of lines written (the title line
  // included), that number negated when the user cancelled (the lines done
  // are saved), 0 when nothing could be written.
  int CopyCsvFile();
  // The CSV file and the sheet; true when the sheet was written. The user
  // is told the sheet's file, which the desktop's program for sheets opens.
  bool CopyExcel();
  // The same export of `data_set`, an open dataset the grid does not show,
  // through the grid's columns and settings, for records too many to hold:
  // each record goes to the CSV file and to the streamed sheet as it is
  // read, and neither the lines nor the grid's rows keep them. Cancelled,
  // the CSV keeps the lines done and no sheet is left.
  bool CopyExcelStreamed(platform::TDataSet& data_set);
  // The same streamed export of lines that `produce` makes and hands to its
  // feed in order; a failure it throws ends the export as a record that
  // cannot be read does.
  bool CopyExcelStreamed(const TExportProducer& produce);
  // The display format of a number or date-time field; other fields keep
  // theirs.
  void UsingSet(platform::TField* field, const Cp932String& format);

  // The lines of the last CopyCsvFile.
  const std::vector<TExportLine>& Lines() const { return lines_; }
  // The sheet file CopyExcel wrote last.
  const std::string& SheetFileName() const { return sheet_file_name_; }

 private:
  TExportLine TitleLine() const;
  // The fields of the grid's columns in `data_set` (null where a column has
  // none or is hidden).
  std::vector<platform::TField*> ColumnFields(const platform::TDataSet& data_set) const;
  TExportLine RecordLine(const std::vector<platform::TField*>& fields) const;
  // Every record of `data_set` handed to the feed in order, a step each.
  TExportProducer DataSetLines(platform::TDataSet& data_set) const;
  // The title line (when exported) and every line `produce` makes handed
  // to `take` in order, under the progress gauge named after `work` (UTF-8):
  // the number of lines, or that number negated when the user cancelled.
  // Failures propagate.
  int FeedLines(const char* work, const TExportProducer& produce,
                const std::function<void(TExportLine&&)>& take) const;
  TGridSheetStyle SheetStyle() const;
  // The cells of the widest line an export can have when the grid's columns
  // marked in `has_cell` give a cell.
  std::size_t SheetWidth(const std::vector<bool>& has_cell) const;
  bool StreamExport(const TExportProducer& produce, std::size_t width);
  void ExportError(const char* utf8_message) const;

  TDataSetRows rows_;
  std::vector<TExportLine> lines_;
  std::string sheet_file_name_;
};

// The default CSV path of a grid export; empty when the private folder is
// not usable.
std::string DefaultCsvFileName();

// The first of `folder` + `name` + ".xlsx", `name`(2).xlsx, `name`(3).xlsx
// ... that does not exist, created empty for this export alone (an earlier
// sheet may still be open in the spreadsheet program). `name` is UTF-8,
// made a file name by FileNameFromTitle. Empty on failure.
std::string ClaimSheetFile(const std::string& folder, const std::string& name);

}  // namespace app
