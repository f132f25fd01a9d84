#pragma once
// The folders the program starts on: the program folder under the user's
// data folder and its work folder. The fiscal year's data folder is the
// data-path screen's to choose.

#include <functional>
#include <string>

namespace app {

struct DefaultFolders {
  std::string ProgramDir;  // with a final '/'
  std::string WorkDir;     // ProgramDir + "WKData/"
};

// "$XDG_DATA_HOME/kura-accounting/", or "$HOME/.local/share/kura-accounting/"
// when XDG_DATA_HOME is unset, empty or relative. Throws EStartupFailure
// (startup_failure.h) when neither variable gives an absolute path.
std::string DefaultProgramFolder();

// The first data folder's name: the current fiscal year as four digits (the
// year of today's date, the previous one in January and February), from the
// program's clock.
std::string FirstDataFolderName();

// Creates what is missing of the program folder and its work folder. When
// it creates the program folder it runs `install` in it, as an installer
// would lay down the installation's tables; a failing `install` takes the
// new folder away again, so that the next start installs anew, and throws
// EStartupFailure. Throws EStartupFailure naming the file that stands where
// a folder belongs, or the folder that cannot be created or written.
DefaultFolders PrepareDefaultFolders(const std::string& program_dir, const std::function<void()>& install = {});

}  // namespace app
