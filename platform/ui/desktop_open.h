#pragma once
// Opening a web page or a document with the desktop's handler. Only two
// kinds of target are ever handed to the desktop: an https: address with a
// host, and a file that exists. Anything else (other schemes such as file:,
// http: or javascript:, a text with blanks or control characters, a missing
// file, a folder) is refused before the desktop sees it, because the desktop
// handler would otherwise start whatever program the target names.

#include <string>
#include <string_view>

#include "platform/os/cp932.h"

namespace platform {

enum class OpenResult { Opened, Refused, Failed };

// The desktop's handler, given a checked target as a URL text.
class DesktopLauncher {
 public:
  virtual ~DesktopLauncher() = default;
  // Asks the desktop to open `url`; true when it accepted.
  virtual bool OpenUrl(const std::string& url) = 0;
};

// Installs `launcher` (nullptr removes it); returns the previous one.
DesktopLauncher* SetDesktopLauncher(DesktopLauncher* launcher);

// The normalised https: address of `address`, or an empty text when it is
// not an https: address with a host.
std::string CheckedWebAddress(const Cp932String& address);

// Opens the web address `address` (CP932 text, as settings hold it).
// Throws std::logic_error when no launcher is installed.
OpenResult OpenWebAddress(const Cp932String& address);

// Opens the existing file `path` (an operating-system path) with the
// desktop's handler for its kind.
OpenResult OpenDocument(const std::string& path);

}  // namespace platform
