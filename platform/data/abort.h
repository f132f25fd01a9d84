#pragma once
// The silent exception: an event handler calls Abort to stop the operation
// that called it. It leaves the operation undone and is never shown to the
// user; the application's exception handler passes over it.

#include <exception>
#include <functional>

#include "platform/os/silent_abort.h"

namespace platform {

// Raises EAbort.
[[noreturn]] void Abort();

// The application's handler for an exception that reached the top of an
// event: the form layer installs one that shows the message. EAbort never
// reaches it.
using TExceptionHandler = std::function<void(std::exception_ptr)>;
void SetApplicationExceptionHandler(TExceptionHandler handler);

// Hands the exception being handled (call inside a catch block) to the
// application's handler; without one, its text goes to the standard error.
void HandleApplicationException();

}  // namespace platform
