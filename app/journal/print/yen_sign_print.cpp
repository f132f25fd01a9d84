/*
 * Draws one yen sign inside a report object's box and registers the "yenSign" type that creates it
 * from a layout. The reader callback takes the size in points, and Print later scales it to the
 * printer.
 */
#include "app/journal/print/yen_sign_print.h"

#include <QFont>
#include <QPainter>
#include <QRect>

#include <cmath>
#include <memory>
#include <mutex>

#include "platform/report/report_object_types.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_printer.h"

namespace app {

namespace {

class TYenSign : public platform::TReportPrintable {
 public:
  double Points = 10;
  void Print(platform::TReportPrinter& printer, double ox, double oy) const override {
    if (!Enabled) return;
    QPainter& canvas = printer.Canvas();
    canvas.save();
    QFont font("IPAMincho");
    // At 96 units per inch, 10 points become 13.33 units, which YSize scales to the device. The
    // lower bound of 1 matters because Qt rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(printer.YSize(Points * 96.0 / 72.0)))));
    canvas.setFont(font);
    const int left = printer.XPos(ox + Size.Left);
    const int top = printer.YPos(oy + Size.Top);
    // Width and height come from the converted edges, so the right and bottom edges land where
    // XPos and YPos put them.
    const QRect box(left, top, printer.XPos(ox + Size.Left + Size.Width) - left,
                    printer.YPos(oy + Size.Top + Size.Height) - top);
    canvas.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString(QChar(0x00A5)));
    canvas.restore();
  }
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TYenSign>(*this); }
};

}  // namespace

void RegisterYenSignObject() {
  static std::once_flag registered;
  // Repeated calls, even from several threads, register the type once.
  std::call_once(registered, [] {
    platform::RegisterReportObjectType(
        "yenSign", platform::TReportObjectType{{"size"}, false, [](const platform::TReportObjectReader& reader) {
                                                 auto sign = std::make_shared<TYenSign>();
                                                 sign->Points = reader.Number("size", 10);
                                                 return std::shared_ptr<platform::TReportPrintable>(sign);
                                               }});
  });
}

}  // namespace app
