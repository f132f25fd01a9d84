#include "app/shell/program_start.h"

#include <QApplication>
#include <QPointer>

#include "app/shell/default_folders.h"
#include "app/shell/main_window.h"
#include "platform/ui/japanese_qt.h"
#include "platform/ui/single_instance.h"

namespace app {

void PrepareApplication(QApplication& application) {
  QApplication::setApplicationName("vavaraD9");
  // Qt's own dialogs speak Japanese and the screens use the IPA font they
  // were laid out for, whatever the system's locale.
  platform::InstallJapaneseQtTranslations(application);
  UseJapaneseFont(application);
}

std::unique_ptr<Tmain> OpenMainWindow(platform::SingleInstance* instance, const std::string& program_dir) {
  // The window does not exist yet when the claim is made; the activation
  // finds it through this shared place.
  auto running = std::make_shared<QPointer<Tmain>>();
  if (instance != nullptr && !instance->Claim(kSingleInstanceName, [running] {
        if (*running) (*running)->BringForward();
      })) {
    return nullptr;
  }
  const DefaultFolders folders = PrepareDefaultFolders(program_dir);
  auto window = std::make_unique<Tmain>(folders.ProgramDir, folders.DataPath);
  *running = window.get();
  window->show();
  return window;
}

}  // namespace app
