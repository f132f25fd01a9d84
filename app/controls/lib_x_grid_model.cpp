/*
 * Exports dataset records through the grid's visible columns to a CSV file and an .xlsx sheet
 * beside it. The held export gathers the lines in lines_, writes the CSV and builds the sheet from
 * those same lines; the streamed one passes each line to both files as it arrives and keeps none.
 * Both take their lines through FeedLines, which adds the title line, drives the gauge and polls
 * for a cancel. The sign of the line count carries the outcome, negative meaning cancelled, and a
 * sheet is kept only for a positive count.
 */
#include "app/controls/lib_x_grid_model.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "app/controls/data_set_scan.h"
#include "app/controls/written_sheet.h"
#include "app/core/file_replace.h"
#include "platform/data/data_set.h"
#include "platform/data/date_time_field.h"
#include "platform/data/numeric_field.h"
#include "platform/os/beep.h"
#include "platform/os/file_name.h"
#include "platform/os/private_folder.h"
#include "platform/os/silent_abort.h"
#include "platform/ui/desktop_open.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_gauge.h"

namespace app {
namespace {

Cp932String GridProgressText(int done, int total) {
  return Cp932String(std::to_string(done) + " / " + std::to_string(total));
}

constexpr char kCsvError[] = "ＣＳＶ出力中にエラーが発生しました。";
constexpr char kExcelError[] = "Ｅｘｃｅｌ出力中にエラーが発生しました。";

// A failure of the sheet, told apart from a record that cannot be read.
struct TSheetFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs one call of the sheet writer and rethrows its failure as TSheetFailure, which lets
// StreamExport choose between the Excel and the CSV message.
template <typename Step>
void SheetStep(Step step) {
  try {
    step();
  } catch (const platform::EAbort&) {
    // Caught ahead of the general handler, so an abort keeps its type and StreamExport can end
    // without a message.
    throw;
  } catch (const std::exception& error) {
    throw TSheetFailure(error.what());
  }
}

}  // namespace

// The names are appended directly, so the private folder has to come back with its trailing slash.
std::string DefaultCsvFileName() {
  std::string folder;
  if (platform::UserPrivateFolder(folder) != 0) return {};
  // The private folder belongs to this user alone, so a "CSV" in it that is
  // a real folder was made by this program.
  const std::string csv_folder = folder + "CSV/";
  struct stat status{};
  // lstat does not follow links: a symbolic link or plain file named CSV is refused, and the file
  // then goes into the private folder itself.
  if (::mkdir(csv_folder.c_str(), 0700) == 0 ||
      (errno == EEXIST && ::lstat(csv_folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
    folder = csv_folder;
  }
  return folder + "TMP$$$.CSV";
}

std::string ClaimSheetFile(const std::string& folder, const std::string& name) {
  const std::string base = platform::FileNameFromTitle(name, "Sheet");
  for (int n = 1; n <= 1000; ++n) {
    const std::string path = folder + base + (n == 1 ? "" : "(" + std::to_string(n) + ")") + ".xlsx";
    // Testing for the name and taking it are one step, so two exports cannot claim the same file.
    // Only EEXIST moves on to the next number; another error ends the search at once.
    const int error = platform::CreateFileExclusive(path);
    if (error == 0) return path;
    if (error != EEXIST) return {};
  }
  return {};
}

TLibXGridModel::TLibXGridModel() : CsvFileName(DefaultCsvFileName()) {}

// The switch silences the beep along with the box; a caller then learns of a failure only from the
// return value.
void TLibXGridModel::ExportError(const char* utf8_message) const {
  if (!ShowExportErrors) return;
  platform::MessageBeep();
  platform::MessageDlg(Cp932String::FromUtf8(utf8_message), platform::TMsgDlgType::mtError, platform::mbOK);
}

TExportLine TLibXGridModel::TitleLine() const {
  TExportLine line;
  const std::vector<TGridColumn>& columns = rows_.Columns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].Width <= 0) continue;
    // Settled at the first visible column: with column 0 hidden, c is 1 here and the line starts
    // with a separator. Two hidden columns in front still give only one.
    if (line.Fields.empty()) line.LeadingSeparator = c != 0;
    line.Fields.push_back(TrimCsvCell(columns[c].Title));
  }
  return line;
}

