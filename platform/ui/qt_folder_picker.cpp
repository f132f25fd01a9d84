#include "platform/ui/qt_folder_picker.h"

#include <QFileDialog>

#include "platform/ui/qt_text.h"

namespace platform {

std::optional<Cp932String> QtFolderPicker::PickFolder(const Cp932String& caption, const Cp932String& start,
                                                      QWidget* owner) {
  const QString chosen = QFileDialog::getExistingDirectory(owner, ToQString(caption), ToQString(start));
  if (chosen.isEmpty()) return std::nullopt;
  QString path = chosen;
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return FromQString(path);
}

}  // namespace platform
