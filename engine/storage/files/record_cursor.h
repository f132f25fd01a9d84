#pragma once
// The cursor's side of the record cache: what a record read that misses the
// cache asks of the cursor reading. The data cursor (TDataCursor) derives
// from this and supplies the answers; the names follow its own.

#include <cstdint>

namespace kura {

// Directions of ReadAheadCount.
inline constexpr std::uint8_t kReadForward = 1;
inline constexpr std::uint8_t kReadBackward = 2;

class TRecordCursor {
 public:
  virtual ~TRecordCursor() = default;

  // Asked before records are read from disk while strict change detection is
  // off: true when another program changed the table and the cursor has
  // repositioned itself (the record read is then abandoned).
  virtual bool BeginRead() = 0;
  // The records, the current one included and at most `max`, that the cursor
  // will visit next in physical sequence in `direction`.
  virtual std::uint32_t ReadAheadCount(std::uint32_t max, std::uint8_t direction) = 0;
};

}  // namespace kura
