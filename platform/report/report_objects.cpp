#include "platform/report/report_objects.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPolygonF>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstring>

#include "platform/data/field.h"
#include "platform/data/number_format.h"
#include "platform/report/report_error.h"
#include "platform/report/report_text_lines.h"

namespace platform {

namespace {

// The device box of a printable at the band offsets.
QRectF ReportDeviceBox(const TReportPrinter& printer, const TPrintableSize& size, double ox,
                       double oy) {
  int x0 = printer.XPos(ox + size.Left), y0 = printer.YPos(oy + size.Top);
  int x1 = printer.XPos(ox + size.Left + size.Width), y1 = printer.YPos(oy + size.Top + size.Height);
  return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Whether a text reads as an amount: digits with their separators, a sign
// ("-", "△", "▲"), a yen sign or "円", brackets or a per cent sign, and
// blanks.
bool ReportTextIsAmount(const QString& text) {
  static const QString signs = QStringLiteral(",.-+△▲¥￥\\()%円");
  bool digit = false;
  for (QChar c : text) {
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if (!c.isSpace() && !signs.contains(c)) {
      return false;
    }
  }
  return digit;
}

// Glyphs that lie on their side in vertical writing: the long vowel mark,
// dashes, brackets and the wave dash.
bool ReportGlyphTurnsInVertical(const QString& glyph) {
  static const QString turned = QStringLiteral(
      "ー－―‐-—～〜…‥（）()「」『』【】〔〕［］[]｛｝{}〈〉《》＜＞<>＝=：:");
  return glyph.size() == 1 && turned.contains(glyph);
}

Cp932String ReportDefaultDateText(TDateTime value) {
  int year, month, day;
  if (!TryDecodeDate(value, year, month, day)) return Cp932String();
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d", year, month, day);
  return Cp932String(buffer);
}

// The page-number macros of a text: [PAGE] and [TOTALPAGES] count within a
// group that restarts the numbers, [PAGE#] and [TOTALPAGES#] the whole run.
bool ReportTextHasPageMacros(const Cp932String& text) {
  const std::string& bytes = text.bytes();
  return bytes.find("[PAGE") != std::string::npos || bytes.find("[TOTALPAGES") != std::string::npos;
}

bool ReportTextHasTotalPages(const Cp932String& text) {
  return text.bytes().find("[TOTALPAGES") != std::string::npos;
}

// Replaced in UTF-8, where a '[' cannot be the second byte of a character.
Cp932String ReportReplacePageMacros(const Cp932String& text, const TReportContext& context) {
  std::string utf8 = Cp932ToUtf8ForDisplay(text.bytes());
  const std::pair<const char*, int> macros[] = {{"[PAGE#]", context.Page},
                                                {"[TOTALPAGES#]", context.TotalPages},
                                                {"[PAGE]", context.GroupPage},
                                                {"[TOTALPAGES]", context.GroupTotalPages}};
  for (const auto& [macro, value] : macros) {
    const std::string number = std::to_string(value);
    const std::size_t length = std::strlen(macro);
    for (std::size_t at = utf8.find(macro); at != std::string::npos; at = utf8.find(macro, at + number.size()))
      utf8.replace(at, length, number);
  }
  return Cp932String::FromUtf8(utf8);
}

}  // namespace

QFont ReportDeviceFont(const TReportFont& font, const TReportPrinter& printer) {
  QFont qfont = font.ToQFont();
  const QPaintDevice* device = printer.TextCanvas().device();
  int device_dpi = device ? device->logicalDpiY() : 96;
  if (device_dpi <= 0) device_dpi = 96;
  qfont.setPointSizeF(std::max(0.1, font.Size * printer.ScaleY() * kReportUnitsPerInch / device_dpi));
  return qfont;
}

QFont ReportFontFitting(const QFont& font, const QPaintDevice* device, const QString& text, double width) {
  QFont fitted = font;
  double advance = QFontMetricsF(fitted, device).horizontalAdvance(text);
  // Advances follow the size nearly in proportion; hinting may round a
  // smaller size up a little, so the size is measured again.
  for (int tries = 0; advance > width && width > 0 && tries < 8; ++tries) {
    fitted.setPointSizeF(std::max(0.1, fitted.pointSizeF() * width / advance * 0.99));
    advance = QFontMetricsF(fitted, device).horizontalAdvance(text);
  }
  return fitted;
}

Cp932String TReportText::FormatValue(const TVariant& value,
                                     const TReportDateFormatter& date_formatter) const {
  if (value.IsBlank()) return Cp932String();
  double number = 0;
  bool is_number = ReportValueIsNumber(value);
  if (is_number) {
    number = value.AsDouble();
  } else if (value.Type() == TVarType::String && FormatKind == TReportFormatKind::Number) {
    is_number = TryTextToFloat(value.AsString().bytes(), number);
  }
  if (is_number) {
    if (HideZeros && number == 0) return Cp932String();
    if (FormatKind == TReportFormatKind::Number && !Format.empty())
      return Cp932String(FormatFloat(Format.bytes(), number));
    if (value.Type() == TVarType::Integer) return Cp932String(std::to_string(value.AsInt64()));
    return Cp932String(FloatToText(number));
  }
  switch (value.Type()) {
    case TVarType::DateTime:
      if (FormatKind == TReportFormatKind::Date && date_formatter)
        return date_formatter(Format, value.AsDateTime());
      return ReportDefaultDateText(value.AsDateTime());
    case TVarType::Boolean:
      return Cp932String(value.AsBoolean() ? "True" : "False");
    case TVarType::String:
      return value.AsString();
    default:
      return Cp932String();
  }
}

void TReportText::Bind(TReportRunInfo& run) {
  field_ = nullptr;
  has_page_macros_ = Kind == TReportTextKind::Text && ReportTextHasPageMacros(Text);
  // A fixed text is broken into its lines once.
  if (Kind == TReportTextKind::Text) BreakLines(Text);
  if (Kind == TReportTextKind::Field) {
    field_ = &BindReportField(run.Context, Name, DataSetName, FieldName);
  } else if (Kind == TReportTextKind::Expression) {
    if (!compiled_ || compiled_->Text() != Expression)
      compiled_ = std::make_shared<TReportExpression>(Expression, Name);
    compiled_->Bind(run.Context);
  }
}

void TReportText::BreakLines(const Cp932String& text) {
  lines_.clear();
  if (!WordWrap || Vertical || text.empty()) return;
  TReportTextLines broken = BreakReportText(Font, ReportDisplayText(text),
                                            Size.Width - Padding.Left - Padding.Right);
  lines_ = std::move(broken.Lines);
  line_height_ = broken.LineHeight;
}

double TReportText::NeededHeight() const {
  if (!Stretch || lines_.empty()) return Size.Height;
  return std::max(Size.Height, Padding.Top + Padding.Bottom + line_height_ * lines_.size());
}

std::shared_ptr<const TReportPrintable> TReportText::Resolve(const TReportRunInfo& run) const {
  const bool continued = run.Continued && !ContinuedSuffix.empty();
  if (Kind == TReportTextKind::Text) {
    if (!has_page_macros_ && !continued) return nullptr;
    auto copy = std::make_shared<TReportText>(*this);
    copy->resolved_ = true;
    copy->resolved_text_ = has_page_macros_ ? ReportReplacePageMacros(Text, run.Context) : Text;
    if (continued) copy->resolved_text_ = Cp932String(copy->resolved_text_.bytes() + ContinuedSuffix.bytes());
    copy->BreakLines(copy->resolved_text_);
    return copy;
  }
  TVariant value;
  if (Kind == TReportTextKind::Field) {
    if (field_) value = field_->Value();
  } else if (compiled_) {
    value = compiled_->Evaluate(run.Context);
  }
  auto copy = std::make_shared<TReportText>(*this);
  copy->resolved_ = true;
  copy->resolved_text_ = FormatValue(value, run.DateFormatter);
  copy->resolved_number_.reset();
  copy->resolved_date_.reset();
  if (ReportValueIsNumber(value) && !copy->resolved_text_.empty())
    copy->resolved_number_ = value.AsDouble();
  if (value.Type() == TVarType::DateTime && !copy->resolved_text_.empty())
    copy->resolved_date_ = value.AsDateTime();
  if (continued) copy->resolved_text_ = Cp932String(copy->resolved_text_.bytes() + ContinuedSuffix.bytes());
  copy->BreakLines(copy->resolved_text_);
  return copy;
}

void TReportText::Accumulate(const TReportRunInfo& run) {
  if (Kind == TReportTextKind::Expression && compiled_) compiled_->Accumulate(run.Context);
}

void TReportText::ResetAggregates() {
  if (compiled_) compiled_->ResetAggregates();
}

bool TReportText::HasAggregates() const {
  return Kind == TReportTextKind::Expression && compiled_ && compiled_->HasAggregates();
}

bool TReportText::UsesTotalPages() const {
  if (Kind == TReportTextKind::Text) return ReportTextHasTotalPages(Text);
  if (Kind != TReportTextKind::Expression) return false;
  if (compiled_ && compiled_->Text() == Expression) return compiled_->UsesTotalPages();
  return TReportExpression(Expression, Name).UsesTotalPages();
}

void TReportText::Print(TReportPrinter& printer, double ox, double oy) const {
  if (!Enabled) return;
  // Font and pen only are set here; what is drawn goes through the printer,
  // which may hold a text's glyphs back to draw them with the next texts'.
  QPainter& painter = printer.TextCanvas();
  QRectF box = ReportDeviceBox(printer, Size, ox, oy);
  if (Filled) printer.Canvas().fillRect(box, ReportColor(FillColor));
  const Cp932String& text = PrintedText();
  if (!text.empty()) {
    painter.setFont(ReportDeviceFont(Font, printer));
    // Text takes only the colour of its pen: a text in its frame's colour is
    // drawn with the frame's pen, so that a row of framed cells changes pens
    // once, not twice a cell (each change is written out into a PDF).
    const bool frame_pen = Frame.Any() && Frame.Pen.Style == TReportPenStyle::Solid && Frame.Pen.Color == Font.Color;
    painter.setPen(frame_pen ? Frame.Pen.ToQPen(printer.ScaleX()) : QPen(ReportColor(Font.Color)));
    // A box that grew with its row keeps its text where it was laid out.
    QRectF text_box = box;
    if (text_height_ > 0) text_box.setBottom(printer.YPos(oy + Size.Top + text_height_));
    QRectF inner = text_box.adjusted(printer.XSize(Padding.Left), printer.YSize(Padding.Top),
                                     -printer.XSize(Padding.Right), -printer.YSize(Padding.Bottom));
    // Book text becomes UTF-8 here, where it is drawn, and nowhere before; a
    // byte that is not CP932 shows as U+FFFD rather than failing the page.
    QString utf16 = lines_.empty() ? ReportDisplayText(text) : QString();
    if (!lines_.empty()) {
      DrawLines(printer, inner);
    } else if (Vertical && Sideways) {
      // Turned a quarter to the left about the box's lower-left corner: the
      // box's width becomes the height the column runs down.
      QPainter& canvas = printer.Canvas();
      canvas.save();
      canvas.translate(inner.bottomLeft());
      canvas.rotate(-90);
      DrawVertical(printer, QRectF(0, 0, inner.height(), inner.width()), utf16);
      canvas.restore();
    } else if (Vertical) {
      DrawVertical(printer, inner, utf16);
    } else {
      // An amount too wide for its box is drawn whole in a smaller size: a
      // figure with its first or last digits cut reads as another figure.
      if (!WordWrap && (resolved_number_ || ReportTextIsAmount(utf16)))
        painter.setFont(ReportFontFitting(painter.font(), painter.device(), utf16, inner.width()));
      // Any other line wider than its box shows from its start, whatever its
      // alignment: the box cuts off its end, never its beginning (a
      // sub-account's name set to the right keeps its first characters).
      const bool overflows = !WordWrap && HAlign != THAlignment::Left &&
                             QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(utf16) > inner.width();
      int flags = (HAlign == THAlignment::Left || overflows ? Qt::AlignLeft
                   : HAlign == THAlignment::Center          ? Qt::AlignHCenter
                                                            : Qt::AlignRight) |
                  (VAlign == TVAlignment::Top      ? Qt::AlignTop
                   : VAlign == TVAlignment::Center ? Qt::AlignVCenter
                                                   : Qt::AlignBottom) |
                  (WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
      printer.DrawText(inner, flags, utf16);
    }
  }
  if (Frame.Any()) {
    // The sides in one call are one path, stroked once.
    QLineF sides[4];
    int count = 0;
    if (Frame.Top) sides[count++] = QLineF(box.topLeft(), QPointF(box.right(), box.top()));
    if (Frame.Bottom) sides[count++] = QLineF(QPointF(box.left(), box.bottom()), box.bottomRight());
    if (Frame.Left) sides[count++] = QLineF(box.topLeft(), QPointF(box.left(), box.bottom()));
    if (Frame.Right) sides[count++] = QLineF(QPointF(box.right(), box.top()), box.bottomRight());
    printer.DrawLines(sides, count, Frame.Pen.ToQPen(printer.ScaleX()));
  }
}

void TReportText::DrawLines(TReportPrinter& printer, const QRectF& box) const {
  const double line_height = printer.YSize(line_height_);
  const double block = line_height * lines_.size();
  // A block taller than its box starts at the top: what does not fit is lost
  // at the bottom, never above the box.
  double y = box.top();
  if (block < box.height()) {
    if (VAlign == TVAlignment::Center) y = box.center().y() - block / 2;
    else if (VAlign == TVAlignment::Bottom) y = box.bottom() - block;
  }
  const int flags = (HAlign == THAlignment::Left    ? Qt::AlignLeft
                     : HAlign == THAlignment::Center ? Qt::AlignHCenter
                                                     : Qt::AlignRight) |
                    Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    printer.DrawText(QRectF(box.left(), y + line_height * i, box.width(), line_height), flags, lines_[i]);
  }
}

void TReportText::DrawVertical(TReportPrinter& printer, const QRectF& box, const QString& text) const {
  QPainter& painter = printer.Canvas();
  QFontMetricsF metrics(painter.font(), painter.device());
  std::vector<QString> glyphs;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int start = 0;
  for (int next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
    glyphs.push_back(text.mid(start, next - start));
    start = next;
  }
  if (glyphs.empty()) return;
  const double advance = metrics.height();
  const double column_width = metrics.height();
  std::size_t per_column = glyphs.size();
  if (WordWrap) per_column = std::max<std::size_t>(1, static_cast<std::size_t>(box.height() / advance));
  std::size_t columns = (glyphs.size() + per_column - 1) / per_column;
  double block_width = columns * column_width;
  // Columns run from right to left.
  double right = HAlign == THAlignment::Left     ? box.left() + block_width
                 : HAlign == THAlignment::Center ? box.center().x() + block_width / 2
                                                 : box.right();
  for (std::size_t column = 0; column < columns; ++column) {
    std::size_t first = column * per_column;
    std::size_t count = std::min(per_column, glyphs.size() - first);
    double column_height = count * advance;
    double y = VAlign == TVAlignment::Top      ? box.top()
               : VAlign == TVAlignment::Center ? box.center().y() - column_height / 2
                                               : box.bottom() - column_height;
    double cx = right - (column + 0.5) * column_width;
    for (std::size_t i = 0; i < count; ++i) {
      const QString& glyph = glyphs[first + i];
      QRectF cell(cx - column_width / 2, y + i * advance, column_width, advance);
      if (ReportGlyphTurnsInVertical(glyph)) {
        painter.save();
        painter.translate(cell.center());
        painter.rotate(90);
        painter.drawText(QRectF(-advance / 2, -column_width / 2, advance, column_width),
                         Qt::AlignCenter, glyph);
        painter.restore();
      } else {
        painter.drawText(cell, Qt::AlignCenter, glyph);
      }
    }
  }
}

void TReportLine::Print(TReportPrinter& printer, double ox, double oy) const {
  if (!Enabled) return;
  QPainter& painter = printer.Canvas();
  painter.setPen(Pen.ToQPen(printer.ScaleX()));
  painter.drawLine(QPointF(printer.XPos(ox + Size.Left), printer.YPos(oy + Size.Top)),
                   QPointF(printer.XPos(ox + Size.Left + Size.Width),
                           printer.YPos(oy + Size.Top + Size.Height)));
}

void TReportShape::Print(TReportPrinter& printer, double ox, double oy) const {
  if (!Enabled) return;
  QPainter& painter = printer.Canvas();
  QRectF box = ReportDeviceBox(printer, Size, ox, oy);
  painter.setPen(Pen.ToQPen(printer.ScaleX()));
  painter.setBrush(Filled ? QBrush(ReportColor(FillColor)) : QBrush(Qt::NoBrush));
  switch (Shape) {
    case TReportShapeKind::Rectangle: painter.drawRect(box); break;
    case TReportShapeKind::RoundRectangle: {
      double radius = std::min(box.width(), box.height()) / 8;
      painter.drawRoundedRect(box, radius, radius);
      break;
    }
    case TReportShapeKind::Ellipse: painter.drawEllipse(box); break;
    case TReportShapeKind::Triangle:
      painter.drawPolygon(QPolygonF({QPointF(box.center().x(), box.top()), box.bottomRight(),
                                     box.bottomLeft()}));
      break;
    case TReportShapeKind::Diamond:
      painter.drawPolygon(QPolygonF({QPointF(box.center().x(), box.top()),
                                     QPointF(box.right(), box.center().y()),
                                     QPointF(box.center().x(), box.bottom()),
                                     QPointF(box.left(), box.center().y())}));
      break;
  }
  painter.setBrush(Qt::NoBrush);
}

void TReportPicture::Print(TReportPrinter& printer, double ox, double oy) const {
  if (!Enabled || Picture.isNull()) return;
  QPainter& painter = printer.Canvas();
  QRectF box = ReportDeviceBox(printer, Size, ox, oy);
  QRectF target = box;
  if (NaturalSize) {
    target.setSize(QSizeF(printer.XSize(Picture.width()), printer.YSize(Picture.height())));
  } else if (KeepAspectRatio) {
    QSizeF fitted = QSizeF(Picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
    target = QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                    fitted.width(), fitted.height());
  }
  painter.drawImage(target, Picture);
}

}  // namespace platform
