// Typing into the schedules' grids through the keyboard and the mouse: a
// text or an amount typed into a cell and left by Enter, Tab, a click on
// another cell or the window's close is stored once in its table; an amount
// that is not a number is refused with a message and the stored amount
// stays. Each case reads the row back from the table through the engine.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/program/program.h"
#include "app/statements/schedules/basic_fund_journal_view.h"
#include "app/statements/schedules/basic_fund_schedule_view.h"
#include "app/statements/schedules/borrowing_schedule_view.h"
#include "app/statements/schedules/fixed_asset_schedule_view.h"
#include "app/statements/schedules/property_inventory2_view.h"
#include "app/statements/schedules/property_inventory_view.h"
#include "app/statements/schedules/testing/borrowing_books.h"
#include "app/statements/schedules/testing/property_inventory_books.h"
#include "app/testing/fixture_books.h"
#include "app/testing/input_driver_view.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// A cell of a schedule's grid that takes typing, and where its value lands.
struct TTypedCell {
  // Becomes the first part of the test's name and part of the screenshot's file name.
  const char* name;
  // A function rather than a finished book, so each case builds its own.
  std::function<testing::TBook()> book;
  std::function<std::unique_ptr<QDialog>(TProgram&)> open;
  std::function<TLibXGrid&(QDialog&)> grid;
  // Zero-based model indexes, like the pair below. The test requires both rows to exist before it
  // types.
  int row, column;
  int other_row, other_column;  // the cell clicked to leave it
  const char* database;
  const char* table;
  // Their values, in this order, form the prefix by which StoredValue finds the row again.
  std::vector<std::string> keys;  // the fields that find the row
  const char* field;
  // Chooses the inputs for the cell: kAmounts when true, kTexts when false.
  bool amount;
  // Run once the screen is shown (the detailed inventory picks an account).
  std::function<void(QDialog&, testing::TInputDriver&)> prepare;
};

// Wraps the construction of a screen so that screens of different classes fit in one table.
template <typename Screen>
std::function<std::unique_ptr<QDialog>(TProgram&)> Opens() {
  return [](TProgram& program) { return std::make_unique<Screen>(program); };
}

// Turns a screen's grid accessor into a function on QDialog. The static_cast is valid only for a
// dialog of class Screen, so an entry must name the same class here and in Opens.
template <typename Screen>
std::function<TLibXGrid&(QDialog&)> GridOf(TLibXGrid& (Screen::*grid)()) {
  return [grid](QDialog& dialog) -> TLibXGrid& { return (static_cast<Screen&>(dialog).*grid)(); };
}

