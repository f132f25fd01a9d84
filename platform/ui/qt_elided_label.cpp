#include "platform/ui/qt_elided_label.h"

#include <QPainter>
#include <QStyle>

namespace platform {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) { SetFullText(text); }

void ElidedLabel::SetFullText(const QString& text) {
  setText(text);
  setToolTip(text);
}

QString ElidedLabel::DisplayedText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
  // A long path must not widen the window: the label can shrink to a few
  // characters and shortens its text instead.
  return QSize(fontMetrics().averageCharWidth() * 8, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), alignment() | Qt::TextSingleLine, palette(), isEnabled(),
                        DisplayedText(), foregroundRole());
}

}  // namespace platform
