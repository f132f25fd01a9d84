// A long path shortened in the middle to the label's width, whole in the
// tooltip and in text().

#include "platform/ui/qt_elided_label.h"

#include <gtest/gtest.h>

#include "platform/ui/testing/qt_test_application.h"

namespace platform {
namespace {

TEST(ElidedLabelTest, LongTextIsShortenedInTheMiddleAndWholeInTheTooltip) {
  testing::TestQtApplication();
  const QString path = QString::fromUtf8("データパス名【/home/u/.local/share/kura-accounting/長い名前の年度フォルダー/2026/】");
  ElidedLabel label(path);
  label.resize(160, 24);
  EXPECT_EQ(label.text(), path);
  EXPECT_EQ(label.toolTip(), path);
  const QString shown = label.DisplayedText();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("データ"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QString::fromUtf8("】"))) << shown.toStdString();
  EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), 160);
  // Wide enough, the whole text shows.
  label.resize(label.fontMetrics().horizontalAdvance(path) + 20, 24);
  EXPECT_EQ(label.DisplayedText(), path);
  // A long text does not make the label ask for its width.
  EXPECT_LT(label.minimumSizeHint().width(), 160);
}

}  // namespace
}  // namespace platform
