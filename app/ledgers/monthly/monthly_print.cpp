/*
 * Prepares the monthly totals as a finished report and shows it in the preview.
 * PrepareMonthlyPrint takes the numbers from the model, records them in the program's print
 * settings, loads the layout, fills in headings, opens the model's query as the row source and
 * runs the report. The query and the display head are needed only until the pages are prepared,
 * and a local guard closes them on every way out.
 */
#include "app/ledgers/monthly/monthly_print.h"

#include <cstdint>
#include <memory>
#include <string>

#include "app/controls/report_layouts_print.h"
#include "app/core/print_options_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

using platform::Cp932String;

namespace monthly_print_steps {

// Light grey behind a large account's row ($00E0E0E0), white elsewhere.
constexpr std::uint32_t kLargeAccountShade = 0xE0E0E0;
constexpr std::uint32_t kPlainShade = 0xFFFFFF;

// The master row's cells, which follow the row height.
constexpr const char* kRowCells[] = {"MemoName", "memoF1", "memoF2",  "memoF3",  "memoF4",  "memoF5",  "memoF6",
                                     "memoF7",   "memoF8", "memoF9", "memoF10", "memoF11", "memoF12", "memoF13"};

// Reads one date of the work head's first row as text. The head is opened only if it was closed
// and is then closed again, so a caller who had it open keeps it open. No row, no such field or a
// null date gives an empty text.
Cp932String PeriodText(TProgram& program, int kind, const char* utf8_field) {
  kura::TKuraTable& head = *program.DM().head;
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  Cp932String text;
  const platform::TField* date = head.IsEmpty() ? nullptr : head.FindField(Cp932String::FromUtf8(utf8_field).bytes());
  if (date != nullptr && !date->IsNull()) program.FormatPeriodDate(kind, text, date->AsDateTime());
  if (!was_open) head.Close();
  return text;
}

// The headings and the look: file name, top margin, row height and font,
// title, shading, period, month headings.
void SetReportTitle(platform::TReport& report, MonthlyPrintModel& model, int row_height, int font_size) {
  TProgram& program = model.Program();
  report.Name = model.ExportFileName();
  report.PageByName("Page1").TopMargin = model.TopMarginMillimetres();
  report.TextByName("memoTitle").Text = Cp932String::FromUtf8(model.TitleText());
  report.SetHeight("ShapeColor", row_height);
  report.SetHeight("MasterData1", row_height);
  // The cells get the same height as their band and the shading shape, so that frames and shade
  // line up at any row spacing.
  for (const char* cell : kRowCells) report.SetHeight(cell, row_height);
  // The account name follows the band's font; the amounts keep their own.
  report.SetFontSize("MemoName", font_size);
  // A balance sheet stands at one day, so it shows the end date alone; the other statements show
  // start and end.
  if (model.Options().Statement == kMonthlyBalanceSheet) {
    report.TextByName("Memokijitu").Text = PeriodText(program, 0, "至期日");
  } else {
    report.TextByName("Memokijitu").Text =
        Cp932String(PeriodText(program, 1, "自期日").bytes() + PeriodText(program, 2, "至期日").bytes());
  }
  ApplyShadingOption(report, model.Options().Shading);
  // The layout numbers the headings from 1 and the captions from 0: MemoPH1 takes
  // MonthCaptions[0], MemoPH12 takes MonthCaptions[11].
  for (int n = 1; n <= 12; ++n)
    report.TextByName("MemoPH" + std::to_string(n)).Text = model.Request().MonthCaptions[n - 1];
  report.TextByName("Memokei").Text = Cp932String::FromUtf8("合　計");
}

}  // namespace monthly_print_steps

platform::TPreparedReport PrepareMonthlyPrint(MonthlyPrintModel& model) {
  using namespace monthly_print_steps;
  // Both conversions can raise, so they come before the print settings are changed or a table is
  // opened.
  const int row_height = model.RowHeightUnits();
  const int font_size = model.FontSizePoints();
  TProgram& program = model.Program();
  // The settings are copied, changed in these places and put back whole, which leaves the other
  // settings as they were.
  TPrintSettings print = program.Print();
  print.PrintOptions[PrintOption::StatementKind] = model.Options().Statement;
  print.PrintRowHeight = row_height;
  print.PrintFontSize = font_size;
  program.SetPrintOptions(print);

  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("ledgers/monthly_totals.json"));
  TDM& dm = program.DM();
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  // The destructor runs after the return value has been built, so the data stays open throughout
  // Prepare. It also runs when a later step throws. A display head that was already open on entry
  // is left open.
  struct CloseAfter {
    MonthlyPrintModel& model;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      model.CloseQuery1();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{model, dm, head_open};
  program.SetHeadDateFormats(0);

  SetReportTitle(*report, model, row_height, font_size);
  kura::TKuraQuery& rows = model.OpenQuery1();
  report->SetDataSet("frxDBDataset1", &rows);
  BindReportHeading(*report, dm);

  // The cast gives null if the layout's object is not a shape; the rows then print without shade
  // changes.
  auto* shape = dynamic_cast<platform::TReportShape*>(&report->ObjectByName("ShapeColor"));
  // Runs before each row and sets the colour both ways, because the one shape serves all rows:
  // FlgA 3 turns it grey, and a following row with FlgA 2 or null must turn it white again.
  report->BandByName("MasterData1").OnBeforePrint = [&rows, shape](platform::TReportBand&,
                                                                   const platform::TReportContext&) {
    const platform::TField* level = rows.FindField("FlgA");
    if (shape != nullptr)
      shape->FillColor =
          level != nullptr && !level->IsNull() && level->AsInteger() == 3 ? kLargeAccountShade : kPlainShade;
  };
  return report->Prepare();
}

void PreviewMonthlyPrint(MonthlyPrintModel& model, QWidget* owner) {
  // The query is already closed when the preview opens, since the preview works on the prepared
  // pages.
  platform::ShowReportPreview(PrepareMonthlyPrint(model), owner);
}

}  // namespace app
