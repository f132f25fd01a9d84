// Typing opening balances into the carry-forward screen as a person does: a
// click on the cell, the keys, then Enter, Tab, a click on another cell or
// closing the screen. The stored row is read back from `Mkamoku` (and
// `Mhojokamoku`), and the side sums on show are read right after the
// commit. With KURA_SCREENSHOT_DIR set it leaves carry_forward_typed.png and
// sub_account_typed.png there.

#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/masters/carry_forward/carry_forward_view.h"
#include "app/masters/carry_forward/testing/opening_fixture.h"
#include "app/masters/testing/qt_grid_entry.h"
#include "app/program/program.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using testing::TCommit;

// The balance column, in the account grid and in the sub-account window's grid alike.
constexpr int kOpeningColumn = 2;

class CarryForwardEntryViewTest : public testing::OpeningFolderTest {
 protected:
  // The department is chosen only after the book has been written, and the application object
  // exists before a screen is built.
  CarryForwardEntryViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteOpeningBook();
    Program().ChooseDepartment(-1, Cp932String());
  }

  // Department 1's balances before each case: debit side 730,120,000,
  // credit side 90,000,000 (the level-10 row counts in neither); "10300"
  // without a sub-account flag.
  static void GiveBalances() {
    // The debit side is 250,000,000 + 480,000,000 + 120,000 = 730,120,000, with the empty "10400"
    // adding nothing. The level-10 row "20200" holds 640,120,000, which is the debit side less the
    // credit side.
    const std::pair<const char*, testing::OpeningCell> amounts[] = {
        {"10100", 250000000}, {"10200", 480000000}, {"10300", 120000}, {"10400", std::nullopt},
        {"20100", 90000000},  {"20200", 640120000}};
    for (const auto& [code, amount] : amounts) SetOpening(1, code, amount);
    // One case sets this flag to 0, and the cases share a folder, so it is put back each time.
    testing::RunSql("AAA", "UPDATE Mkamoku SET FlgD = NULL WHERE code = '10300'");
  }

  static std::string Debit(Tkurikoshi& screen) { return screen.findChild<QLineEdit*>("EditEx1")->text().toStdString(); }
  static std::string Credit(Tkurikoshi& screen) { return screen.findChild<QLineEdit*>("EditEx2")->text().toStdString(); }

  // "730,121,500" as a number.
  static std::int64_t Whole(const std::string& shown) {
    std::string digits;
    for (char c : shown)
      if (c != ',') digits += c;
    // Only commas were dropped, so a minus sign survives and "-300" gives -300.
    return std::stoll(digits);
  }

  // Shared by the main screen and the sub-account window, and it outlives both because it belongs
  // to the fixture.
  TCarryForwardRequest request_;
};

