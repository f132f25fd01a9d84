#pragma once
// The one drawing back end: every output draws the prepared pages through
// QPainter with a TReportPrinter, so that the preview, the paper, the PDF
// and the test images show the same thing.

#include <QImage>

#include <memory>
#include <string>

#include "platform/report/report.h"

class QPrinter;
class QWidget;

namespace platform {

// Draws page `index` (from 0) on the printer's canvas.
void DrawReportPage(const TPreparedReport& report, int index, TReportPrinter& printer);
void DrawReportPage(const TPreparedPage& page, TReportPrinter& printer);

// Page `index` as a white image of `dpi` dots per inch.
QImage RenderReportPage(const TPreparedReport& report, int index, double dpi);
QImage RenderReportPage(const TPreparedPage& page, double dpi);

// A PDF with the fonts embedded, written a page at a time as the pages are
// made, so that a long report never stands whole in memory. EReportError
// naming the file when it cannot be written.
class TReportPdfFile {
 public:
  TReportPdfFile(std::string path, std::string title);
  ~TReportPdfFile();
  TReportPdfFile(const TReportPdfFile&) = delete;
  TReportPdfFile& operator=(const TReportPdfFile&) = delete;

  void AddPage(const TPreparedPage& page);
  // Ends the file; a file without pages holds one blank page.
  void Close();
  int PageCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Pages printed on a printer (which the caller has set up) as they are made,
// so that a long report never stands whole in memory: those of first..last
// (from 0; a negative last runs to the end) are drawn, the others passed
// over. EReportError when the printer cannot be opened.
class TReportPrintPages {
 public:
  TReportPrintPages(QPrinter& printer, int first = 0, int last = -1);
  ~TReportPrintPages();
  TReportPrintPages(const TReportPrintPages&) = delete;
  TReportPrintPages& operator=(const TReportPrintPages&) = delete;

  // Prints the page when it is in range; false once the last page is
  // printed, when no page after it would be.
  bool AddPage(const TPreparedPage& page);
  // The pages printed so far.
  int Printed() const;
  // Ends the print.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The title a person reads on the page: its largest text (the topmost of
// equals), half- and full-width blanks taken out ("消 費 収 支 計 算 書" is
// "消費収支計算書"), UTF-8; empty when the page prints no text.
std::string ReportPageTitle(const TPreparedPage& page);

// The name of the report's job in the printer queue, which the print
// dialog also offers as the file name of a print to a file: the title of
// its first page made a file name (FileNameFromTitle: "/" becomes "／"),
// or "帳票" for a report without text.
std::string PrintJobName(const TPreparedReport& report);
std::string PrintJobName(const std::string& first_page_title);

// Writes the pages as a PDF with the fonts embedded; EReportError naming the
// file when it cannot be written.
void ExportReportPdf(const TPreparedReport& report, const std::string& path);

// Prints every page (or pages from..to, from 1; 0 for all) on the printer,
// which the caller has set up; a job the caller left unnamed is named after
// the report's title.
void PrintReport(const TPreparedReport& report, QPrinter& printer, int from_page = 0, int to_page = 0);

// Shows the print dialog and prints what the user chose; false when the user
// cancels.
bool PrintReportWithDialog(const TPreparedReport& report, QWidget* parent);

}  // namespace platform
