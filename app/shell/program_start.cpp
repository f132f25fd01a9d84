#include "app/shell/program_start.h"

#include <utility>

#include "app/core/single_instance.h"
#include "app/program/program.h"
#include "app/shell/default_folders.h"

namespace app {

std::unique_ptr<TSingleInstance> MakeProgramSingleInstance(platform::SingleInstance& service) {
  auto instance = std::make_unique<TSingleInstance>(service);
  instance->UniqueName = kSingleInstanceName;
  instance->DupInstAction = diActivateFirst;
  return instance;
}

bool StartProgram(TSingleInstance* instance, TProgram& program, std::function<void()> on_activate) {
  if (instance != nullptr && !instance->Loaded(std::move(on_activate))) return false;
  const DefaultFolders folders = PrepareDefaultFolders(program.Folders().ProgramDir);
  program.OpenDataFolder(folders.DataPath, folders.WorkDir);
  return true;
}

}  // namespace app
