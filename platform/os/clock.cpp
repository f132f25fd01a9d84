#include "platform/os/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  std::uint32_t TickCount() override {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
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