// Keeps one entry per grid column, nulls included, because RecordLine uses the index to see
// whether columns were skipped before the first cell.
std::vector<platform::TField*> TLibXGridModel::ColumnFields(const platform::TDataSet& data_set) const {
  std::vector<platform::TField*> fields;
  for (const TGridColumn& column : rows_.Columns())
    fields.push_back(column.Width > 0 ? data_set.FindField(column.FieldName) : nullptr);
  return fields;
}

// A column without a field gives neither cell nor separator, so later cells move left, while
// TitleLine still writes that column's title.
TExportLine TLibXGridModel::RecordLine(const std::vector<platform::TField*>& fields) const {
  TExportLine line;
  for (std::size_t c = 0; c < fields.size(); ++c) {
    const platform::TField* field = fields[c];
    if (field == nullptr) continue;  // left out, separator and all
    Cp932String text;
    try {
      text = field->DisplayText();
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception&) {
      // Only this cell is dropped, like one without a field; the rest of the record is still
      // exported.
      continue;
    }
    if (line.Fields.empty()) line.LeadingSeparator = c != 0;
    line.Fields.push_back(TrimCsvCell(std::move(text)));
    // Gets one entry for each field pushed, so FromText and Fields share their indexes.
    line.FromText.push_back(field->DataType() == platform::ftString || field->DataType() == platform::ftFixedChar ||
                            field->DataType() == platform::ftWideString);
  }
  return line;
}

// Nothing is read until the returned function runs. It holds this model and the dataset by
// reference, so both must outlive it.
TExportProducer TLibXGridModel::DataSetLines(platform::TDataSet& data_set) const {
  return [this, &data_set](TExportFeed& feed) {
    // Comes before the loop so that an empty dataset still gets its title line and the gauge knows
    // its length.
    feed.Begin(data_set.RecordCount());
    const std::vector<platform::TField*> fields = ColumnFields(data_set);
    TDataSetScan scan(data_set);
    for (data_set.First(); !data_set.Eof(); data_set.Next()) {
      if (!feed.Add(RecordLine(fields))) return;
      feed.Step();
    }
  };
}

int TLibXGridModel::FeedLines(const char* work, const TExportProducer& produce,
                              const std::function<void(TExportLine&&)>& take) const {
  // The gauge shows once the producer knows its length; the title line
  // comes first all the same.
  class TFeed : public TExportFeed {
   public:
    TFeed(const TLibXGridModel& grid, const char* work, const std::function<void(TExportLine&&)>& take)
        : grid_(grid), work_(work), take_(take) {}
    void Begin(int steps) override {
      // Only the first call counts. Add, Step and Finish call Begin(0) themselves, so a producer
      // that never calls it still gets a gauge and the title line.
      if (progress_) return;
      total_ = steps;
      progress_.emplace(Cp932String::FromUtf8(work_), steps);
      if (grid_.ExportTitles) {
        take_(grid_.TitleLine());
        count_ = 1;
      }
    }
    bool Add(TExportLine&& line) override {
      Begin(0);
      // Polled between records: the lines done so far are kept.
      if (cancelled_ || progress_->gauge().Cancelled()) {
        // Stays set, so a producer that carries on after a false has its later lines refused too.
        cancelled_ = true;
        return false;
      }
      take_(std::move(line));
      ++count_;
      return true;
    }
    void Step() override {
      Begin(0);
      progress_->gauge().Step(1);
      if (++done_ % 10 == 0) progress_->gauge().SetCaption(GridProgressText(done_, total_));
    }
    // Writes the last caption, which Step may have skipped: after 25 steps it still shows 20. A
    // cancel after the title and 25 records returns -26.
    int Finish() {
      Begin(0);
      progress_->gauge().SetCaption(GridProgressText(done_, total_));
      return cancelled_ ? -count_ : count_;
    }

   private:
    const TLibXGridModel& grid_;
    const char* work_;
    const std::function<void(TExportLine&&)>& take_;
    // Empty until Begin has run, which is how Begin recognises a second call.
    std::optional<platform::ScopedProgress> progress_;
    int total_ = 0, done_ = 0, count_ = 0;
    bool cancelled_ = false;
  } feed(*this, work, take);
  produce(feed);
  return feed.Finish();
}