const std::vector<TTypedCell>& TypedCells() {
  // A function-local static is built on first use and lives until the program ends. Both matter:
  // the cases are made while tests are being registered, and each keeps a pointer to an entry.
  static const std::vector<TTypedCell> cells = {
      {"InventoryNote", testing::InventoryBook, Opens<Tzaisan>(), GridOf<Tzaisan>(&Tzaisan::Grid), 2, 2, 3, 1, "AAA",
       "zaisan", {"code"}, "注記", false, {}},
      {"ItemName", testing::InventoryItemsBook, Opens<TZaisan2>(), GridOf<TZaisan2>(&TZaisan2::ItemGrid), 0, 1, 1, 2,
       "WWW", "zaisan2B", {"Code", "SubNo"}, "品名", false,
       [](QDialog& dialog, testing::TInputDriver& input) {
         input.ClickCell(static_cast<TZaisan2&>(dialog).AccountGrid(), 3, 0);  // 建物
       }},
      {"ItemCost", testing::InventoryItemsBook, Opens<TZaisan2>(), GridOf<TZaisan2>(&TZaisan2::ItemGrid), 0, 4, 1, 2,
       "WWW", "zaisan2B", {"Code", "SubNo"}, "取得価格", true,
       [](QDialog& dialog, testing::TInputDriver& input) {
         // The item grid follows the account grid, so an account with at least two items must be
         // picked before rows 0 and 1 can be clicked.
         input.ClickCell(static_cast<TZaisan2&>(dialog).AccountGrid(), 3, 0);
       }},
      {"FixedAssetDescription", testing::FixedAssetScheduleBook, Opens<Tkoteimeisai>(),
       GridOf<Tkoteimeisai>(&Tkoteimeisai::Grid), 4, 8, 3, 1, "AAA", "koteimeisai", {"code"}, "tekiyou", false, {}},
      {"BorrowingRate", testing::BorrowingBook, Opens<Tkariiremeisai>(), GridOf<Tkariiremeisai>(&Tkariiremeisai::Grid),
       0, 8, 1, 2, "AAA", "kariiremeisai", {"kamoku_CD", "hojo_CD"}, "tekiyou1", false, {}},
      {"BorrowingTransfer", testing::BorrowingBook, Opens<Tkariiremeisai>(),
       GridOf<Tkariiremeisai>(&Tkariiremeisai::Grid), 0, 6, 1, 2, "AAA", "kariiremeisai", {"kamoku_CD", "hojo_CD"},
       "Lkin2", true, {}},
      {"BasicFundRemark", testing::BasicFundBook, Opens<Tkihonkinmeisai>(),
       GridOf<Tkihonkinmeisai>(&Tkihonkinmeisai::Grid), 3, 6, 4, 2, "AAA", "kihonkinmeisai", {"code", "Subcode"},
       "tekiyou", false, {}},
      {"BasicFundNotIncorporated", testing::BasicFundBook, Opens<Tkihonkinmeisai>(),
       GridOf<Tkihonkinmeisai>(&Tkihonkinmeisai::Grid), 3, 5, 4, 2, "AAA", "kihonkinmeisai", {"code", "Subcode"},
       "kumiiremi", true, {}},
      {"FundJournalText", testing::BasicFundBook, Opens<Tkihonmeisai>(), GridOf<Tkihonmeisai>(&Tkihonmeisai::Grid), 1,
       1, 2, 2, "WWW", "kihonkin", {"ID"}, "meisyo", false, {}},
      {"FundJournalNotIncorporated", testing::BasicFundBook, Opens<Tkihonmeisai>(),
       GridOf<Tkihonmeisai>(&Tkihonmeisai::Grid), 1, 4, 2, 2, "WWW", "kihonkin", {"ID"}, "mikumi", true, {}},
  };
  return cells;
}

// One input and its expected outcome. For a refused input, stored repeats before, since the
// earlier value has to survive.
struct TTyped {
  const char* name;
  const char* before;  // typed and stored first, or null
  const char* text;
  const char* stored;  // read back afterwards
  bool refused;
};

const TTyped kTexts[] = {
    {"NewText", nullptr, "本館ほか", "本館ほか", false},
    {"ChangedText", "旧館", "本館ほか", "本館ほか", false},
};

// The separator is dropped, so 1,500 is stored as 1500, and a leading triangle means minus, so
// △300 becomes -300. 7OO is spelt with two letters O, so it is refused and 700 stays.
const TTyped kAmounts[] = {
    {"NewAmount", nullptr, "1500", "1500", false},
    {"ChangedAmount", "700", "1,500", "1500", false},
    {"NegativeAmount", nullptr, "-300", "-300", false},
    {"TriangleAmount", "700", "△300", "-300", false},
    {"NotANumber", "700", "7OO", "700", true},
};

// TypingCaseName uses these values as indexes into its list of names, so both must keep the same
// order.
enum class TLeaveBy { Enter, Tab, Click, Close };

struct TTypingCase {
  const TTypedCell* cell;
  TTyped typed;
  TLeaveBy by;
};

// Crosses each cell with the inputs of its kind and the four ways out. Six text cells give 6 x 2 x
// 4 = 48 cases and four amount cells give 4 x 5 x 4 = 80, 128 together.
std::vector<TTypingCase> TypingCases() {
  std::vector<TTypingCase> cases;
  for (const TTypedCell& cell : TypedCells())
    for (const TTyped& typed : cell.amount ? std::vector<TTyped>(std::begin(kAmounts), std::end(kAmounts))
                                           : std::vector<TTyped>(std::begin(kTexts), std::end(kTexts)))
      for (TLeaveBy by : {TLeaveBy::Enter, TLeaveBy::Tab, TLeaveBy::Click, TLeaveBy::Close})
        cases.push_back({&cell, typed, by});
  return cases;
}

// The stored value of the row whose keys are `key` ("k1|k2|").
std::optional<std::string> StoredValue(const TTypedCell& cell, const std::string& key) {
  // Rows are compared as text with the key fields first and the wanted field last, so what follows
  // the key is the value. The bar that ends the key keeps 1| from matching a row that starts with
  // 10|.
  std::vector<std::string> fields = cell.keys;
  fields.push_back(cell.field);
  for (const std::string& row : testing::TableRows(cell.database, cell.table, fields))
    if (row.rfind(key, 0) == 0) return row.substr(key.size());
  // No row has the key. The empty optional differs from every expected text, so the test fails
  // rather than passing on a lost row.
  return std::nullopt;
}

