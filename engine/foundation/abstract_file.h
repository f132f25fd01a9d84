#pragma once
// One registered file of the file list, shared by all handles on it. The
// base class keeps the handle records, the per-handle positions and the
// bookkeeping of reads, writes and byte-range locks that every kind relies
// on; TMemoryFile and TPhysicalFile add the storage.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/foundation/critical_section.h"

namespace kura {

// What a handle, rename or delete operation on a file gives back: the
// handle id (0 where the operation makes none), or the engine error code of
// the failure, which the file handler raises.
struct TFileResult {
  std::uint32_t Handle = 0;
  std::uint16_t Error = 0;
  bool Failed() const { return Error != 0; }
  static TFileResult Done(std::uint32_t handle = 0) { return TFileResult{handle, 0}; }
  static TFileResult Failure(std::uint16_t code) { return TFileResult{0, code}; }
};

// What a transfer gives back: the count of bytes moved, or the engine error
// code of the failure (KURA_READERR or KURA_WRITEERR), which the file handler
// raises. A read is short only at the end of the file; a write moves all of
// its bytes or fails.
struct TFileTransfer {
  std::int32_t Count = 0;
  std::uint16_t Error = 0;
  bool Failed() const { return Error != 0; }
  static TFileTransfer Done(std::int32_t count) { return TFileTransfer{count, 0}; }
  static TFileTransfer Failure(std::uint16_t code) { return TFileTransfer{0, code}; }
};

// One buffer of a gathered write.
struct TWritePiece {
  const void* Bytes = nullptr;
  std::int32_t Count = 0;
};

// Where a file lives: on disk or in the process's memory.
enum class TFileKind { Disk, Memory };

struct TLockedRange {
  std::int64_t Start;
  std::int64_t End;  // Start + Length - 1
  std::int64_t Length;
};

struct THandleRecord {
  std::uint32_t Id;
  std::int64_t Position;
};

class TAbstractFile {
 public:
  explicit TAbstractFile(std::string name);
  virtual ~TAbstractFile();
  TAbstractFile(const TAbstractFile&) = delete;
  TAbstractFile& operator=(const TAbstractFile&) = delete;

  virtual TFileKind Kind() const = 0;

  // Index of the handle record, -1 when nothing is open or the id is unknown.
  virtual int FindHandle(std::uint32_t id);
  virtual std::int64_t GetSize();
  // A first handle on a new, empty file.
  virtual TFileResult CreateHandle();
  // A further handle at position 0.
  virtual TFileResult OpenHandle();
  // Unknown ids are ignored.
  virtual void CloseHandle(std::uint32_t id);
  // On failure the old name is kept.
  virtual TFileResult Rename(const std::string& new_name);
  virtual TFileResult Delete();
  // Transfers at the handle's position; a Write of 0 bytes ends the file
  // there. An unknown id transfers nothing, without failing.
  virtual TFileTransfer Read(std::uint32_t id, void* buffer, std::int32_t count);
  virtual TFileTransfer Write(std::uint32_t id, const void* buffer, std::int32_t count);
  // Transfers at a byte offset without moving any handle's position, so a
  // transfer needs no seek and no section of its own.
  virtual TFileTransfer ReadAt(std::int64_t offset, void* buffer, std::int32_t count);
  virtual TFileTransfer WriteAt(std::int64_t offset, const void* buffer, std::int32_t count);
  // Writes the pieces one after the other from `offset`, where the file
  // can as one write (a long append then reaches the system as one); their
  // counts add up to at most INT32_MAX. Here: a WriteAt per piece.
  virtual TFileTransfer WriteGatheredAt(std::int64_t offset, std::span<const TWritePiece> pieces);
  // Cuts or extends the file to `size` bytes; false when it cannot.
  virtual bool SetSize(std::int64_t size);
  virtual bool Flush();
  // Origin 0 begin, 1 current position, 2 end, plus `offset`; the new
  // position, 0 for an unknown id.
  virtual std::int64_t Seek(std::uint32_t id, int origin, std::int64_t offset);
  // Non-blocking; a range overlapping a locked one fails, also for the holder.
  virtual bool Lock(std::int64_t offset, std::int64_t length);
  // Releases a range locked with exactly these values.
  virtual bool Unlock(std::int64_t offset, std::int64_t length);
  // Locks the `count` bytes from `offset` as one-byte locks of their own
  // (each released by Unlock of length 1 or by UnlockBytes), all or none;
  // false also where a file cannot lock them in one step (the caller locks
  // them one by one).
  virtual bool LockBytes(std::int64_t offset, std::int64_t count);
  // Releases the one-byte locks at `offsets` (ascending) with as few calls
  // as the file allows; how many from the first went (the caller releases
  // the others with Unlock).
  virtual std::size_t UnlockBytes(std::span<const std::int64_t> offsets);
  // Releases the one-byte locks held in the span in one step (bytes not
  // held stay as they are, so a failed release can be repeated); false
  // where a file cannot.
  virtual bool UnlockByteSpan(std::int64_t offset, std::int64_t count);

  // Makes a seek and the following transfer one step against other users.
  void BeginAccess() { lock_.Enter(); }
  void EndAccess() { lock_.Leave(); }

  const std::string& Name() const { return name_; }
  std::uint16_t OpenCount() const { return open_count_; }
  bool Exclusive() const { return exclusive_; }
  bool Temporary() const { return temporary_; }
  bool OpenedReadOnly() const { return opened_read_only_; }
  bool ReadOnlyAttribute() const { return read_only_attribute_; }
  void SetExclusive(bool exclusive) { exclusive_ = exclusive; }
  void SetTemporary(bool temporary) { temporary_ = temporary; }

 protected:
  // Adds a handle record at position 0; fails with KURA_OSEMFILE when the
  // 16-bit open count is used up.
  TFileResult AddHandle();

  TOwnedCriticalSection lock_;
  bool exclusive_ = false;
  bool opened_read_only_ = false;
  bool read_only_attribute_ = false;
  bool temporary_ = false;
  std::string name_;
  std::int64_t size_ = 0;
  std::vector<TLockedRange> locked_ranges_;
  std::uint16_t open_count_ = 0;
  std::vector<THandleRecord> handles_;
  std::uint32_t last_handle_id_ = 0;
};

// Holds a file object's critical section for a scope.
class TFileAccess {
 public:
  explicit TFileAccess(TAbstractFile& file) : file_(file) { file_.BeginAccess(); }
  ~TFileAccess() { file_.EndAccess(); }
  TFileAccess(const TFileAccess&) = delete;
  TFileAccess& operator=(const TFileAccess&) = delete;

 private:
  TAbstractFile& file_;
};

}  // namespace kura
