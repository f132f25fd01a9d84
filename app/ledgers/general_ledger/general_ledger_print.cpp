/*
 * Runs the ledger layout over the rows waiting in `WTBL2` and sends the finished pages to memory,
 * a printer or a disk spool. The work happens in `RunLedgerReport`, which loads the layout, fills
 * the fixed texts, hooks handlers to the row and group bands and then prepares pages into the sink
 * it was given. The entry points differ in that sink, and a sink or counting callback stops a run
 * by throwing `EAbort`. Spooled pages are the exception: they are printed as stored, with no new
 * run over the table. The rows must already be in `WTBL2` when a run starts.
 */
#include "app/ledgers/general_ledger/general_ledger_print.h"

#include <QFile>
#include <QPrinter>

#include <functional>
#include <map>
#include <memory>
#include <string>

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
#include "platform/report/report_output.h"
#include "platform/report/report_preview_screen.h"
#include "platform/os/silent_abort.h"
#include "platform/report/report_preview.h"
#include "platform/report/report_spool.h"
#include "platform/ui/progress_gauge.h"

namespace app {

using platform::Cp932String;

namespace {

// Amounts above this print a point smaller, so that they fit their cell.
constexpr double kLargeAmount = 999999999;
constexpr double kAmountFontSize = 9;
constexpr double kLargeAmountFontSize = 8;

// The work chart's sub-account names by account and sub-account code.
std::map<std::string, Cp932String> LedgerSubAccountNames() {
  // The key is the account code with the sub-account code appended directly, the same form as
  // `Bumonmei` in a sub-account print, so a ledger's key finds its name without being split. If
  // two rows share a key, the later one wins.
  std::map<std::string, Cp932String> names;
  kura::TKuraTable subs;
  subs.SetSessionName("BBB");
  subs.SetDatabaseName("WWW");
  subs.SetTableName("hojokamoku");
  subs.Open();
  // The table knows its fields by CP932 names, so the UTF-8 literal has to be converted before the
  // lookup.
  const std::string name_field = Cp932String::FromUtf8("補助科目名").bytes();
  for (subs.First(); !subs.Eof(); subs.Next())
    names[subs.FieldByName("kamoku_CD")->AsString().bytes() + subs.FieldByName("hojo_CD")->AsString().bytes()] =
        subs.FieldByName(name_field)->AsString();
  subs.Close();
  return names;
}

// The headings of each ledger of a range print, from its key (`Bumonmei`):
// an account code, or an account and sub-account code.
class LedgerHeadings {
 public:
  // The sub-account table is read once here, and only for modes 2 and 4; in other modes
  // `sub_names_` stays empty and unused.
  LedgerHeadings(TProgram& program, int mode) : fanc_(program.DM()), sub_accounts_(mode == 2 || mode == 4) {
    if (sub_accounts_) sub_names_ = LedgerSubAccountNames();
  }

  // Builds a heading the first time its key is asked for and answers from the cache after that,
  // since a group header can come up repeatedly for one ledger. The returned reference stays valid
  // as more keys are added, because `std::map` does not move its elements.
  const std::pair<Cp932String, Cp932String>& For(const std::string& key) {
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    // Account codes are five characters long: the key "10120001" gives the account "10120", while
    // the sub-account name is looked up under the whole key.
    const std::string code = sub_accounts_ ? key.substr(0, 5) : key;
    const THeadingNames names = fanc_.kamokumei(Cp932String(code));
    Cp932String title;
    if (sub_accounts_) {
      const auto sub = sub_names_.find(key);
      // A sub-account missing from the table gets an empty name, not a null pointer, so its title
      // still has the fifth part, ending in "/】".
      const Cp932String sub_name = sub == sub_names_.end() ? Cp932String() : sub->second;
      title = LedgerPrintTitle(names, &sub_name);
    } else {
      title = LedgerPrintTitle(names, nullptr);
    }
    return cache_[key] = {title, Cp932String(Cp932String::FromUtf8("科目コード").bytes() + code)};
  }

