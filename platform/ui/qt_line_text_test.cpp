// A name wider than its line edit shows from its first character, wherever
// the cursor was before; one that fits shows whole.

#include "platform/ui/qt_line_text.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_shown_text.h"
#include "platform/ui/testing/qt_test_application.h"

namespace platform {
namespace {

TEST(LineTextTest, ANameWiderThanItsBoxShowsFromItsStart) {
  UseIpaScreenFont(testing::TestQtApplication());
  const QString name = QString::fromUtf8("教育研究経費／支払報酬・手数料");
  QLineEdit edit;
  edit.setReadOnly(true);
  edit.setFixedWidth(120);
  edit.setText(name);
  ASSERT_FALSE(testing::ShownText(edit).startsWith(QString::fromUtf8("教育研究経費")))
      << "a plain setText shows the end of a long name";

  for (const QString& before : {QString(), QString::fromUtf8("光熱水費"), name}) {
    edit.setText(before);
    ShowTextFromStart(edit, name);
    EXPECT_EQ(edit.text(), name);
    EXPECT_TRUE(testing::ShownText(edit).startsWith(QString::fromUtf8("教育研究経費")))
        << testing::ShownText(edit).toStdString();
  }
  ShowTextFromStart(edit, QString::fromUtf8("会費"));
  EXPECT_EQ(testing::ShownText(edit), QString::fromUtf8("会費"));
}

}  // namespace
}  // namespace platform
