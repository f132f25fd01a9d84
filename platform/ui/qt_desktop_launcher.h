#pragma once
// The desktop launcher as QDesktopServices.

#include <string>

#include "platform/ui/desktop_open.h"

namespace platform {

class QtDesktopLauncher : public DesktopLauncher {
 public:
  bool OpenUrl(const std::string& url) override;
};

}  // namespace platform
