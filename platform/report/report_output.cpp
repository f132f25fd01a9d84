/*
 * Draws prepared pages through QPainter onto an image, a PDF file or a printer. Whatever the
 * device, a page ends in DrawReportPage, which needs a painter already active there and a
 * TReportPrinter made with that device's dots per inch. The PDF and print classes hold one painter
 * open over all their pages; it begins with the first page drawn, because that page's layout must
 * be set before it, and later pages set their layout and then ask for a new page. The remaining
 * functions turn a page range into calls of AddPage and name the job after the first page's title.
 */
#include "platform/report/report_output.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/os/file_name.h"
#include "platform/report/report_error.h"

namespace platform {

namespace {

QPageLayout ReportPageLayout(const TPreparedPage& page) {
  // Prepared pages are already turned for landscape: the paper is given as
  // it lies.
  QPageSize size(QSizeF(page.Width, page.Height), QPageSize::Millimeter, QString(),
                 QPageSize::ExactMatch);
  // Portrait takes width and height as given: a page of 297 x 210 mm stays 297 wide, where
  // Landscape would swap the two.
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void DrawReportPage(const TPreparedPage& page, TReportPrinter& printer) {
  QPainter& painter = printer.Canvas();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // The order of Items is the order of drawing, so a later item covers an earlier one where they
  // overlap.
  for (const TPreparedItem& item : page.Items) item.Object->Print(printer, item.OffsetX, item.OffsetY);
}

void DrawReportPage(const TPreparedReport& report, int index, TReportPrinter& printer) {
  // A negative index turns into a huge unsigned one, so at() throws std::out_of_range for it as
  // for one past the end.
  DrawReportPage(report.Pages.at(static_cast<std::size_t>(index)), printer);
}

QImage RenderReportPage(const TPreparedPage& page, double dpi) {
  // Millimetres to whole pixels: 210 mm at 96 dpi is 793.7, rounded to 794.
  int width = static_cast<int>(std::lround(page.Width / 25.4 * dpi));
  int height = static_cast<int>(std::lround(page.Height / 25.4 * dpi));
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // The same density per metre, 0.0254 m to the inch: 96 dpi gives 3780.
  int dots_per_meter = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dots_per_meter);
  image.setDotsPerMeterY(dots_per_meter);
  image.fill(Qt::white);
  QPainter painter(&image);
  TReportPrinter printer(painter, dpi, dpi);
  DrawReportPage(page, printer);
  // The painter has to let go of the image before the image is handed out.
  painter.end();
  return image;
}

QImage RenderReportPage(const TPreparedReport& report, int index, double dpi) {
  return RenderReportPage(report.Pages.at(static_cast<std::size_t>(index)), dpi);
}

struct TReportPdfFile::Impl {
  // Coordinates fine enough that rounding to device pixels is invisible.
  static constexpr int kDpi = 600;
  std::string path;
  QString file;
  QPdfWriter writer;
  QPainter painter;
  TReportTextRuns text_runs;
  int pages = 0;
  bool closed = false;

  // Members are built in the order they are declared: file reads the member path, already filled,
  // and not the emptied parameter, and writer then opens on file. The painter, declared after the
  // writer, is destroyed before it.
  Impl(std::string path_, const std::string& title)
      : path(std::move(path_)), file(QString::fromStdString(path)), writer(file) {
    writer.setResolution(kDpi);
    writer.setTitle(QString::fromStdString(title));
    writer.setCreator(QStringLiteral("kura report"));
  }
  void Begin() {
    if (!painter.begin(&writer))
      throw EReportError(ReportMessage(SReportOutputError, {path, "ファイルを作れません"}));
  }
};

TReportPdfFile::TReportPdfFile(std::string path, std::string title)
    : impl_(std::make_unique<Impl>(std::move(path), title)) {}

// Ends a file that was left without Close, as when AddPage threw; the result of end() is dropped
// here, so only Close reports a failed write.
TReportPdfFile::~TReportPdfFile() {
  if (impl_->painter.isActive()) impl_->painter.end();
}

void TReportPdfFile::AddPage(const TPreparedPage& page) {
  Impl& pdf = *impl_;
  // Beginning the painter starts page one, so its layout must be set by then; a layout set later
  // takes effect with newPage(), which lets pages of different sizes follow each other.
  if (pdf.pages == 0) {
    pdf.writer.setPageLayout(ReportPageLayout(page));
    pdf.Begin();
  } else {
    pdf.writer.setPageLayout(ReportPageLayout(page));
    pdf.writer.newPage();
  }
  ++pdf.pages;
  TReportPrinter printer(pdf.painter, Impl::kDpi, Impl::kDpi);
  printer.KeepGlyphsIn(&pdf.text_runs);
  DrawReportPage(page, printer);
}

void TReportPdfFile::Close() {
  Impl& pdf = *impl_;
  if (pdf.closed) return;
  // Set before anything can throw: a second Close after a failed one returns quietly.
  pdf.closed = true;
  if (pdf.pages == 0) pdf.Begin();
  if (!pdf.painter.end())
    throw EReportError(ReportMessage(SReportOutputError, {pdf.path, "書き込めません"}));
  if (!QFileInfo(pdf.file).exists())
    throw EReportError(ReportMessage(SReportOutputError, {pdf.path, "書き込めません"}));
}

int TReportPdfFile::PageCount() const { return impl_->pages; }

void ExportReportPdf(const TPreparedReport& report, const std::string& path) {
  TReportPdfFile pdf(path, report.Name);
  for (const TPreparedPage& page : report.Pages) pdf.AddPage(page);
  pdf.Close();
}

// Holds the caller's printer by reference, so the printer must outlive the object. index counts
// the pages offered, printed those drawn.
struct TReportPrintPages::Impl {
  QPrinter& printer;
  int first, last;
  QPainter painter;
  TReportTextRuns text_runs;
  int index = -1;  // of the last page given
  int printed = 0;

