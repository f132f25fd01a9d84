/*
 * Checks the order in which an owner is chosen, and that boxes and screens asked for without one
 * follow it. The first test adds windows step by step and asks again after each. The second nests
 * modal dialogs, which block their caller, so zero-delay timers do the work from inside the
 * running event loops.
 */
#include "platform/ui/qt_owner_window.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

#include "platform/ui/message_box.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/testing/qt_test_application.h"

namespace platform {
namespace {

TEST(QtOwnerWindowTest, TheNamedOwnerElseTheModalScreenElseTheActiveWindowElseTheMainWindow) {
  testing::TestQtApplication();
  QMainWindow main_window;  // hidden, as behind the voucher screen
  QDialog named;
  EXPECT_EQ(OwnerWindow(&named), &named);
  // No modal or active window exists yet, so the search reaches the main window, though it is
  // hidden.
  EXPECT_EQ(OwnerWindow(nullptr), &main_window);

  QWidget active;
  active.show();
  active.activateWindow();
  testing::WaitUntilShown(active);
  // Without real activation the next check would prove nothing, so the test stops here.
  ASSERT_EQ(QApplication::activeWindow(), &active);
  EXPECT_EQ(OwnerWindow(nullptr), &active);

  QDialog screen(&main_window);
  screen.setWindowModality(Qt::ApplicationModal);
  screen.show();
  testing::WaitUntilShown(screen);
  EXPECT_EQ(OwnerWindow(nullptr), &screen);
  EXPECT_EQ(OwnerWindow(&named), &named);
}

// A box or a screen asked for without an owner, from a modal screen, belongs
// to that screen.
TEST(QtOwnerWindowTest, BoxesAndScreensWithoutAnOwnerBelongToTheScreenInFront) {
  testing::TestQtApplication();
  QtServices services;
  QDialog* outer = nullptr;
  QWidget* box_owner = nullptr;
  QWidget* screen_owner = nullptr;
  services.screens().Register("TInner", [&screen_owner](QWidget* owner) {
    screen_owner = owner;
    auto screen = std::make_unique<QDialog>(owner);
    // Fires once the dialog's event loop runs; without it the modal call would not return.
    QTimer::singleShot(0, screen.get(), &QDialog::accept);
    return screen;
  });
  services.screens().Register("TOuter", [&](QWidget* owner) {
    auto screen = std::make_unique<QDialog>(owner);
    outer = screen.get();
    QTimer::singleShot(0, outer, [&] {
      // Queued before ShowMessage blocks, so it runs inside the box's own loop, notes the parent
      // and clicks a button to let ShowMessage return.
      QTimer::singleShot(0, [&box_owner] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box_owner = box->parentWidget();
        box->buttons().front()->click();
      });
      ShowMessage(Cp932String::FromUtf8("伝票が不備ですから登録できません。"));
      ShowModalScreen("TInner", nullptr);
      outer->accept();
    });
    return screen;
  });
  ShowModalScreen("TOuter", nullptr);
  ASSERT_NE(outer, nullptr);
  // Only addresses are compared: the outer dialog was already destroyed when its modal call
  // returned.
  EXPECT_EQ(box_owner, outer);
  EXPECT_EQ(screen_owner, outer);
}

}  // namespace
}  // namespace platform
