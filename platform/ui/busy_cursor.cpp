#include "platform/ui/busy_cursor.h"

#include <stdexcept>

#include "platform/ui/service_slot.h"

namespace platform {

namespace {
ServiceSlot<BusyCursor> busy_cursor_slot("busy cursor");
}  // namespace

BusyCursor& CurrentBusyCursor() {
  return busy_cursor_slot.Get();
}

BusyCursor* SetBusyCursor(BusyCursor* cursor) {
  return busy_cursor_slot.Set(cursor);
}

ScopedBusyCursor::ScopedBusyCursor() : cursor_(CurrentBusyCursor()) { cursor_.Begin(); }

ScopedBusyCursor::~ScopedBusyCursor() { cursor_.End(); }

}  // namespace platform
