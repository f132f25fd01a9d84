/*
 * Turns the rows of `koteimeisai` into prepared pages by way of a JSON layout, and hands them to
 * the preview. The model runs its Button1Click first and then supplies the print options, after
 * which the filtered table is bound to the layout as "Query1". Two handlers work while the pages
 * are being prepared: one chooses between amount and diagonal for a detail row, the other writes
 * the page number. Both refer to objects local to the preparing function, so Prepare has to run
 * before it returns.
 */
#include "app/statements/schedules/fixed_asset_schedule_print.h"

#include <memory>
#include <string>

#include <QPainter>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "app/statements/schedules/fixed_asset_schedule_model.h"
#include "app/statements/schedules/property_inventory_fields.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_error.h"
#include "platform/report/report_preview_screen.h"
#include "platform/report/report_printer.h"

namespace app {

using platform::Cp932String;

namespace {

// A rule across its box from the bottom-left to the top-right corner: the
// mark of an accumulated-depreciation cell that has nothing to show.
class TRisingDiagonal : public platform::TReportPrintable {
 public:
  platform::TReportPen Pen;
  void Print(platform::TReportPrinter& printer, double ox, double oy) const override {
    if (!Enabled) return;
    QPainter& painter = printer.Canvas();
    painter.setPen(Pen.ToQPen(printer.ScaleX()));
    painter.drawLine(QPointF(printer.XPos(ox + Size.Left), printer.YPos(oy + Size.Top + Size.Height)),
                     QPointF(printer.XPos(ox + Size.Left + Size.Width), printer.YPos(oy + Size.Top)));
  }
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TRisingDiagonal>(*this); }
};

// Puts a rising diagonal in place of the layout's line `name` on `band`.
TRisingDiagonal& RiseDiagonal(platform::TReportBand& band, const char* name) {
  // Iterates by reference because the slot itself is overwritten with the new object. Name, box
  // and pen are copied before that assignment, since it may release the old line that `line`
  // points to.
  for (auto& object : band.Objects) {
    auto* line = dynamic_cast<platform::TReportLine*>(object.get());
    if (line == nullptr || object->Name != name) continue;
    auto diagonal = std::make_shared<TRisingDiagonal>();
    diagonal->Name = line->Name;
    diagonal->Size = line->Size;
    diagonal->Pen = line->Pen;
    object = diagonal;
    return *diagonal;
  }
  // A layout without the named line stops the print here instead of leaving the cells unmarked.
  throw platform::EReportError(std::string("no line ") + name);
}

}  // namespace

platform::TPreparedReport PrepareFixedAssetSchedule(TProgram& program, FixedAssetScheduleModel& model) {
  model.Button1Click();
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("statements/fixed_asset_schedule.json"));
  report->Name = Cp932String::FromUtf8("固定資産明細表").bytes();
  TDM& dm = program.DM();
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  kura::TKuraTable rows;
  PointTable(rows, "AAA", "koteimeisai");
  rows.SetIndexFieldNames("code");
  // The screen's rows without the group totals, which name the groups.
  rows.SetFilterText(Cp932String::FromUtf8(std::string("(") + kFixedAssetRowFilter + ") and FlgA<>2"));
  rows.SetFiltered(true);
  // Declared after `rows`, so it is destroyed first and closes a table that still exists, also
  // when a later step throws. DispHead is closed only if it was opened here; a caller that had it
  // open finds it open.
  struct CloseAfter {
    kura::TKuraTable& table;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      table.Close();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{rows, dm, head_open};
  program.SetHeadDateFormats(0);
  BindReportHeading(*report, dm);
  report->ObjectByName("QRDBTextHoujin").Enabled = model.CorporationShown();
  rows.Open();
  report->SetDataSet("Query1", &rows);

  platform::TReportBand& detail = report->BandByName("DetailBand1");
  TRisingDiagonal& diagonal = RiseDiagonal(detail, "DiagonalLine");
  platform::TReportPrintable& accumulated = report->ObjectByName("QRDBText_ruikei");
  // The same two objects serve each detail row, so both states are set every time; otherwise a row
  // would inherit the choice made for the row before. Only a `ruikeikubun` of 1 shows the amount.
  detail.OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
    const bool folded = schedule_fields::Integer(rows.FieldByName("ruikeikubun")) == 1;
    accumulated.Visible = true;
    if (auto* text = dynamic_cast<platform::TReportText*>(&accumulated)) text->Enabled = folded;
    diagonal.Visible = !folded;
  };

  platform::TReportText& page_number = report->TextByName("QRLabelPage");
  page_number.Enabled = model.PageNumbersShown();
  const int first_page = model.FirstPage();
  report->BandByName("PageFooter1").OnBeforePrint = [&page_number, first_page](platform::TReportBand&,
                                                                               const platform::TReportContext& context) {
    // With a first page of 7, the report's page 1 prints 1 + 7 - 1 = 7, as "- 7 -".
    page_number.Text = Cp932String("- " + std::to_string(context.Page + first_page - 1) + " -");
  };
  return report->Prepare();
}

void PreviewFixedAssetSchedule(TProgram& program, FixedAssetScheduleModel& model, QWidget* owner) {
  platform::ShowReportPreview(PrepareFixedAssetSchedule(program, model), owner);
}

}  // namespace app