// Runs every case with every way of committing. The balances are reset and a new screen is opened
// each time, so no combination sees what another one typed.
TEST_F(CarryForwardEntryViewTest, TypedBalancesAreStoredOnceAndTheSideSumsFollow) {
  struct Case {
    const char* what;
    const char* code;
    const char* typed;
    testing::OpeningCell stored;
    const char* debit;
    const char* credit;
    bool sub_account_flag_0 = false;
  };
  // The expected sums start from 730,120,000 and 90,000,000. "10400" adds 1,500. "10100" gives up
  // 250,000,000 for 2,000, which leaves 480,122,000. "10300" gives up 120,000 for 7, which leaves
  // 730,000,007. "20100" is the only account on the credit side, so -300 is the whole sum there.
  const Case cases[] = {
      {"a new balance", "10400", "1500", 1500, "730,121,500", "90,000,000"},
      {"a changed balance", "10100", "2000", 2000, "480,122,000", "90,000,000"},
      {"a negative balance", "20100", "-300", -300, "730,120,000", "-300"},
      {"an account whose sub-account flag is 0", "10300", "7", 7, "730,000,007", "90,000,000", true},
      {"a level-10 row, in no sum", "20200", "5", 5, "730,120,000", "90,000,000"},
  };
  for (const TCommit commit : testing::kEveryCommit) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", committed by " + testing::CommitName(commit));
      GiveBalances();
      // Comes after GiveBalances, which would set the flag back to NULL, and before the screen is
      // created, so that it opens on the changed row.
      if (c.sub_account_flag_0)
        testing::RunSql("AAA", "UPDATE Mkamoku SET FlgD = 0 WHERE code = '" + std::string(c.code) + "'");
      testing::TErrorsShownInBoxes errors;
      Tkurikoshi screen(Program(), request_);
      screen.resize(1024, 768);
      testing::TInputDriver input(screen);
      TLibXGrid& grid = *screen.FixDBGrid1();
      input.ClickCell(grid, testing::GridRowOf(grid, c.code), kOpeningColumn);
      input.Type(c.typed);
      // The row "10000" gives a commit by clicking elsewhere a cell to land on.
      testing::Commit(commit, input, grid, testing::GridRowOf(grid, "10000"), kOpeningColumn);
      EXPECT_EQ(Opening(1, c.code), c.stored);
      // Committing by closing has already shut the screen, so there only its disappearance is
      // checked. The other ways leave it open; the sums are read first and the screen is closed
      // afterwards.
      if (commit == TCommit::Close) {
        EXPECT_FALSE(screen.isVisible());
      } else {
        EXPECT_EQ(Debit(screen), c.debit);
        EXPECT_EQ(Credit(screen), c.credit);
        EXPECT_TRUE(input.Close());
      }
      EXPECT_EQ(Opening(1, c.code), c.stored) << "stored once: closing changes nothing more";
      // The stored totals are read only now, since closing writes them. They must equal the sums
      // that the screen showed for the same case.
      EXPECT_EQ(Opening(1, "19000"), Whole(c.debit)) << "closing recalculates the totals";
      EXPECT_EQ(Opening(1, "29900"), Whole(c.credit));
      // The text after << is evaluated only when the check fails, so front() is not called on an
      // empty list.
      EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts().front();
    }
  }
}

// Types on without clicking again, so each value lands wherever Enter has moved the cell; the
// stored rows prove the moves.
TEST_F(CarryForwardEntryViewTest, EnterMovesOneRowDownAndTotalRowsTakeNoTyping) {
  GiveBalances();
  testing::TErrorsShownInBoxes errors;
  Tkurikoshi screen(Program(), request_);
  screen.resize(1024, 768);
  testing::TInputDriver input(screen);
  TLibXGrid& grid = *screen.FixDBGrid1();
  input.ClickCell(grid, testing::GridRowOf(grid, "10100"), kOpeningColumn);
  input.Type("1");
  input.Enter();
  // This goes to "10200", whose balance comes from its sub-accounts, so the key must have no
  // effect.
  input.Type("2");
  input.Enter();
  EXPECT_EQ(Opening(1, "10100"), 1);
  EXPECT_EQ(Opening(1, "10200"), 480000000) << "an account with sub-accounts takes no typed balance";
  input.Type("3");
  input.Enter();
  EXPECT_EQ(Opening(1, "10300"), 3) << "Enter went on past it";
  input.ClickCell(grid, testing::GridRowOf(grid, "19000"), kOpeningColumn);
  input.Type("9");
  input.Enter();
  EXPECT_EQ(Opening(1, "19000"), 730120000) << "a total row keeps its total";
  // 1 + 480,000,000 + 3, with "10400" empty.
  EXPECT_EQ(Debit(screen), "480,000,004");
  platform::testing::SaveScreenshot(screen, "carry_forward_typed.png");
  EXPECT_TRUE(input.Close());
  EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts().front();
}

