#include "platform/ui/folder_picker.h"

#include <stdexcept>

#include "platform/ui/service_slot.h"

namespace platform {

namespace {
ServiceSlot<FolderPicker> folder_picker_slot("folder picker");
}  // namespace

std::optional<Cp932String> PickFolder(const Cp932String& caption, const Cp932String& start,
                                      QWidget* owner) {
  return folder_picker_slot.Get().PickFolder(caption, start, owner);
}

FolderPicker* SetFolderPicker(FolderPicker* picker) {
  return folder_picker_slot.Set(picker);
}

}  // namespace platform
