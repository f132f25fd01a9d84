// The screens whose opening or closing brings something of the books up to
// date (the opening balances' and the budget's totals, the allocation sums,
// department 0's class and name, the settings), opened by name as the main
// menu opens them, twice in a row with nothing typed. The first opening may
// write what was out of date; the second writes nothing and forces no flush
// of the books. (The count takes in the syncs whose wait the test run
// skips.)

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/shell/main_window_view.h"
#include "app/shell/program_forms.h"
#include "app/shell/program_screens_view.h"
#include "platform/os/disk_sync.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using TStoredRows = std::vector<std::vector<std::string>>;

// The data folder's tables these screens keep, whole.
const char* const kBooksTables[] = {
    "SELECT * FROM Mkamoku ORDER BY B_ID, code", "SELECT * FROM Mkamoku2 ORDER BY B_ID, SNo",
    "SELECT * FROM Mhojokamoku ORDER BY B_ID, kamoku_CD, hojo_CD", "SELECT * FROM kamoku ORDER BY code",
    "SELECT * FROM BUMON ORDER BY code", "SELECT * FROM head"};

class ScreenOpeningsTest : public testing::MastersFolderTest {
 protected:
  ScreenOpeningsTest() {
    PrepareApplication(platform::testing::TestQtApplication());
    testing::TBook book = testing::ChartBook();
    for (const testing::TBookAccount& account : book.accounts) {
      if (account.FlgA != 0) continue;
      if (account.FlgB == 1) book.openings[account.code] = 1000;
      if (account.FlgB == 2) book.budgets[account.code] = 2000;
    }
    Write(book);
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = kinds[3] = 1;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(1, platform::Cp932String::FromUtf8("本部"));
    RegisterProgramScreens(screens_, Program(), forms_);
  }

  static std::vector<TStoredRows> Stored() {
    std::vector<TStoredRows> tables;
    for (const char* sql : kBooksTables) tables.push_back(Rows("AAA", sql));
    return tables;
  }

  // The syncs from the screen's making to its freeing, shown with nothing
  // typed and closed as its close box closes it.
  std::uint64_t OpenAndClose(const std::string& name) {
    const std::uint64_t before = platform::DiskSyncsMade();
    std::unique_ptr<QDialog> screen = screens_.Make(name, nullptr);
    screen->resize(1024, 768);
    screen->show();
    platform::testing::WaitUntilShown(*screen);
    screen->reject();
    platform::testing::SettleEvents();
    screen.reset();
    platform::testing::SettleEvents();
    return platform::DiskSyncsMade() - before;
  }

  TProgramForms forms_{Program()};
  platform::QtModalScreens screens_;
};

TEST_F(ScreenOpeningsTest, ASecondOpeningWithNothingTypedWritesNothing) {
  for (const char* name : {"Tkurikoshi", "Tyosan", "Tanbunsette", "Thead", "Theigou"}) {
    SCOPED_TRACE(name);
    OpenAndClose(name);
    const std::vector<TStoredRows> brought_up_to_date = Stored();
    EXPECT_EQ(OpenAndClose(name), 0u);
    EXPECT_EQ(Stored(), brought_up_to_date);
  }
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace app
