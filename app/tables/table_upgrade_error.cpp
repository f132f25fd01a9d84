/*
 * Carries a failed table step from where it was caught to the message box. The constructors settle
 * the exception's text and the described failure at once, so the original exception need not be
 * kept.
 */
#include "app/tables/table_upgrade_error.h"

#include <utility>

namespace app {

// Wraps the text in an exception so that both constructors go through DescribeFailure.
ETableUpgrade::ETableUpgrade(std::string prefix, std::string table, const std::string& cause)
    : ETableUpgrade(std::move(prefix), std::move(table), std::runtime_error(cause)) {}

ETableUpgrade::ETableUpgrade(std::string prefix, std::string table, const std::exception& cause)
    : std::runtime_error(prefix + " " + table + ": " + cause.what()),
      prefix_(std::move(prefix)),
      table_(std::move(table)),
      failure_(DescribeFailure(cause)) {}

platform::Cp932String TableTroubleMessage(const ETableUpgrade& error) {
  const platform::Cp932String lead(error.Prefix() +
                                   platform::Cp932String::FromUtf8("　トラブルがありますので、ヴェルミドまでご連絡ください。　").bytes() +
                                   error.TableName());
  return FailureText(lead, error.Failure());
}

void ShowTableTrouble(const ETableUpgrade& error) {
  platform::MessageRequest request;
  request.Text = TableTroubleMessage(error);
  request.Details = FailureDetails(error.Failure());
  platform::ShowMessageBox(request);
}

}  // namespace app
