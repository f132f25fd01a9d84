/*
 * Hands a URL to the desktop; strict parsing makes a malformed one invalid instead of correcting
 * it.
 */
#include "platform/ui/qt_desktop_launcher.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace platform {

bool QtDesktopLauncher::OpenUrl(const std::string& url) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

}  // namespace platform
