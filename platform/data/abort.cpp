/*
 * Raises the silent exception and sorts out those that reach the top of an event: EAbort is
 * dropped, others go to the installed handler or, without one, to the standard error.
 */
#include "platform/data/abort.h"

#include <iostream>
#include <stdexcept>
#include <utility>


namespace platform {

namespace {
// A local static is built on first use, so a handler can be installed even while other globals are
// being initialised.
TExceptionHandler& Handler() {
  static TExceptionHandler handler;
  return handler;
}

// An abort ends an operation quietly: it is no failure to report.
bool IsAbort(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

void Abort() { throw EAbort(); }

void SetApplicationExceptionHandler(TExceptionHandler handler) {
  Handler() = std::move(handler);
}

void HandleApplicationException() {
  std::exception_ptr error = std::current_exception();
  // Outside a catch block there is no current exception, and rethrowing a null pointer is
  // undefined, so this test must come before IsAbort.
  if (!error) return;
  if (IsAbort(error)) return;
  if (Handler()) {
    Handler()(error);
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  } catch (...) {
    std::cerr << "unknown exception\n";
  }
}

}  // namespace platform
