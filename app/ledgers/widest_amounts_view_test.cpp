// The ledger and totals screens over a large corporation's year, at 1024 ×
// 768: every amount they show stands whole in its column or box, and each
// column or box of amounts has room for the largest amount the books hold
// either way ("-14,411,518,807,585"); the ledgers show their amount columns
// without scrolling sideways, at 1366 wide as well. A cut figure would be
// drawn with "…" (or, in a box, lose its first digits). With
// KURA_SCREENSHOT_DIR set each screen leaves widest_<screen>.png there.

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/core/amount_text.h"
#include "app/ledgers/departments/dept_totals_view.h"
#include "app/ledgers/departments/testing/breakdown_books.h"
#include "app/ledgers/fund_check/fund_check_view.h"
#include "app/ledgers/fund_ledger/fund_ledger_view.h"
#include "app/ledgers/general_ledger/general_ledger_view.h"
#include "app/ledgers/monthly/monthly_totals_view.h"
#include "app/ledgers/trial_balance/side_totals_view.h"
#include "app/ledgers/trial_balance/trial_balance_view.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "app/testing/widest_amounts_view.h"
#include "engine/components/kura_table.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// A fourteen-digit figure: equipment paid from 現金, whose balance then
// falls to -10,000,000,465,000 in May (any more and the totals would pass
// the largest amount).
constexpr testing::Yen kEquipment = 10'000'001'000'000;

// Book A with the large voucher.
testing::TBook LargeBook() {
  testing::TBook book = testing::WithClosingTotalLines(testing::MakeBook(testing::TBookName::A));
  book.lines.push_back(testing::BalancedLine(9, "2024-05-25", "50210", "10110", kEquipment, "設備一括"));
  return book;
}

using testing::AtScreenSize;
using testing::ExpectAmountColumnsInSight;
using testing::ExpectAmountsWhole;

// Every tab of a screen whose tabs each hold a grid, `Grid(tab)`: the
// amounts fit (and the sum boxes, when `with_sums`); returns how many shown
// amounts had the widest's width.
template <typename TTabbedScreen>
int ExpectEveryTabWhole(TTabbedScreen& screen, const std::string& what, const QString& shot, bool with_sums) {
  auto* pages = screen.template findChild<QTabWidget*>("PageControl1");
  EXPECT_NE(pages, nullptr);
  if (pages == nullptr) return 0;
  int widest = 0;
  for (int tab = 0; tab < pages->count(); ++tab) {
    pages->setCurrentIndex(tab);
    platform::testing::SettleEvents();
    const std::string where = what + " tab " + std::to_string(tab);
    widest += ExpectAmountsWhole(screen.Grid(tab), where);
    if (with_sums) testing::ExpectAmountBoxesWhole(screen, where);
    platform::testing::SaveScreenshot(screen, shot.arg(tab));
  }
  return widest;
}

