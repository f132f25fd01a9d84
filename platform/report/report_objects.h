#pragma once
// What a band prints: printables with a size in report units, printed at the
// band's offsets; and the objects of layouts built on them (texts, data
// fields, expressions, lines, shapes, pictures).
//
// Components of the program derive from TReportPrintable (drawing lines
// themselves through the printer) or from TReportText (cells that print a
// text).

#include <QFont>
#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/variant.h"
#include "platform/report/report_expression.h"
#include "platform/report/report_printer.h"
#include "platform/report/report_style.h"

namespace platform {

// Left, top, width and height in report units, relative to the band.
struct TPrintableSize {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

// What an object reads when a report runs: the expression context and the
// date formatter.
struct TReportRunInfo {
  TReportContext Context;
  TReportDateFormatter DateFormatter;
  // A header printed again at the top of a page its group runs onto.
  bool Continued = false;
};

class TReportPrintable {
 public:
  TReportPrintable() = default;
  TReportPrintable(const TReportPrintable&) = default;
  TReportPrintable& operator=(const TReportPrintable&) = default;
  virtual ~TReportPrintable() = default;

  std::string Name;
  TPrintableSize Size;
  // Invisible objects are left out when the report is prepared.
  bool Visible = true;
  // A disabled printable prints nothing (each printable checks it).
  bool Enabled = true;

  // Draws the object with its band at (ox, oy) report units on the page.
  virtual void Print(TReportPrinter& printer, double ox, double oy) const = 0;
  // Finds what the object reads (datasets, fields, variables) before a run;
  // EReportError naming what is missing.
  virtual void Bind(TReportRunInfo& run) { (void)run; }
  // The object as it prints for the current row: null when it prints as it
  // stands, else a copy holding the row's values.
  virtual std::shared_ptr<const TReportPrintable> Resolve(const TReportRunInfo& run) const {
    (void)run;
    return nullptr;
  }
  // Adds the current row to the object's sums.
  virtual void Accumulate(const TReportRunInfo& run) { (void)run; }
  virtual void ResetAggregates() {}
  virtual bool HasAggregates() const { return false; }
  virtual bool UsesTotalPages() const { return false; }
  // The band's font size applies to the texts on it.
  virtual void SetFontSize(double points) { (void)points; }
  // A copy the run can move or stretch with its row; null for an object
  // that cannot follow a row that grows (it keeps its place).
  virtual std::shared_ptr<TReportPrintable> Copy() const { return nullptr; }
  // The height the object needs for what it prints (a stretching text's
  // wrapped lines); its own height otherwise.
  virtual double NeededHeight() const { return Size.Height; }
};

// The font of a report text on the printer's device: its points follow the
// printer's scale whatever the device's own resolution.
QFont ReportDeviceFont(const TReportFont& font, const TReportPrinter& printer);
// `font` made smaller until `text` takes at most `width` pixels of `device`
// on one line: how an amount too wide for its box is drawn whole, since a
// figure with its first or last digits cut reads as another figure.
QFont ReportFontFitting(const QFont& font, const QPaintDevice* device, const QString& text, double width);

enum class THAlignment { Left, Center, Right };
enum class TVAlignment { Top, Center, Bottom };
enum class TReportTextKind { Text, Field, Expression };
enum class TReportFormatKind { None, Number, Date };

// The distance of a text from the four sides of its box, report units.
struct TReportPadding {
  double Left = 2, Top = 1, Right = 2, Bottom = 1;
};

class TReportText : public TReportPrintable {
 public:
  TReportTextKind Kind = TReportTextKind::Text;
  Cp932String Text;              // Text: printed as it stands
  std::string DataSetName;       // Field
  std::string FieldName;         // Field
  std::string Expression;        // Expression (UTF-8 source)

  TReportFont Font;
  THAlignment HAlign = THAlignment::Left;
  TVAlignment VAlign = TVAlignment::Top;
  bool WordWrap = false;
  // Top to bottom, glyph by glyph (index labels).
  bool Vertical = false;
  // With Vertical: the vertical text turned a quarter to the left, so that
  // its column runs left to right along the box with every glyph on its side
  // (a tab label, read with the sheet turned).
  bool Sideways = false;
  TReportFrame Frame;
  bool Filled = false;
  std::uint32_t FillColor = 0xFFFFFF;
  // Distance of the text from the box's edges (and its rules).
  TReportPadding Padding;
  // A wrapped text grows its box (and the band) to hold every line.
  bool Stretch = false;
  // Added to the text where its band is printed again on a continuation
  // page ("（続き）").
  Cp932String ContinuedSuffix;

