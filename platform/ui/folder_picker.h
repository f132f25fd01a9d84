#pragma once
// The folder-selection dialog.

#include <optional>

#include "platform/os/cp932.h"

class QWidget;

namespace platform {

class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
  // Lets the user choose a folder, starting at `start` (empty: the current
  // folder). Returns the chosen path ('/' separators, no final '/'), or
  // nothing when the user cancelled. A folder name CP932 cannot hold raises
  // ECp932ConversionError.
  virtual std::optional<Cp932String> PickFolder(const Cp932String& caption, const Cp932String& start,
                                                QWidget* owner) = 0;
};

// Asks the installed picker. Throws std::logic_error when none is installed.
std::optional<Cp932String> PickFolder(const Cp932String& caption, const Cp932String& start,
                                      QWidget* owner);
// Installs `picker` (nullptr removes it); returns the previous one.
FolderPicker* SetFolderPicker(FolderPicker* picker);

}  // namespace platform
