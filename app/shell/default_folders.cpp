#include "app/shell/default_folders.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/os/clock.h"

namespace app {

namespace {

std::string AbsoluteEnvironmentFolder(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  std::string folder(value);
  if (folder.back() != '/') folder += '/';
  return folder;
}

void EnsureDefaultFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    throw std::runtime_error("cannot create the folder " + folder +
                             (error ? ": " + error.message() : std::string(": a file has its name")));
  }
}

}  // namespace

std::string DefaultProgramFolder() {
  std::string base = AbsoluteEnvironmentFolder("XDG_DATA_HOME");
  if (base.empty()) {
    const std::string home = AbsoluteEnvironmentFolder("HOME");
    if (home.empty()) throw std::runtime_error("neither XDG_DATA_HOME nor HOME names an absolute folder");
    base = home + ".local/share/";
  }
  return base + "kura-accounting/";
}

std::string FirstDataFolderName() {
  const platform::LocalDateTime today = platform::GetLocalTime();
  const int year = today.Month <= 2 ? today.Year - 1 : today.Year;
  char name[16];
  std::snprintf(name, sizeof name, "%.4d", year);
  return name;
}

DefaultFolders PrepareDefaultFolders(const std::string& program_dir) {
  DefaultFolders folders;
  folders.ProgramDir = program_dir;
  if (folders.ProgramDir.empty() || folders.ProgramDir.back() != '/') folders.ProgramDir += '/';
  folders.WorkDir = folders.ProgramDir + "WKData/";
  folders.DataPath = folders.ProgramDir + FirstDataFolderName() + "/";
  for (const std::string* folder : {&folders.ProgramDir, &folders.WorkDir, &folders.DataPath}) {
    EnsureDefaultFolder(*folder);
  }
  return folders;
}

}  // namespace app
