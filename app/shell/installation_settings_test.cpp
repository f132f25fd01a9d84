/*
 * Feeds the parser strings held in memory and compares the resulting fields, so these cases need
 * no file on disk. The loader is exercised only on its failure path, with a folder that should not
 * exist.
 */
#include "app/shell/installation_settings.h"

#include <gtest/gtest.h>

#include "app/core/password_hash.h"

namespace app {
namespace {

TEST(InstallationSettingsTest, ValuesAndTheirDefaults) {
  struct Case {
    const char* Text;
    const char* DefaultPassword;
    const char* HomePage;  // UTF-8
  };
  // "12345" fails on its length and "12a4" on its third character. The last row has no final
  // newline, and std::getline still delivers that line.
  const Case cases[] = {
      {"", "6093", ""},
      {"DefaultPassword=1357\n", "1357", ""},
      {"  DefaultPassword = 1357 \r\n", "1357", ""},
      // Not four digits: the shipped default stays, never an empty password.
      {"DefaultPassword=\n", "6093", ""},
      {"DefaultPassword=12345\n", "6093", ""},
      {"DefaultPassword=12a4\n", "6093", ""},
      {"# DefaultPassword=1357\n", "6093", ""},
      {"HomePageAddress=https://www.example.jp/会計/\nOther=1\n", "6093", "https://www.example.jp/会計/"},
      {"no equals sign\nDefaultPassword=2468", "2468", ""},
  };
  for (const Case& c : cases) {
    const TInstallationSettings settings = ParseInstallationSettings(c.Text);
    EXPECT_EQ(settings.DefaultPassword.bytes(), c.DefaultPassword) << c.Text;
    // The address went from UTF-8 to CP932 in the parser and comes back here, so a row's text must
    // survive both conversions.
    EXPECT_EQ(settings.HomePageAddress.ToUtf8(), c.HomePage) << c.Text;
    EXPECT_TRUE(settings.AdministratorPasswordHash.empty()) << c.Text;
  }
}

TEST(InstallationSettingsTest, TheAdministratorPasswordIsOnlyAHash) {
  const std::string hash = MakePasswordHash("kanri-2026");
  const TInstallationSettings settings = ParseInstallationSettings("AdministratorPasswordHash=" + hash + "\n");
  EXPECT_EQ(settings.AdministratorPasswordHash, hash);
  EXPECT_EQ(hash.find("kanri"), std::string::npos);
  // The stored text must still verify after parsing, which shows that splitting and trimming left
  // the hash usable.
  EXPECT_TRUE(PasswordMatchesHash("kanri-2026", settings.AdministratorPasswordHash));
}

TEST(InstallationSettingsTest, AMissingFileKeepsEveryDefault) {
  const TInstallationSettings settings = LoadInstallationSettings("/nonexistent-folder/");
  EXPECT_EQ(settings.DefaultPassword.bytes(), "6093");
  EXPECT_TRUE(settings.HomePageAddress.empty());
}

}  // namespace
}  // namespace app
