#include "app/core/lib_mail.h"

#include "platform/ui/desktop_open.h"

namespace app {

int TLibMail::OpenHomePage() {
  opened_ = false;
  // Refused here already, so that no later change of the opener can hand
  // the desktop a file:, http: or relative address.
  if (platform::CheckedWebAddress(HomePageAddress).empty()) return kShellAccessDenied;
  switch (platform::OpenWebAddress(HomePageAddress)) {
    case platform::OpenResult::Opened:
      opened_ = true;
      return kShellOpened;
    case platform::OpenResult::Refused:
      return kShellAccessDenied;
    case platform::OpenResult::Failed:
      break;
  }
  return kShellNoHandler;
}

}  // namespace app
