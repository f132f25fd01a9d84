#include "app/controls/report_layouts_print.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>

#include "platform/report/report_error.h"

namespace app {

std::string FindReportLayout(const std::string& relative) {
  const QString name = QString::fromStdString(relative);
  if (const char* folder = std::getenv("KURA_REPORTS_DIR"); folder && *folder) {
    const QString path = QDir(QString::fromUtf8(folder)).filePath(name);
    if (QFileInfo::exists(path)) return path.toStdString();
  }
  QDir dir(QCoreApplication::applicationDirPath());
  for (int depth = 0; depth < 8; ++depth) {
    const QString path = dir.filePath("reports/" + name);
    if (QFileInfo::exists(path)) return path.toStdString();
    if (!dir.cdUp()) break;
  }
  throw platform::EReportError(
      platform::ReportMessage(platform::SReportLayoutUnreadable, {relative, "reports フォルダーにありません"}));
}

}  // namespace app
