// kura-accounting: the program. Starts the Qt application with the form
// layer's services, keeps to one running copy per user, prepares the default
// data folder and shows the main window.
//
// KURA_RUN_SMOKE=1 starts, opens the default data folder, shows the main
// window once and ends with 0, so that an automatic run can check a build.
//
// A start that cannot go on (no screen, a data folder that cannot be used,
// no temporary folder) says which path and why, on standard error and, on
// a screen, in a message box, and ends with 1.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>

#include <QApplication>

#include "app/controls/controls_screens_view.h"
#include "app/core/help_view.h"
#include "app/program/program.h"
#include "app/shell/default_folders.h"
#include "app/shell/main_window_view.h"
#include "app/shell/startup_failure.h"
#include "platform/report/report_preview_screen.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/qt_single_instance.h"

namespace {

bool SmokeRun() {
  const char* smoke = std::getenv("KURA_RUN_SMOKE");
  return smoke != nullptr && std::strcmp(smoke, "1") == 0;
}

// A message box needs a screen someone looks at: not the platforms that
// draw into memory, and not an automatic run.
bool ShowsStartupBoxes(bool smoke) {
  const QString platform = QGuiApplication::platformName();
  return !smoke && platform != "offscreen" && platform != "minimal";
}

}  // namespace

int main(int argc, char** argv) {
  // Without a screen Qt would abort with a message about plugins.
  if (!app::HasDisplayToOpen()) {
    std::cerr << app::kNoDisplayLine << std::endl;
    return 1;
  }
  QApplication application(argc, argv);
  app::PrepareApplication(application);
  const bool smoke = SmokeRun();
  platform::QtServices services;
  try {
    app::CheckTemporaryFolder();
    platform::LocalSocketSingleInstance single_instance;
    app::TProgram program(app::DefaultProgramFolder());
    app::RegisterHelpScreen(services.screens(), program);
    app::RegisterControlsScreens(services.screens(), program);
    platform::RegisterReportPreview(services.screens());
    // A smoke run is a check beside a working copy, not a second copy.
    std::unique_ptr<app::Tmain> window = app::OpenMainWindow(smoke ? nullptr : &single_instance, program);
    if (!window) return 0;  // the running copy comes forward; this one ends silently
    if (smoke) {
      QApplication::processEvents();
      std::cout << "kura-accounting: data folder " << window->DataPath() << std::endl;
      window->close();
      return 0;
    }
    return application.exec();
  } catch (const std::exception& error) {
    return app::ReportStartupFailure(error, ShowsStartupBoxes(smoke));
  }
}