 private:
  TFanc fanc_;
  bool sub_accounts_;
  std::map<std::string, Cp932String> sub_names_;
  std::map<std::string, std::pair<Cp932String, Cp932String>> cache_;
};

// The print into `sink`; `name` receives the report's name.
int RunLedgerReport(TProgram& program, const TLedgerPrintJob& job, const platform::TReportPageSink& sink,
                    std::string& name, const std::function<void(int)>& counted = {}) {
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("ledgers/general_ledger.json"));
  // Set before any page is made, so the caller has the name even if the sink ends the run early.
  name = report->Name;
  report->OnPageCounted = counted;
  TDM& dm = program.DM();
  // The heading table may already be in use by the caller. It is opened only if it was closed, and
  // is closed again only in that case.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  kura::TKuraTable table;
  table.SetName("Table1");
  table.SetSessionName("BBB");
  table.SetDatabaseName("WWW");
  table.SetTableName("WTBL2");
  // Closes the tables on a normal return and also when a sink or callback throws `EAbort` out of
  // `Prepare`. It is declared after `table`, so it is destroyed first and the table still exists
  // when it is closed.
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
  // Dates print through the program's formatter ("yy-mm-dd").
  BindReportHeading(*report, dm);

  const TLedgerPrintRequest& options = job.Options;
  report->TextByName("MemoEdate").Text = LedgerPeriodText(program);
  report->TextByName("Memohoujinmei").Text = program.Settings().CorporationName;
  report->TextByName("MemoBumonmei").Text = program.Department().DeptName;
  report->TextByName("MemoTitle").Text = job.Title;
  report->TextByName("MemokamokuCD").Text = job.CodeLine;
  // `PageNumbers` is a radio index where 0 means "print them", hence the comparison; the other two
  // options are plain flags.
  ApplyLedgerPageOptions(*report, table, {options.NoBreak, options.PageNumbers == 0, options.Duplex}, "Child2");
  table.Open();
  // The band handlers below read their fields from this same table, so they depend on it standing
  // on the row being printed.
  report->SetDataSet("frxDBDataset1", &table);

  // Each row: its shade, its voucher number line, its amounts' size.
  auto& shape = dynamic_cast<platform::TReportShape&>(report->ObjectByName("Shape1"));
  platform::TReportText& voucher = report->TextByName("MemoDenpyou");
  platform::TReportText* amounts[] = {&report->TextByName("MemoLkingaku"), &report->TextByName("MemoRkingaku"),
                                      &report->TextByName("Memozandaka")};
  const char* amount_fields[] = {"Lkingaku", "Rkingaku", "zandaka"};
  // The handlers capture locals by reference. That holds because `Prepare` runs them before this
  // function returns; the report must not outlive it.
  report->BandByName("MasterData1").OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
    shape.FillColor = LedgerRowShade(table);
    const platform::TField* number = table.FieldByName("Denpyou_No");
    const platform::TField* line = table.FieldByName("Sub_No");
    voucher.Text = number->IsNull() ? Cp932String()
                                    : Cp932String(number->AsString().bytes() + "-" +
                                                  (line->IsNull() ? std::string() : line->AsString().bytes()));
    for (int k = 0; k < 3; ++k) {
      const platform::TField* amount = table.FieldByName(amount_fields[k]);
      // The comparison is strict: 999,999,999 keeps size 9 and 1,000,000,000 gets size 8. A null
      // amount keeps the normal size.
      const bool large = !amount->IsNull() && amount->AsFloat() > kLargeAmount;
      // The size is set in both cases because the same text objects serve every row; without that,
      // one large amount would leave the rows after it small.
      amounts[k]->Font.Size = large ? kLargeAmountFontSize : kAmountFontSize;
    }
  };

  // Each ledger of a range print is headed from its own key.
  std::unique_ptr<LedgerHeadings> headings;
  // In mode 0 no group handler is installed, so the title and code line copied from the job above
  // stay for the whole print.
  if (options.Mode != 0) {
    headings = std::make_unique<LedgerHeadings>(program, options.Mode);
    platform::TReportText& title = report->TextByName("MemoTitle");
    platform::TReportText& code_line = report->TextByName("MemokamokuCD");
    report->BandByName("GroupHeader1").OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
      // With no rows there is no key to read, so the texts from the job are left as they are.
      if (table.IsEmpty()) return;
      const auto& heading = headings->For(table.FieldByName("Bumonmei")->AsString().bytes());
      title.Text = heading.first;
      code_line.Text = heading.second;
    };
  }

  return report->Prepare(sink);
}

}  // namespace

int RunGeneralLedgerPrint(TProgram& program, const TLedgerPrintJob& job, const platform::TReportPageSink& sink,
                          const std::function<void(int)>& counted) {
  std::string name;
  return RunLedgerReport(program, job, sink, name, counted);
}

