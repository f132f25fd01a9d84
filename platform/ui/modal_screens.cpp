/*
 * Keeps the installed modal screen service in one slot; showing a screen by name fetches it from
 * there and passes the call on.
 */
#include "platform/ui/modal_screens.h"

#include <stdexcept>

#include "platform/ui/service_slot.h"

namespace platform {

namespace {
ServiceSlot<ModalScreenService> modal_screen_slot("modal screen service");
}  // namespace

TModalResult ShowModalScreen(std::string_view name, QWidget* owner) {
  return modal_screen_slot.Get().ShowModal(name, owner);
}

ModalScreenService* SetModalScreenService(ModalScreenService* service) {
  return modal_screen_slot.Set(service);
}

}  // namespace platform
