// kura-accounting: the program. Starts the Qt application with the form
// layer's services, keeps to one running copy per user, prepares the default
// data folder and shows the main window.
//
// KURA_RUN_SMOKE=1 starts, answers the start-up screens as a first-time user
// would (the default password, a corporation name, the offered data
// folder), shows the main window once, names the data folder and the report
// layouts' folder and ends with 0, so that an automatic run can check a
// build or an installation; a refused start-up or missing layouts end it
// with 1.
//
// --hash-password reads a password from standard input and prints the
// settings line that makes it the administrator password.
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

#include "app/controls/report_layouts_print.h"
#include "app/core/message_log.h"
#include "app/core/password_hash.h"
#include "app/program/program.h"
#include "app/shell/application_error.h"
#include "app/shell/default_folders.h"
#include "app/shell/main_window_view.h"
#include "app/shell/program_forms.h"
#include "app/shell/program_screens_view.h"
#include "app/shell/smoke_run_view.h"
#include "app/shell/startup_failure.h"
#include "platform/data/abort.h"
#include "platform/os/freed_memory.h"
#include "platform/ui/message_box.h"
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

int PrintPasswordHash() {
  std::string password;
  std::getline(std::cin, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) {
    std::cerr << "kura-accounting: no password on standard input" << std::endl;
    return 1;
  }
  std::cout << "AdministratorPasswordHash=" << app::MakePasswordHash(password) << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--hash-password") == 0) return PrintPasswordHash();
  platform::KeepFreedMemoryForReuse();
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
    platform::SetApplicationExceptionHandler(app::ShowApplicationError);
    app::TProgram program(app::DefaultProgramFolder());
    app::LogMessageDetailsIn(program.Folders().ProgramDir);
    app::TProgramForms forms(program);
    app::RegisterProgramScreens(services.screens(), program, forms);
    std::unique_ptr<app::SmokeRunDriver> driver = smoke ? std::make_unique<app::SmokeRunDriver>() : nullptr;
    // A smoke run is a check beside a working copy, not a second copy.
    std::unique_ptr<app::Tmain> window = app::OpenMainWindow(smoke ? nullptr : &single_instance, program, forms);
    if (!window) return 0;  // the running copy comes forward; this one ends silently
    // A refused start-up (no installation, a wrong password) ends the program.
    if (window->Model().CloseRequested()) return smoke ? 1 : 0;
    if (smoke) {
      QApplication::processEvents();
      std::cout << "kura-accounting: data folder " << window->DataPath() << std::endl;
      // Every print needs the layouts: a build or installation without them
      // fails here rather than at the first print.
      std::cout << "kura-accounting: report layouts " << app::ReportLayoutsFolder() << std::endl;
      window->close();
      return 0;
    }
    return application.exec();
  } catch (const std::exception& error) {
    return app::ReportStartupFailure(error, ShowsStartupBoxes(smoke));
  }
}
