#pragma once
// Counts the standard beeps while it lives, instead of sounding them.

#include "platform/os/beep.h"

namespace platform::testing {

class ScopedBeepCounter {
 public:
  ScopedBeepCounter() : previous_(SetBeepSound([this] { ++count_; })) {}
  ~ScopedBeepCounter() { SetBeepSound(previous_); }
  ScopedBeepCounter(const ScopedBeepCounter&) = delete;
  ScopedBeepCounter& operator=(const ScopedBeepCounter&) = delete;
  int count() const { return count_; }
  void Reset() { count_ = 0; }

 private:
  int count_ = 0;
  std::function<void()> previous_;
};

}  // namespace platform::testing
