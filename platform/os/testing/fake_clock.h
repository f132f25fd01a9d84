#pragma once
// A clock for tests: sleeping only advances its tick count and is counted;
// the local date and time stay where the test puts them.

#include <cstdint>
#include <vector>

#include "platform/os/clock.h"

namespace platform::testing {

class FakeClock : public Clock {
 public:
  std::uint32_t TickCount() override { return now_; }
  void Sleep(std::uint32_t milliseconds) override {
    sleeps_.push_back(milliseconds);
    now_ += milliseconds;
  }
  LocalDateTime LocalNow() override { return local_now_; }
  void Advance(std::uint32_t milliseconds) { now_ += milliseconds; }
  void SetLocalNow(const LocalDateTime& now) { local_now_ = now; }
  const std::vector<std::uint32_t>& sleeps() const { return sleeps_; }

 private:
  std::uint32_t now_ = 1000;
  LocalDateTime local_now_{2024, 4, 1, 9, 0, 0, 0};
  std::vector<std::uint32_t> sleeps_;
};

// Installs a FakeClock for the lifetime of the object.
class ScopedFakeClock {
 public:
  ScopedFakeClock() : previous_(SetClock(&clock_)) {}
  ~ScopedFakeClock() { SetClock(previous_); }
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
  FakeClock& clock() { return clock_; }

 private:
  FakeClock clock_;
  Clock* previous_;
};

}  // namespace platform::testing
