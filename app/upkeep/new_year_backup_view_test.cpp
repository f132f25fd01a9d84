// The new fiscal year's and the backup's screens offscreen: what they show
// when opened, and that their buttons reach the models.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/controls/r_edit_view.h"
#include "app/program/program.h"
#include "app/testing/books.h"
#include "app/upkeep/backup_view.h"
#include "app/upkeep/new_fiscal_year_model.h"
#include "app/upkeep/new_fiscal_year_view.h"
#include "app/upkeep/testing/upkeep_fixture.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Fixture for both screens: Book A on disk and a Qt application, which must exist before the first
// widget is constructed.
class NewYearBackupViewTest : public upkeep_testing::UpkeepTest {
 protected:
  NewYearBackupViewTest() {
    platform::testing::TestQtApplication();
    Write(testing::BookA());
  }
};

TEST_F(NewYearBackupViewTest, TheNewYearScreenShowsThePathsAndTheProposedBoundary) {
  TShinnendo screen(Program());
  EXPECT_EQ(screen.windowTitle().toStdString(), "データパス名【" + DataDir() + "】");
  // Label5 has no accessor and is found by its object name, unlike the edit fields.
  EXPECT_EQ(screen.findChild<QLabel*>("Label5")->text().toStdString(), DataDir());
  EXPECT_EQ(screen.NewPathEdit()->text().toStdString(), ProposedNewYearFolder(DataDir(), 2024, 2025));
  EXPECT_EQ(screen.YearEdit()->value(), 2025);
  EXPECT_EQ(screen.MonthEdit()->value(), 3);
  EXPECT_EQ(screen.DayEdit()->value(), 31);
  EXPECT_EQ(screen.YearEdit()->maximum(), 2999);
  EXPECT_EQ(screen.DayEdit()->maximum(), 31);
  ASSERT_NE(screen.findChild<QLabel*>("Label14"), nullptr);
  EXPECT_EQ(screen.findChild<QLabel*>("Label14")->text().toStdString(), "説明はここをダブルクリック");
}

TEST_F(NewYearBackupViewTest, TheNewYearScreenClosesAfterARunAlsoAfterARefusal) {
  const auto before = upkeep_testing::FolderFingerprint(Folder());
  TShinnendo screen(Program());
  screen.NewPathEdit()->setText(QString::fromStdString(Folder() + "2025"));
  // The spin boxes do not limit each other, so day 30 and month 2 together give the invalid 30
  // February.
  screen.DayEdit()->setValue(30);
  screen.MonthEdit()->setValue(2);
  // The screen has to be visible first; otherwise the isVisible check after the click would pass
  // without the dialog having closed.
  screen.show();
  // No answer is queued, because the date is refused before the question is asked.
  screen.BitBtn1()->click();
  EXPECT_FALSE(screen.isVisible());
  EXPECT_EQ(screen.result(), QDialog::Rejected);
  EXPECT_EQ(boxes_.texts().back(), "会計期末期日が正しくありませんので、確かめてください。");
  EXPECT_EQ(upkeep_testing::FolderFingerprint(Folder()), before);
}

TEST_F(NewYearBackupViewTest, TheBackupScreenFollowsTheFolderAndStoresItOnCancel) {
  // The time-series destination is named after the current time, so the clock is fixed: 09:05 on 1
  // April 2025 gives the sub-folder 2025年04月01日09時05分.
  clock_.clock().SetLocalNow({2025, 4, 1, 9, 5, 0, 0});
  {
    TdataBackUpB screen(Program());
    EXPECT_EQ(screen.windowTitle().toStdString(), "データのバックアップ");
    EXPECT_TRUE(screen.ModeButton(kTimeSeriesBackup)->isChecked());
    screen.FolderEdit()->setText(QString::fromStdString(Folder() + "bk"));
    // QLineEdit emits textEdited only for input by the user and not for setText, so the signal is
    // sent by hand to make the destination follow.
    emit screen.FolderEdit()->textEdited(screen.FolderEdit()->text());
    EXPECT_EQ(screen.DestinationEdit()->text().toStdString(), Folder() + "bk/2025年04月01日09時05分");
    screen.ModeButton(kOverwriteBackup)->click();
    // In overwrite mode the destination is the chosen folder itself, with a final separator and no
    // dated sub-folder.
    EXPECT_EQ(screen.DestinationEdit()->text().toStdString(), Folder() + "bk/");
    screen.show();
    // Leaving without a backup must still store the folder and the mode. The block then destroys
    // this screen, so the next one can only show what was stored.
    screen.reject();
  }
  EXPECT_EQ(HeadMText("PathName2"), Folder() + "bk");
  TdataBackUpB again(Program());
  EXPECT_EQ(again.FolderEdit()->text().toStdString(), Folder() + "bk");
  EXPECT_TRUE(again.ModeButton(kOverwriteBackup)->isChecked());
}

TEST_F(NewYearBackupViewTest, ACompletedBackupClosesTheScreen) {
  TdataBackUpB screen(Program(), nullptr, [](QWidget*, const Cp932String&, const Cp932String& into, int*) {
    // Stands in for the real copying: it creates one folder and returns true only if that folder
    // did not exist before, which the model takes as a completed backup.
    return std::filesystem::create_directories(into.ToUtf8() + "data");
  });
  screen.FolderEdit()->setText(QString::fromStdString(Folder() + "bk"));
  screen.show();
  screen.BitBtn1()->click();
  EXPECT_FALSE(screen.isVisible());
  EXPECT_EQ(screen.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace app
