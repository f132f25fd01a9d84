#include "platform/ui/qt_folder_picker.h"

#include <QFileDialog>

#include "platform/ui/qt_owner_window.h"
#include "platform/ui/qt_text.h"

namespace platform {

std::optional<Cp932String> QtFolderPicker::PickFolder(const Cp932String& caption, const Cp932String& start,
                                                      QWidget* owner) {
  // Qt's own dialog speaks the program's language (Japanese); a desktop's
  // native one would follow the system's locale.
  const QString chosen =
      QFileDialog::getExistingDirectory(OwnerWindow(owner), ToQString(caption), ToQString(start),
                                        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return std::nullopt;
  QString path = chosen;
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return FromQString(path);
}

}  // namespace platform
