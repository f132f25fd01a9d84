/*
 * Each page added is turned into bytes, compressed and appended to one temporary file, while an
 * in-memory record holds its offset, packed size, paper size and kind. Drawing goes the other way:
 * the record locates the bytes, which are unpacked and either rebuilt into a page or played back
 * as a picture. Image rendering and the printing of ranges that include a recording both pass
 * through DrawPage, and a range of kept pages is rebuilt page by page instead. Additions and reads
 * share one file handle, so both seek before they touch the data.
 */
#include "platform/report/report_spool.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/report/report_error.h"
#include "platform/report/report_output.h"

namespace platform {

namespace {

// Pages are recorded at the resolution the PDF is written at, so that the
// recorded positions round as finely as the PDF's.
constexpr int kSpoolDpi = 600;

// A picture whose device has the recording resolution, so that fonts and
// positions are recorded in its pixels.
class SpoolPicture : public QPicture {
 protected:
  // Logical and physical resolution give the same answer, so a 12 point font is recorded as 100
  // pixels whichever of them is asked.
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return kSpoolDpi;
      default: return QPicture::metric(metric);
    }
  }
};

}  // namespace

// The file gets its unique name only on opening, so a failure is reported with the name template
// instead.
TReportSpool::TReportSpool(std::string name)
    : name_(std::move(name)), file_(QDir::tempPath() + QStringLiteral("/kura_report_XXXXXX.spool")) {
  if (!file_.open())
    throw EReportError(ReportMessage(SReportOutputError, {file_.fileTemplate().toStdString(), "一時ファイルを作れません"}));
}

// The index entry is added last: a failed write throws with the page count unchanged, and a later
// page starts at whatever end the file then has.
void TReportSpool::AddPage(const TPreparedPage& page) {
  if (pages_.empty()) title_ = ReportPageTitle(page);
  PageRecord record;
  QByteArray bytes;
  record.kept = page_bytes_.Write(page, bytes);
  if (!record.kept) {
    SpoolPicture picture;
    QPainter painter;
    painter.begin(&picture);
    TReportPrinter printer(painter, kSpoolDpi, kSpoolDpi);
    DrawReportPage(page, printer);
    // The recording is complete only once the painter has ended, so its data is copied after that.
    painter.end();
    bytes = QByteArray(picture.data(), static_cast<qsizetype>(picture.size()));
  }
  // A page packs to a fraction of its size: a year of ledgers stays a
  // modest file.
  const QByteArray packed = qCompress(bytes, 1);
  // The offset is the file's end, not its current position, which a read between two additions may
  // have moved.
  record.offset = file_.size();
  record.size = packed.size();
  record.width = page.Width;
  record.height = page.Height;
  if (!file_.seek(record.offset) || file_.write(packed) != record.size)
    throw EReportError(ReportMessage(SReportOutputError, {file_.fileName().toStdString(), "書き込めません"}));
  pages_.push_back(record);
}

QByteArray TReportSpool::ReadRecord(const PageRecord& record) const {
  QByteArray bytes;
  if (file_.seek(record.offset)) bytes = file_.read(record.size);
  if (bytes.size() == record.size) bytes = qUncompress(bytes);
  if (bytes.isEmpty())
    throw EReportError(ReportMessage(SReportOutputError, {file_.fileName().toStdString(), "読めません"}));
  return bytes;
}

// The page is read and rebuilt from the file on every call; an index out of range throws from
// at().
std::optional<TPreparedPage> TReportSpool::KeptPage(int index) const {
  const PageRecord& record = pages_.at(static_cast<std::size_t>(index));
  if (!record.kept) return std::nullopt;
  return page_bytes_.Read(ReadRecord(record));
}

