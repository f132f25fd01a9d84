#pragma once
// Runs each step of a clean-up even when an earlier one failed, then raises
// the first failure: used where a failure must not leave later releases
// undone.

#include <exception>
#include <type_traits>
#include <utility>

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

// Runs a clean-up step whose failure is not reported: the caller is already
// reporting an earlier failure, is a destructor, or only tries for
// something it does without. Each caller says which. Only failures of type
// `TDropped` are dropped (every failure by default); others go on.
template <class TDropped = void, class Step>
void DropFailure(Step&& step) {
  if constexpr (std::is_void_v<TDropped>) {
    TFirstError dropped;
    dropped.Run(std::forward<Step>(step));
  } else {
    try {
      std::forward<Step>(step)();
    } catch (const TDropped&) {
      // Dropped on the caller's word (see above).
    }
  }
}

}  // namespace kura