  // A numeric value of zero prints nothing.
  bool HideZeros = false;
  TReportFormatKind FormatKind = TReportFormatKind::None;
  // A number format ("#,0;△#,#": sections for positive, negative, zero) or
  // a date format for the date formatter; CP932.
  Cp932String Format;

  // The text printed, and the number or date behind it when the value is one.
  const Cp932String& PrintedText() const { return resolved_ ? resolved_text_ : Text; }
  const std::optional<double>& PrintedNumber() const { return resolved_number_; }
  const std::optional<TDateTime>& PrintedDate() const { return resolved_date_; }
  // The lines a wrapped text prints, as broken for its width; empty for a
  // text that is not wrapped.
  const std::vector<QString>& PrintedLines() const { return lines_; }
  // The text stays where it was laid out in the top `height` units of a box
  // that grew with its row (0: the whole box).
  void KeepTextInHeight(double height) { text_height_ = height; }

  // The text a value prints as under this object's format and hide-zeros.
  Cp932String FormatValue(const TVariant& value, const TReportDateFormatter& date_formatter) const;

  void Print(TReportPrinter& printer, double ox, double oy) const override;
  void Bind(TReportRunInfo& run) override;
  std::shared_ptr<const TReportPrintable> Resolve(const TReportRunInfo& run) const override;
  void Accumulate(const TReportRunInfo& run) override;
  void ResetAggregates() override;
  bool HasAggregates() const override;
  bool UsesTotalPages() const override;
  void SetFontSize(double points) override { Font.Size = points; }
  std::shared_ptr<TReportPrintable> Copy() const override { return std::make_shared<TReportText>(*this); }
  double NeededHeight() const override;

 private:
  // Keeps a text as it prints, and makes it again so.
  friend class TReportPageBytes;
  void DrawVertical(TReportPrinter& printer, const QRectF& box, const QString& text) const;
  void DrawLines(TReportPrinter& printer, const QRectF& box) const;
  void BreakLines(const Cp932String& text);
  // The compiled expression, shared by the copies a run makes.
  std::shared_ptr<TReportExpression> compiled_;
  TField* field_ = nullptr;
  // A text holding the page-number macros ([PAGE], [TOTALPAGES#] ...).
  bool has_page_macros_ = false;
  bool resolved_ = false;
  Cp932String resolved_text_;
  std::optional<double> resolved_number_;
  std::optional<TDateTime> resolved_date_;
  std::vector<QString> lines_;
  double line_height_ = 0;
  double text_height_ = 0;
};

// A line from the top-left to the bottom-right corner of its box (a box of
// height 0 gives a horizontal line, width 0 a vertical one).
class TReportLine : public TReportPrintable {
 public:
  TReportPen Pen;
  void Print(TReportPrinter& printer, double ox, double oy) const override;
  std::shared_ptr<TReportPrintable> Copy() const override { return std::make_shared<TReportLine>(*this); }
};

enum class TReportShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond };

class TReportShape : public TReportPrintable {
 public:
  TReportShapeKind Shape = TReportShapeKind::Rectangle;
  TReportPen Pen;
  bool Filled = false;
  std::uint32_t FillColor = 0xFFFFFF;
  void Print(TReportPrinter& printer, double ox, double oy) const override;
  std::shared_ptr<TReportPrintable> Copy() const override { return std::make_shared<TReportShape>(*this); }
};

class TReportPicture : public TReportPrintable {
 public:
  QImage Picture;
  // Keep the picture's proportions inside the box, centred.
  bool KeepAspectRatio = true;
  // Printed at its own size (96 per inch) instead of filling the box.
  bool NaturalSize = false;
  void Print(TReportPrinter& printer, double ox, double oy) const override;
};

// Runs another page of the layout (its master bands, headers, footers and
// summary) below the band that holds it, at the object's left edge; prints
// nothing itself.
class TReportSubReport : public TReportPrintable {
 public:
  std::string PageName;
  void Print(TReportPrinter& printer, double ox, double oy) const override {
    (void)printer, (void)ox, (void)oy;
  }
};

}  // namespace platform
