#include "platform/report/report_text_runs.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>

namespace platform {

namespace {

constexpr std::size_t kFontsKept = 16;
constexpr int kDrawFlags = Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask | Qt::TextSingleLine | Qt::TextDontClip;

// Whether a character is drawn the same alone as beside any other: no mark
// that joins the one before, no control, nothing that turns the text right
// to left.
bool DrawnAlone(QChar c) {
  if (c.isSurrogate()) return false;
  switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return false;
    default:
      break;
  }
  switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
      return true;
    default:
      return false;
  }
}

std::uint16_t BigEndian16(const QByteArray& bytes, qsizetype at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                    static_cast<unsigned char>(bytes[at + 1]));
}

// Whether the font's glyph substitutions are only those of vertical writing
// and of composing marks (which DrawnAlone keeps out).
bool SubstitutesOnlyVerticalAndMarks(const QByteArray& gsub) {
  if (gsub.isEmpty()) return true;
  if (gsub.size() < 10) return false;
  const qsizetype list = BigEndian16(gsub, 6);
  if (list + 2 > gsub.size()) return false;
  const int count = BigEndian16(gsub, list);
  if (list + 2 + 6 * qsizetype{count} > gsub.size()) return false;
  for (int i = 0; i < count; ++i) {
    const QByteArray tag = gsub.mid(list + 2 + 6 * i, 4);
    if (tag != "vert" && tag != "vrt2" && tag != "ccmp") return false;
  }
  return true;
}

// Whether the font places each glyph by its own advance alone.
bool PlacesGlyphsAlone(const QRawFont& font) {
  for (const char* table : {"GPOS", "kern", "morx", "mort", "kerx"})
    if (!font.fontTable(table).isEmpty()) return false;
  return SubstitutesOnlyVerticalAndMarks(font.fontTable("GSUB"));
}

// The one run of a single line laid out as drawText lays it out, or an
// invalid run when the text is not drawn in one run of one glyph a character.
struct TLaidOut {
  QGlyphRun run;
  double width = 0;
};

TLaidOut LayOut(const QString& text, const QFont& font, const QPaintDevice* device) {
  QTextLayout layout(text, font, device);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  TLaidOut laid;
  if (!line.isValid()) return laid;
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1 || runs[0].glyphIndexes().size() != text.size()) return laid;
  laid.run = runs[0];
  laid.width = line.naturalTextWidth();
  return laid;
}

// Faces are compared by what they are, not by object: the layout keeps an
// engine per script, all drawing the same face.
bool SameFace(const QRawFont& a, const QRawFont& b) {
  return a.familyName() == b.familyName() && a.styleName() == b.styleName() && a.pixelSize() == b.pixelSize() &&
         a.weight() == b.weight() && a.style() == b.style();
}

}  // namespace

// The glyphs of one font on devices of one resolution, each laid out by Qt
// once, alone.
class TReportTextRuns::TFontGlyphs {
 public:
  struct TGlyph {
    quint32 index = 0;
    double advance = 0;
    QRectF ink;  // about the glyph's origin on the baseline
    // 0 not yet laid out, 1 drawn from here, -1 left to drawText.
    signed char state = 0;
  };

