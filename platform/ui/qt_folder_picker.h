#pragma once
// The folder picker as Qt's folder dialog.

#include "platform/ui/folder_picker.h"

namespace platform {

class QtFolderPicker : public FolderPicker {
 public:
  std::optional<Cp932String> PickFolder(const Cp932String& caption, const Cp932String& start,
                                        QWidget* owner) override;
};

}  // namespace platform
