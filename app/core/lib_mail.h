#pragma once
// The home-page component: opens a page of the maker's web site in the
// desktop's browser. Only an https: address with a host reaches the desktop
// (platform::CheckedWebAddress); anything else is refused before it.

#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// The codes OpenHomePage returns, as the desktop shell of the first design
// answered: above 32 opened, 32 or below not.
inline constexpr int kShellOpened = 42;
inline constexpr int kShellAccessDenied = 5;  // the address was refused
inline constexpr int kShellNoHandler = 31;    // the desktop did not open it

class TLibMail {
 public:
  Cp932String MailAddress;
  // Only the scheme until a screen sets the page: refused as it stands.
  Cp932String HomePageAddress{"https://"};

  // Asks the desktop to open HomePageAddress; the code is above 32 when it
  // did. Opened() tells the same afterwards.
  int OpenHomePage();
  bool Opened() const { return opened_; }

 private:
  bool opened_ = false;
};

}  // namespace app
