/*
 * Turns a failed start into one English line and a Japanese message. FolderStartupFailure and
 * CheckTemporaryFolder pack the path, the Japanese cause and the English line into an
 * EStartupFailure; ReportStartupFailure prints the line and, if asked, builds the box's text
 * through StartupFailureText. Other exceptions pass through the same report with a cause from
 * DescribeFailure.
 */
#include "app/shell/startup_failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/core/failure_message.h"
#include "app/core/file_failure.h"
#include "platform/os/private_folder.h"
#include "platform/ui/message_box.h"

namespace app {

EStartupFailure::EStartupFailure(std::string path, std::string cause, const std::string& english_line)
    : std::runtime_error(english_line), path_(std::move(path)), cause_(std::move(cause)) {}

// The system's own text stays in the English line, behind 詳細.
std::string FolderFailureCause(int error) { return FileErrorCause(error); }

// With path "/d/share", needed "/d/share/kura/" and ENOTDIR, the line ends "cannot use the folder
// /d/share/kura/: /d/share is a file, not a folder". EEXIST reads the same; other errors end with
// the strerror text.
EStartupFailure FolderStartupFailure(const std::string& path, int error, const std::string& needed) {
  std::string english = "kura-accounting: cannot use the folder " + needed + ": ";
  if (error == ENOTDIR || error == EEXIST) english += path + " is a file, not a folder";
  else english += path + ": " + std::strerror(error);
  return EStartupFailure(path, FolderFailureCause(error), english);
}

// The checks run in order and the first that fails sets `error`; 0 means usable. Making files in a
// folder takes both write and search permission, hence W_OK with X_OK.
void CheckTemporaryFolder() {
  const std::string folder = platform::SystemTempFolder();
  struct stat info;
  int error = 0;
  if (::stat(folder.c_str(), &info) != 0) error = errno;
  else if (!S_ISDIR(info.st_mode)) error = ENOTDIR;
  else if (::access(folder.c_str(), W_OK | X_OK) != 0) error = errno;
  if (error == 0) return;
  std::string english = "kura-accounting: the temporary folder " + folder +
                        (error == ENOTDIR ? std::string(" is a file, not a folder")
                                          : ": " + std::string(std::strerror(error))) +
                        " (set TMPDIR to a folder that exists)";
  throw EStartupFailure(folder, "一時フォルダー" + FolderFailureCause(error), english);
}

// A variable set to an empty string counts as unset.
bool HasDisplayToOpen() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return false;
}

std::string StartupFailureText(const std::exception& failure) {
  std::string text = "会計プログラムを起動できません。\n\n";
  if (const auto* startup = dynamic_cast<const EStartupFailure*>(&failure)) {
    if (!startup->Path().empty()) text += "「" + startup->Path() + "」";
    return text + startup->Cause() + "。";
  }
  return text + DescribeFailure(failure).Cause;
}

int ReportStartupFailure(const std::exception& failure, bool show_box) {
  const std::string line = failure.what();
  // The prefix is added only when the line lacks it, so it never appears twice.
  std::cerr << (line.rfind("kura-accounting:", 0) == 0 ? line : "kura-accounting: " + line) << std::endl;
  if (show_box) {
    platform::MessageRequest request;
    request.Type = platform::TMsgDlgType::mtError;
    request.Caption = platform::Cp932String::FromUtf8("起動できません");
    // The English line goes behind 詳細; a path CP932 cannot hold is still
    // told, its other characters as '?'.
    std::string ascii = line;
    for (char& c : ascii) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    // If either conversion fails, both fields are replaced, and the text then points to the
    // details.
    try {
      request.Text = platform::Cp932String::FromUtf8(StartupFailureText(failure));
      request.Details = platform::Cp932String::FromUtf8(line);
    } catch (const platform::ECp932ConversionError&) {
      request.Text = platform::Cp932String::FromUtf8("会計プログラムを起動できません。\n\n「詳細」をご覧ください。");
      request.Details = platform::Cp932String::FromUtf8(ascii);
    }
    platform::ShowMessageBox(request);
  }
  return 1;
}

}  // namespace app
