/*
 * Turns the ledger rows in WTBL2B into a finished report. It loads the layout, fills the fixed
 * texts from the program and the job, then installs handlers that run while Prepare walks the
 * table, shading rows and heading each group. Those handlers refer to local variables, so
 * preparation has to finish before the function returns. The preview receives the prepared pages
 * and no longer needs the table.
 */
#include "app/ledgers/fund_ledger/fund_ledger_print.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/controls/report_layouts_print.h"
#include "app/journal/entry/heading_names.h"
#include "app/ledgers/ledger_pages_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

using platform::Cp932String;

platform::TPreparedReport PrepareFundLedgerPrint(TProgram& program, const TFundLedgerPrintJob& job) {
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout("ledgers/fund_ledger.json"));
  TDM& dm = program.DM();
  // Remembered so that a heading dataset the caller already had open stays open afterwards.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  kura::TKuraTable table;
  table.SetName("Table1");
  table.SetSessionName("BBB");
  table.SetDatabaseName("WWW");
  table.SetTableName("WTBL2B");
  // Code comes first so that the rows of one fund line lie together and form one group; SNo orders
  // them within it.
  table.SetIndexFieldNames("Code;SNo");
  // Closes the datasets on a normal return and when a step below throws. Declared after the table,
  // so it is destroyed while the table still exists.
  struct CloseAfter {
    kura::TKuraTable& table;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      table.Close();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{table, dm, head_open};
  program.SetHeadDateFormats(0);
  BindReportHeading(*report, dm);

  const TFundLedgerPrintRequest& options = job.Options;
  report->TextByName("MemoEdate").Text = LedgerPeriodText(program);
  report->TextByName("Memohoujinmei").Text = program.Settings().CorporationName;
  report->TextByName("MemoBumonmei").Text = program.Department().DeptName;
  report->TextByName("MemoTitle").Text = job.Title;
  report->TextByName("MemokamokuCD").Text = job.CodeLine;
  report->TextByName("MemoUnrouted").Text = job.Unrouted;
  // Without unrouted amounts the whole band is hidden, not just its text.
  report->BandByName("SummaryUnrouted").Visible = !job.Unrouted.empty();
  ApplyLedgerPageOptions(*report, table, {options.NoBreak, options.PageNumbers == 0, options.Duplex}, "Child1");
  table.Open();
  report->SetDataSet("frxDBDataset1", &table);

  // Each row: its shade and its voucher number line.
  auto& shape = dynamic_cast<platform::TReportShape&>(report->ObjectByName("Shape1"));
  platform::TReportText& voucher = report->TextByName("MemoDenpyou");
  // Runs once per row during Prepare, when the table stands on the row being printed. The two
  // objects are looked up beforehand and refilled each time.
  report->BandByName("MasterData1").OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
    shape.FillColor = LedgerRowShade(table);
    const platform::TField* number = table.FieldByName("Denpyou_No");
    const platform::TField* line = table.FieldByName("denpyou_Sub");
    voucher.Text = number->IsNull() ? Cp932String()
                                    : Cp932String(number->AsString().bytes() + "-" +
                                                  (line->IsNull() ? std::string() : line->AsString().bytes()));
  };

  // Each line of a range or all print is headed from its own number.
  TFanc fanc(dm);
  // Keeps title and code line by line number, so a header that is printed again needs no second
  // name lookup.
  std::map<std::string, std::pair<Cp932String, Cp932String>> headings;
  // In mode 0 no handler is installed, and the job's own title and code line set above stand.
  if (options.Mode != 0) {
    platform::TReportText& title = report->TextByName("MemoTitle");
    platform::TReportText& code_line = report->TextByName("MemokamokuCD");
    report->BandByName("GroupHeader1").OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
      // An empty selection has no current row to take a code from.
      if (table.IsEmpty()) return;
      const Cp932String code = table.FieldByName("Code")->AsString();
      auto found = headings.find(code.bytes());
      if (found == headings.end())
        found = headings
                    .emplace(code.bytes(), std::make_pair(FundLedgerPrintTitle(fanc.kamokumei2(code)),
                                                          FundLedgerPrintCodeLine(code)))
                    .first;
      title.Text = found->second.first;
      code_line.Text = found->second.second;
    };
  }
  // Must stay inside this function: the handlers use the table, the map and the name lookup, which
  // end with it.
  return report->Prepare();
}

void PreviewFundLedger(TProgram& program, const TFundLedgerPrintJob& job, QWidget* owner) {
  platform::ShowReportPreview(PrepareFundLedgerPrint(program, job), owner);
}

}  // namespace app
