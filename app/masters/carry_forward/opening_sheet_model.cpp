/*
 * Turns the dialog's texts into one print run. The numbers are checked first, then the
 * department's rows are read, paired and written to the work table, and that table is reopened in
 * SNo order for the printer. The work table has to be complete before it is opened, because the
 * printer reads its lines from there and not from memory.
 */
#include "app/masters/carry_forward/opening_sheet_model.h"

#include <charconv>

#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

// Accepts a text only if all of it is one int: "5" and "-3" pass, while "", " 5", "+5", "5mm" and
// a number too large for int give nullopt.
std::optional<int> SheetWholeNumber(const Cp932String& text) {
  const std::string& bytes = text.bytes();
  int value = 0;
  const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
  if (bytes.empty() || error != std::errc() || end != bytes.data() + bytes.size()) return std::nullopt;
  return value;
}

}  // namespace

OpeningSheetModel::OpeningSheetModel(TProgram& program, TOpeningSheetPrinter& printer)
    : program_(program), printer_(printer) {}

void OpeningSheetModel::Button1Click() {
  const std::optional<int> row_height = SheetWholeNumber(RowHeight);
  const std::optional<int> font_size = SheetWholeNumber(FontSize);
  if (!row_height || !font_size) {
    const Cp932String& bad = !row_height ? RowHeight : FontSize;
    platform::ShowMessage(Cp932String("'" + bad.bytes() + "'" + Cp932String::FromUtf8(" は整数ではありません。").bytes()));
    return;
  }
  // A database error leaves the button disabled until the dialog closes.
  print_enabled_ = false;
  kura::TKuraTable source;
  const std::vector<TSheetSource> rows = ReadSheetSources(source, program_.Department().DeptIndex);
  WriteOpeningSheetTable(PairOpeningSheet(rows, Options, OpeningVariantOf(program_.Settings().ProductCode.bytes())));
  TOpeningSheetJob job;
  job.RowHeightMm = *row_height;
  job.FontSize = *font_size;
  // Unlike the other two boxes, an unreadable margin does not stop the print; it counts as 0.
  job.LeftMarginMm = SheetWholeNumber(LeftMargin).value_or(0);
  kura::TKuraTable lines;
  PointTable(lines, "WWW", kOpeningSheetTable);
  lines.SetIndexFieldNames("SNo");
  TDM& dm = program_.DM();
  dm.DispHead->Open();
  lines.Open();
  // Both data sets are closed whether or not the printer throws. The button is enabled again
  // before the rethrow, so a failed preview can be tried again.
  try {
    printer_.PrintSheet(lines, job);
  } catch (...) {
    lines.Close();
    dm.DispHead->Close();
    print_enabled_ = true;
    throw;
  }
  lines.Close();
  dm.DispHead->Close();
  print_enabled_ = true;
}

}  // namespace app
