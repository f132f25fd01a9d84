#pragma once
// Modal screens by name. A screen is created for one showing with its owner
// window, shown modally and freed; the caller gets its modal result. The
// program registers its screens' factories with the Qt service; tests script
// the results instead (platform/ui/testing/scripted_modal_screens.h).

#include <string>
#include <string_view>

#include "platform/ui/modal_result.h"

class QWidget;

namespace platform {

class ModalScreenService {
 public:
  virtual ~ModalScreenService() = default;
  // Shows the screen `name` owned by `owner` (nullptr: the modal screen in
  // front, else the active window, else the main window) and returns
  // its modal result; a screen closed without one answers mrCancel.
  virtual TModalResult ShowModal(std::string_view name, QWidget* owner) = 0;
};

// Shows a screen through the installed service. Throws std::logic_error when
// no service is installed.
TModalResult ShowModalScreen(std::string_view name, QWidget* owner);

// Installs `service` (nullptr removes it); returns the previous one.
ModalScreenService* SetModalScreenService(ModalScreenService* service);

}  // namespace platform
