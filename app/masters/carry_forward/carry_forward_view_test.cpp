// The carry-forward screen as a dialog: the department, the side sums with
// separators and the sub-account button. Under an X server (xvfb-run with
// QT_QPA_PLATFORM=xcb) it also leaves carry_forward_screen.png in the
// working folder, as a person sees the screen.

#include "app/masters/carry_forward/carry_forward_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/controls/lib_x_grid_view.h"
#include "app/masters/carry_forward/opening_sheet_view.h"
#include "app/masters/carry_forward/testing/opening_fixture.h"
#include "app/masters/masters_screens_view.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_database.h"
#include "platform/os/disk_sync.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class CarryForwardViewTest : public testing::OpeningFolderTest {
 protected:
  CarryForwardViewTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    WriteOpeningBook();
    Program().ChooseDepartment(-1, Cp932String());
    const std::pair<const char*, std::int64_t> amounts[] = {
        {"10100", 250000000}, {"10200", 480000000}, {"10300", 120000}, {"20100", 90000000}, {"20200", 640120000}};
    for (const auto& [code, amount] : amounts) SetOpening(1, code, amount);
  }

  static void SettleWindow(QWidget& window) {
    platform::testing::WaitUntilShown(window);
  }

  TCarryForwardRequest request_;
};

TEST_F(CarryForwardViewTest, OpensOnDepartmentOneWithTheSideSums) {
  Tkurikoshi screen(Program(), request_);
  screen.resize(1024, 768);
  screen.show();
  SettleWindow(screen);
  EXPECT_EQ(screen.ComboBox1()->currentText().toStdString(), "本部");
  EXPECT_EQ(screen.findChild<QLineEdit*>("EditEx1")->text().toStdString(), "730,120,000");
  EXPECT_EQ(screen.findChild<QLineEdit*>("EditEx2")->text().toStdString(), "90,000,000") << "level 10 in neither";
  EXPECT_EQ(screen.windowTitle().toStdString().rfind("データパス名【", 0), 0u);
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    const QPixmap shot = screen.screen()->grabWindow(screen.winId());
    EXPECT_TRUE(shot.save("carry_forward_screen.png", "PNG"));
  }
  kura::TKuraTable& grid = screen.Model().GridView();
  for (grid.First(); grid.FieldByName("code")->AsString().bytes() != "10200"; grid.Next()) {
  }
  QApplication::processEvents();
  EXPECT_TRUE(screen.findChild<QPushButton*>("Button3")->isVisibleTo(&screen)) << "an account with sub-accounts";
  grid.First();
  QApplication::processEvents();
  EXPECT_FALSE(screen.findChild<QPushButton*>("Button3")->isVisibleTo(&screen));
  screen.done(QDialog::Accepted);
  EXPECT_EQ(Opening(1, "19000"), 730120000);
}

// Opening the screen recalculates the totals. On a book whose totals are
// out of date (as a new year or an import leaves them) the changed rows are
// written together, forcing the disk as one commit does and not once a row;
// opened again with nothing typed, the screen writes nothing, forces the
// disk not at all and shows the same. (The count takes in the syncs whose
// wait the test run skips.)
TEST_F(CarryForwardViewTest, AnOpeningWritesOutOfDateTotalsInOneCommitAndTheNextWritesNothing) {
  kura::TKuraDatabase& books = *Program().DM().KuraDatabase1;
  const std::uint64_t before = platform::DiskSyncsMade();
  books.StartTransaction();
  SetOpening(2, "10100", 1000);
  SetOpening(2, "20100", 1000);
  books.Commit();
  const std::uint64_t one_commit = platform::DiskSyncsMade() - before;
  ASSERT_GT(one_commit, 0u) << "the books are written with forced flushes";

  const auto stored = [] { return Rows("AAA", "SELECT B_ID, code, 期首繰越 FROM Mkamoku ORDER BY B_ID, code"); };
  struct TOpened {
    std::uint64_t syncs = 0;
    std::string debit, credit;
  };
  const auto open_and_close = [this] {
    TOpened opened;
    const std::uint64_t syncs_before = platform::DiskSyncsMade();
    {
      Tkurikoshi screen(Program(), request_);
      screen.resize(1024, 768);
      screen.show();
      SettleWindow(screen);
      opened.debit = screen.findChild<QLineEdit*>("EditEx1")->text().toStdString();
      opened.credit = screen.findChild<QLineEdit*>("EditEx2")->text().toStdString();
      screen.done(QDialog::Rejected);
    }
    opened.syncs = platform::DiskSyncsMade() - syncs_before;
    return opened;
  };

  const auto out_of_date = stored();
  const TOpened first = open_and_close();
  const auto recalculated = stored();
  EXPECT_NE(recalculated, out_of_date) << "the totals were out of date";
  EXPECT_EQ(Opening(1, "19000"), 730120000);
  EXPECT_EQ(first.syncs, one_commit);

  const TOpened second = open_and_close();
  EXPECT_EQ(second.syncs, 0u);
  EXPECT_EQ(stored(), recalculated);
  EXPECT_EQ(second.debit, "730,120,000");
  EXPECT_EQ(second.credit, "90,000,000");
  EXPECT_EQ(first.debit, second.debit);
  EXPECT_EQ(first.credit, second.credit);
}

TEST_F(CarryForwardViewTest, SubAccountWindowAndPrintDialog) {
  SetSubOpening(1, "10200", "001", 300000000);
  SetSubOpening(1, "10200", "003", 180000000);
  TCarryForwardRequest request{1, Cp932String("10200")};
  Tkurikoshi2 window(request);
  window.show();
  SettleWindow(window);
  EXPECT_EQ(window.DBGrid1()->model()->rowCount(), 3);
  EXPECT_EQ(window.DBGrid1()->model()->index(0, 2).data().toString().toStdString(), "300,000,000");
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    EXPECT_TRUE(window.screen()->grabWindow(window.winId()).save("sub_account_opening.png", "PNG"));
  }
  window.done(QDialog::Accepted);

  TkurikoshiPForm dialog(Program());
  dialog.show();
  SettleWindow(dialog);
  EXPECT_EQ(dialog.size(), QSize(546, 309));
  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    EXPECT_TRUE(dialog.screen()->grabWindow(dialog.winId()).save("opening_sheet_dialog.png", "PNG"));
  }
}

TEST_F(CarryForwardViewTest, TheMenuAndTheVoucherToolsReachTheScreensByName) {
  platform::QtModalScreens screens;
  RegisterMastersScreens(screens, Program());
  for (const char* name : {"Tkurikoshi", "Tkurikoshi2", "TkurikoshiPForm", "Tanbunsette", "Tkamoku_View"})
    EXPECT_TRUE(screens.Has(name)) << name;
}

}  // namespace
}  // namespace app
