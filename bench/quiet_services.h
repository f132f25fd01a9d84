#pragma once
// The form services a program benchmark's run needs: no busy cursor, and a
// message box that fails the run (a message means the run went wrong), or
// one that answers Yes to every question for runs that ask and report.

#include <stdexcept>

#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_result.h"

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

// Answers every question Yes and swallows every message, so that an
// operation that asks first and reports at its end runs unattended.
class TYesBoxes : public platform::MessageBoxService {
 public:
  TYesBoxes() : previous_(platform::SetMessageBoxService(this)) {}
  ~TYesBoxes() override { platform::SetMessageBoxService(previous_); }
  platform::TModalResult Show(const platform::MessageRequest&) override { return platform::mrYes; }

 private:
  platform::MessageBoxService* previous_;
};
