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
//
// The glyphs of texts in one font and pen are held back and drawn together,
// one run for many texts: each draw call costs a PDF page a text object of
// its own. Whoever draws anything else on the painter flushes them first.

#include <QFont>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QPointF>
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
  // false, having drawn nothing, when it cannot. The glyphs may be held back
  // until Flush, while the painter's state other than font and pen stays.
  bool Draw(QPainter& painter, const QRectF& box, int flags, const QString& text);
  // Draws the glyphs held back, in the pen they were given.
  void Flush(QPainter& painter);
  // Whether lines in `pen` may be drawn before the glyphs held back and look
  // the same: nothing is held, or it is held in that same opaque pen.
  bool MayFollow(const QPen& pen) const;

 private:
  class TFontGlyphs;
  TFontGlyphs* GlyphsOf(QPainter& painter);

  // The fonts of the texts drawn lately, the last one used first.
  std::vector<std::unique_ptr<TFontGlyphs>> fonts_;
  // Glyphs held back: their font, pen, and places on the device.
  const TFontGlyphs* held_font_ = nullptr;
  QPen held_pen_;
  QList<quint32> held_indexes_;
  QList<QPointF> held_positions_;
};

}  // namespace platform
