/*
 * Searches an ordered list of folders for a report layout. Both public functions build the list
 * anew on each call, so a changed environment variable takes effect at the next one. The first
 * folder where the file exists wins; one function returns the file's path, the other the folder's.
 * If none holds it, both throw through NoLayout.
 */
#include "app/controls/report_layouts_print.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <vector>

#include "platform/report/report_error.h"

namespace app {

namespace {

// The folders that may hold the layouts, in the order they are asked.
std::vector<QDir> ReportFolders() {
  std::vector<QDir> folders;
  // An empty variable counts as unset. A set one only goes first; the other folders still follow.
  if (const char* folder = std::getenv("KURA_REPORTS_DIR"); folder && *folder) folders.emplace_back(QString::fromUtf8(folder));
  const QDir program(QCoreApplication::applicationDirPath());
  folders.emplace_back(program.filePath("reports"));
  folders.emplace_back(program.filePath(KURA_REPORTS_FROM_PROGRAM));
  return folders;
}

// The result points into `folders`, so the caller must keep that vector while using it.
const QDir* FolderHolding(const std::vector<QDir>& folders, const QString& name) {
  for (const QDir& folder : folders)
    if (QFileInfo::exists(folder.filePath(name))) return &folder;
  return nullptr;
}

[[noreturn]] void NoLayout(const std::string& relative) {
  throw platform::EReportError(
      platform::ReportMessage(platform::SReportLayoutUnreadable, {relative, "reports フォルダーにありません"}));
}

}  // namespace

std::string FindReportLayout(const std::string& relative) {
  const QString name = QString::fromStdString(relative);
  const std::vector<QDir> folders = ReportFolders();
  const QDir* folder = FolderHolding(folders, name);
  if (folder == nullptr) NoLayout(relative);
  return QDir::cleanPath(folder->filePath(name)).toStdString();
}

std::string ReportLayoutsFolder(const std::string& relative) {
  const std::vector<QDir> folders = ReportFolders();
  const QDir* folder = FolderHolding(folders, QString::fromStdString(relative));
  if (folder == nullptr) NoLayout(relative);
  return QDir::cleanPath(folder->absolutePath()).toStdString();
}

}  // namespace app
