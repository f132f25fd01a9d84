// The sub-account editor by keys: a row typed and not stored keeps the
// editor open on Escape; "閉じる" stores it.

#include "app/masters/charts/sub_account_view.h"

#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "app/masters/testing/masters_fixture.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class SubAccountViewTest : public testing::MastersFolderTest {
 protected:
  SubAccountViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    Write(testing::ChartBook());
  }
};

TEST_F(SubAccountViewTest, EscapeKeepsATypedRowThatIsNotStored) {
  THojokamoku editor("AAA", platform::Cp932String("10120"), 0);
  testing::TInputDriver input(editor);
  QTableWidget* grid = editor.DBGrid1();
  ASSERT_EQ(grid->rowCount(), 2);
  input.ClickCell(*grid, 1, 0);
  input.Press(Qt::Key_Down);  // ↓ on the last row adds one
  ASSERT_EQ(grid->rowCount(), 3);
  input.Type("003");
  input.Tab();
  // The first Escape leaves the cell the Tab went to, the second reaches
  // the editor, whose new row holds a code not stored yet.
  input.Escape();
  input.Escape();
  EXPECT_TRUE(editor.isVisible()) << "Escape threw the typed row away";
  input.ClickCell(*grid, 2, 1);
  input.Type("Ｃ銀行");
  input.Enter();
  for (QPushButton* button : editor.findChildren<QPushButton*>())
    if (button->text() == QString::fromUtf8("閉じる")) button->click();
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(Rows("AAA", "SELECT hojo_CD, 補助科目名 FROM hojokamoku WHERE kamoku_CD = '10120' ORDER BY hojo_CD"),
            (std::vector<std::vector<std::string>>{{"001", "Ａ銀行"}, {"002", "Ｂ銀行"}, {"003", "Ｃ銀行"}}));
}

}  // namespace
}  // namespace app