class WidestAmountsViewTest : public platform::testing::TempFolderTest {
 protected:
  WidestAmountsViewTest() { platform::UseIpaScreenFont(platform::testing::TestQtApplication()); }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

TEST_F(WidestAmountsViewTest, TheTrialBalanceAndItsSideScreensShowEveryAmountWhole) {
  testing::TFixtureBooks books(Folder(), LargeBook());
  ASSERT_TRUE(books.RunPeriod({})) << (boxes_.texts().empty() ? "" : boxes_.texts().front());
  {
    Tshisanhyou1 screen(books.Program());
    AtScreenSize(screen);
    const int widest = ExpectEveryTabWhole(screen, "trial balance", "widest_trial_balance_%1.png", true);
    EXPECT_GT(widest, 0) << "現金's balance of -10,000,000,465,000";
    screen.reject();
  }
  {
    Tshisanhyou2 screen(books.Program(), Cp932String("10110"));
    AtScreenSize(screen);
    ExpectAmountsWhole(screen.Grid(), "sub-account totals");
    testing::ExpectAmountBoxesWhole(screen, "sub-account totals");
    platform::testing::SaveScreenshot(screen, "widest_subaccount_totals.png");
    screen.reject();
  }
  {
    Tshisanhyou3 screen(books.Program(), Cp932String("10110"), Cp932String::FromUtf8("現　　金"));
    AtScreenSize(screen);
    EXPECT_GT(ExpectAmountsWhole(screen.Grid(), "description totals"), 0);
    testing::ExpectAmountBoxesWhole(screen, "description totals");
    platform::testing::SaveScreenshot(screen, "widest_description_totals.png");
    screen.reject();
  }
  {
    Tshisanhyou_CHK screen(books.Program());
    AtScreenSize(screen);
    ExpectAmountsWhole(screen.Grid(), "fund check");
    platform::testing::SaveScreenshot(screen, "widest_fund_check.png");
    screen.reject();
  }
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(WidestAmountsViewTest, TheLedgersShowEveryAmountWhole) {
  platform::testing::ScriptedModalScreens screens;
  PickerModel::ClearJumpBuffers();
  testing::TFixtureBooks books(Folder(), LargeBook());
  ASSERT_TRUE(books.RunPeriod({}));
  screens.OnShow("Tkamoku_SEL", [] {
    PickerInUse()->Table().FindKey({platform::TVariant(Cp932String("10110"))});
    return platform::mrCancel;
  });
  {
    Tmotocyou screen(books.Program());
    AtScreenSize(screen);
    EXPECT_GT(ExpectAmountsWhole(screen.Grid(), "general ledger"), 0);
    ExpectAmountColumnsInSight(screen.Grid(), "general ledger");
    testing::ExpectAmountBoxesWhole(screen, "general ledger");
    platform::testing::SaveScreenshot(screen, "widest_general_ledger.png");
    screen.resize(1366, 768);
    platform::testing::SettleEvents();
    ExpectAmountsWhole(screen.Grid(), "general ledger at 1366");
    ExpectAmountColumnsInSight(screen.Grid(), "general ledger at 1366");
    platform::testing::SaveScreenshot(screen, "widest_general_ledger_1366.png");
    screen.reject();
  }
  screens.OnShow("Tkamoku2_SEL", [] {
    PickerInUse()->Table().FindKey({platform::TVariant(12)});
    return platform::mrCancel;
  });
  {
    Tmotocyou2 screen(books.Program());
    AtScreenSize(screen);
    ExpectAmountsWhole(screen.Grid(), "fund ledger");
    ExpectAmountColumnsInSight(screen.Grid(), "fund ledger");
    testing::ExpectAmountBoxesWhole(screen, "fund ledger");
    platform::testing::SaveScreenshot(screen, "widest_fund_ledger.png");
    screen.reject();
  }
  {
    Ttukibetu screen(books.Program());
    AtScreenSize(screen);
    const int widest = ExpectEveryTabWhole(screen, "monthly totals", "widest_monthly_totals_%1.png", false);
    EXPECT_GT(widest, 0) << "現金's May of -10,000,000,965,000";
    screen.reject();
  }
  EXPECT_TRUE(boxes_.texts().empty());
}

TEST_F(WidestAmountsViewTest, TheDepartmentTotalsShowEveryAmountWhole) {
  testing::TBreakdownBook book(Folder());
  testing::TBookLine line = testing::BalancedLine(902, "2024-05-25", "50210", "10110", kEquipment, "設備一括");
  line.FlgT = 2;
  testing::WriteJournal({line});
  book.Run();
  Tbumonbetu screen(book.Program());
  AtScreenSize(screen);
  QTabWidget* pages = screen.Pages();
  int widest = 0;
  for (int tab = 0; tab < pages->count(); ++tab) {
    pages->setCurrentIndex(tab);
    platform::testing::SettleEvents();
    widest += ExpectAmountsWhole(screen.Grid(tab), "department totals tab " + std::to_string(tab));
    if (tab < 3) platform::testing::SaveScreenshot(screen, QString("widest_department_totals_%1.png").arg(tab));
  }
  EXPECT_GT(widest, 0) << "現金's balance in department 2 and the whole";
  screen.reject();
  EXPECT_TRUE(boxes_.texts().empty());
}

}  // namespace
}  // namespace app
