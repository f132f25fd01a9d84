/*
 * Turns the stored borrowings into prepared report pages and shows them. The print rows are
 * written to a work table first, and the same step returns the sums by class, by term and in
 * total. The report then walks the work table, while band handlers look up the sums belonging to
 * the current row and put them on the footer texts. The handlers refer to local variables, so the
 * pages must be prepared before the function returns.
 */
#include "app/statements/schedules/borrowing_schedule_print.h"

#include <memory>
#include <string>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "app/statements/schedules/borrowing_print_rows.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

// The sums of one footer on its texts.
void ShowSums(platform::TReport& report, const std::string& prefix, const TBorrowingSums& sums) {
  // The prefix selects the footer: "QRLabelClass" and "Kisyukin" address the text
  // "QRLabelClassKisyukin". Each footer in the layout therefore needs all six names.
  report.TextByName(prefix + "Kisyukin").Text = BorrowingAmountText(sums.kisyukin);
  report.TextByName(prefix + "Rkin2").Text = TransferMark(BorrowingAmountText(sums.Rkin2));
  report.TextByName(prefix + "Rkin").Text = BorrowingAmountText(sums.Rkin);
  report.TextByName(prefix + "Lkin2").Text = TransferMark(BorrowingAmountText(sums.Lkin2));
  report.TextByName(prefix + "Lkin").Text = BorrowingAmountText(sums.Lkin);
  report.TextByName(prefix + "Zankin").Text = BorrowingAmountText(sums.zankin);
}

// A missing field or a null value counts as 0, so the caption and sum lookups always get a number.
int IntegerOf(const platform::TField* field) {
  return field == nullptr || field->IsNull() ? 0 : static_cast<int>(field->AsInteger());
}

}  // namespace

platform::TPreparedReport PrepareBorrowingSchedule(TProgram& program, const TBorrowingPrintOptions& options) {
  // Must come before rows.Open below, since it fills the table that the report reads.
  const TBorrowingPrintRows sums = WriteBorrowingPrintRows();
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("statements/borrowings_schedule.json"));
  TDM& dm = program.DM();
  kura::TKuraTable rows;
  PointTable(rows, "WWW", kBorrowingPrintTable);
  // Remembered so that DispHead is left as it was found: it is closed at the end only if it was
  // opened here.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  // Closes the tables on every way out, including an exception. Declared after rows and the
  // report, it is destroyed before them, and only after Prepare has produced the result.
  struct CloseAfter {
    kura::TKuraTable& rows;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      rows.Close();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{rows, dm, head_open};
  program.SetHeadDateFormats(0);
  BindReportHeading(*report, dm);
  report->ObjectByName("QRDBTextCorporation").Visible = options.CorporationName;
  report->ObjectByName("QRSysDataPage").Visible = options.PageNumbers;
  report->SetVariable("FirstPage", platform::TVariant(options.FirstPage));
  rows.Open();
  report->SetDataSet(kBorrowingPrintTable, &rows);

  // A lender class whose last row is an account row ("999") prints no
  // subtotal; the footer follows the row the group ends on.
  platform::TReportBand& class_footer = report->BandByName("GroupFooterB");
  report->BandByName("DetailBand1").OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
    // Set anew on each detail row, which also turns the footer back on after a group that ended on
    // "999".
    class_footer.Visible = rows.FieldByName("hojo_CD")->AsString().bytes() != "999";
  };
  class_footer.OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
    report->TextByName("QRLabelClassCaption").Text = LenderClassCaption(IntegerOf(rows.FieldByName("B")));
    // The caption follows B but the sum follows G2, so two groups can share a caption and keep
    // separate sums, such as 1,200,000 under one term and 50,000 under another. A key without sums
    // prints as zeros.
    const auto found = sums.classes.find(IntegerOf(rows.FieldByName("G2")));
    ShowSums(*report, "QRLabelClass", found == sums.classes.end() ? TBorrowingSums() : found->second);
  };
  report->BandByName("GroupFooterA").OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
    report->TextByName("QRLabelTermCaption").Text = TermCaption(IntegerOf(rows.FieldByName("A")));
    const auto found = sums.terms.find(IntegerOf(rows.FieldByName("G1")));
    ShowSums(*report, "QRLabelTerm", found == sums.terms.end() ? TBorrowingSums() : found->second);
  };
  // The total does not depend on the current row, so it is set once, without a handler.
  ShowSums(*report, "QRLabelTotal", sums.total);
  return report->Prepare();
}

void PreviewBorrowingSchedule(TProgram& program, const TBorrowingPrintOptions& options, QWidget* owner) {
  // The pages are complete and the tables closed again before the preview opens.
  platform::ShowReportPreview(PrepareBorrowingSchedule(program, options), owner);
}

}  // namespace app