class ScheduleGridTypingTest : public platform::testing::TempFolderTest,
                               public ::testing::WithParamInterface<TTypingCase> {
 protected:
  ScheduleGridTypingTest() { platform::UseIpaScreenFont(platform::testing::TestQtApplication()); }
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// Types into one cell, leaves it in one way, closes the screen and compares the table with the
// expected value. A refused input must also leave the editor open and the cursor in place.
TEST_P(ScheduleGridTypingTest, StoresTheTypedValueOnce) {
  const TTypingCase& c = GetParam();
  const TTypedCell& cell = *c.cell;
  testing::TFixtureBooks books(Folder(), cell.book());
  ASSERT_TRUE(books.RunPeriod({}));
  std::unique_ptr<QDialog> screen = cell.open(books.Program());
  screen->resize(1024, 768);
  screen->show();
  testing::TInputDriver input(*screen);
  // Runs after show, because it clicks in the visible grid, and before the row count check,
  // because it may decide which rows exist.
  if (cell.prepare) cell.prepare(*screen, input);
  TLibXGrid& grid = cell.grid(*screen);
  ASSERT_GT(grid.model()->rowCount(), std::max(cell.row, cell.other_row));
  // Stores a first value by Enter, so the typing below meets a filled cell and a refusal has
  // something to preserve.
  if (c.typed.before) {
    input.ClickCell(grid, cell.row, cell.column);
    input.Type(c.typed.before);
    input.Enter();
  }
  input.ClickCell(grid, cell.row, cell.column);
  ASSERT_TRUE(testing::GridEditorOpen(grid)) << "a click on the cell edits it";
  // The key is taken while the clicked row is current; leaving the cell may move to another row.
  std::string key;
  platform::TDataSet* rows = grid.Model().Rows().ActiveDataSet();
  ASSERT_NE(rows, nullptr);
  for (const std::string& field : cell.keys)
    key += rows->FieldByName(platform::Cp932String::FromUtf8(field).bytes())->AsString().ToUtf8() + "|";
  input.Type(c.typed.text);
  // Taken before the cell is left, while the typed text is still in the editor.
  if (c.by == TLeaveBy::Enter && c.typed.before == nullptr)
    platform::testing::SaveScreenshot(*screen, QString("typing_%1.png").arg(cell.name));
  switch (c.by) {
    case TLeaveBy::Enter: input.Enter(); break;
    case TLeaveBy::Tab: input.Tab(); break;
    case TLeaveBy::Click: input.ClickCell(grid, cell.other_row, cell.other_column); break;
    // The window must close when the text is accepted and stay open when it is refused.
    case TLeaveBy::Close: EXPECT_EQ(input.Close(), !c.typed.refused); break;
  }
  if (c.typed.refused) {
    // Comparing the whole list demands exactly one message, so a refusal reported twice fails as
    // well.
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"金額は数字で入力してください。"});
    EXPECT_TRUE(testing::GridEditorOpen(grid)) << "the text stays to be mended";
    EXPECT_EQ(std::pair(grid.currentIndex().row(), grid.currentIndex().column()), std::pair(cell.row, cell.column));
    // Drops the refused text; otherwise the close below would be refused again.
    input.Escape();
  } else {
    EXPECT_TRUE(boxes_.texts().empty());
  }
  // Already closed only when an accepted text was left by Close. In the other cases the screen is
  // closed here, so the table is read after closing each time.
  if (screen->isVisible()) {
    EXPECT_TRUE(input.Close());
  }
  EXPECT_EQ(StoredValue(cell, key), std::optional<std::string>(c.typed.stored));
}

// Joins cell, input and way out, as in InventoryNote_NewText_Enter. The parts must give a distinct
// name for each case, as GoogleTest requires.
std::string TypingCaseName(const ::testing::TestParamInfo<TTypingCase>& info) {
  const char* const ways[] = {"Enter", "Tab", "Click", "Close"};
  return std::string(info.param.cell->name) + "_" + info.param.typed.name + "_" + ways[static_cast<int>(info.param.by)];
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ScheduleGridTypingTest, ::testing::ValuesIn(TypingCases()), TypingCaseName);

}  // namespace
}  // namespace app