void TReportSpool::DrawPage(int index, TReportPrinter& printer) const {
  if (std::optional<TPreparedPage> page = KeptPage(index)) {
    DrawReportPage(*page, printer);
    return;
  }
  const QByteArray bytes = ReadRecord(pages_.at(static_cast<std::size_t>(index)));
  SpoolPicture picture;
  picture.setData(bytes.constData(), static_cast<uint>(bytes.size()));
  QPainter& painter = printer.Canvas();
  painter.save();
  painter.translate(printer.XPos(0), printer.YPos(0));
  // A picture plays scaled by the device's resolution over 96 dots an inch
  // on top of the painter's own scale; that is taken back out.
  const double device_x = painter.device() ? painter.device()->logicalDpiX() : kReportUnitsPerInch;
  const double device_y = painter.device() ? painter.device()->logicalDpiY() : kReportUnitsPerInch;
  // One 96/600 turns recorded pixels into report units (600 pixels are 96 units), and ScaleX turns
  // those into canvas pixels. The last factor cancels the playback scaling: on a 600 dpi device
  // that is 6.25, undone by 0.16.
  painter.scale(printer.ScaleX() * kReportUnitsPerInch / kSpoolDpi * kReportUnitsPerInch / device_x,
                printer.ScaleY() * kReportUnitsPerInch / kSpoolDpi * kReportUnitsPerInch / device_y);
  painter.drawPicture(0, 0, picture);
  painter.restore();
}

QImage RenderSpoolPage(const TReportSpool& spool, int index, double dpi) {
  QImage image(static_cast<int>(std::lround(spool.PageWidth(index) / 25.4 * dpi)),
               static_cast<int>(std::lround(spool.PageHeight(index) / 25.4 * dpi)), QImage::Format_ARGB32_Premultiplied);
  // The image keeps the picture's own 96 dots an inch, so that the page plays
  // at the painter's scale alone.
  const int dots_per_meter = static_cast<int>(std::lround(kReportUnitsPerInch / 0.0254));
  // 96 dots an inch is 3779.5 a metre, rounded to 3780, which reads back as 96 and makes the
  // device correction in DrawPage 1.
  image.setDotsPerMeterX(dots_per_meter);
  image.setDotsPerMeterY(dots_per_meter);
  image.fill(Qt::white);
  QPainter painter(&image);
  TReportPrinter printer(painter, dpi, dpi);
  spool.DrawPage(index, printer);
  painter.end();
  return image;
}

bool PrintSpoolWithDialog(const TReportSpool& spool, QWidget* parent, const TSpoolPrint& print) {
  if (spool.PageCount() == 0) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(PrintJobName(spool.Title())));
  QPrintDialog dialog(&printer, parent);
  dialog.setMinMax(1, spool.PageCount());
  if (dialog.exec() != QDialog::Accepted) return false;
  int first = 0, last = spool.PageCount() - 1;
  // The dialog counts pages from 1, both ends included: 2 to 9 of a 4-page spool becomes indexes 1
  // to 3.
  if (printer.printRange() == QPrinter::PageRange) {
    first = std::max(1, printer.fromPage()) - 1;
    last = std::min(printer.toPage(), spool.PageCount()) - 1;
  }
  if (first > last) return true;
  if (print) print(printer, first, last);
  else PrintSpool(spool, printer, first, last);
  return true;
}

void PrintSpool(const TReportSpool& spool, QPrinter& printer, int first, int last,
                const std::function<void()>& printed) {
  if (first > last) return;
  if (printer.docName().isEmpty()) printer.setDocName(QString::fromStdString(PrintJobName(spool.Title())));
  // Pages kept as they were made print as the report's own print does.
  bool all_kept = true;
  // A single recording in the range sends the whole range down the drawing path below.
  for (int i = first; i <= last && all_kept; ++i) all_kept = spool.PageKept(i);
  if (all_kept) {
    TReportPrintPages print(printer);
    for (int i = first; i <= last; ++i) {
      print.AddPage(*spool.KeptPage(i));
      if (printed) printed();
    }
    print.Close();
    return;
  }
  // Width and height are already those of the paper as it lies, so the orientation stays portrait
  // even for a 297 by 210 page; landscape would swap them.
  auto layout = [&spool](int index) {
    QPageSize size(QSizeF(spool.PageWidth(index), spool.PageHeight(index)), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  };
  printer.setFullPage(true);
  printer.setPageLayout(layout(first));
  QPainter painter;
  if (!painter.begin(&printer))
    throw EReportError(ReportMessage(SReportOutputError, {printer.printerName().toStdString(),
                                                          "プリンターを開けません"}));
  for (int i = first; i <= last; ++i) {
    if (i > first) {
      // The layout must be set before newPage, since it takes effect on the page that call starts.
      printer.setPageLayout(layout(i));
      printer.newPage();
    }
    TReportPrinter device(painter, printer.resolution(), printer.resolution());
    spool.DrawPage(i, device);
    if (printed) printed();
  }
  painter.end();
}

}  // namespace platform