platform::TPreparedReport PrepareGeneralLedgerPrint(TProgram& program, const TLedgerPrintJob& job) {
  platform::TPreparedReport prepared;
  // The sink moves each page into the result, so the whole report is held in memory.
  // `prepared.Name` is filled through the reference argument.
  RunLedgerReport(program, job, [&prepared](platform::TPreparedPage&& page) {
    prepared.Pages.push_back(std::move(page));
  }, prepared.Name);
  return prepared;
}

void PrintGeneralLedgerPages(TProgram& program, const TLedgerPrintJob& job, QPrinter& printer, int first, int last) {
  // Pages 2 to 4 give a gauge of 3 steps. A negative `last` means "to the end", whose length is
  // not known yet, so the gauge gets 0.
  platform::ScopedProgress progress(Cp932String::FromUtf8("印刷しています"), last >= first ? last - first + 1 : 0);
  platform::TReportPrintPages print(printer, first, last);
  bool cancelled = false;
  // `EAbort` also ends the run normally after the last chosen page, so the separate flag is what
  // tells a cancel from a finished print. It is tested for each page made and for each page
  // counted, so a cancel also takes effect during the counting pass.
  auto stop_when_cancelled = [&] {
    if (!progress.gauge().Cancelled()) return;
    cancelled = true;
    throw platform::EAbort();
  };
  try {
    RunGeneralLedgerPrint(
        program, job,
        [&](platform::TPreparedPage&& page) {
          stop_when_cancelled();
          const int printed = print.Printed();
          const bool more = print.AddPage(page);
          // The gauge moves only when the printed count has grown, so a page that is made but not
          // printed does not use up a step.
          if (print.Printed() > printed) progress.gauge().Step(1);
          // Past the last page chosen, no more are made.
          if (!more) throw platform::EAbort();
        },
        [&](int) { stop_when_cancelled(); });
  } catch (const platform::EAbort&) {
  }
  // Reached after a cancel as well, because the exception has been caught. The printer is closed
  // before the file is removed below.
  print.Close();
  // The pages sent to a printer are gone; a file stopped halfway is not left.
  if (cancelled && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
    QFile::remove(printer.outputFileName());
}

void PrintSpooledLedgerPages(const platform::TReportSpool& spool, QPrinter& printer, int first, int last) {
  platform::ScopedProgress progress(Cp932String::FromUtf8("印刷しています"), last >= first ? last - first + 1 : 0);
  bool cancelled = false;
  try {
    platform::PrintSpool(spool, printer, first, last, [&] {
      // The step comes before the cancel test, so the page just reported is counted even when the
      // user has cancelled.
      progress.gauge().Step(1);
      if (!progress.gauge().Cancelled()) return;
      cancelled = true;
      throw platform::EAbort();
    });
  } catch (const platform::EAbort&) {
  }
  // The pages sent to a printer are gone; a file stopped halfway is not left.
  if (cancelled && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
    QFile::remove(printer.outputFileName());
}

void PreviewGeneralLedger(TProgram& program, const TLedgerPrintJob& job, QWidget* owner) {
  // Every ledger of the year runs to thousands of pages: each page goes to
  // the disk spool as it is made while the preview already shows the first,
  // and closing the preview stops the print.
  auto spool = std::make_shared<platform::TReportSpool>("general_ledger");
  // The callback refers to `program` and `job`, so both must live until it has finished. The spool
  // is shared by pointer instead, because the print button's handler keeps using it after the
  // pages are made.
  platform::ShowReportPreview(spool, owner, [&program, &job, spool](platform::TReportPreview& preview) {
    // The print button prints the pages the spool keeps, as they were made.
    preview.SpoolPrint = [spool](QPrinter& printer, int first, int last) {
      PrintSpooledLedgerPages(*spool, printer, first, last);
    };
    // A false answer from the preview ends the run by exception, which passes out of this callback
    // uncaught. It is asked after a page has been added, so the preview can show that page, and
    // also for each counted page, so that closing takes effect before the first page exists.
    auto keep_going = [&preview] {
      if (!preview.SpoolGrew()) throw platform::EAbort();
    };
    RunGeneralLedgerPrint(
        program, job,
        [&](platform::TPreparedPage&& page) {
          spool->AddPage(page);
          keep_going();
        },
        [&](int) { keep_going(); });
  });
}

}  // namespace app
