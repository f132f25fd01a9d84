#pragma once
// The program's handler for an exception that reached the top of an event
// (platform::SetApplicationExceptionHandler): the window stays, the user is
// told in Japanese what happened and what to do, and the failure's own text
// goes to standard error and behind the box's 詳細 button.

#include <exception>

namespace app {

void ShowApplicationError(std::exception_ptr error);

}  // namespace app
