/*
 * Puts the Qt implementations into the form layer's service slots and later restores the former
 * ones. Each setter returns the service it replaces, which is kept in a member for the destructor.
 */
#include "platform/ui/qt_services.h"

#include <QApplication>

#include "platform/os/beep.h"
#include "platform/ui/qt_auto_select.h"

namespace platform {

// The services are declared before the saved pointers, so they are constructed before their
// addresses are handed out.
QtServices::QtServices()
    : previous_message_boxes_(SetMessageBoxService(&message_boxes_)),
      previous_screens_(SetModalScreenService(&screens_)),
      previous_progress_(SetProgressGauge(&progress_)),
      previous_busy_cursor_(SetBusyCursor(&busy_cursor_)),
      previous_folder_picker_(SetFolderPicker(&folder_picker_)),
      previous_launcher_(SetDesktopLauncher(&launcher_)),
      previous_beep_(SetBeepSound([] { QApplication::beep(); })) {
  InstallAutoSelect();
}

QtServices::~QtServices() {
  SetBeepSound(previous_beep_);
  SetDesktopLauncher(previous_launcher_);
  SetFolderPicker(previous_folder_picker_);
  SetBusyCursor(previous_busy_cursor_);
  SetProgressGauge(previous_progress_);
  SetModalScreenService(previous_screens_);
  SetMessageBoxService(previous_message_boxes_);
}

}  // namespace platform
