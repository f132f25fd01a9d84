#pragma once
// Runs each step of a clean-up even when an earlier one failed, then raises
// the first failure: used where a failure must not leave later releases
// undone.

#include <exception>

namespace kura {

class TFirstError {
 public:
  template <class Step>
  void Run(Step&& step) {
    try {
      step();
    } catch (...) {
      if (!error_) error_ = std::current_exception();
    }
  }
  bool Failed() const { return error_ != nullptr; }
  void Rethrow() {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::exception_ptr error_;
};

}  // namespace kura
