/*
 * Turns one print button of the trial balance into finished pages, and can show them in the
 * preview. PrepareTrialBalancePrint gets the button's plan, loads its layout, has the model open
 * the queries, binds them and applies the options and headings. While the pages are prepared, a
 * handler on the master band colours the current account's row and, where sub-rows show, moves the
 * detail query to that account. The queries must therefore stay open until the pages exist.
 */
#include "app/ledgers/trial_balance/trial_balance_print.h"

#include <memory>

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

namespace {

// Light grey behind a large account's row ($00E0E0E0), white elsewhere.
constexpr std::uint32_t kLargeAccountShade = 0xE0E0E0;
constexpr std::uint32_t kPlainShade = 0xFFFFFF;

// Formats one date from the first row of the head table. An empty table, an absent field or a null
// date gives empty text. A table that was already open stays open, but is left on its first row.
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

// The headings: margin, font size, row height, title and period.
void SetReportTitle(platform::TReport& report, TrialBalancePrintModel& model, int row_height, int font_size) {
  TProgram& program = model.Program();
  report.SetLeftMargin("page1", model.LeftMarginMillimetres());
  report.SetFontSize("masterData1", font_size);
  report.SetHeight("Shapecolor", row_height);
  // The row follows its shape, so that 行間隔 spaces the rows.
  report.SetHeight("masterData1", row_height);
  report.TextByName("memoTitle").Text = Cp932String::FromUtf8(TrialBalanceTitle(
      TrialBalanceStatementText(model.Options().Statement), program.VoucherModes().AdjustVoucherMode));
  program.SetHeadDateFormats(0);
  report.TextByName("memoStart").Text = PeriodText(program, 1, "自期日");
  report.TextByName("memoEnd").Text = PeriodText(program, 2, "至期日");
}

}  // namespace

platform::TPreparedReport PrepareTrialBalancePrint(TrialBalancePrintModel& model, TTrialBalanceButton button) {
  // Both texts are converted before SetPrintOptions, so a bad number leaves the program's print
  // settings as they were.
  const int row_height = model.RowHeightUnits();
  const int font_size = model.FontSizePoints();
  TTrialBalancePrintPlan plan;
  if (!TrialBalancePlanFor(button, model.Options().Statement, plan)) return {};
  TProgram& program = model.Program();
  TPrintSettings print = program.Print();
  print.PrintRowHeight = row_height;
  print.PrintFontSize = font_size;
  program.SetPrintOptions(print);

  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout(plan.Layout));
  TDM& dm = program.DM();
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  // Closes on every way out, including an exception from the layout or a query. On a normal return
  // the result of Prepare is built first, so the rows are still there while the pages are made. A
  // heading that was open on entry stays open.
  struct CloseAfter {
    TrialBalancePrintModel& model;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      model.CloseQueries();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{model, dm, head_open};

  // The result can be ignored: TrialBalancePlanFor has already accepted the same button and
  // statement above.
  model.OpenMaster(button, plan);
  report->SetDataSet(plan.Master, &model.Query(plan.Master));
  if (!plan.Detail.empty()) {
    report->SetDataSet(plan.Detail, &model.Query(plan.Detail));
    report->SetVisible("Child1", plan.ChildShown);
  }
  const TTrialBalancePrintOptions& options = model.Options();
  ApplyZeroPrintOption(*report, plan.Memos, options.ZeroAmounts);
  ApplyPageBreakOption(*report, options.PageBreak);
  SetReportTitle(*report, model, row_height, font_size);
  ApplyShadingOption(*report, options.Shading);
  BindReportHeading(*report, dm);

  auto* shape = dynamic_cast<platform::TReportShape*>(&report->ObjectByName("ShapeColor"));
  kura::TKuraQuery& master = model.Query(plan.Master);
  // Captures locals by reference, which holds because Prepare runs the handler before this
  // function returns.
  report->BandByName("masterData1").OnBeforePrint = [&model, &master, plan, shape, &report](
                                                         platform::TReportBand&, const platform::TReportContext&) {
    // Only FlgA equal to 3 is shaded, while the row filter counts 3 and above as large. White is
    // set explicitly because the same shape object serves each row and would otherwise keep the
    // grey.
    const platform::TField* large = master.FindField("FlgA");
    if (shape != nullptr)
      shape->FillColor = large != nullptr && !large->IsNull() && large->AsInteger() == 3 ? kLargeAccountShade
                                                                                          : kPlainShade;
    if (plan.ChildShown) {
      model.MoveDetail(plan);
      // A fresh detail query has fields of its own: the report finds them anew.
      report->SetDataSet(plan.Detail, &model.Query(plan.Detail));
    }
  };
  return report->Prepare();
}

void PreviewTrialBalance(TrialBalancePrintModel& model, TTrialBalanceButton button, QWidget* owner) {
  platform::TPreparedReport pages = PrepareTrialBalancePrint(model, button);
  // A button the statement lacks, such as B2 on the balance sheet, ends here without a preview.
  if (pages.PageCount() == 0) return;
  platform::ShowReportPreview(pages, owner);
}

}  // namespace app
