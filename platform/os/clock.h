#pragma once
// Tick counts and sleeps go through one replaceable clock, so that lock
// retries and waits cost no real time in tests.

#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
  virtual std::uint32_t TickCount() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// The clock in use: the system clock unless a test installed another.
Clock& CurrentClock();
// Installs `clock` (nullptr restores the system clock); returns the previous one.
Clock* SetClock(Clock* clock);

inline std::uint32_t GetTickCount() { return CurrentClock().TickCount(); }
inline void Sleep(std::uint32_t milliseconds) { CurrentClock().Sleep(milliseconds); }

}  // namespace platform
