// The slip settings as a dialog: the voucher number of the entry screen in
// both range boxes, the boxes each format shows, Enter moving to the next
// box, and the settings kept when it closes. With KURA_SCREENSHOT_DIR set it
// is saved there as slip_settings.png and slip_settings_format8.png.

#include "app/statements/slips/slip_settings_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class SlipSettingsViewTest : public platform::testing::TempFolderTest {
 protected:
  SlipSettingsViewTest() { platform::UseIpaScreenFont(platform::testing::TestQtApplication()); }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// Looks the button up by its caption, converted with CaptionText just as the view does, so both
// sides compare equal. Returns null when no caption matches.
QRadioButton* FormatButton(QWidget& dialog, const char* caption) {
  for (auto* button : dialog.findChild<QGroupBox*>("RadioGroup1")->findChildren<QRadioButton*>())
    if (button->text() == platform::CaptionText(caption)) return button;
  return nullptr;
}

// The first dialog is destroyed at the end of the inner block, before the second is built over the
// same books, so what the second shows cannot come from the first one's controls.
TEST_F(SlipSettingsViewTest, TakesTheVoucherNumberShowsEachFormatsBoxesAndKeepsTheSettings) {
  testing::TFixtureBooks books(Folder(), testing::TBookName::D);
  TAccountPick pick = books.Program().Pick();
  // Set before the dialog opens, since the range boxes are expected to hold this number, "4", as
  // soon as it is shown.
  pick.CurrentVoucherNo = 4;
  books.Program().SetPick(pick);
  {
    Tcyosyosettei dialog(books.Program(), std::make_shared<TSlipRequest>(), nullptr);
    dialog.show();
    platform::testing::WaitUntilShown(dialog);
    EXPECT_EQ(dialog.windowTitle(), platform::CaptionText("調書作成"));
    EXPECT_EQ(dialog.size(), QSize(1222, 802));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit2")->text(), "4");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit3")->text(), "4");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit4")->text(), platform::CaptionText("現金"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit17")->text(), platform::CaptionText("上記の金額確かに領収しました。"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit6")->placeholderText(), platform::CaptionText("例）　○○○○　殿"));
    // An ASSERT, because the visibility checks below hold only while this format is chosen.
    ASSERT_TRUE(FormatButton(dialog, "書式６")->isChecked());
    // 書式６: the range panel, 一行/複数行 and the remarks.
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("Panel2")->isVisible());
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("RadioGroup2")->isVisible());
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("Panel3")->isVisible());
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("RadioGroup3")->isVisible());
    platform::testing::SaveScreenshot(dialog, "slip_settings.png");

    // click() emits the clicked signal as a user would, while setChecked would leave the format
    // handler unrun.
    FormatButton(dialog, "書式８")->click();
    platform::testing::SettleEvents();
    EXPECT_TRUE(dialog.findChild<QGroupBox*>("Panel3")->isVisible());
    EXPECT_FALSE(dialog.findChild<QGroupBox*>("Panel2")->isVisible());
    platform::testing::SaveScreenshot(dialog, "slip_settings_format8.png");

    // Enter moves on and never reaches the box.
    QLineEdit* method = dialog.findChild<QLineEdit*>("Edit4");
    method->setFocus();
    method->setText(platform::CaptionText("小切手"));
    // sendEvent passes through the installed event filters, so the dialog sees the key before the
    // box does.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(method, &enter);
    platform::testing::SettleEvents();
    EXPECT_EQ(method->text(), platform::CaptionText("小切手"));
    EXPECT_FALSE(method->hasFocus());
    dialog.findChild<QLineEdit*>("Edit7")->setText(platform::CaptionText("理事長"));
    // Nothing has run since Edit7 was set, so only the TakeSettings in done() can carry 理事長 into
    // the model before FormClose.
    dialog.reject();
  }
  Tcyosyosettei again(books.Program(), std::make_shared<TSlipRequest>(), nullptr);
  again.show();
  platform::testing::WaitUntilShown(again);
  // The values typed into the first dialog, now read back through the books' program.
  EXPECT_EQ(again.findChild<QLineEdit*>("Edit4")->text(), platform::CaptionText("小切手"));
  EXPECT_EQ(again.findChild<QLineEdit*>("Edit7")->text(), platform::CaptionText("理事長"));
  EXPECT_TRUE(FormatButton(again, "書式８")->isChecked());
  again.reject();
  // Covers both dialogs, from opening to closing.
  EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
}  // namespace app
