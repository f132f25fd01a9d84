#pragma once
// Tick counts, sleeps and today's date go through one replaceable clock, so
// that lock retries and waits cost no real time in tests and that tests fix
// the date.

#include <cstdint>

namespace platform {

// A moment of the local calendar.
struct LocalDateTime {
  int Year = 0;
  int Month = 0;  // 1-12
  int Day = 0;    // 1-31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
  virtual std::uint32_t TickCount() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  // The current date and time of the local time zone.
  virtual LocalDateTime LocalNow() = 0;
};

// The clock in use: the system clock unless a test installed another.
Clock& CurrentClock();
// Installs `clock` (nullptr restores the system clock); returns the previous one.
Clock* SetClock(Clock* clock);

inline std::uint32_t GetTickCount() { return CurrentClock().TickCount(); }
inline void Sleep(std::uint32_t milliseconds) { CurrentClock().Sleep(milliseconds); }
inline LocalDateTime GetLocalTime() { return CurrentClock().LocalNow(); }

}  // namespace platform
