/*
 * Converts date-times to time stamps and stored milliseconds and back. The sign needs care
 * throughout: a negative date-time counts its days backwards while its fraction still runs
 * forward, so the time of day is handled as a magnitude. The Try functions set their result only
 * on success.
 */
#include "engine/foundation/date_time.h"

#include <cmath>
#include <limits>

#include "platform/os/clock.h"

namespace kura {

bool TryDateTimeToTimeStamp(TDateTime value, TTimeStamp& stamp) {
  if (!std::isfinite(value)) return false;
  const double days = std::trunc(value);
  const double date = days + kDateDelta;
  // The upper limit stops one day short, which leaves room for the step to the next midnight
  // below.
  if (date < std::numeric_limits<std::int32_t>::min() ||
      date > std::numeric_limits<std::int32_t>::max() - 1) {
    return false;
  }
  // For -1.25 the whole part is -1 and the remainder -0.25, whose magnitude gives 21600000, or
  // 06:00.
  std::int32_t time = static_cast<std::int32_t>(std::round(std::fabs(value - days) * kMSecsPerDay));
  std::int32_t day_count = static_cast<std::int32_t>(date);
  if (time >= kMSecsPerDay) {  // rounded up to the next midnight
    time = 0;
    ++day_count;
  }
  stamp = TTimeStamp{time, day_count};
  return true;
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  const double date = static_cast<double>(stamp.Date) - kDateDelta;
  const double time = static_cast<double>(stamp.Time) / kMSecsPerDay;
  return date < 0 ? date - time : date + time;
}

// Takes the time's magnitude, so its sign does not matter; date 0 counts as not negative.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

double TimeStampToMSecs(const TTimeStamp& stamp) {
  // The day count becomes a double before the product, which would overflow 32 bits.
  return static_cast<double>(stamp.Date) * kMSecsPerDay + stamp.Time;
}

bool TryMSecsToTimeStamp(double msecs, TTimeStamp& stamp) {
  if (!std::isfinite(msecs) || msecs < 0) return false;
  const double whole = std::nearbyint(msecs);
  // With negatives refused, the floor leaves a remainder that counts from midnight.
  const double date = std::floor(whole / kMSecsPerDay);
  if (date > std::numeric_limits<std::int32_t>::max()) return false;
  const double time = whole - date * kMSecsPerDay;
  stamp = TTimeStamp{static_cast<std::int32_t>(time), static_cast<std::int32_t>(date)};
  return true;
}

TDateTime LocalNow() {
  // One clock reading serves both halves, so they cannot fall on either side of midnight.
  const platform::LocalDateTime now = platform::GetLocalTime();
  TDateTime date = 0;
  TDateTime time = 0;
  TryEncodeDate(now.Year, now.Month, now.Day, date);
  TryEncodeTime(now.Hour, now.Minute, now.Second, now.Millisecond, time);
  return ComposeDateTime(date, time);
}

}  // namespace kura
