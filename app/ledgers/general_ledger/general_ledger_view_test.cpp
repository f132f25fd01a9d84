// The general ledger as a dialog on the offscreen platform (or an X server):
// the account picker on the first showing, Book A's cash ledger in the grid
// with its sums, the hidden CSV button and the correction panel; a long
// account name shows from its start in the name field. With
// KURA_SCREENSHOT_DIR set it saves the screen as general_ledger.png there.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <optional>

#include <gtest/gtest.h>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/ledgers/general_ledger/general_ledger_view.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_shown_text.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Each case opens the ledger on Book A with its period totalled.
class GeneralLedgerViewTest : public platform::testing::TempFolderTest {
 protected:
  void SetUp() override {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    PickerModel::ClearJumpBuffers();
    books_.emplace(Folder(), testing::TBookName::A);
    ASSERT_TRUE(books_->RunPeriod({}));
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  std::optional<testing::TFixtureBooks> books_;
};

TEST_F(GeneralLedgerViewTest, ShowsTheCashLedgerOfTheAccountPicked) {
  screens_.OnShow("Tkamoku_SEL", [] {
    PickerInUse()->Table().FindKey({platform::TVariant(Cp932String("10110"))});
    return platform::mrCancel;
  });

  Tmotocyou dialog(books_->Program());
  dialog.resize(1100, 600);
  dialog.show();
  platform::testing::SettleEvents();
  ASSERT_EQ(screens_.shown().size(), 1u);
  EXPECT_EQ(dialog.windowTitle(), QString::fromStdString("データパス名【" + books_->Books().DataDir() + "】本部"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit1")->text(), QString::fromUtf8("現金"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit3")->text(), "4");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("DBEdit1")->text(), "2024/04/01");
  EXPECT_EQ(dialog.findChild<TEditEx*>("EditEx1")->text(), "100,000");
  EXPECT_EQ(dialog.findChild<TEditEx*>("EditEx2")->text(), "70,000");
  EXPECT_EQ(dialog.findChild<TEditEx*>("EditEx3")->text(), "530,000");
  EXPECT_EQ(dialog.Grid().model()->rowCount(), 8);
  EXPECT_TRUE(dialog.findChild<QWidget*>("Panel4")->isVisible());

  platform::testing::SaveScreenshot(dialog, "general_ledger.png");

  // The CSV button shows after a double-click on the blank label.
  auto* csv = dialog.findChild<QPushButton*>("Button9");
  EXPECT_FALSE(csv->isVisible());
  auto* label = dialog.findChild<QLabel*>("Label6");
  QMouseEvent double_click(QEvent::MouseButtonDblClick, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(label, &double_click);
  platform::testing::SettleEvents();
  EXPECT_TRUE(csv->isVisible());
  dialog.reject();
}

TEST_F(GeneralLedgerViewTest, DepartmentZeroHidesTheCorrectionPanel) {
  books_->Program().ChooseDepartment(0, Cp932String::FromUtf8("法人全体"));
  screens_.Answer("Tkamoku_SEL", platform::mrCancel);
  Tmotocyou dialog(books_->Program());
  dialog.resize(1000, 600);
  dialog.show();
  platform::testing::SettleEvents();
  EXPECT_FALSE(dialog.findChild<QWidget*>("Panel4")->isVisible());
  EXPECT_EQ(dialog.Model().Tekiyou2Width(), 80);
  dialog.reject();
}

// The split chart's item names carry their large account before "／": the
// name field, narrower than such a name, shows it from its start.
TEST_F(GeneralLedgerViewTest, ALongAccountNameShowsFromItsStart) {
  testing::RunSql("WWW", "UPDATE kamoku SET 科目名 = '　　教育研究経費／消耗品費' WHERE code = '50210'");
  screens_.OnShow("Tkamoku_SEL", [] {
    PickerInUse()->Table().FindKey({platform::TVariant(Cp932String("50210"))});
    return platform::mrCancel;
  });
  Tmotocyou dialog(books_->Program());
  dialog.resize(1024, 768);
  dialog.show();
  platform::testing::SettleEvents();
  auto* name = dialog.findChild<QLineEdit*>("Edit1");
  EXPECT_EQ(name->text().toStdString(), "教育研究経費／消耗品費") << "without the chart's indent";
  EXPECT_EQ(platform::testing::ShownText(*name).toStdString(), name->text().toStdString()) << "from its first character";
  platform::testing::SaveScreenshot(dialog, "general_ledger_long_name.png");
  dialog.reject();
}

}  // namespace
}  // namespace app
