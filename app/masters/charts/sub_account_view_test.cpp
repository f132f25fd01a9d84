// The sub-account editor by keys: a row typed and not stored keeps the
// editor open on Escape; "閉じる" stores it, and so does every other close
// (the close box, the main window closing), its name still being typed.

#include "app/masters/charts/sub_account_view.h"

#include <QPushButton>
#include <QTableWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/masters/testing/masters_fixture.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_unsaved_guard.h"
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

// Each close stores the row as 閉じる does, one editing after another.
TEST_F(SubAccountViewTest, EveryCloseStoresTheTypedRowAsCloseDoes) {
  enum class TCloseBy { CloseBox, MainWindow };
  std::vector<std::vector<std::string>> expected = {{"001", "Ａ銀行"}, {"002", "Ｂ銀行"}};
  int code = 3;
  for (TCloseBy how : {TCloseBy::CloseBox, TCloseBy::MainWindow, TCloseBy::CloseBox}) {
    SCOPED_TRACE(code);
    QWidget main;
    THojokamoku editor("AAA", platform::Cp932String("10120"), 0, &main);
    editor.setWindowModality(Qt::ApplicationModal);
    testing::TInputDriver input(editor);
    QTableWidget* grid = editor.DBGrid1();
    input.ClickCell(*grid, grid->rowCount() - 1, 0);
    input.Press(Qt::Key_Down);
    const std::string typed_code = "00" + std::to_string(code);
    const std::string name = "銀行" + std::to_string(code);
    input.Type(typed_code.c_str());
    input.Tab();
    input.Type(name.c_str());  // still in the cell's editor
    if (how == TCloseBy::CloseBox) editor.windowHandle()->close();
    else EXPECT_TRUE(platform::CloseScreensOver(main));
    platform::testing::SettleEvents();
    EXPECT_FALSE(editor.isVisible());
    expected.push_back({typed_code, name});
    EXPECT_EQ(Rows("AAA", "SELECT hojo_CD, 補助科目名 FROM hojokamoku WHERE kamoku_CD = '10120' ORDER BY hojo_CD"),
              expected);
    ++code;
  }
}

}  // namespace
}  // namespace app
