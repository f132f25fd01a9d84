#include "app/shell/program_start.h"

#include <utility>

#include "app/program/program.h"
#include "app/shell/default_folders.h"
#include "platform/ui/single_instance.h"

namespace app {

bool StartProgram(platform::SingleInstance* instance, TProgram& program, std::function<void()> on_activate) {
  if (instance != nullptr && !instance->Claim(kSingleInstanceName, std::move(on_activate))) return false;
  const DefaultFolders folders = PrepareDefaultFolders(program.Folders().ProgramDir);
  program.OpenDataFolder(folders.DataPath, folders.WorkDir);
  return true;
}

}  // namespace app