// Holds all lines before the real write, since CopyExcel builds its sheet from lines_ afterwards.
// A cancelled run is written as well and returns its negative count.
int TLibXGridModel::CopyCsvFile() {
  lines_.clear();
  platform::TDataSet* data_set = rows_.ActiveDataSet();
  if (data_set == nullptr) {
    ExportError("出力するデータがありません。");
    return 0;
  }
  // An empty file first, so that a file that cannot be written shows before
  // any record is read.
  if (WriteCsvLines(CsvFileName, {}) != 0) {
    ExportError("ＣＳＶファイルが作成できません。");
    return 0;
  }
  int count = 0;
  try {
    count = FeedLines("ＣＳＶ出力", DataSetLines(*data_set), [this](TExportLine&& line) { lines_.push_back(std::move(line)); });
  } catch (const platform::EAbort&) {
    // Drops the partial lines, so that Lines() does not offer half an export.
    lines_.clear();
    return 0;
  } catch (const std::exception&) {
    lines_.clear();
    ExportError(kCsvError);
    return 0;
  }
  if (WriteCsvLines(CsvFileName, lines_) != 0) {
    ExportError(kCsvError);
    return 0;
  }
  return count;
}

TGridSheetStyle TLibXGridModel::SheetStyle() const {
  TGridSheetStyle style;
  // Without a sheet name, "TMP$$$.CSV" gives the sheet name "TMP$$$".
  style.SheetName = SheetName.empty() ? Cp932String(std::filesystem::path(CsvFileName).stem().string()) : SheetName;
  style.PageHeader = !SheetName.empty();
  style.TitleRow = ExportTitles;
  style.AutoFitColumns = AutoFitColumns;
  style.Font = ExcelFont;
  style.BorderWeight = BorderWeight;
  style.BorderColor = BorderColor;
  style.RangeColor = RangeColor;
  style.TitleColor = TitleColor;
  style.Landscape = Landscape;
  return style;
}

bool TLibXGridModel::CopyExcel() {
  sheet_file_name_.clear();
  LastLineCount = CopyCsvFile();
  // Covers both 0 and a cancelled, negative count. CopyCsvFile has already shown any message, so
  // none is added.
  if (LastLineCount < 1) return false;
  std::string path;
  try {
    const TGridSheetStyle style = SheetStyle();
    std::string folder = std::filesystem::path(CsvFileName).parent_path().string();
    if (!folder.empty()) folder += '/';
    path = ClaimSheetFile(folder, style.SheetName.ToUtf8());
    if (path.empty()) throw std::runtime_error("no sheet file");
    WriteGridXlsx(path, lines_, style);
  } catch (const std::exception&) {
    // The claimed file exists from ClaimSheetFile on, so a failed write has to remove it; an empty
    // path means none was claimed.
    if (!path.empty()) std::remove(path.c_str());
    ExportError(kExcelError);
    return false;
  }
  sheet_file_name_ = path;
  ShowWrittenSheet(path);
  return true;
}

// The streamed writer is given its width before the first line, so it is worked out from the
// columns. Marks of {false, true, true} give two cells plus the empty leading one, 3; {true,
// false, true} gives 2.
std::size_t TLibXGridModel::SheetWidth(const std::vector<bool>& has_cell) const {
  // The widest record has a cell for every marked column, as RecordLine
  // takes them; the title line, when there is one, is never narrower.
  std::size_t record = 0;
  bool leading = false;
  for (const bool cell : has_cell) {
    if (!cell) {
      // Only a gap before the first cell counts, matching LeadingSeparator in RecordLine.
      leading = leading || record == 0;
      continue;
    }
    ++record;
  }
  if (leading && record > 0) ++record;
  return std::max(record, ExportTitles ? SheetCellCount(TitleLine()) : 0);
}

