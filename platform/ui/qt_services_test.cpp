#include "platform/ui/qt_services.h"

#include <QDialog>

#include <gtest/gtest.h>

#include "platform/os/beep.h"
#include "platform/os/testing/beep_counter.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace platform {
namespace {

TEST(QtServicesTest, InstallsTheQtServicesAndPutsTheFakesBack) {
  testing::TestQtApplication();
  testing::ScriptedProgressGauge scripted_gauge;
  testing::CountingBusyCursor scripted_cursor;
  testing::ScopedBeepCounter beeps;
  {
    QtServices services;
    EXPECT_NE(dynamic_cast<QtProgressGauge*>(&CurrentProgressGauge()), nullptr);
    EXPECT_NE(dynamic_cast<QtBusyCursor*>(&CurrentBusyCursor()), nullptr);
    services.screens().Register("THelp", [](QWidget*) { return nullptr; });
    EXPECT_TRUE(services.screens().Has("THelp"));
    // The installed screens are the Qt ones: a factory that makes nothing is
    // a programming error there, not a scripted answer.
    EXPECT_THROW(ShowModalScreen("THelp", nullptr), std::logic_error);
    MessageBeep();
    EXPECT_EQ(beeps.count(), 0) << "the beep goes to Qt while the services are installed";
  }
  EXPECT_EQ(&CurrentProgressGauge(), &scripted_gauge);
  EXPECT_EQ(&CurrentBusyCursor(), &scripted_cursor);
  MessageBeep();
  EXPECT_EQ(beeps.count(), 1);
}

}  // namespace
}  // namespace platform
