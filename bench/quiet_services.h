#pragma once
// The form services a program benchmark's run needs: no busy cursor, and a
// message box that fails the run (a message means the run went wrong).

#include <stdexcept>

#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"

struct TQuietServices : platform::MessageBoxService, platform::BusyCursor {
  TQuietServices() {
    platform::SetMessageBoxService(this);
    platform::SetBusyCursor(this);
  }
  ~TQuietServices() override {
    platform::SetMessageBoxService(nullptr);
    platform::SetBusyCursor(nullptr);
  }
  platform::TModalResult Show(const platform::MessageRequest& request) override {
    throw std::runtime_error(request.Text.ToUtf8());
  }
  void Begin() override {}
  void End() override {}
};
