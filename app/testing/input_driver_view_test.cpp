// The input driver types what a person types: letters, digits and Japanese
// text reach the focused edit as they were given.

#include "app/testing/input_driver_view.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

TEST(InputDriverTest, TypesLettersDigitsAndJapaneseIntoTheFocusedEdit) {
  struct Case {
    const char* typed;
  };
  platform::testing::TestQtApplication();
  const Case cases[] = {{"6093"}, {"abc XYZ/."}, {"学校法人さくら学園"}, {"ｶﾅ　２０２４年a1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QDialog screen;
    auto* layout = new QVBoxLayout(&screen);
    auto* edit = new QLineEdit(&screen);
    layout->addWidget(edit);
    testing::TInputDriver input(screen);
    edit->setFocus();
    platform::testing::SettleEvents();
    input.Type(c.typed);
    EXPECT_EQ(edit->text().toStdString(), c.typed);
  }
}

}  // namespace
}  // namespace app
