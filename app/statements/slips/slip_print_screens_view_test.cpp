// The five journal slip forms opened by name, as the slip settings screen
// opens them: each shows its pages in the report preview, read from the
// request the settings screen shares.

#include "app/statements/slips/slip_print_screens_view.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/statements/slips/testing/slip_form_books.h"
#include "app/tables/table_access.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_preview_screen.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// The constructor makes the Qt application before a test body creates a dialog, as Qt widgets need
// one. `boxes_` takes the messages, so that a test can read them afterwards.
class SlipPrintScreensTest : public platform::testing::TempFolderTest {
 protected:
  SlipPrintScreensTest() { platform::testing::TestQtApplication(); }
  platform::testing::ScriptedMessageBoxes boxes_;
};

// Stands in for the preview with a screen that notes the first "QRLabel1" text of the report and
// closes itself. The order of `titles` therefore follows the order in which the forms are opened.
TEST_F(SlipPrintScreensTest, EachFormOpensByNameIntoThePreview) {
  testing::TFixtureBooks books(Folder(), testing::SlipJournalBook());
  auto request = std::make_shared<TSlipRequest>();
  request->Edit2 = Cp932String("1");
  request->Edit3 = Cp932String("3");
  platform::QtModalScreens screens;
  std::vector<std::string> titles;
  screens.Register(std::string(platform::kReportPreviewScreen), [&titles](QWidget*) -> std::unique_ptr<QDialog> {
    // The title is read while the screen is being created, when the report is the one in preview.
    // An empty string keeps a place in the list for a report without the label.
    const std::vector<std::string> shown =
        platform::testing::PreparedTextsNamed(*platform::ReportInPreview(), "QRLabel1");
    titles.push_back(shown.empty() ? std::string() : shown.front());
    auto preview = std::make_unique<QDialog>();
    // The zero timer fires once the dialog's event loop runs, so the modal call returns without a
    // user. With the dialog as context, the timer is dropped if the dialog goes first.
    QTimer::singleShot(0, preview.get(), [dialog = preview.get()] { dialog->done(QDialog::Accepted); });
    return preview;
  });
  RegisterSlipPrintScreens(screens, books.Program(), request);
  platform::ModalScreenService* previous = platform::SetModalScreenService(&screens);
  for (const char* name : {"TCyosyoRep", "TCyosyoRep2", "TCyosyoRep3", "TCyosyoRep5", "TCyosyoRep1"})
    EXPECT_EQ(platform::ShowModalScreen(name, nullptr), platform::mrOk) << name;
  // `screens` is local to the test, so the former service has to be back before it is destroyed.
  platform::SetModalScreenService(previous);
  EXPECT_EQ(titles, (std::vector<std::string>{"収　入　調　書", "収　入　調　書", "振替・精算調書", "収　入　調　書",
                                              "収　入　調　書"}));
}

TEST_F(SlipPrintScreensTest, AnEngineErrorIsShownAndNothingPrints) {
  testing::TFixtureBooks books(Folder(), testing::SlipJournalBook());
  // Without this table the form's read fails, and the message checked at the end has to name it.
  DeleteTable("AAA", "kamoku");
  auto request = std::make_shared<TSlipRequest>();
  platform::QtModalScreens screens;
  int previews = 0;
  screens.Register(std::string(platform::kReportPreviewScreen), [&previews](QWidget*) -> std::unique_ptr<QDialog> {
    ++previews;
    return std::make_unique<QDialog>();
  });
  RegisterSlipPrintScreens(screens, books.Program(), request);
  platform::ModalScreenService* previous = platform::SetModalScreenService(&screens);
  // The form catches the error and ends with Rejected, which arrives here as mrCancel.
  EXPECT_EQ(platform::ShowModalScreen("TCyosyoRep", nullptr), platform::mrCancel);
  platform::SetModalScreenService(previous);
  // The error comes before the preview is opened, so the counting screen is never created.
  EXPECT_EQ(previews, 0);
  ASSERT_EQ(boxes_.texts().size(), 1u);
  EXPECT_NE(boxes_.texts()[0].find("kamoku"), std::string::npos) << boxes_.texts()[0];
}

}  // namespace
}  // namespace app
