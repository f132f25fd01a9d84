#pragma once
// The Qt implementations of every service of the form layer, installed for
// the program's run: message boxes, modal screens, the progress gauge, the
// busy cursor, the folder picker, the desktop launcher and the beep, and the
// edits' AutoSelect (qt_auto_select.h). The clock stays the system clock of
// platform/os.

#include <functional>

#include "platform/ui/qt_busy_cursor.h"
#include "platform/ui/qt_desktop_launcher.h"
#include "platform/ui/qt_folder_picker.h"
#include "platform/ui/qt_message_boxes.h"
#include "platform/ui/qt_modal_screens.h"
#include "platform/ui/qt_progress_gauge.h"

namespace platform {

// Installs the services while it lives (a QApplication must exist first);
// the previous ones come back when it ends.
class QtServices {
 public:
  QtServices();
  ~QtServices();
  QtServices(const QtServices&) = delete;
  QtServices& operator=(const QtServices&) = delete;

  // Where the program registers its screens.
  QtModalScreens& screens() { return screens_; }

 private:
  QtMessageBoxes message_boxes_;
  QtModalScreens screens_;
  QtProgressGauge progress_;
  QtBusyCursor busy_cursor_;
  QtFolderPicker folder_picker_;
  QtDesktopLauncher launcher_;
  MessageBoxService* previous_message_boxes_;
  ModalScreenService* previous_screens_;
  ProgressGauge* previous_progress_;
  BusyCursor* previous_busy_cursor_;
  FolderPicker* previous_folder_picker_;
  DesktopLauncher* previous_launcher_;
  std::function<void()> previous_beep_;
};

}  // namespace platform
