#pragma once
// The message log of the program folder ("error.log"): every box that
// carries a failure's own text (its 詳細) is added to it with the time and
// the message shown, so that the maker's support can read what the engine
// said after the box is gone. UTF-8, one entry after another.

#include <string>

#include "platform/ui/message_box.h"

namespace app {

inline constexpr char kMessageLogName[] = "error.log";

// Adds the box to `folder` + "error.log". A log that cannot be written is
// passed over: the box itself still tells the user.
void AppendMessageLog(const std::string& folder, const platform::MessageRequest& request);

// Sends every box with details to the log of `folder` from now on.
void LogMessageDetailsIn(const std::string& folder);

}  // namespace app