  explicit TFontGlyphs(QPainter& painter)
      : font_(painter.font()), dpi_x_(painter.device()->logicalDpiX()), dpi_y_(painter.device()->logicalDpiY()) {
    // Lines under or through a text and a slant made from the upright face
    // are drawn by the layout; a bold made from the regular face is drawn
    // from the glyphs as well.
    if (font_.italic() || font_.underline() || font_.overline() || font_.strikeOut() || font_.letterSpacing() != 0 ||
        font_.wordSpacing() != 0 || font_.capitalization() != QFont::MixedCase ||
        (font_.stretch() != 0 && font_.stretch() != QFont::Unstretched))
      return;
    const TLaidOut reference = LayOut(QStringLiteral("0"), font_, painter.device());
    if (!reference.run.rawFont().isValid() || !PlacesGlyphsAlone(reference.run.rawFont())) return;
    raw_ = reference.run.rawFont();
    baseline_ = reference.run.positions()[0].y();
    height_ =
        painter
            .boundingRect(QRectF(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                          QStringLiteral("0"))
            .height();
    usable_ = true;
  }

  bool Fits(const QPainter& painter) const {
    return painter.device()->logicalDpiX() == dpi_x_ && painter.device()->logicalDpiY() == dpi_y_ &&
           painter.font() == font_;
  }
  bool Usable() const { return usable_; }
  const QRawFont& Raw() const { return raw_; }
  double Baseline() const { return baseline_; }
  double Height() const { return height_; }

  // The glyph of `c`, or null when it is left to drawText.
  const TGlyph* Of(QChar c, const QPaintDevice* device) {
    std::unique_ptr<TGlyph[]>& page = pages_[c.unicode() >> 8];
    if (!page) page = std::make_unique<TGlyph[]>(256);
    TGlyph& glyph = page[c.unicode() & 0xFF];
    if (glyph.state == 0) {
      glyph.state = -1;
      if (DrawnAlone(c)) {
        const TLaidOut laid = LayOut(QString(c), font_, device);
        if (laid.run.rawFont().isValid() && SameFace(laid.run.rawFont(), raw_)) {
          glyph.index = laid.run.glyphIndexes()[0];
          glyph.advance = laid.width;
          glyph.ink = raw_.boundingRect(glyph.index);
          glyph.state = 1;
        }
      }
    }
    return glyph.state == 1 ? &glyph : nullptr;
  }

 private:
  QFont font_;
  int dpi_x_, dpi_y_;
  bool usable_ = false;
  QRawFont raw_;
  double baseline_ = 0;
  double height_ = 0;
  std::array<std::unique_ptr<TGlyph[]>, 256> pages_;
};

TReportTextRuns::TReportTextRuns() = default;
TReportTextRuns::~TReportTextRuns() = default;

TReportTextRuns::TFontGlyphs* TReportTextRuns::GlyphsOf(QPainter& painter) {
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    if (!fonts_[i]->Fits(painter)) continue;
    std::rotate(fonts_.begin(), fonts_.begin() + static_cast<std::ptrdiff_t>(i),
                fonts_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return fonts_.front().get();
  }
  if (fonts_.size() == kFontsKept) {
    if (fonts_.back().get() == held_font_) Flush(painter);
    fonts_.pop_back();
  }
  fonts_.insert(fonts_.begin(), std::make_unique<TFontGlyphs>(painter));
  return fonts_.front().get();
}

bool TReportTextRuns::Draw(QPainter& painter, const QRectF& box, int flags, const QString& text) {
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return false;
  if ((flags & ~kDrawFlags) != 0 || (flags & Qt::TextSingleLine) == 0 || (flags & Qt::AlignJustify) != 0) return false;
  // Texts of no right-to-left character run left to right unless the
  // painter turns them.
  if (painter.device() == nullptr || painter.layoutDirection() == Qt::RightToLeft) return false;
  TFontGlyphs* glyphs = GlyphsOf(painter);
  if (!glyphs->Usable()) return false;

  QList<quint32> indexes(text.size());
  QList<QPointF> positions(text.size());
  double width = 0;
  QRectF ink;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const TFontGlyphs::TGlyph* glyph = glyphs->Of(text[i], painter.device());
    if (glyph == nullptr) return false;
    indexes[i] = glyph->index;
    positions[i] = QPointF(width, glyphs->Baseline());
    ink |= glyph->ink.translated(positions[i]);
    width += glyph->advance;
  }

  // Placed in the box as drawText places its one line.
  const double height = glyphs->Height();
  double x = 0, y = 0;
  if (flags & Qt::AlignRight)
    x = box.width() - width;
  else if (flags & Qt::AlignHCenter)
    x = (box.width() - width) / 2;
  if (flags & Qt::AlignBottom)
    y = box.height() - height;
  else if (flags & Qt::AlignVCenter)
    y = (box.height() - height) / 2;
  const QPointF origin(box.x() + x, box.y() + y);
  // drawText clips a line taller or wider than its box; where the glyphs'
  // ink lies inside the box all the same, the clip would cut nothing.
  const bool clip = (flags & Qt::TextDontClip) == 0 && !box.contains(QRectF(origin, QSizeF(width, height))) &&
                    !box.contains(ink.translated(origin));

  if (clip) {
    Flush(painter);
    QGlyphRun run;
    run.setRawFont(glyphs->Raw());
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.drawGlyphRun(origin, run);
    painter.restore();
    return true;
  }
  if (held_font_ != glyphs || held_pen_ != painter.pen()) {
    Flush(painter);
    held_font_ = glyphs;
    held_pen_ = painter.pen();
  }
  held_indexes_.append(indexes);
  for (const QPointF& position : positions) held_positions_.append(origin + position);
  return true;
}

void TReportTextRuns::Flush(QPainter& painter) {
  if (held_indexes_.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(held_font_->Raw());
  run.setGlyphIndexes(held_indexes_);
  run.setPositions(held_positions_);
  const QPen pen = painter.pen();
  painter.setPen(held_pen_);
  painter.drawGlyphRun(QPointF(0, 0), run);
  painter.setPen(pen);
  held_indexes_.clear();
  held_positions_.clear();
}

bool TReportTextRuns::MayFollow(const QPen& pen) const {
  return held_indexes_.isEmpty() ||
         (pen == held_pen_ && pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern &&
          pen.color().alpha() == 255);
}

}  // namespace platform
