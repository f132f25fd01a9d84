#pragma once
// The stored forms of field values in records and value buffers, read and
// written byte by byte in little-endian order.

#include <cstdint>

#include "engine/foundation/little_endian.h"

namespace kura {

// Boolean: u16, 0 false, 1 true.
inline std::uint16_t GetStoredBoolean(const std::uint8_t* p) { return GetU16(p); }
inline void PutStoredBoolean(std::uint8_t* p, bool value) { PutU16(p, value ? 1 : 0); }

inline std::int16_t GetStoredSmallInt(const std::uint8_t* p) {
  return static_cast<std::int16_t>(GetU16(p));
}
inline void PutStoredSmallInt(std::uint8_t* p, std::int16_t value) {
  PutU16(p, static_cast<std::uint16_t>(value));
}

inline std::uint16_t GetStoredWord(const std::uint8_t* p) { return GetU16(p); }
inline void PutStoredWord(std::uint8_t* p, std::uint16_t value) { PutU16(p, value); }

inline std::int32_t GetStoredInteger(const std::uint8_t* p) {
  return static_cast<std::int32_t>(GetU32(p));
}
inline void PutStoredInteger(std::uint8_t* p, std::int32_t value) {
  PutU32(p, static_cast<std::uint32_t>(value));
}

inline std::int64_t GetStoredLargeInt(const std::uint8_t* p) {
  return static_cast<std::int64_t>(GetU64(p));
}
inline void PutStoredLargeInt(std::uint8_t* p, std::int64_t value) {
  PutU64(p, static_cast<std::uint64_t>(value));
}

inline double GetStoredFloat(const std::uint8_t* p) { return GetF64(p); }
inline void PutStoredFloat(std::uint8_t* p, double value) { PutF64(p, value); }

// Date: i32 day count, 1 January of year 1 being day 1.
inline std::int32_t GetStoredDate(const std::uint8_t* p) { return GetStoredInteger(p); }
inline void PutStoredDate(std::uint8_t* p, std::int32_t day) { PutStoredInteger(p, day); }

// Time: i32 milliseconds since midnight.
inline std::int32_t GetStoredTime(const std::uint8_t* p) { return GetStoredInteger(p); }
inline void PutStoredTime(std::uint8_t* p, std::int32_t msecs) { PutStoredInteger(p, msecs); }

// Timestamp: f64 milliseconds, day count x 86,400,000 + milliseconds of the day.
inline double GetStoredTimestamp(const std::uint8_t* p) { return GetF64(p); }
inline void PutStoredTimestamp(std::uint8_t* p, double msecs) { PutF64(p, msecs); }

}  // namespace kura