TEST_F(CarryForwardEntryViewTest, TextThatIsNoAmountIsRefusedAndTheBalanceStays) {
  for (const TCommit commit : testing::kEveryCommit) {
    SCOPED_TRACE(testing::CommitName(commit));
    GiveBalances();
    // The list of messages grows over the whole test, so each round compares with the count at its
    // start.
    const std::size_t told = boxes_.texts().size();
    testing::TErrorsShownInBoxes errors;
    Tkurikoshi screen(Program(), request_);
    screen.resize(1024, 768);
    testing::TInputDriver input(screen);
    TLibXGrid& grid = *screen.FixDBGrid1();
    input.ClickCell(grid, testing::GridRowOf(grid, "10100"), kOpeningColumn);
    input.Type("12a");
    testing::Commit(commit, input, grid, testing::GridRowOf(grid, "10000"), kOpeningColumn);
    // An ASSERT, because the next line reads the last message and must not run on an empty list.
    ASSERT_EQ(boxes_.texts().size(), told + 1) << "one message";
    EXPECT_EQ(boxes_.texts().back(), testing::kNotAnAmount);
    EXPECT_EQ(Opening(1, "10100"), 250000000) << "nothing stored, nothing emptied";
    // Holds for the commit by closing too: a refused text keeps the screen open.
    EXPECT_TRUE(screen.isVisible()) << "the text stays to be put right";
    EXPECT_EQ(Debit(screen), "730,120,000");
    input.Escape();  // drops the text
    EXPECT_TRUE(input.Close());
    EXPECT_EQ(Opening(1, "10100"), 250000000);
    EXPECT_EQ(boxes_.texts().size(), told + 1) << "told once";
  }
}

// Covers the way from the sub-account window back to the account row, the side sum on the open
// screen and the stored total.
TEST_F(CarryForwardEntryViewTest, SubAccountBalancesTypedInTheirWindowAddUpIntoTheAccount) {
  GiveBalances();
  // "003" is never typed in this test, so the account's total is right only if untouched
  // sub-accounts are added as well.
  SetSubOpening(1, "10200", "003", 250);
  testing::TErrorsShownInBoxes errors;
  // The window the screen opens by name, over the screen's request.
  platform::QtModalScreens screens;
  screens.Register(kSubAccountOpeningScreen,
                   [this](QWidget* owner) { return std::make_unique<Tkurikoshi2>(request_, owner); });
  // The service is global and `screens` is local, so the previous one is remembered and put back
  // at the end; otherwise later tests would hold a dangling pointer.
  platform::ModalScreenService* previous = platform::SetModalScreenService(&screens);
  {
    // The inner block destroys the screen before the service it uses is taken away.
    Tkurikoshi screen(Program(), request_);
    screen.resize(1024, 768);
    testing::TInputDriver input(screen);
    TLibXGrid& grid = *screen.FixDBGrid1();
    input.ClickCell(grid, testing::GridRowOf(grid, "10200"), kOpeningColumn);
    bool window_seen = false;
    // Set up before the click, because the click opens a modal window and the test continues only
    // once that is closed. The callback does all the typing in between.
    testing::WhenModalShown([&](QDialog& window) {
      window_seen = true;
      testing::TInputDriver sub_input(window);
      auto* sub_grid = window.findChild<TLibXGrid*>("DBGrid1");
      // Leaves only this callback when it fails, not the whole test.
      ASSERT_NE(sub_grid, nullptr);
      sub_input.ClickCell(*sub_grid, testing::GridRowOf(*sub_grid, "001"), kOpeningColumn);
      sub_input.Type("100");
      // Enter moves from "001" to "002", so the -30 typed next belongs to "002".
      sub_input.Enter();
      sub_input.Type("-30");
      platform::testing::SaveScreenshot(window, "sub_account_typed.png");
      EXPECT_TRUE(sub_input.Close()) << "closing commits the typed -30";
    });
    input.ClickButton("Button3");  // 補助科目繰越金設定
    // Without this, a window that never opened would skip the checks inside the callback
    // unnoticed.
    EXPECT_TRUE(window_seen);
    EXPECT_EQ(SubOpening(1, "10200", "001"), 100);
    EXPECT_EQ(SubOpening(1, "10200", "002"), -30);
    EXPECT_EQ(Opening(1, "10200"), 320) << "100 - 30 + 250";
    // 250,000,000 + 320 + 120,000: the sum of the sub-accounts has replaced the 480,000,000 of
    // "10200".
    EXPECT_EQ(Debit(screen), "250,120,320") << "the side sums follow at once";
    EXPECT_TRUE(input.Close());
  }
  platform::SetModalScreenService(previous);
  EXPECT_EQ(Opening(1, "19000"), 250120320);
  EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts().front();
}

}  // namespace
}  // namespace app
