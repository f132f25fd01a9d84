#include "platform/ui/desktop_open.h"

#include <filesystem>
#include <system_error>

#include <QDesktopServices>
#include <QUrl>

#include "platform/ui/qt_text.h"
#include "platform/ui/service_slot.h"

namespace platform {

namespace {
ServiceSlot<DesktopLauncher> desktop_launcher_slot("desktop launcher");

bool WebAddressHasBlankOrControl(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= 0x20 || c == 0x7F) return true;
  }
  return false;
}
}  // namespace

DesktopLauncher* SetDesktopLauncher(DesktopLauncher* launcher) { return desktop_launcher_slot.Set(launcher); }

std::string CheckedWebAddress(const Cp932String& address) {
  if (address.empty() || WebAddressHasBlankOrControl(address.bytes())) return {};
  QUrl url;
  try {
    url = QUrl(ToQString(address), QUrl::StrictMode);
  } catch (const ECp932ConversionError&) {
    return {};
  }
  if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty() || !url.userInfo().isEmpty()) {
    return {};
  }
  return url.toString(QUrl::FullyEncoded).toStdString();
}

OpenResult OpenWebAddress(const Cp932String& address) {
  DesktopLauncher& launcher = desktop_launcher_slot.Get();
  const std::string checked = CheckedWebAddress(address);
  if (checked.empty()) return OpenResult::Refused;
  return launcher.OpenUrl(checked) ? OpenResult::Opened : OpenResult::Failed;
}

OpenResult OpenDocument(const std::string& path) {
  DesktopLauncher& launcher = desktop_launcher_slot.Get();
  if (path.empty() || path.find('\0') != std::string::npos) return OpenResult::Refused;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error || !std::filesystem::is_regular_file(absolute, error) || error) return OpenResult::Refused;
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(absolute.lexically_normal().string()));
  return launcher.OpenUrl(url.toString(QUrl::FullyEncoded).toStdString()) ? OpenResult::Opened
                                                                           : OpenResult::Failed;
}

bool QtDesktopLauncher::OpenUrl(const std::string& url) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

}  // namespace platform
