/*
 * Builds a finished report from a layout, the work header and a filtered read of `kihonkin`, and
 * hands it to the preview window. The heading, the optional texts and the period are set first,
 * then the rows are opened and the dash rule attached, because the final `Prepare` walks the rows
 * with all of that in force. The header tables belong to the program's data module, so on return
 * they are open or closed as they were found.
 */
#include "app/statements/schedules/basic_fund_journal_print.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "app/statements/schedules/basic_fund_journal_rows.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

// The work header's period bound without its time, as the period memo
// prints it.
Cp932String FundPeriodText(TProgram& program, int kind, const char* utf8_field) {
  kura::TKuraTable& head = *program.DM().head;
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  Cp932String text;
  // An empty header table, an absent field or a null date gives an empty text; the period memo
  // still keeps its two lines.
  const platform::TField* date = head.IsEmpty() ? nullptr : head.FindField(Cp932String::FromUtf8(utf8_field).bytes());
  if (date != nullptr && !date->IsNull())
    program.FormatPeriodDate(kind, text, std::floor(date->AsDateTime()));
  if (!was_open) head.Close();
  return text;
}

int FundFlagOf(const platform::TField* field) {
  return field == nullptr || field->IsNull() ? 0 : static_cast<int>(field->AsInteger());
}

}  // namespace

platform::TPreparedReport PrepareBasicFundJournal(TProgram& program, const TFundJournalPrintOptions& options) {
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("statements/basic_fund_journal.json"));
  TDM& dm = program.DM();
  kura::TKuraTable rows;
  PointTable(rows, "WWW", kFundJournalTable);
  rows.SetReadOnly(true);
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  // The destructor runs on a normal return and when something below throws, so the rows are closed
  // and `DispHead` is closed again if it was opened here.
  struct CloseAfter {
    kura::TKuraTable& rows;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      rows.Close();
      rows.SetFiltered(false);
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{rows, dm, head_open};
  BindReportHeading(*report, dm);
  report->ObjectByName("MemoHoujinmei").Visible = options.CorporationName;
  report->ObjectByName("SysMemo1").Visible = options.PageNumbers;
  report->TextByName("SysMemo1").Text = Cp932String::FromUtf8("- " + options.PageText + " -");
  report->TextByName("memokijitu").Text =
      Cp932String(FundPeriodText(program, 1, "自期日").bytes() + "\n" + FundPeriodText(program, 2, "至期日").bytes());
  rows.SetFilterText(Cp932String(FundJournalFilter(options.Funds)));
  rows.SetFiltered(true);
  rows.Open();
  report->SetDataSet("frxDBDataset1", &rows);

  // The dashes by the row's mark.
  platform::TReportPrintable& required_dash = report->ObjectByName("MemoHi1");
  platform::TReportPrintable& pending_dash = report->ObjectByName("MemoHi2");
  // Mark 1 shows both dashes, 2 shows only `MemoHi1`, and any other value shows neither. The
  // lambda holds references to locals, so `Prepare` has to run in this function while they exist.
  report->BandByName("MasterData1").OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
    const int mark = FundFlagOf(rows.FieldByName("P1"));
    required_dash.Visible = mark == 1 || mark == 2;
    pending_dash.Visible = mark == 1;
  };
  return report->Prepare();
}

void PreviewBasicFundJournal(TProgram& program, const TFundJournalPrintOptions& options, QWidget* owner) {
  platform::ShowReportPreview(PrepareBasicFundJournal(program, options), owner);
}

}  // namespace app
