/*
 * Forces a table open to fail inside Guarded and inspects the error box a person would see. The
 * fixture installs real Qt message boxes and ShowApplicationError as the exception handler, so the
 * failure travels from the engine through Guarded to a modal QMessageBox. A timer queued
 * beforehand examines that box and closes it; what it saw is kept in local variables and judged
 * once Guarded has returned.
 */
#include "app/shell/application_error.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "app/core/handler_guard.h"
#include "app/shell/main_window_view.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/qt_message_boxes.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

class ApplicationErrorViewTest : public platform::testing::TempFolderTest {
 protected:
  ApplicationErrorViewTest() {
    PrepareApplication(platform::testing::TestQtApplication());
    previous_ = platform::SetMessageBoxService(&qt_boxes_);
    platform::SetApplicationExceptionHandler(ShowApplicationError);
  }
  ~ApplicationErrorViewTest() override {
    // The handler and the service are put back before the members go: qt_boxes_ belongs to this
    // fixture, so the service pointer must not outlive it.
    platform::SetApplicationExceptionHandler(nullptr);
    platform::SetMessageBoxService(previous_);
    kura::FinalizeSessions();
  }

  platform::QtMessageBoxes qt_boxes_;
  platform::MessageBoxService* previous_ = nullptr;
};

// The engine's filter error as a person sees it: a Japanese sentence, and
// the engine's text only once 詳細 is pressed.
TEST_F(ApplicationErrorViewTest, TheEngineTextShowsOnlyBehindTheDetailsButton) {
  std::string folder = Folder();
  folder.pop_back();
  kura::TKuraTable table;
  table.SetDatabaseName(folder);
  table.SetTableName("Mhojokamoku");
  table.FieldDefs().Add("B_ID", platform::ftInteger, 0);
  table.IndexDefs().Add("", "B_ID", platform::ixPrimary | platform::ixUnique);
  table.CreateTable();
  // B_ID is the table's only field, so a filter on FlgB names a field that does not exist.
  table.SetFilterText(platform::Cp932String("FlgB=1"));
  table.SetFiltered(true);

  QString text, details_caption, details_shown;
  bool details_hidden_at_first = false;
  // The modal box blocks the test body, so this must be queued before the open. It runs from the
  // box's own event loop.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    platform::testing::WaitUntilShown(*box);
    text = box->text();
    QAbstractButton* details = nullptr;
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QMessageBox::ActionRole) details = button;
    auto* detail_text = box->findChild<QTextEdit*>();
    ASSERT_NE(details, nullptr);
    ASSERT_NE(detail_text, nullptr);
    details_hidden_at_first = !detail_text->isVisible();
    details_caption = details->text();
    details->click();
    platform::testing::SettleEvents();
    // Read only when visible, so a details pane that stays hidden leaves the string empty and the
    // later checks fail.
    details_shown = detail_text->isVisible() ? detail_text->toPlainText() : QString();
    platform::testing::SaveScreenshot(*box, "application_error_details.png");
    // Closing the box ends its event loop and lets Guarded return.
    box->accept();
  });
  Guarded([&] { table.Open(); });

  EXPECT_TRUE(text.startsWith(QString::fromUtf8("テーブル「Mhojokamoku」からデータを読み出せませんでした"))) << text.toStdString();
  EXPECT_FALSE(text.contains("Kura Engine Error"));
  EXPECT_TRUE(details_hidden_at_first);
  EXPECT_TRUE(details_caption.startsWith(QString::fromUtf8("詳細"))) << details_caption.toStdString();
  EXPECT_TRUE(details_shown.contains("Kura Engine Error # 10051")) << details_shown.toStdString();
  EXPECT_TRUE(details_shown.contains("Mhojokamoku"));
}

}  // namespace
}  // namespace app
