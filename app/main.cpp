// kura-accounting: the program. Starts the Qt application with the form
// layer's services, keeps to one running copy per user, prepares the default
// data folder and shows the main window.
//
// KURA_RUN_SMOKE=1 starts, opens the default data folder, shows the main
// window once and ends with 0, so that an automatic run can check a build.

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>

#include <QApplication>

#include "app/shell/default_folders.h"
#include "app/shell/main_window.h"
#include "platform/ui/qt_services.h"
#include "platform/ui/single_instance.h"

namespace {

// The name the running copy is found by.
constexpr char kSingleInstanceName[] = "Riduz2016";

bool SmokeRun() {
  const char* smoke = std::getenv("KURA_RUN_SMOKE");
  return smoke != nullptr && std::strcmp(smoke, "1") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("vavaraD9");
  app::UseJapaneseFont(application);
  const bool smoke = SmokeRun();
  try {
    platform::QtServices services;

    // A smoke run is a check beside a working copy, not a second copy.
    std::unique_ptr<app::Tmain> window;
    platform::LocalSocketSingleInstance single_instance;
    if (!smoke && !single_instance.Claim(kSingleInstanceName, [&window] {
          if (window) window->BringForward();
        })) {
      return 0;  // the running copy comes forward; this one ends silently
    }

    const app::DefaultFolders folders = app::PrepareDefaultFolders(app::DefaultProgramFolder());
    window = std::make_unique<app::Tmain>(folders.ProgramDir, folders.DataPath);
    window->show();
    if (smoke) {
      QApplication::processEvents();
      std::cout << "kura-accounting: data folder " << folders.DataPath << std::endl;
      window->close();
      return 0;
    }
    return application.exec();
  } catch (const std::exception& error) {
    std::cerr << "kura-accounting: " << error.what() << std::endl;
    return 1;
  }
}
