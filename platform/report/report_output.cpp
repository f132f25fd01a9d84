#include "platform/report/report_output.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/report/report_error.h"

namespace platform {

namespace {

QPageLayout ReportPageLayout(const TPreparedPage& page) {
  // Prepared pages are already turned for landscape: the paper is given as
  // it lies.
  QPageSize size(QSizeF(page.Width, page.Height), QPageSize::Millimeter, QString(),
                 QPageSize::ExactMatch);
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void DrawReportPage(const TPreparedReport& report, int index, TReportPrinter& printer) {
  const TPreparedPage& page = report.Pages.at(static_cast<std::size_t>(index));
  QPainter& painter = printer.Canvas();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const TPreparedItem& item : page.Items) item.Object->Print(printer, item.OffsetX, item.OffsetY);
}

QImage RenderReportPage(const TPreparedReport& report, int index, double dpi) {
  const TPreparedPage& page = report.Pages.at(static_cast<std::size_t>(index));
  int width = static_cast<int>(std::lround(page.Width / 25.4 * dpi));
  int height = static_cast<int>(std::lround(page.Height / 25.4 * dpi));
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  int dots_per_meter = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dots_per_meter);
  image.setDotsPerMeterY(dots_per_meter);
  image.fill(Qt::white);
  QPainter painter(&image);
  TReportPrinter printer(painter, dpi, dpi);
  DrawReportPage(report, index, printer);
  painter.end();
  return image;
}

void ExportReportPdf(const TPreparedReport& report, const std::string& path) {
  QString file = QString::fromStdString(path);
  QPdfWriter writer(file);
  // Coordinates fine enough that rounding to device pixels is invisible.
  constexpr int kReportPdfDpi = 600;
  writer.setResolution(kReportPdfDpi);
  writer.setTitle(QString::fromStdString(report.Name));
  writer.setCreator(QStringLiteral("kura report"));
  if (!report.Pages.empty()) writer.setPageLayout(ReportPageLayout(report.Pages.front()));
  QPainter painter;
  if (!painter.begin(&writer))
    throw EReportError(ReportMessage(SReportOutputError, {path, "ファイルを作れません"}));
  try {
    for (int i = 0; i < report.PageCount(); ++i) {
      if (i > 0) {
        writer.setPageLayout(ReportPageLayout(report.Pages[static_cast<std::size_t>(i)]));
        writer.newPage();
      }
      TReportPrinter printer(painter, kReportPdfDpi, kReportPdfDpi);
      DrawReportPage(report, i, printer);
    }
  } catch (...) {
    painter.end();
    throw;
  }
  if (!painter.end())
    throw EReportError(ReportMessage(SReportOutputError, {path, "書き込めません"}));
  if (!QFileInfo(file).exists())
    throw EReportError(ReportMessage(SReportOutputError, {path, "書き込めません"}));
}

void PrintReport(const TPreparedReport& report, QPrinter& printer, int from_page, int to_page) {
  if (report.Pages.empty()) return;
  int first = from_page > 0 ? from_page - 1 : 0;
  int last = to_page > 0 ? std::min(to_page, report.PageCount()) - 1 : report.PageCount() - 1;
  if (first > last) return;
  // The page's corner is the paper's corner, as in the layout.
  printer.setFullPage(true);
  printer.setPageLayout(ReportPageLayout(report.Pages[static_cast<std::size_t>(first)]));
  QPainter painter;
  if (!painter.begin(&printer))
    throw EReportError(ReportMessage(SReportOutputError, {printer.printerName().toStdString(),
                                                          "プリンターを開けません"}));
  for (int i = first; i <= last; ++i) {
    if (i > first) {
      printer.setPageLayout(ReportPageLayout(report.Pages[static_cast<std::size_t>(i)]));
      printer.newPage();
    }
    TReportPrinter device(painter, printer.resolution(), printer.resolution());
    DrawReportPage(report, i, device);
  }
  painter.end();
}

bool PrintReportWithDialog(const TPreparedReport& report, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  dialog.setMinMax(1, std::max(1, report.PageCount()));
  if (dialog.exec() != QDialog::Accepted) return false;
  int from = 0, to = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  }
  PrintReport(report, printer, from, to);
  return true;
}

}  // namespace platform
