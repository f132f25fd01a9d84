/*
 * Checks modal screens by name at both ends: the Qt service with real dialogs that close
 * themselves, and the scripted one that answers without any window. Both are reached through
 * ShowModalScreen, so the service in the shared slot decides which runs. A probe outlives the
 * dialog and keeps what was seen of it.
 */
#include "platform/ui/modal_screens.h"
#include "platform/ui/qt_modal_screens.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace platform {
namespace {

// A screen that closes itself with `result` as soon as it is shown, and
// reports its owner and its end.
struct ScreenProbe {
  QWidget* owner = nullptr;
  bool was_modal = false;
  QPointer<QDialog> screen;
};

ScreenFactory ClosingScreen(int result, ScreenProbe& probe) {
  return [result, &probe](QWidget* owner) {
    auto screen = std::make_unique<QDialog>(owner);
    probe.owner = screen->parentWidget();
    // The QPointer turns null once the dialog is destroyed, which is how the test sees that the
    // screen was freed.
    probe.screen = screen.get();
    QDialog* shown = screen.get();
    // The zero timer fires only when an event loop runs, so the dialog closes itself from within
    // its modal showing. Without it the showing would wait for a user.
    QTimer::singleShot(0, shown, [shown, result, &probe] {
      probe.was_modal = shown->isModal() || shown->windowModality() != Qt::NonModal;
      shown->done(result);
    });
    return screen;
  };
}

TEST(ModalScreensTest, QtScreenIsShownModallyOwnedAndFreedWithItsResult) {
  testing::TestQtApplication();
  QWidget owner;
  QtModalScreens screens;
  ModalScreenService* previous = SetModalScreenService(&screens);
  struct Case {
    int Closes;
    TModalResult Expected;
  };
  // QDialog::Rejected is 0, the value of mrNone, yet the caller must get mrCancel (2); 101 stands
  // for a screen's own number and comes back unchanged.
  for (const Case& c : {Case{mrOk, mrOk}, Case{mrYes, mrYes}, Case{QDialog::Rejected, mrCancel}, Case{101, 101}}) {
    ScreenProbe probe;
    screens.Register("TThead", ClosingScreen(c.Closes, probe));
    EXPECT_EQ(ShowModalScreen("TThead", &owner), c.Expected);
    EXPECT_EQ(probe.owner, &owner);
    EXPECT_TRUE(probe.was_modal);
    EXPECT_TRUE(probe.screen.isNull()) << "the screen is freed after it closes";
  }
  EXPECT_THROW(ShowModalScreen("Tnothing", &owner), std::logic_error);
  // The slot holds a plain pointer and `screens` is local, so the previous service goes back
  // before it is destroyed.
  SetModalScreenService(previous);
}

TEST(ModalScreensTest, ScriptRecordsNameAndOwnerAndRunsTheScreensAction) {
  testing::ScriptedModalScreens screens;
  int runs = 0;
  screens.Answer("Tkikan1B", mrCancel);
  screens.OnShow("TDataPath", [&runs] {
    ++runs;
    return mrOk;
  });
  QWidget* owner = reinterpret_cast<QWidget*>(0x1);  // never touched by the script
  EXPECT_EQ(ShowModalScreen("Tkikan1B", owner), mrCancel);
  EXPECT_EQ(ShowModalScreen("TDataPath", nullptr), mrOk);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(screens.shown().size(), 2u);
  EXPECT_EQ(screens.shown()[0].Name, "Tkikan1B");
  EXPECT_EQ(screens.shown()[0].Owner, owner);
  EXPECT_EQ(screens.shown()[1].Name, "TDataPath");
  EXPECT_THROW(ShowModalScreen("Tshisanhyou1", nullptr), std::logic_error);
}

}  // namespace
}  // namespace platform