  Impl(QPrinter& printer_, int first_, int last_) : printer(printer_), first(first_), last(last_) {}
};

TReportPrintPages::TReportPrintPages(QPrinter& printer, int first, int last)
    : impl_(std::make_unique<Impl>(printer, std::max(0, first), last)) {}

TReportPrintPages::~TReportPrintPages() {
  if (impl_->painter.isActive()) impl_->painter.end();
}

// With first 1 and last 2, the page at index 0 is passed over (true), index 1 is printed (true),
// index 2 is printed and returns false, and a further page is passed over with false again.
bool TReportPrintPages::AddPage(const TPreparedPage& page) {
  Impl& print = *impl_;
  ++print.index;
  // The last page chosen, or one after it: no more are printed.
  const bool done = print.last >= 0 && print.index >= print.last;
  if (print.index < print.first || (print.last >= 0 && print.index > print.last)) return !done;
  // Tests the pages printed, not the index, since the first page drawn may come after some passed
  // over. A range that no page falls into never opens the printer.
  if (print.printed == 0) {
    // The page's corner is the paper's corner, as in the layout.
    print.printer.setFullPage(true);
    print.printer.setPageLayout(ReportPageLayout(page));
    if (!print.painter.begin(&print.printer))
      throw EReportError(ReportMessage(SReportOutputError, {print.printer.printerName().toStdString(),
                                                            "プリンターを開けません"}));
  } else {
    print.printer.setPageLayout(ReportPageLayout(page));
    print.printer.newPage();
  }
  TReportPrinter device(print.painter, print.printer.resolution(), print.printer.resolution());
  device.KeepGlyphsIn(&print.text_runs);
  DrawReportPage(page, device);
  ++print.printed;
  return !done;
}

int TReportPrintPages::Printed() const { return impl_->printed; }

void TReportPrintPages::Close() {
  if (impl_->painter.isActive()) impl_->painter.end();
}

// Picks by font size, then by place on the page, which is the item's offset plus the object's own
// top. Of 10 pt at 5, 16 pt at 30 and 16 pt at 20 the last wins; at equal size and top the earlier
// item stays. Classes derived from TReportText count too.
std::string ReportPageTitle(const TPreparedPage& page) {
  const TReportText* title = nullptr;
  double title_top = 0;
  for (const TPreparedItem& item : page.Items) {
    const auto* text = dynamic_cast<const TReportText*>(item.Object.get());
    if (text == nullptr || !text->Visible || text->PrintedText().empty()) continue;
    const double top = item.OffsetY + text->Size.Top;
    if (title == nullptr || text->Font.Size > title->Font.Size || (text->Font.Size == title->Font.Size && top < title_top)) {
      title = text;
      title_top = top;
    }
  }
  if (title == nullptr) return {};
  QString shown = QString::fromStdString(Cp932ToUtf8ForDisplay(title->PrintedText().bytes()));
  shown.remove(QLatin1Char(' '));
  shown.remove(QChar(0x3000));  // the full-width blank
  return shown.trimmed().toStdString();
}

std::string PrintJobName(const std::string& first_page_title) {
  // The print dialog offers the job's name as the file name of a print to
  // a file: it must be one.
  return platform::FileNameFromTitle(first_page_title, "帳票");
}

std::string PrintJobName(const TPreparedReport& report) {
  return PrintJobName(report.Pages.empty() ? std::string() : ReportPageTitle(report.Pages.front()));
}

void PrintReport(const TPreparedReport& report, QPrinter& printer, int from_page, int to_page) {
  if (report.Pages.empty()) return;
  if (printer.docName().isEmpty()) printer.setDocName(QString::fromStdString(PrintJobName(report)));
  int first = from_page > 0 ? from_page - 1 : 0;
  // Pages from 1 become indexes from 0, cut to the report: of 10 pages, 3 to 20 gives indexes 2 to
  // 9, while a start of 12 gives 11 > 9 and prints nothing.
  int last = to_page > 0 ? std::min(to_page, report.PageCount()) - 1 : report.PageCount() - 1;
  if (first > last) return;
  // Built with its default open range, because the loop already hands over just the chosen pages.
  TReportPrintPages print(printer);
  for (int i = first; i <= last; ++i) print.AddPage(report.Pages[static_cast<std::size_t>(i)]);
  print.Close();
}

bool PrintReportWithDialog(const TPreparedReport& report, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(PrintJobName(report)));
  QPrintDialog dialog(&printer, parent);
  // The lower bound of 1 keeps the range valid for a report without pages.
  dialog.setMinMax(1, std::max(1, report.PageCount()));
  if (dialog.exec() != QDialog::Accepted) return false;
  int from = 0, to = 0;
  // Other choices leave both at 0, which PrintReport takes as the whole report.
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  }
  PrintReport(report, printer, from, to);
  return true;
}

}  // namespace platform
