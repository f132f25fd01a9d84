#pragma once
// One record of a data file as the record cache holds it: the record bytes
// (layout in data_file_header.h), the slot number, a pin count and the links
// of the cache's recency list. The record sort adds a key buffer
// and the run the record came from.
//
// Bytes 1-4 of an active record always hold its own number in memory; a
// deleted record's bytes 1-4 hold the next link of the deleted-record chain.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/storage/files/cache_core.h"

namespace kura {

class TDataFile;
class TRecordSlabs;

class TRecord : public TCacheItem<TRecord> {
 public:
  // The buffer is sized to the owner's record length and zero-filled.
  explicit TRecord(TDataFile* owner);
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;
  ~TRecord();

  // A record carved from a slab (TRecordSlabs) goes back to it when deleted;
  // any other was allocated on its own.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* memory, std::size_t size) { ::operator delete(memory, size); }
  static void operator delete(TRecord* record, std::destroying_delete_t);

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
  // As SaveToBuffer, at the end of `target`, which grows by the record's
  // length without its new bytes being cleared first.
  void AppendToBuffer(std::vector<std::uint8_t>& target);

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
  // Clear, then CopyFieldData: the same bytes, without zeroing first the
  // field bytes the copy writes over (a new record takes a whole image).
  void ClearWithFieldData(bool assign_id, const std::uint8_t* buffer);
  // The same bytes laid out in `image` (`length` bytes) for a new record
  // numbered `number` with the ID `id`, for a writer of whole images that
  // takes no record object.
  static void FillNewImage(std::uint8_t* image, std::uint16_t length, std::uint32_t number, std::uint32_t id,
                           const std::uint8_t* buffer);
  std::uint8_t* GetBuffer() { return buffer_; }
  const std::uint8_t* GetBuffer() const { return buffer_; }

  // Set by every change made through the operations above; callers that
  // write into GetBuffer() directly set it themselves.
  bool Modified() const { return modified_; }
  void SetModified(bool modified) {
    if (modified) MarkModified();
    else modified_ = false;
  }

  // Pins (UseCount, AddUse, ReleaseUse): a pinned record is never evicted
  // or reused.

  // The sort key (only grows) and the run the record was read from.
  void EnsureKeyBuffer(std::uint16_t size);
  std::uint8_t* GetKeyBuffer() { return sort_ != nullptr ? sort_->Buffer.data() : nullptr; }
  const std::uint8_t* GetKeyBuffer() const {
    return sort_ != nullptr ? sort_->Buffer.data() : nullptr;
  }
  std::uint16_t KeySize() const { return sort_ != nullptr ? sort_->Size : 0; }
  std::uint32_t RunNumber() const { return sort_ != nullptr ? sort_->Run : 0; }
  void SetRunNumber(std::uint32_t run);

 private:
  friend class TRecordSlabs;
  struct TSlab;
  // A record whose object and image live in a slot of `slab`; the image
  // is left as the slot holds it.
  TRecord(TDataFile* owner, TSlab* slab, std::uint8_t* image, std::uint32_t capacity);
  // Every change goes through here: the owner's next write-back visits the
  // records it was told of instead of the whole cache.
  void MarkModified();
  // Clear with only the first `count` bytes zeroed.
  void ClearFirst(std::size_t count, bool assign_id);

  // What only the record sort uses, made on its first use: a cache holds
  // many records, and every byte of each is memory a transaction touches.
  struct TSortKey {
    std::vector<std::uint8_t> Buffer;
    std::uint16_t Size = 0;
    std::uint32_t Run = 0;
  };

  // The small fields first: they fill the padding after the cache item's
  // pin count (64 bytes in all on the usual 64-bit systems).
  std::uint16_t record_length_ = 0;
  bool modified_ = false;
  // The image is an array of its own (not in a slab slot, or outgrew it).
  bool owns_buffer_ = false;
  std::uint32_t record_number_ = 0;
  std::uint32_t capacity_ = 0;
  TDataFile* owner_;
  std::uint8_t* buffer_ = nullptr;
  TSlab* slab_ = nullptr;
  std::unique_ptr<TSortKey> sort_;
};

// Gives a pin back to the record's file.
void ReleasePin(TRecord* record);

// Record objects of one data file carved with their images from large
// blocks (slabs): a transaction that appends a hundred thousand records
// makes a few dozen allocations instead of two per record, its images lie
// side by side, and what a commit gives back is reused warm. A slot freed
// is reused by the next record of the same size; a slab none of whose
// records lives is freed at Trim, but for a bounded spare kept for the next
// transaction. Records outlive their slabs' owner safely: a slab the owner
// let go is freed with its last record.
class TRecordSlabs {
 public:
  TRecordSlabs() = default;
  ~TRecordSlabs();
  TRecordSlabs(const TRecordSlabs&) = delete;
  TRecordSlabs& operator=(const TRecordSlabs&) = delete;

  // A new unpinned, unmodified record of `owner`, numbered 0, sized to its
  // record length; its bytes are zero only when `zeroed`.
  std::unique_ptr<TRecord> Take(TDataFile* owner, bool zeroed);
  // Frees the slabs none of whose records lives, keeping at most
  // kSpareBytes of them for reuse.
  void Trim();

  // Bytes of the slabs held, for tests and tuning.
  std::size_t Bytes() const;
  std::size_t SlabCount() const { return slabs_.size(); }

  // Empty slabs kept for the next records: one of the largest (2 MiB).
  static constexpr std::size_t kSpareBytes = std::size_t{2} << 20;
  // The first slab holds this many records, each later one as many as all
  // before it up to the largest, so that their count grows with the log of
  // the records.
  static constexpr std::size_t kFirstSlots = 16;

 private:
  friend class TRecord;
  using TSlab = TRecord::TSlab;
  TSlab* NewSlab(std::uint32_t capacity);
  static void Release(TRecord* record);

  std::vector<TSlab*> slabs_;
  TSlab* current_ = nullptr;  // where records are taken from first
};

// A spare record object from `pool`, sized to the owner's record length
// and unpinned, or a new one carved from `slabs` when the pool is empty;
// zero-filled (number kept) only when `clear`, else the caller writes the
// whole image.
std::unique_ptr<TRecord> TakeRecord(TItemPool<TRecord>& pool, TRecordSlabs& slabs,
                                    TDataFile* owner, bool clear);

}  // namespace kura
