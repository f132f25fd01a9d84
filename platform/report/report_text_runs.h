#pragma once
// One-line texts drawn from glyphs kept per font, in place of QPainter's
// drawText, which lays out and shapes every text anew: in a long print most
// of the time went there, for texts made of the same few hundred characters.
//
// A text is drawn from kept glyphs only where that gives what drawText
// would: a font without kerning, ligatures or other shaping that depends on
// the neighbours, a text of characters each drawn by that font alone, left
// to right, without marks, controls or blanks at either end. Any other text
// is left to drawText.

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

class TReportTextRuns {
 public:
  TReportTextRuns();
  ~TReportTextRuns();
  TReportTextRuns(const TReportTextRuns&) = delete;
  TReportTextRuns& operator=(const TReportTextRuns&) = delete;

  // Draws `text` in the painter's font and pen as painter.drawText(box,
  // flags, text) would, for flags of alignment, Qt::TextSingleLine and
  // Qt::TextDontClip (only a text whose glyphs cross the box is clipped);
  // false, having drawn nothing, when it cannot.
  bool Draw(QPainter& painter, const QRectF& box, int flags, const QString& text);

 private:
  class TFontGlyphs;
  TFontGlyphs* GlyphsOf(QPainter& painter);

  // The fonts of the texts drawn lately, the last one used first.
  std::vector<std::unique_ptr<TFontGlyphs>> fonts_;
};

}  // namespace platform
