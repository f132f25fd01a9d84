/*
 * Appends message boxes to a text log and registers the hook that feeds it. Each entry holds the
 * time, the message and its details, converted from CP932 to UTF-8.
 */
#include "app/core/message_log.h"

#include <cstdio>
#include <fstream>

#include "platform/os/clock.h"

namespace app {

namespace {

std::string Utf8Of(const platform::Cp932String& text) { return platform::Cp932ToUtf8ForDisplay(text.bytes()); }

std::string TimeStamp() {
  const platform::LocalDateTime now = platform::GetLocalTime();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", now.Year, now.Month, now.Day, now.Hour,
                now.Minute, now.Second);
  return stamp;
}

}  // namespace

void AppendMessageLog(const std::string& folder, const platform::MessageRequest& request) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  // Opened anew for each entry in append mode, so earlier entries stay.
  std::ofstream log(path + kMessageLogName, std::ios::app | std::ios::binary);
  if (!log) return;
  log << "[" << TimeStamp() << "]\n" << Utf8Of(request.Text) << "\n--- 詳細 ---\n" << Utf8Of(request.Details) << "\n\n";
}

void LogMessageDetailsIn(const std::string& folder) {
  // The lambda keeps its own copy of `folder`, since it runs after this call has returned.
  platform::SetMessageDetailsLog([folder](const platform::MessageRequest& request) {
    AppendMessageLog(folder, request);
  });
}

}  // namespace app
