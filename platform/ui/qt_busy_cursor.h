#pragma once
// The busy cursor as the application's override cursor.

#include "platform/ui/busy_cursor.h"

namespace platform {

class QtBusyCursor : public BusyCursor {
 public:
  void Begin() override;
  void End() override;
};

}  // namespace platform
