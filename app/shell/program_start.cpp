#include "app/shell/program_start.h"

#include <utility>

#include "app/core/single_instance.h"
#include "app/program/program.h"
#include "app/shell/default_folders.h"
#include "app/shell/installation_settings.h"
#include "app/tables/program_folder_tables.h"
#include "app/tables/table_access.h"

namespace app {

std::unique_ptr<TSingleInstance> MakeProgramSingleInstance(platform::SingleInstance& service) {
  auto instance = std::make_unique<TSingleInstance>(service);
  instance->UniqueName = kSingleInstanceName;
  instance->DupInstAction = diActivateFirst;
  return instance;
}

bool StartProgram(TSingleInstance* instance, TProgram& program, std::function<void()> on_activate) {
  if (instance != nullptr && !instance->Loaded(std::move(on_activate))) return false;
  PrepareDefaultFolders(program.Folders().ProgramDir, [] { RunScript("HM", MakeHeadMScript()); });
  program.ReloadInstallation(LoadInstallationSettings(program.Folders().ProgramDir));
  return true;
}

}  // namespace app
