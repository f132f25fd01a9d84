#pragma once
// The one drawing back end: every output draws the prepared pages through
// QPainter with a TReportPrinter, so that the preview, the paper, the PDF
// and the test images show the same thing.

#include <QImage>

#include <string>

#include "platform/report/report.h"

class QPrinter;
class QWidget;

namespace platform {

// Draws page `index` (from 0) on the printer's canvas.
void DrawReportPage(const TPreparedReport& report, int index, TReportPrinter& printer);

// Page `index` as a white image of `dpi` dots per inch.
QImage RenderReportPage(const TPreparedReport& report, int index, double dpi);

// Writes the pages as a PDF with the fonts embedded; EReportError naming the
// file when it cannot be written.
void ExportReportPdf(const TPreparedReport& report, const std::string& path);

// Prints every page (or pages from..to, from 1; 0 for all) on the printer,
// which the caller has set up.
void PrintReport(const TPreparedReport& report, QPrinter& printer, int from_page = 0, int to_page = 0);

// Shows the print dialog and prints what the user chose; false when the user
// cancels.
bool PrintReportWithDialog(const TPreparedReport& report, QWidget* parent);

}  // namespace platform
