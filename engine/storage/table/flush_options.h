#pragma once

namespace kura {

// What a table's flush does beside writing the buffers its changes left.
struct TFlushOptions {
  // The caches trimmed to their limits afterwards.
  bool ClearCaches = false;
  // A header written even when unchanged (during a transaction: its update
  // counter raised), so that other programs see that the file changed.
  bool ForceDataHeader = false;
  bool ForceIndexHeader = false;
  bool ForceBlobHeader = false;
  // What was written also pushed through the system's buffers.
  bool ForceOsFlush = false;
};

// What Discard does besides dropping every cached item unwritten.
struct TDiscardOptions {
  // The caches also give their memory back.
  bool ClearCaches = false;
  // The headers are read again from the files.
  bool RereadHeaders = false;
};

// How RestoreIndexFile brings the index file's backup back.
struct TIndexRestoreOptions {
  // The index file is not copied back (it is still the backup's equal).
  bool SkipCopy = false;
  // The backup goes afterwards.
  bool DeleteBackup = false;
};

}  // namespace kura
