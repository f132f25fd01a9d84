/*
 * Fills a report message by passing the pattern and its arguments to FormatMessage.
 */
#include "platform/report/report_error.h"

#include "platform/data/data_messages.h"

namespace platform {

std::string ReportMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  return FormatMessage(pattern, args);
}

}  // namespace platform
