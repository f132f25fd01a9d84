// Typing into the department choice's grid through the keyboard and the
// mouse: a mark (選択) typed into a department's cell and left by Enter,
// Tab, a click on another cell or the window's close is stored in BUMON; a
// text that is not a number is refused with a message and the stored mark
// stays. Each case reads the row back from the table through the engine.

#include <string>
#include <vector>

#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/controls/department_choice_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/controls/testing/work_books.h"
#include "app/testing/input_driver_view.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

struct TTyped {
  const char* name;
  const char* before;   // typed and stored first, or null
  const char* text;
  const char* stored;   // read back afterwards
  bool refused;
};

const TTyped kTyped[] = {
    {"NewMark", nullptr, "1", "1", false},
    {"ChangedMark", "1", "0", "0", false},
    {"NotANumber", "1", "x", "1", true},
};

enum class TLeaveBy { Enter, Tab, Click, Close };

struct TTypingCase {
  TTyped typed;
  TLeaveBy by;
};

std::vector<TTypingCase> TypingCases() {
  std::vector<TTypingCase> cases;
  for (const TTyped& typed : kTyped)
    for (TLeaveBy by : {TLeaveBy::Enter, TLeaveBy::Tab, TLeaveBy::Click, TLeaveBy::Close}) cases.push_back({typed, by});
  return cases;
}

class DepartmentChoiceTypingTest : public testing::WorkBooksTest, public ::testing::WithParamInterface<TTypingCase> {
 protected:
  DepartmentChoiceTypingTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    // Listed: 高等学校 (row 0), 幼稚園 (row 1, no mark), 小学校 (row 2).
    AddRows("AAA", "BUMON", {{{"code", "1"}, {"Bumonmei", "高等学校"}, {"F1", "1"}},
                             {{"code", "2"}, {"Bumonmei", "学校計"}, {"F1", "2"}},
                             {{"code", "4"}, {"Bumonmei", "幼稚園"}},
                             {{"code", "5"}, {"Bumonmei", "小学校"}, {"F1", "0"}}});
  }
  platform::testing::ScriptedMessageBoxes boxes_;
};

TEST_P(DepartmentChoiceTypingTest, StoresTheTypedMark) {
  const TTypingCase& c = GetParam();
  constexpr int kRow = 1, kColumn = 1;
  {
    Theigou4 screen(*program_);
    screen.resize(1024, 768);
    screen.show();
    testing::TInputDriver input(screen);
    TLibXGrid& grid = *screen.DBGrid1();
    ASSERT_EQ(grid.model()->rowCount(), 3);
    if (c.typed.before) {
      input.ClickCell(grid, kRow, kColumn);
      input.Type(c.typed.before);
      input.Enter();
    }
    input.ClickCell(grid, kRow, kColumn);
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "a click on the cell edits it";
    input.Type(c.typed.text);
    if (c.by == TLeaveBy::Enter && c.typed.before == nullptr)
      platform::testing::SaveScreenshot(screen, QString("department_choice_typing_%1.png").arg(c.typed.name));
    switch (c.by) {
      case TLeaveBy::Enter: input.Enter(); break;
      case TLeaveBy::Tab: input.Tab(); break;
      case TLeaveBy::Click: input.ClickCell(grid, 2, kColumn); break;
      case TLeaveBy::Close: EXPECT_EQ(input.Close(), !c.typed.refused); break;
    }
    if (c.typed.refused) {
      EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"選択は数字で入力してください。"});
      EXPECT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
      EXPECT_EQ(std::pair(grid.currentIndex().row(), grid.currentIndex().column()), std::pair(kRow, kColumn));
      input.Escape();
    } else {
      EXPECT_TRUE(boxes_.texts().empty());
      if (c.by == TLeaveBy::Enter) {
        EXPECT_EQ(std::pair(grid.currentIndex().row(), grid.currentIndex().column()), std::pair(kRow + 1, kColumn))
            << "Enter goes to the next department";
      }
    }
    if (screen.isVisible()) {
      EXPECT_TRUE(input.Close());
    }
  }
  EXPECT_EQ(Column("AAA", "BUMON", "F1"), (std::vector<std::string>{"1", "2", c.typed.stored, "0"}));
}

std::string TypingCaseName(const ::testing::TestParamInfo<TTypingCase>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(info.param.typed.name) + "_" + ways[static_cast<int>(info.param.by)];
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, DepartmentChoiceTypingTest, ::testing::ValuesIn(TypingCases()), TypingCaseName);

}  // namespace
}  // namespace app
