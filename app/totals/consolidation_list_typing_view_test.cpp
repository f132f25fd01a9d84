// Typing into the consolidation list's grid through the keyboard and the
// mouse: a choice (選択, 0 to 3) or a hidden mark (非表示) typed into a
// department's cell and left by Enter, Tab, a click on another cell or the
// window's close is stored in BUMON; a text that is not a number, or a
// choice outside 0 to 3, is refused with a message and the stored value
// stays. Each case reads the row back from the table through the engine.

#include <string>
#include <vector>

#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/masters/testing/qt_grid_entry.h"
#include "app/testing/book_program.h"
#include "app/testing/books.h"
#include "app/testing/input_driver_view.h"
#include "app/totals/consolidation_list_view.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// The fixture book has departments 1 to 3 chosen; department 5 (grid row 4)
// has neither a choice nor a mark.
constexpr int kRow = 4;
constexpr int kDepartment = 5;

struct TTyped {
  const char* name;
  int column;           // 1 選択 (F1), 2 非表示 (F3)
  const char* before;   // typed and stored first, or null
  const char* text;
  const char* stored;   // read back afterwards
  const char* refusal;  // the message, or null
};

const TTyped kTyped[] = {
    {"NewChoice", 1, nullptr, "2", "2", nullptr},
    {"ChangedChoice", 1, "1", "3", "3", nullptr},
    {"ChoiceNotANumber", 1, "1", "x", "1", "選択は数字で入力してください。"},
    {"ChoiceOutOfRange", 1, "1", "5", "1", "5 は項目 'F1' の有効な値ではありません. 有効な範囲は 0 から 3 です"},
    {"NewMark", 2, nullptr, "1", "1", nullptr},
    {"ChangedMark", 2, "1", "0", "0", nullptr},
    {"MarkNotANumber", 2, "1", "x", "1", "非表示は数字で入力してください。"},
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

// A field of the data folder's BUMON row `code`, as text (UTF-8).
std::string BumonText(int code, const char* field) {
  kura::TKuraTable bumon;
  bumon.SetSessionName("BBB");
  bumon.SetDatabaseName("AAA");
  bumon.SetTableName("BUMON");
  bumon.Open();
  std::string text = "?";
  if (bumon.FindKey({platform::TVariant(code)})) text = bumon.FieldByName(field)->AsString().ToUtf8();
  bumon.Close();
  return text;
}

class ConsolidationListTypingTest : public platform::testing::TempFolderTest,
                                    public ::testing::WithParamInterface<TTypingCase> {
 protected:
  ConsolidationListTypingTest() { platform::UseIpaScreenFont(platform::testing::TestQtApplication()); }
  platform::testing::ScriptedMessageBoxes boxes_;
  // The field's range refusal reaches the user as the program tells it.
  testing::TErrorsShownInBoxes errors_;
};

TEST_P(ConsolidationListTypingTest, StoresTheTypedValue) {
  const TTypingCase& c = GetParam();
  testing::TBookProgram books(Folder());
  books.Write(testing::BookD());
  {
    Theigou screen(books.Program());
    screen.resize(1024, 768);
    screen.show();
    testing::TInputDriver input(screen);
    TLibXGrid& grid = *screen.FixDBGrid1();
    ASSERT_EQ(grid.model()->rowCount(), 20);
    if (c.typed.before) {
      input.ClickCell(grid, kRow, c.typed.column);
      input.Type(c.typed.before);
      input.Enter();
    }
    input.ClickCell(grid, kRow, c.typed.column);
    ASSERT_TRUE(testing::GridEditorOpen(grid)) << "a click on the cell edits it";
    input.Type(c.typed.text);
    if (c.by == TLeaveBy::Enter && c.typed.before == nullptr)
      platform::testing::SaveScreenshot(screen, QString("consolidation_typing_%1.png").arg(c.typed.name));
    switch (c.by) {
      case TLeaveBy::Enter: input.Enter(); break;
      case TLeaveBy::Tab: input.Tab(); break;
      case TLeaveBy::Click: input.ClickCell(grid, kRow + 2, 1); break;
      case TLeaveBy::Close: EXPECT_EQ(input.Close(), c.typed.refusal == nullptr); break;
    }
    if (c.typed.refusal) {
      EXPECT_EQ(boxes_.texts(), std::vector<std::string>{c.typed.refusal});
      EXPECT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
      EXPECT_EQ(std::pair(grid.currentIndex().row(), grid.currentIndex().column()), std::pair(kRow, c.typed.column));
      input.Escape();
    } else {
      EXPECT_TRUE(boxes_.texts().empty());
      if (c.by == TLeaveBy::Enter) {
        EXPECT_EQ(std::pair(grid.currentIndex().row(), grid.currentIndex().column()),
                  std::pair(kRow + 1, c.typed.column))
            << "Enter goes to the next department";
      }
    }
    if (screen.isVisible()) {
      EXPECT_TRUE(input.Close());
    }
  }
  EXPECT_EQ(BumonText(kDepartment, c.typed.column == 1 ? "F1" : "F3"), c.typed.stored);
}

std::string TypingCaseName(const ::testing::TestParamInfo<TTypingCase>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(info.param.typed.name) + "_" + ways[static_cast<int>(info.param.by)];
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ConsolidationListTypingTest, ::testing::ValuesIn(TypingCases()), TypingCaseName);

}  // namespace
}  // namespace app
