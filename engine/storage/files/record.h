#pragma once
// One record of a data file as the record cache holds it: the record bytes
// (layout in data_file_header.h), the slot number, a pin count and the links
// of the cache's recency list. The record sort adds a key buffer
// and the run the record came from.
//
// Bytes 1-4 of an active record always hold its own number in memory; a
// deleted record's bytes 1-4 hold the next link of the deleted-record chain.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/files/cache_core.h"

namespace kura {

class TDataFile;

class TRecord : public TCacheItem<TRecord> {
 public:
  // The buffer is sized to the owner's record length.
  explicit TRecord(TDataFile* owner);
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;

  TDataFile* Owner() const { return owner_; }

  // Zeroes the record, writes its own number at bytes 1-4 and, when asked,
  // gives it the next record ID of the file. Leaves it unmodified.
  void Clear(bool assign_id);
  // Takes the record from a file image: `source` is unscrambled in place when
  // the table is encrypted. Leaves it unmodified.
  void LoadFromBuffer(std::uint8_t* source);
  // Copies the record out as the file keeps it (scrambled when encrypted).
  // Leaves it unmodified.
  void SaveToBuffer(std::uint8_t* target);

  bool IsDeleted() const;
  void SetDeleted(bool deleted);
  // The chain link of a deleted record; 0 for an active one.
  std::uint32_t GetNextFree() const;
  void SetNextFree(std::uint32_t number);
  std::uint32_t GetRecordID() const;
  void SetRecordID(std::uint32_t id);

  std::uint32_t RecordNumber() const { return record_number_; }
  std::uint32_t CacheNumber() const { return record_number_; }
  // Also writes bytes 1-4 of an active record; does not mark it modified.
  void SetRecordNumber(std::uint32_t number);
  std::uint16_t RecordLength() const { return record_length_; }
  // Resizes the buffer when the length changes; does not mark it modified.
  void SetRecordLength(std::uint16_t length);

  // Takes owner, modified flag, number and the common bytes of `other`.
  void Assign(const TRecord& other);
  // Whether `buffer` holds the same record-length bytes.
  bool SameAs(const std::uint8_t* buffer) const;
  // Copies the field bytes (from offset 9 on) from a record image.
  void CopyFieldData(const std::uint8_t* buffer);
  std::uint8_t* GetBuffer() { return buffer_.data(); }
  const std::uint8_t* GetBuffer() const { return buffer_.data(); }

  // Set by every change made through the operations above; callers that
  // write into GetBuffer() directly set it themselves.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // Pins (UseCount, AddUse, ReleaseUse): a pinned record is never evicted
  // or reused.

  // The sort key (only grows) and the run the record was read from.
  void EnsureKeyBuffer(std::uint16_t size);
  std::uint8_t* GetKeyBuffer() { return key_buffer_.data(); }
  const std::uint8_t* GetKeyBuffer() const { return key_buffer_.data(); }
  std::uint16_t KeySize() const { return key_size_; }
  std::uint32_t RunNumber() const { return run_number_; }
  void SetRunNumber(std::uint32_t run) { run_number_ = run; }

 private:

  TDataFile* owner_;
  bool modified_ = false;
  std::uint32_t record_number_ = 0;
  std::uint16_t record_length_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> key_buffer_;
  std::uint16_t key_size_ = 0;
  std::uint32_t run_number_ = 0;
};

// Gives a pin back to the record's file.
void ReleasePin(TRecord* record);

// A spare record object from `pool`, sized to the owner's record length,
// cleared (zero bytes, number kept) and unpinned; a new one when the pool
// is empty.
std::unique_ptr<TRecord> TakeRecord(TItemPool<TRecord>& pool, TDataFile* owner);

}  // namespace kura
