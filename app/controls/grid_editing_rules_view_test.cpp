// The editing behaviour's optional rules on a plain table: a text left by
// Enter goes to EnterStore when the screen gives one (a list that chooses
// the row on Enter), by every other way to Store; Japanese typed into a cell
// arrives whole; and a typed character the books cannot hold is refused
// with a message.

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "app/controls/grid_editing_view.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

struct TStored {
  std::string how;  // "store" or "enter"
  int row, column;
  std::string text;
  bool operator==(const TStored&) const = default;
};

// Makes the test program's QApplication before the grid.
struct TQtFirst {
  TQtFirst() { platform::testing::TestQtApplication(); }
};

class GridEditingRulesTest : public ::testing::Test {
 protected:
  GridEditingRulesTest() : grid_(3, 2) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) grid_.setItem(r, c, new QTableWidgetItem());
    grid_.resize(400, 300);
  }

  TGridEditing* Edit(bool enter_store) {
    TGridEditingRules rules;
    // "bad" is refused, with its message.
    rules.Store = [this](int row, int column, const QString& text) {
      if (text == "bad") {
        platform::ShowMessage(platform::Cp932String("refused"));
        return false;
      }
      stored_.push_back({"store", row, column, text.toStdString()});
      return true;
    };
    if (enter_store)
      rules.EnterStore = [this](int row, int column, const QString& text) {
        stored_.push_back({"enter", row, column, text.toStdString()});
        return true;
      };
    return new TGridEditing(&grid_, std::move(rules));
  }

  TQtFirst qt_;
  platform::testing::ScriptedMessageBoxes boxes_;
  QTableWidget grid_;
  std::vector<TStored> stored_;
};

TEST_F(GridEditingRulesTest, EnterGoesToEnterStoreAndTheOtherWaysToStore) {
  Edit(true);
  testing::TInputDriver input(grid_);
  input.ClickCell(grid_, 0, 0);
  input.Type("abc");
  input.Enter();
  input.ClickCell(grid_, 1, 0);
  input.Type("def");
  input.Tab();
  EXPECT_EQ(stored_, (std::vector<TStored>{{"enter", 0, 0, "abc"}, {"store", 1, 0, "def"}}));
}

TEST_F(GridEditingRulesTest, WithoutEnterStoreEnterStoresAsTheOtherWays) {
  Edit(false);
  testing::TInputDriver input(grid_);
  input.ClickCell(grid_, 2, 1);
  input.Type("xyz");
  input.Enter();
  EXPECT_EQ(stored_, (std::vector<TStored>{{"store", 2, 1, "xyz"}}));
}

TEST_F(GridEditingRulesTest, JapaneseTypedIntoACellIsStoredWhole) {
  Edit(false);
  testing::TInputDriver input(grid_);
  input.ClickCell(grid_, 1, 1);
  input.Type("水道代／６月分");
  input.Tab();
  EXPECT_EQ(stored_, (std::vector<TStored>{{"store", 1, 1, "水道代／６月分"}}));
}

TEST_F(GridEditingRulesTest, AClickOnAnotherCellAfterARefusedTextStaysInTheCell) {
  Edit(false);
  testing::TInputDriver input(grid_);
  input.ClickCell(grid_, 0, 0);
  input.Type("bad");
  input.ClickCell(grid_, 2, 1);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"refused"}) << "refused once";
  EXPECT_EQ(std::pair(grid_.currentRow(), grid_.currentColumn()), std::pair(0, 0));
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text().toStdString(), "bad") << "the text stays to be mended";
  input.Type("good");  // over the text, which stands selected
  input.ClickCell(grid_, 2, 1);
  EXPECT_EQ(stored_, (std::vector<TStored>{{"store", 0, 0, "good"}}));
  EXPECT_EQ(std::pair(grid_.currentRow(), grid_.currentColumn()), std::pair(2, 1));
}

TEST_F(GridEditingRulesTest, ACharacterTheBooksCannotHoldIsRefused) {
  EXPECT_EQ(GridCellText(QString::fromUtf8("水道代／６月分"))->ToUtf8(), "水道代／６月分");
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_FALSE(GridCellText(QString::fromUtf8("水道\xF0\x9F\x98\x80")).has_value());
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"使えない文字が含まれています。"});
}

}  // namespace
}  // namespace app
