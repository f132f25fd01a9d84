#include "app/journal/print/voucher_print.h"

#include <map>
#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/journal/print/voucher_marks.h"
#include "app/journal/print/voucher_marks_print.h"
#include "app/journal/print/voucher_sum_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

// The page of a line within its voucher on the seven-row forms, taken by the
// heading from the page's first row.
constexpr char kVoucherRows[] =
    "Select WTBL8.*, (Sub_No - 1) / 7 + 1 As pageNo From WTBL8 Order By SNo1, SNo2";

// The slip with kind marks reads the vouchers, their lines and their sums.
// The report follows no master-detail links, so the lines of every voucher
// run in one dataset in the vouchers' order and the sums are found by the
// voucher number where they print.
constexpr char kMarksVouchers[] = "Select Distinct SNo From WTBL8 Order By SNo";
constexpr char kMarksLines[] = "Select * From WTBL8 Order By SNo, Sub_No";
constexpr char kMarksSums[] = "Select SNo, Sum(Lkingaku), Sum(Rkingaku) From WTBL8 Group By SNo Order By SNo";

void OpenWorkQuery(kura::TKuraQuery& query, const char* sql) {
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL(sql);
  query.Open();
}

}  // namespace

const char* VoucherLayoutFile(int layout) {
  switch (layout) {
    case 2: return "journal/voucher_20rows.json";
    case 3: return "journal/voucher_a5.json";
    case 4: return "journal/voucher_b5.json";
    case 5: return "journal/voucher_slip.json";
    case 6: return "journal/voucher_marks.json";
    default: return "journal/voucher_7rows.json";
  }
}

platform::TPreparedReport PrepareVoucherPrint(const TVoucherPreview& preview, TProgram& program) {
  RegisterVoucherSumObject();
  RegisterVoucherMarkObject();
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout(VoucherLayoutFile(preview.Layout)));
  TDM& dm = program.DM();
  BindReportHeading(*report, dm);
  // Layout 1 runs two voucher pages to a sheet and the slips of layout 5 run
  // on down the sheet; every other layout gives each its own sheet.
  report->SetStartNewPage("GroupHeader1", preview.Layout != 1 && preview.Layout != 5);
  if (preview.Layout == 2) {
    report->SetVisible("PageFooter1", preview.Options.Receipt == 0);
    const std::string& product = program.Settings().ProductCode.bytes();
    report->SetVisible("memo_Head2", product == "vesM7K2" || product == "vesM7K3");
  }
  platform::TReportText& date = report->TextByName("memoDate");
  date.FormatKind = platform::TReportFormatKind::Date;
  date.Format = Cp932String::FromUtf8(program.Settings().DateDisplayMode == 0 ? "ggee\"年\"mm\"月\"dd\"日\""
                                                                                : "yyyy\"年\"mm\"月\"dd\"日\"");
  platform::TReportText& department = report->TextByName("memo15");
  if (preview.TotalName) {
    department.Kind = platform::TReportTextKind::Text;
    department.FieldName.clear();
    department.Text = Cp932String::FromUtf8("合　計");
  }
  if (preview.Layout == 6) {
    // 摘要名上段 puts the first description line on top, 摘要名下段 the second.
    platform::TReportText& upper = report->TextByName("memotekiyouA");
    platform::TReportText& lower = report->TextByName("memotekiyouB");
    const bool first_on_top = preview.Options.Counterpart == 0;
    upper.FieldName = first_on_top ? "tekiyou1" : "tekiyou2";
    lower.FieldName = first_on_top ? "tekiyou2" : "tekiyou1";
  }
  if (preview.FontSize && preview.Layout != 6) {
    report->TextByName("memo24").Font.Size = *preview.FontSize;
    report->TextByName("memo24b").Font.Size = *preview.FontSize;
  }
  kura::TKuraQuery rows, vouchers, sums;
  if (preview.Layout == 6) {
    OpenWorkQuery(vouchers, kMarksVouchers);
    OpenWorkQuery(rows, kMarksLines);
    OpenWorkQuery(sums, kMarksSums);
    report->SetDataSet("frxDBDataset6a", &vouchers);
    report->SetDataSet("frxDBDataset6b", &rows);
    report->SetDataSet("frxDBDataset6c", &sums);
    // The marks follow each line's accounts, worked out before the run.
    SetVoucherMarks(*report, {"ShapeA", "ShapeB", "ShapeC"},
                    std::make_shared<const std::map<int, unsigned>>(ReadVoucherMarks()));
  } else {
    OpenWorkQuery(rows, kVoucherRows);
    report->SetDataSet("frxDBDataset1", &rows);
  }
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  platform::TPreparedReport pages = report->Prepare();
  if (!head_open) dm.DispHead->Close();
  return pages;
}

void PreviewVoucherPrint(const TVoucherPreview& preview, TProgram& program, QWidget* owner) {
  platform::ShowReportPreview(PrepareVoucherPrint(preview, program), owner);
}

}  // namespace app
