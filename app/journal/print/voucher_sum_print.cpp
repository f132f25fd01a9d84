#include "app/journal/print/voucher_sum_print.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "platform/data/data_set.h"
#include "platform/report/report_object_types.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_printer.h"
#include "platform/report/report_style.h"

namespace app {

namespace {

// The yen sign. Layouts keep CP932 texts, in which the sign's byte is a
// backslash, so the sign is drawn as its own character beside the amount.
const QString kYenSign(QChar(0x00A5));

class TVoucherSum : public platform::TReportText {
 public:
  std::string KeyDataSetName;  // the rows dataset, standing on a voucher's line
  std::string KeyField;        // the voucher number in both datasets
  bool YenSign = false;        // the amount follows a yen sign

  std::shared_ptr<const platform::TReportPrintable> Resolve(const platform::TReportRunInfo& run) const override {
    platform::TDataSet* sums = run.Context.FindDataSet(DataSetName);
    platform::TDataSet* rows = run.Context.FindDataSet(KeyDataSetName);
    if (sums && rows) {
      platform::TField* key = rows->FieldByName(KeyField);
      // A voucher missing from the sums prints nothing rather than
      // another voucher's sum.
      if (!key || !sums->Locate(KeyField, key->Value(), 0)) {
        auto blank = std::make_shared<TVoucherSum>(*this);
        blank->Kind = platform::TReportTextKind::Text;
        blank->Text = {};
        return blank;
      }
    }
    auto resolved = platform::TReportText::Resolve(run);
    if (!resolved) return resolved;
    // Keep the sign: the copy the text makes is a plain text.
    auto sum = std::make_shared<TVoucherSum>(*this);
    static_cast<platform::TReportText&>(*sum) = static_cast<const platform::TReportText&>(*resolved);
    return sum;
  }

  void Print(platform::TReportPrinter& printer, double ox, double oy) const override {
    if (!YenSign || !Enabled || PrintedText().empty()) {
      platform::TReportText::Print(printer, ox, oy);
      return;
    }
    QPainter& painter = printer.Canvas();
    QFont font = platform::ReportDeviceFont(Font, printer);
    const QString amount = QString::fromStdString(platform::Cp932ToUtf8ForDisplay(PrintedText().bytes()));
    const double sign_width = QFontMetricsF(font, painter.device()).horizontalAdvance(kYenSign);
    const double left = printer.XPos(ox + Size.Left) + printer.XSize(Padding.Left);
    const double right = printer.XPos(ox + Size.Left + Size.Width) - printer.XSize(Padding.Right);
    double sign_left = left;
    if (QFontMetricsF(font, painter.device()).horizontalAdvance(amount) + sign_width > right - left) {
      // Too wide with its sign: the amount is drawn smaller in the room
      // beside the sign, as the text draws an amount too wide for its box,
      // and the sign in the same size.
      font = platform::ReportFontFitting(font, painter.device(), amount, right - left - sign_width);
      TVoucherSum shifted(*this);
      shifted.Padding.Left += sign_width / printer.ScaleX();
      shifted.platform::TReportText::Print(printer, ox, oy);
      const double fitted_width = QFontMetricsF(font, painter.device()).horizontalAdvance(amount);
      // Fitted, the amount fills its room: the sign stands at the box's left
      // unless the amount, set to the right, came out a little narrower.
      if (HAlign == platform::THAlignment::Right)
        sign_left = right - fitted_width - QFontMetricsF(font, painter.device()).horizontalAdvance(kYenSign);
    } else {
      const QFontMetricsF metrics(font, painter.device());
      const double text_width = metrics.horizontalAdvance(amount);
      if (HAlign == platform::THAlignment::Left) {
        // The amount moves right by the sign's width.
        TVoucherSum shifted(*this);
        shifted.Padding.Left += sign_width / printer.ScaleX();
        shifted.platform::TReportText::Print(printer, ox, oy);
      } else {
        platform::TReportText::Print(printer, ox, oy);
        sign_left = HAlign == platform::THAlignment::Right ? right - text_width - sign_width
                                                           : (left + right + text_width) / 2 - text_width - sign_width;
      }
    }
    const double top = printer.YPos(oy + Size.Top) + printer.YSize(Padding.Top);
    const double bottom = printer.YPos(oy + Size.Top + Size.Height) - printer.YSize(Padding.Bottom);
    const int vertical = VAlign == platform::TVAlignment::Top      ? Qt::AlignTop
                         : VAlign == platform::TVAlignment::Center ? Qt::AlignVCenter
                                                                   : Qt::AlignBottom;
    painter.save();
    painter.setFont(font);
    painter.setPen(platform::ReportColor(Font.Color));
    painter.drawText(QRectF(sign_left, top, right - sign_left, bottom - top), Qt::AlignLeft | vertical | Qt::TextDontClip,
                     kYenSign);
    painter.restore();
  }
  std::shared_ptr<platform::TReportPrintable> Copy() const override { return std::make_shared<TVoucherSum>(*this); }
};

}  // namespace

void RegisterVoucherSumObject() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    platform::RegisterReportObjectType(
        "voucherSum",
        platform::TReportObjectType{{"keyDataset", "key", "yenSign"}, true,
                                    [](const platform::TReportObjectReader& reader) {
                                      auto sum = std::make_shared<TVoucherSum>();
                                      reader.ReadText(*sum, platform::TReportTextKind::Field);
                                      sum->KeyDataSetName = reader.Text("keyDataset");
                                      sum->KeyField = reader.Text("key");
                                      sum->YenSign = reader.Flag("yenSign", false);
                                      if (sum->KeyDataSetName.empty() || sum->KeyField.empty())
                                        reader.Fail("keyDataset と key が要ります");
                                      return std::shared_ptr<platform::TReportPrintable>(sum);
                                    }});
  });
}

}  // namespace app
