#include "platform/ui/desktop_open.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace platform {
namespace {

TEST(DesktopOpenTest, OnlyHttpsAddressesWithAHostReachTheDesktop) {
  struct Case {
    const char* Address;
    const char* Opened;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://www.example.jp/", "https://www.example.jp/"},
      {"https://www.example.jp/support/index.html?v=9#top", "https://www.example.jp/support/index.html?v=9#top"},
      {"HTTPS://Example.JP/dload", "https://example.jp/dload"},
      {"https://例え.jp/", "https://xn--r8jz45g.jp/"},
      {"http://www.example.jp/", nullptr},
      {"https://", nullptr},
      {"https:///path", nullptr},
      {"https:", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"mailto:info@example.jp", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"www.example.jp", nullptr},
      {"https://user:secret@example.jp/", nullptr},
      {" https://www.example.jp/", nullptr},
      {"https://www.example.jp/\nfile:///bin/sh", nullptr},
      {"https://www.exa mple.jp/", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    testing::RecordingDesktopLauncher launcher;
    const OpenResult result = OpenWebAddress(Cp932String::FromUtf8(c.Address));
    if (c.Opened == nullptr) {
      EXPECT_EQ(result, OpenResult::Refused) << c.Address;
      EXPECT_TRUE(launcher.opened().empty()) << c.Address;
    } else {
      EXPECT_EQ(result, OpenResult::Opened) << c.Address;
      EXPECT_EQ(launcher.opened(), std::vector<std::string>{c.Opened}) << c.Address;
    }
  }
}

TEST(DesktopOpenTest, OnlyExistingFilesReachTheDesktop) {
  platform::testing::TempFolder folder;
  const std::string manual = folder.path() + "マニュアル 1.pdf";
  std::ofstream(manual) << "%PDF-1.4\n";
  testing::RecordingDesktopLauncher launcher;
  EXPECT_EQ(OpenDocument(manual), OpenResult::Opened);
  ASSERT_EQ(launcher.opened().size(), 1u);
  EXPECT_EQ(launcher.opened()[0].rfind("file:///", 0), 0u) << launcher.opened()[0];
  EXPECT_NE(launcher.opened()[0].find("%E3%83%9E"), std::string::npos) << "the name is percent-encoded";
  EXPECT_NE(launcher.opened()[0].find("%201.pdf"), std::string::npos);

  for (const std::string& refused : {folder.path() + "missing.pdf", folder.path(), std::string(),
                                     std::string("https://www.example.jp/")}) {
    EXPECT_EQ(OpenDocument(refused), OpenResult::Refused) << refused;
  }
  EXPECT_EQ(launcher.opened().size(), 1u);
}

TEST(DesktopOpenTest, ADesktopThatFailsIsReportedAsFailed) {
  testing::RecordingDesktopLauncher launcher(/*accept=*/false);
  EXPECT_EQ(OpenWebAddress(Cp932String::FromUtf8("https://www.example.jp/")), OpenResult::Failed);
}

}  // namespace
}  // namespace platform
