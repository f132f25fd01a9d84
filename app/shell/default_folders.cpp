/*
 * Works out where the program's data lives and makes those folders usable before anything opens a
 * table. The base folder comes from the environment; preparation then creates the program folder,
 * runs the installer if that folder is new, and creates the work folder last. Each failure becomes
 * a startup exception that names the path to blame.
 */
#include "app/shell/default_folders.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/tables/data_folder.h"
#include "app/shell/startup_failure.h"

namespace app {

namespace {

std::string AbsoluteEnvironmentFolder(const char* name) {
  const char* value = std::getenv(name);
  // A relative value counts as unset, since it would move with the current directory. The caller
  // takes the empty result as a sign to try the next variable.
  if (value == nullptr || value[0] != '/') return {};
  std::string folder(value);
  if (folder.back() != '/') folder += '/';
  return folder;
}

// The first part of `folder` that exists but is no folder, if any: the file
// that stands where a folder belongs.
std::string FileInTheWayOf(const std::string& folder) {
  // Walks down from the root: for "/a/f/b" with a plain file f it tests "/", "/a", then returns
  // "/a/f".
  std::error_code error;
  std::filesystem::path walked;
  for (const auto& part : std::filesystem::path(folder)) {
    walked /= part;
    if (std::filesystem::exists(walked, error) && !std::filesystem::is_directory(walked, error))
      return walked.string();
  }
  return {};
}

// The deepest part of `folder` that exists: where creating the rest failed.
std::string DeepestExisting(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path(folder);
  while (!path.empty() && path != path.root_path() && !std::filesystem::exists(path, error))
    path = path.parent_path();
  return path.string();
}

// The check for a file in the way comes first, so that the failure can name that file and not just
// the folder wanted.
void EnsureDefaultFolder(const std::string& folder) {
  if (const std::string file = FileInTheWayOf(folder); !file.empty())
    throw FolderStartupFailure(file, ENOTDIR, folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw FolderStartupFailure(DeepestExisting(folder), error.value(), folder);
  // A folder that exists but cannot be written is found now, not at the
  // first save.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) throw FolderStartupFailure(folder, errno, folder);
}

}  // namespace

std::string DefaultProgramFolder() {
  std::string base = AbsoluteEnvironmentFolder("XDG_DATA_HOME");
  if (base.empty()) {
    const std::string home = AbsoluteEnvironmentFolder("HOME");
    if (home.empty())
      throw EStartupFailure("", "データの置き場所が決まりません。環境変数 HOME (または XDG_DATA_HOME) を設定してください",
                            "kura-accounting: neither XDG_DATA_HOME nor HOME names an absolute folder, so "
                            "there is no place for the data");
    base = home + ".local/share/";
  }
  return base + "kura-accounting/";
}

std::string FirstDataFolderName() {
  char name[16];
  std::snprintf(name, sizeof name, "%.4d", CurrentFiscalYear());
  return name;
}

DefaultFolders PrepareDefaultFolders(const std::string& program_dir, const std::function<void()>& install) {
  DefaultFolders folders;
  folders.ProgramDir = program_dir;
  if (folders.ProgramDir.empty() || folders.ProgramDir.back() != '/') folders.ProgramDir += '/';
  folders.WorkDir = folders.ProgramDir + "WKData/";
  std::error_code error;
  // Must be read before the next line creates the folder; afterwards each start would look like an
  // old installation.
  const bool fresh = !std::filesystem::exists(folders.ProgramDir, error);
  EnsureDefaultFolder(folders.ProgramDir);
  if (fresh && install) {
    try {
      install();
    } catch (const std::exception& failure) {
      // Only a folder made by this call gets here, so existing data is not deleted. The error_code
      // form keeps a failed removal from replacing the installer's own error.
      std::filesystem::remove_all(folders.ProgramDir, error);
      throw EStartupFailure(folders.ProgramDir, "に設定のテーブルを作成できません",
                            "kura-accounting: cannot create the installation's tables in " + folders.ProgramDir +
                                ": " + failure.what());
    }
  }
  EnsureDefaultFolder(folders.WorkDir);
  return folders;
}

}  // namespace app
