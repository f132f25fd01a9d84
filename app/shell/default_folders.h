#pragma once
// The folders the program starts on: the program folder under the user's
// data folder, its work folder, and a first fiscal-year data folder.

#include <string>

namespace app {

struct DefaultFolders {
  std::string ProgramDir;  // with a final '/'
  std::string WorkDir;     // ProgramDir + "WKData/"
  std::string DataPath;    // ProgramDir + the fiscal year's folder, e.g. "2026/"
};

// "$XDG_DATA_HOME/kura-accounting/", or "$HOME/.local/share/kura-accounting/"
// when XDG_DATA_HOME is unset, empty or relative. Throws EStartupFailure
// (startup_failure.h) when neither variable gives an absolute path.
std::string DefaultProgramFolder();

// The first data folder's name: the current fiscal year as four digits (the
// year of today's date, the previous one in January and February), from the
// program's clock.
std::string FirstDataFolderName();

// Creates what is missing of the program folder, its work folder and the
// first data folder. Throws EStartupFailure naming the file that stands
// where a folder belongs, or the folder that cannot be created or written.
DefaultFolders PrepareDefaultFolders(const std::string& program_dir);

}  // namespace app
