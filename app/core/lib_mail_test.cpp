/*
 * Checks which addresses TLibMail passes to the desktop and which code and flag it reports. A
 * recording launcher takes the place of the desktop, so no browser starts and each address that
 * got through can be compared.
 */
#include "app/core/lib_mail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

TEST(LibMailTest, OpensOnlyHttpsAddressesWithAHost) {
  struct Case {
    const char* address;
    bool desktop_accepts;
    int code;
    // Addresses that reached the desktop. One the desktop then declines is still listed, with
    // kShellNoHandler; a refused one is not.
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"https://example.jp/Manual/syohizei.pdf", true, kShellOpened,
       {"https://example.jp/Manual/syohizei.pdf"}},
      {"https://example.jp/Manual/syohizei.pdf", false, kShellNoHandler,
       {"https://example.jp/Manual/syohizei.pdf"}},
      {"https://", true, kShellAccessDenied, {}},  // the default: no host yet
      {"file:///etc/passwd", true, kShellAccessDenied, {}},
      {"http://example.jp/", true, kShellAccessDenied, {}},
      {"Manual/syohizei.pdf", true, kShellAccessDenied, {}},
      {"/usr/bin/xterm", true, kShellAccessDenied, {}},
      {"javascript:alert(1)", true, kShellAccessDenied, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    platform::testing::RecordingDesktopLauncher desktop(c.desktop_accepts);
    TLibMail mail;
    // A refusal clears the flag a former open set.
    {
      // While it lives, this inner launcher receives the opens, so `desktop` records only the
      // address under test.
      platform::testing::RecordingDesktopLauncher accepting;
      mail.HomePageAddress = platform::Cp932String("https://example.jp/");
      ASSERT_EQ(mail.OpenHomePage(), kShellOpened);
      ASSERT_TRUE(mail.Opened());
    }
    mail.HomePageAddress = platform::Cp932String(c.address);
    const int code = mail.OpenHomePage();
    EXPECT_EQ(code, c.code);
    // Codes above 32 mean opened: 42 must set the flag, while 5 and 31 must leave it cleared.
    EXPECT_EQ(mail.Opened(), code > 32);
    EXPECT_EQ(desktop.opened(), c.opened);
  }
}

TEST(LibMailTest, StartsWithOnlyTheSchemeAndNoMailAddress) {
  TLibMail mail;
  EXPECT_EQ(mail.HomePageAddress.bytes(), "https://");
  EXPECT_TRUE(mail.MailAddress.empty());
  EXPECT_FALSE(mail.Opened());
}

}  // namespace
}  // namespace app
