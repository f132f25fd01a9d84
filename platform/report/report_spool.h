#pragma once
// Prepared pages kept on disk instead of in memory: each page is written as
// it is made into a temporary file, and drawn again from there on whatever
// device asks for it. The preview and the printer reach any page of a print
// of thousands of pages while the process holds only the page index.
//
// A page of texts, lines and shapes is kept as the page itself
// (TReportPageBytes) and printed as a print straight from the report prints
// it; a page with any other printable is kept as a recording of its drawing
// (a QPicture), which plays back slower and draws bold text plain.

#include <QImage>
#include <QPainter>
#include <QTemporaryFile>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/report/report.h"
#include "platform/report/report_page_bytes.h"
#include "platform/report/report_printer.h"

class QPrinter;
class QWidget;

namespace platform {

class TReportSpool {
 public:
  // EReportError when the temporary file cannot be made.
  explicit TReportSpool(std::string name);
  TReportSpool(const TReportSpool&) = delete;
  TReportSpool& operator=(const TReportSpool&) = delete;

  const std::string& Name() const { return name_; }
  // The title of the first page (ReportPageTitle); empty before it.
  const std::string& Title() const { return title_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // The paper of page `index` (from 0), millimetres as it lies.
  double PageWidth(int index) const { return pages_.at(static_cast<std::size_t>(index)).width; }
  double PageHeight(int index) const { return pages_.at(static_cast<std::size_t>(index)).height; }

  // The bytes the spool file holds.
  qint64 FileSize() const { return file_.size(); }
  // Records the page at the end; EReportError when the disk is full.
  void AddPage(const TPreparedPage& page);
  // Draws page `index` on the printer's canvas as DrawReportPage draws it.
  void DrawPage(int index, TReportPrinter& printer) const;
  // Whether page `index` is kept as it was made (else as a recording).
  bool PageKept(int index) const { return pages_.at(static_cast<std::size_t>(index)).kept; }
  // Page `index` as it was made; nullopt for a page kept as a recording.
  std::optional<TPreparedPage> KeptPage(int index) const;

 private:
  struct PageRecord {
    qint64 offset = 0;
    qint64 size = 0;
    double width = 210, height = 297;
    // The page itself (else a recording of its drawing).
    bool kept = false;
  };
  QByteArray ReadRecord(const PageRecord& record) const;

  std::string name_;
  std::string title_;
  mutable QTemporaryFile file_;
  std::vector<PageRecord> pages_;
  TReportPageBytes page_bytes_;
};

// Page `index` as a white image of `dpi` dots per inch.
QImage RenderSpoolPage(const TReportSpool& spool, int index, double dpi);

// Prints pages first..last (from 0) of the spool on the printer, which the
// caller has set up; a job the caller left unnamed is named after the
// report's title. `printed`, when given, hears of each page printed and
// may throw to stop the print.
void PrintSpool(const TReportSpool& spool, QPrinter& printer, int first, int last,
                const std::function<void()>& printed = {});

// Prints pages first..last (from 0) of a spooled report on the printer.
using TSpoolPrint = std::function<void(QPrinter& printer, int first, int last)>;

// Shows the print dialog and prints the pages the user chose, with `print`
// (PrintSpool when empty); false when the user cancels.
bool PrintSpoolWithDialog(const TReportSpool& spool, QWidget* parent, const TSpoolPrint& print = {});

}  // namespace platform
