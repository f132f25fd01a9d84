#include "app/controls/amount_column_view.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

#include "app/core/amount_text.h"
#include "platform/ui/qt_text.h"

namespace app {

namespace {

QString WidestAmountText() { return platform::ToQString(AmountShownText(-kLargestAmount)); }

}  // namespace

int AmountColumnWidth(const QWidget& grid) {
  QFont bold = grid.font();
  bold.setBold(true);
  const QString widest = WidestAmountText();
  // An item view leaves the focus frame's margin and one pixel on each side
  // of a cell's text, and the grid line takes one more.
  const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
  return QFontMetrics(bold).horizontalAdvance(widest) + 2 * margin + 1;
}

void FitAmountBox(QLineEdit& box) {
  const int frame = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box);
  const QMargins margins = box.textMargins();
  // A line edit keeps two pixels beside its text inside the frame.
  const int width = QFontMetrics(box.font()).horizontalAdvance(WidestAmountText()) + 2 * frame + 4 +
                    margins.left() + margins.right() + 2;
  box.setMinimumWidth(width);
  if (box.maximumWidth() < width) box.setMaximumWidth(width);
}

}  // namespace app
