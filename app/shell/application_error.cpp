/*
 * Describes the failure once, logs its details, or its cause when there are none, and then shows
 * the box.
 */
#include "app/shell/application_error.h"

#include <iostream>

#include "app/core/failure_message.h"

namespace app {

void ShowApplicationError(std::exception_ptr error) {
  const TFailureMessage failure = DescribeFailure(error);
  std::cerr << "kura-accounting: " << (failure.Details.empty() ? failure.Cause : failure.Details) << std::endl;
  ShowFailure(failure);
}

}  // namespace app
