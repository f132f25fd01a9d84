#pragma once
// A start that cannot go on, told so that the person at the desk can act:
// which path, and why ("… はフォルダーではなくファイルです"), in a Japanese
// message box when there is a screen, and always as one English line on
// standard error.

#include <stdexcept>
#include <string>

namespace app {

class EStartupFailure : public std::runtime_error {
 public:
  // `english_line` is what standard error shows (and what()); `path` and
  // `cause` (UTF-8 Japanese) make the message box's text.
  EStartupFailure(std::string path, std::string cause, const std::string& english_line);
  const std::string& Path() const { return path_; }
  const std::string& Cause() const { return cause_; }

 private:
  std::string path_;
  std::string cause_;
};

// A folder the program needs that cannot be used: `path` is the place at
// fault (the file standing where a folder belongs, the folder that cannot
// be written), `error` the errno, `needed` the folder the program wanted.
EStartupFailure FolderStartupFailure(const std::string& path, int error, const std::string& needed);

// The Japanese cause of an errno for a folder: "はフォルダーではなくファイルです",
// "に書き込む権限がありません", ...
std::string FolderFailureCause(int error);

// Throws EStartupFailure when the temporary folder ($TMPDIR, else /tmp) is
// missing, not a folder or not writable.
void CheckTemporaryFolder();

// True when Qt can open a screen: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names a platform to use instead.
bool HasDisplayToOpen();

// The line standard error shows when there is none.
inline constexpr char kNoDisplayLine[] =
    "kura-accounting: no display to open (DISPLAY and WAYLAND_DISPLAY are unset); "
    "start it in a desktop session, or set QT_QPA_PLATFORM=offscreen to run without a screen";

// The message box's text (UTF-8): what failed, the path and the cause. The
// English line goes behind the box's 詳細 button.
std::string StartupFailureText(const std::exception& failure);

// Writes the English line to standard error and, with `show_box`, shows the
// message box through the form layer's service. Returns 1, the exit status.
int ReportStartupFailure(const std::exception& failure, bool show_box);

}  // namespace app
