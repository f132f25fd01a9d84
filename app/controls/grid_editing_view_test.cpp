// The grid editing on a plain table in a dialog: each way of leaving a cell
// stores the typed text once, a store that rebuilds every item keeps the
// grid whole, a refused text stays in the editor, Escape drops it, and a
// window closed without a close event stores nothing into it.

#include "app/controls/grid_editing_view.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/testing/input_driver_view.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// A dialog with a 3×3 table, a button that takes no focus and an edit.
class TEditingScreen : public QDialog {
 public:
  // `hidden_column`: a column typed unseen (-1: none).
  explicit TEditingScreen(int hidden_column = -1) {
    auto* layout = new QVBoxLayout(this);
    grid = new QTableWidget(3, 3, this);
    layout->addWidget(grid);
    button = new QPushButton("button", this);
    button->setObjectName("NoFocusButton");
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button);
    edit = new QLineEdit(this);
    edit->setObjectName("Edit");
    layout->addWidget(edit);
    Rebuild();
    TGridEditingRules rules;
    rules.Store = [this](int row, int column, const QString& text) {
      if (text == "bad") return ++refusals, false;
      stores.push_back({row, column, text.toStdString()});
      cells[row][column] = text;
      Rebuild();  // as a screen's repaint does: every item anew
      return true;
    };
    if (hidden_column >= 0) rules.Hidden = [hidden_column](int, int column) { return column == hidden_column; };
    editing = new TGridEditing(grid, std::move(rules));
    resize(400, 300);
  }

  void Rebuild() {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) grid->setItem(r, c, new QTableWidgetItem(cells[r][c]));
  }

  bool EditorOpen() const { return testing::GridEditorOpen(*grid); }

  struct Stored {
    int row, column;
    std::string text;
    bool operator==(const Stored&) const = default;
  };
  QTableWidget* grid = nullptr;
  QPushButton* button = nullptr;
  QLineEdit* edit = nullptr;
  TGridEditing* editing = nullptr;
  QString cells[3][3] = {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}};
  std::vector<Stored> stores;
  int refusals = 0;
};

TEST(GridEditingViewTest, EveryWayOutStoresOnce) {
  platform::testing::TestQtApplication();
  struct Case {
    const char* name;
    std::function<void(testing::TInputDriver&, TEditingScreen&)> leave;
    std::pair<int, int> cursor;  // where the cursor is afterwards
  };
  const Case cases[] = {
      {"Enter", [](auto& input, auto&) { input.Enter(); }, {1, 2}},
      {"Tab", [](auto& input, auto&) { input.Tab(); }, {1, 2}},
      {"Down", [](auto& input, auto&) { input.Press(Qt::Key_Down); }, {2, 1}},
      {"ClickCell", [](auto& input, auto& screen) { input.ClickCell(*screen.grid, 0, 0); }, {0, 0}},
      {"NoFocusButton", [](auto& input, auto&) { input.ClickButton("NoFocusButton"); }, {1, 1}},
      {"FocusElsewhere", [](auto&, auto& screen) { screen.edit->setFocus(Qt::TabFocusReason); }, {1, 1}},
      {"Commit", [](auto&, auto& screen) { EXPECT_TRUE(screen.editing->Commit()); }, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEditingScreen screen;
    testing::TInputDriver input(screen);
    input.ClickCell(*screen.grid, 1, 1);
    ASSERT_TRUE(screen.EditorOpen());
    input.Type("typed");
    c.leave(input, screen);
    platform::testing::SettleEvents();
    EXPECT_EQ(screen.stores, (std::vector<TEditingScreen::Stored>{{1, 1, "typed"}}));
    EXPECT_EQ(screen.grid->item(1, 1)->text().toStdString(), "typed");
    EXPECT_EQ(std::pair(screen.grid->currentRow(), screen.grid->currentColumn()), c.cursor);
  }
}

// A hidden column is typed into a password edit; the others show the text.
TEST(GridEditingViewTest, AHiddenCellIsTypedUnseen) {
  platform::testing::TestQtApplication();
  TEditingScreen screen(2);
  testing::TInputDriver input(screen);
  for (const int column : {1, 2}) {
    input.ClickCell(*screen.grid, 0, column);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), column == 2 ? QLineEdit::Password : QLineEdit::Normal);
    input.Type("1234");
    input.Enter();
  }
  EXPECT_EQ(screen.stores, (std::vector<TEditingScreen::Stored>{{0, 1, "1234"}, {0, 2, "1234"}}));
}

TEST(GridEditingViewTest, CloseStoresFirstAndARefusedTextStays) {
  platform::testing::TestQtApplication();
  {
    TEditingScreen screen;
    testing::TInputDriver input(screen);
    input.ClickCell(*screen.grid, 2, 0);
    input.Type("closing");
    EXPECT_TRUE(input.Close());
    EXPECT_EQ(screen.stores, (std::vector<TEditingScreen::Stored>{{2, 0, "closing"}}));
  }
  {
    // Refused: the screen stays open with the text in the editor; Escape
    // drops it and the cell keeps its value.
    TEditingScreen screen;
    testing::TInputDriver input(screen);
    input.ClickCell(*screen.grid, 0, 1);
    input.Type("bad");
    input.Enter();
    EXPECT_TRUE(screen.EditorOpen());
    EXPECT_FALSE(input.Close());
    EXPECT_TRUE(screen.isVisible());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "bad");
    input.Escape();
    EXPECT_FALSE(screen.EditorOpen());
    EXPECT_TRUE(screen.stores.empty());
    EXPECT_EQ(screen.grid->item(0, 1)->text().toStdString(), "b");
    EXPECT_TRUE(input.Close());
  }
  {
    // Refused on a click on another cell: the cursor and the text stay in
    // the cell, refused once.
    TEditingScreen screen;
    testing::TInputDriver input(screen);
    input.ClickCell(*screen.grid, 0, 1);
    input.Type("bad");
    input.ClickCell(*screen.grid, 2, 2);
    EXPECT_EQ(screen.refusals, 1);
    EXPECT_EQ(std::pair(screen.grid->currentRow(), screen.grid->currentColumn()), std::pair(0, 1));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "bad");
    input.Escape();
    EXPECT_TRUE(screen.stores.empty());
    EXPECT_TRUE(input.Close());
  }
  {
    // Unchanged text stores nothing; a window going away without a close
    // event stores nothing into it.
    auto screen = std::make_unique<TEditingScreen>();
    testing::TInputDriver input(*screen);
    input.ClickCell(*screen->grid, 1, 0);
    input.Enter();
    EXPECT_TRUE(screen->stores.empty());
    input.ClickCell(*screen->grid, 1, 0);
    input.Type("dropped");
    screen->hide();
    EXPECT_TRUE(screen->stores.empty());
    EXPECT_FALSE(screen->editing->Editing());
  }
}

}  // namespace
}  // namespace app
