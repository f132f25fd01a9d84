#include "platform/os/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  // The coarse clock: a tick count is read around every SQL execution, and
  // the coarse one costs a few nanoseconds where the precise one costs tens.
  // Its step (a few milliseconds) is finer than a tick count ever promised.
  std::uint32_t TickCount() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
  }
  void Sleep(std::uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  LocalDateTime LocalNow() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 1000000)};
  }
};

SystemClock system_clock;
std::atomic<Clock*> current_clock{&system_clock};

}  // namespace

Clock& CurrentClock() { return *current_clock.load(); }

Clock* SetClock(Clock* clock) {
  Clock* previous = current_clock.exchange(clock ? clock : &system_clock);
  return previous == &system_clock ? nullptr : previous;
}

}  // namespace platform
