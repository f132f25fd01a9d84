#pragma once
// The session's settings that a table and its files read: the limits of
// their caches, how they write and read, and how long a record lock waits.
// The session holds one and its setters change it in place; the table and
// its files read it at each use, so that a setting changed while a table is
// open reaches them at once.

#include <cstdint>

namespace kura {

struct TTableSettings {
  // The files belong to a table of a remote session: they keep no caches.
  bool Remote = false;
  // Every write of a file also pushed through the system's buffers.
  bool ForceBufferFlush = false;
  // Off: a read from disk first asks the cursor whether another program
  // changed the table (a cheaper check than at every read).
  bool StrictChangeDetection = false;
  std::uint32_t DataBufferSize = 16384;
  std::uint32_t DataBufferCount = 8192;
  std::uint32_t IndexBufferSize = 16384;
  std::uint32_t BlobBufferSize = 32768;
  std::uint32_t BlobBufferCount = 8192;
  // A record lock another program holds is tried again this many times,
  // this many milliseconds apart.
  std::uint8_t LockRetryCount = 15;
  std::uint16_t LockWaitTime = 100;
};

}  // namespace kura
