/*
 * Turns name=value text into a TInstallationSettings. The loader reads the whole file into memory
 * and hands it to the parser, which starts from a default-constructed struct and overwrites a
 * field line by line. Lines and values it cannot use are skipped without a report.
 */
#include "app/shell/installation_settings.h"

#include <fstream>
#include <sstream>

namespace app {

namespace {

std::string SettingTrimmed(const std::string& text) {
  // '\r' counts as blank because the file is opened in binary mode, where std::getline leaves it
  // at the end of a CRLF line.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool SettingIsFourDigits(const std::string& text) {
  if (text.size() != 4) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A value CP932 cannot hold is taken as not set.
bool SettingToCp932(const std::string& utf8, platform::Cp932String& out) {
  try {
    out = platform::Cp932String::FromUtf8(utf8);
    return true;
  } catch (const platform::ECp932ConversionError&) {
    return false;
  }
}

}  // namespace

TInstallationSettings ParseInstallationSettings(const std::string& text) {
  TInstallationSettings settings;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    line = SettingTrimmed(line);
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits, so "A=b=c" gives the name "A" and the value "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = SettingTrimmed(line.substr(0, equals));
    const std::string value = SettingTrimmed(line.substr(equals + 1));
    if (name == "DefaultPassword") {
      if (SettingIsFourDigits(value)) settings.DefaultPassword = platform::Cp932String(value);
    } else if (name == "AdministratorPasswordHash") {
      // Stored unchecked, so a later line replaces an earlier one even when its value is empty.
      settings.AdministratorPasswordHash = value;
    } else if (name == "HomePageAddress") {
      platform::Cp932String address;
      if (SettingToCp932(value, address)) settings.HomePageAddress = address;
    }
  }
  return settings;
}

TInstallationSettings LoadInstallationSettings(const std::string& program_dir) {
  std::ifstream file(program_dir + kInstallationSettingsFile, std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  // An empty file inserts nothing and sets failbit on `text`, but str() still returns "", which
  // parses to the defaults.
  text << file.rdbuf();
  return ParseInstallationSettings(text.str());
}

}  // namespace app
