#pragma once
// The message boxes as Qt dialogs.

#include "platform/ui/message_box.h"

namespace platform {

// Japanese button captions; needs a QApplication.
class QtMessageBoxes : public MessageBoxService {
 public:
  TModalResult Show(const MessageRequest& request) override;
};

}  // namespace platform