bool TLibXGridModel::CopyExcelStreamed(platform::TDataSet& data_set) {
  if (!data_set.Active()) {
    sheet_file_name_.clear();
    lines_.clear();
    LastLineCount = 0;
    ExportError("出力するデータがありません。");
    return false;
  }
  std::vector<bool> has_cell;
  for (const platform::TField* field : ColumnFields(data_set)) has_cell.push_back(field != nullptr);
  return StreamExport(DataSetLines(data_set), SheetWidth(has_cell));
}

bool TLibXGridModel::CopyExcelStreamed(const TExportProducer& produce) {
  std::vector<bool> has_cell;
  // There is no dataset to look fields up in, so each visible column is taken to have a cell.
  for (const TGridColumn& column : rows_.Columns()) has_cell.push_back(column.Width > 0);
  return StreamExport(produce, SheetWidth(has_cell));
}

// Claims both files, sends each line to the CSV and then the sheet, closes the sheet and commits
// the CSV last. Until that commit the previous CSV stays in place, so the failure exits leave it
// unchanged.
bool TLibXGridModel::StreamExport(const TExportProducer& produce, std::size_t width) {
  sheet_file_name_.clear();
  lines_.clear();
  LastLineCount = 0;
  // Both files are made before any record is read, so that one that cannot
  // be written shows first.
  TFileReplacement csv(CsvFileName);
  if (csv.Error() != 0) {
    ExportError("ＣＳＶファイルが作成できません。");
    return false;
  }
  const TGridSheetStyle style = SheetStyle();
  std::string folder = std::filesystem::path(CsvFileName).parent_path().string();
  if (!folder.empty()) folder += '/';
  const std::string path = ClaimSheetFile(folder, style.SheetName.ToUtf8());
  // The common failure exit: removes the claimed sheet, resets the count and returns false for the
  // caller to pass on. A null message ends silently.
  auto failed = [this, &path](const char* utf8_message) {
    if (!path.empty()) std::remove(path.c_str());
    LastLineCount = 0;
    if (utf8_message != nullptr) ExportError(utf8_message);
    return false;
  };
  if (path.empty()) return failed(kExcelError);
  int count = 0;
  try {
    // Declared inside the try so that the writer is destroyed before a handler, or the code below,
    // removes its file.
    std::optional<TGridSheetWriter> sheet;
    SheetStep([&] { sheet.emplace(path, style, width, TSheetKeeping::Streamed); });
    std::string csv_line;
    count = FeedLines("エクセル出力", produce, [&](TExportLine&& line) {
      csv_line.clear();
      AppendCsvLineText(csv_line, line);
      csv_line += "\r\n";
      csv.Append(csv_line);
      SheetStep([&] { sheet->Add(line); });
    });
    // A cancelled or empty export leaves the sheet unfinished, as it is removed below.
    if (count >= 1) SheetStep([&] { sheet->Close(); });
  } catch (const platform::EAbort&) {
    return failed(nullptr);
  } catch (const TSheetFailure&) {
    // Must precede the std::exception handler, which would also catch this type and show the CSV
    // message.
    return failed(kExcelError);
  } catch (const std::exception&) {
    return failed(kCsvError);
  }
  // Cancelled, the CSV keeps the lines done, as CopyCsvFile does.
  if (csv.Commit() != 0) return failed(kCsvError);
  LastLineCount = count;
  // The CSV is already committed here; a cancel after three records with titles leaves -4, the CSV
  // and no sheet.
  if (count < 1) {
    std::remove(path.c_str());
    return false;
  }
  sheet_file_name_ = path;
  ShowWrittenSheet(path);
  return true;
}

// A null field fails both casts and changes nothing, as does a field of another type.
void TLibXGridModel::UsingSet(platform::TField* field, const Cp932String& format) {
  if (auto* number = dynamic_cast<platform::TNumericField*>(field)) {
    number->DisplayFormat = format;
  } else if (auto* date = dynamic_cast<platform::TDateTimeField*>(field)) {
    date->DisplayFormat = format;
  } else {
    return;
  }
  // Makes the grid's rows take up the new format.
  rows_.Reload();
}

}  // namespace app
