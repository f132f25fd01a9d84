#include "app/ledgers/ledger_pages_print.h"

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/report/report.h"
#include "platform/report/report_objects.h"

namespace app {

using platform::Cp932String;

Cp932String LedgerPeriodText(TProgram& program) {
  kura::TKuraTable& head = *program.DM().head;
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  Cp932String from, to;
  if (!head.IsEmpty()) {
    const platform::TField* start = head.FindField(Cp932String::FromUtf8("自期日").bytes());
    const platform::TField* end = head.FindField(Cp932String::FromUtf8("至期日").bytes());
    if (start != nullptr && !start->IsNull()) program.FormatPeriodDate(1, from, start->AsDateTime());
    if (end != nullptr && !end->IsNull()) program.FormatPeriodDate(2, to, end->AsDateTime());
  }
  if (!was_open) head.Close();
  return Cp932String(from.bytes() + " " + to.bytes());
}

std::uint32_t LedgerRowShade(const kura::TKuraTable& rows) {
  const platform::TField* flg = rows.FindField("Flg");
  return flg != nullptr && !flg->IsNull() && flg->AsInteger() == 1 ? kMonthRowShade : kPlainRowShade;
}

void ApplyLedgerPageOptions(platform::TReport& report, const kura::TKuraTable& rows, const TLedgerPageOptions& options,
                            const char* child) {
  report.SetStartNewPage("GroupHeader1", !options.NoBreak);
  report.SetVisible("SysMemo1", options.PageNumbers);
  if (!options.Duplex) return;
  // Two-sided printing: a ledger that ends on a front (odd) page leaves its
  // back empty, so that the next ledger starts on a front page.
  platform::TReportBand& band = report.BandByName(child);
  report.BandByName("GroupFooter1").OnAfterPrint = [&band, &rows](platform::TReportBand&,
                                                                  const platform::TReportContext& context) {
    // The last ledger needs no empty back page after it.
    band.StartNewPage = context.Page % 2 == 1 && !rows.Eof();
  };
}

}  // namespace app
