/*
 * Prepares the journal book's pages from the print table WTBL8 and shows them. The rows come from
 * the table and only the page break from the model, so Button1Click must have succeeded first.
 */
#include "app/journal/print/journal_book_print.h"

#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/journal/print/journal_book_model.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"

namespace app {

platform::TPreparedReport PrepareJournalBook(JournalBookModel& model, TProgram& program) {
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout("journal/journal_book.json"));
  TDM& dm = program.DM();
  BindReportHeading(*report, dm);
  report->SetStartNewPage("GroupHeader1", model.PageBreak == 0);
  kura::TKuraQuery rows;
  rows.SetSessionName("BBB");
  rows.SetDatabaseName("WWW");
  rows.SetSQL("Select * From WTBL8 Order By hizuke, SNo, Sub_No");
  rows.Open();
  // The report gets the address of this local query, which therefore stays open until Prepare has
  // returned.
  report->SetDataSet("frxDBDataset1", &rows);
  // DispHead is closed afterwards only if it was opened here, so a caller that had it open finds
  // it open.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  platform::TPreparedReport pages = report->Prepare();
  if (!head_open) dm.DispHead->Close();
  rows.Close();
  return pages;
}

void PreviewJournalBook(JournalBookModel& model, TProgram& program, QWidget* owner) {
  platform::ShowReportPreview(PrepareJournalBook(model, program), owner);
}

}  // namespace app
