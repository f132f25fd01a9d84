#pragma once
// The data file (".DAT") of one table: its header, its field descriptors and
// the fixed-length records that follow them (layout in data_file_header.h and
// field_descriptor.h). TDataFile reads and writes the header, holds the
// descriptors in memory, creates and empties the file, scrambles what an
// encrypted table keeps scrambled, and checks the header (data_file_verify).
//
// Records themselves are read and written through the record cache, which
// builds on this class (its pool, cached records, read region and statistics
// join the data file there); this class provides the record offsets, the
// read-ahead count, the cache limits and the scrambling of record images.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/function_ref.h"
#include "engine/storage/files/data_file_header.h"
#include "engine/foundation/field_descriptor.h"
#include "engine/storage/files/header_rules.h"
#include "engine/storage/files/record.h"
#include "engine/storage/files/record_cursor.h"
#include "engine/storage/files/record_sort.h"
#include "engine/storage/files/table_settings.h"
#include "engine/storage/files/cache_core.h"
#include "engine/storage/files/record.h"

namespace kura {

class TTableFileOwner;

inline constexpr std::uint16_t kMaxFieldCount = 1024;
inline constexpr std::uint16_t kMaxBlobFieldCount = 128;
// The header keeps the record length in 16 bits.
inline constexpr std::uint32_t kMaxRecordLength = 65535;

class TRemoteReply;
struct TRemoteDataCounters;

// How GetRecord reads a record that is not cached.
struct TRecordRead {
  // The direction of the walk the read serves: the records read with it
  // lie ahead in that direction.
  bool Forward = true;
  // The cursor may say how many records ahead it will want (else the
  // file's own read-ahead count serves).
  bool CursorReadAhead = false;
  // Read the records around it in the same read; off: this record alone.
  bool ReadAhead = false;
};

class TDataFile : public TFileHandler {
 public:
  // The owning table must outlive the data file.
  explicit TDataFile(TTableFileOwner* owner);
  ~TDataFile() override;

  TTableFileOwner* Owner() const { return owner_; }

  // Opens the file and reads and checks the header's version and field count
  // and the descriptors; a failure leaves the file closed.
  void OpenFile() override;
  // Frees the descriptors and closes the file. Callers write what they want
  // kept first.
  void CloseFile() override;

  // Builds the header and descriptors of a new table in memory and creates
  // (truncates) the file. The descriptors carry their offsets, physical sizes
  // and field numbers. The caller then writes both with WriteHeader(true) and
  // WriteFieldDescriptors().
  void CreateDataFile(std::uint16_t language_id, std::uint16_t sort_id,
                      std::uint16_t user_major_version, std::uint16_t user_minor_version,
                      bool encrypted, std::string_view password, std::string_view description,
                      std::uint16_t blob_block_size,
                      std::span<const TFieldDescriptor> descriptors);

  // Header and descriptor I/O.
  void ReadHeader();
  // Writes the header when forced or modified; returns whether it wrote.
  bool WriteHeader(bool force);
  // Raises the update counter so other sessions notice a change that is still
  // buffered (transactions).
  void MarkHeaderModified();
  void ReadFieldDescriptors();
  // Writes the descriptors when modified; returns whether it wrote.
  bool WriteFieldDescriptors();
  // Cuts the file back to header and descriptors and resets the counters;
  // with `keep_space` the file keeps its length, the counters alone say
  // that no record is left.
  void EmptyFile(bool keep_space = false);
  TDataHeaderImage GetHeaderImage() const;
  // Refuses any version but 5 with KURA_OLDVERSION.
  void CheckVersion() const;

  const TDataFileHeader& Header() const { return header_; }
  bool HeaderModified() const { return header_.HeaderModified != 0; }
  bool DescriptorsModified() const { return descriptors_modified_; }

  std::uint32_t GetUpdateCounter() const { return header_.UpdateCounter; }
  std::uint16_t GetBlobBlockSize() const;
  // Whether a field's type, or a sized field's size, leaves the record
  // layout unknown: no offset or record length can then be judged, and a
  // repair would only guess.
  bool LayoutUnknown() const;
  // Whether any descriptor is of a BLOB field.
  bool HasBlobFields() const;
  // Repair only: the header's block size was damaged.
  void SetBlobBlockSize(std::uint16_t size);
  std::uint32_t GetPhysicalRecordCount() const { return header_.NextRecordNumber - 1; }
  std::uint32_t GetLastRecordID() const { return header_.LastRecordID; }
  void SetLastRecordID(std::uint32_t value);
  // Hands out the next record ID (2147483647 is followed by 1).
  std::uint32_t GetNextRecordID();
  // Hands out the next BLOB ID by the same rule.
  std::uint32_t GetNextBlobID();
  std::uint16_t GetRecordLength() const { return header_.RecordLength; }
  std::uint16_t GetFieldCount() const { return header_.FieldCount; }
  std::uint16_t GetBlobFieldCount() const { return header_.BlobFieldCount; }
  std::uint16_t GetLanguageId() const { return header_.LanguageId; }
  std::uint16_t GetSortId() const { return header_.SortId; }
  std::uint16_t GetUserMajorVersion() const { return header_.UserMajorVersion; }
  std::uint16_t GetUserMinorVersion() const { return header_.UserMinorVersion; }
  bool IsEncrypted() const { return header_.Encrypted != 0; }
  // The description as the user gave it (descrambled when encrypted).
  std::string GetDescription() const;
  // The table password, descrambled; empty when the table is not encrypted.
  std::string GetPassword() const;
  // The same two texts of a header read on its own (a closed table's).
  static std::string HeaderDescription(const TDataFileHeader& header);
  static std::string HeaderPassword(const TDataFileHeader& header);
  void SetTableInfo(std::string_view password, std::string_view description,
                    std::uint32_t last_record_id, std::uint16_t user_major_version,
                    std::uint16_t user_minor_version);

  // Descriptor n (from 1); KURA_OUTOFRANGE for a number beyond the fields.
  const TFieldDescriptor& GetFieldDesc(std::uint16_t n) const;
  // The first descriptor with that field number or (without regard to case)
  // name, copied with its position set; false and `desc` untouched when none.
  bool GetFieldDescByNumber(std::uint16_t number, TFieldDescriptor& desc) const;
  bool GetFieldDescByName(std::string_view name, TFieldDescriptor& desc) const;
  // The position of the named field, 0 when none.
  std::uint16_t GetFieldNumber(std::string_view name) const;
  // Copies the editable attributes (number, name, subtype, description,
  // required, minimum, maximum, default) into descriptor n.
  void SetFieldDescInfo(std::uint16_t n, const TFieldDescriptor& source);

  // Record images of an encrypted table are kept scrambled in the file; the
  // record cache scrambles each image before writing it and unscrambles it
  // after reading. Both do nothing for a table that is not encrypted.
  void ScrambleRecord(std::uint8_t* record) const;
  void UnscrambleRecord(std::uint8_t* record) const;

  // ---- Remote tables (data_file_remote.cpp): the header and descriptors,
  // and the counters, as the server sends them. A malformed reply raises
  // 15002 KURA_UNCOMPRESS and leaves the header as it was. ----
  void ReadRemoteHeader(TRemoteReply& reply);
  // The record count, last record ID and time stamp from a cursor's own
  // copy of its last reply.
  void ReadRemoteCountersFromCursor(TRemoteReply& cursor_reply);
  void SetRemoteCounters(const TRemoteDataCounters& counters);

  // Records fetched per physical read: 8192 div record length, at least 1.
  std::uint32_t ReadAheadCount() const { return read_ahead_count_; }
  // Records the cache holds, images read ahead and not yet taken included.
  std::size_t CachedRecordCount() const { return record_cache_.Count() + pending_count_; }
  // Records the cache may hold: min(data buffer size div record length, data
  // buffer count) of the session.
  std::uint32_t RecordCacheCapacity() const { return record_cache_capacity_; }

  // Strict check made when a table is first opened: raises KURA_OLDVERSION,
  // KURA_CANNOTLOADLDDRV or KURA_HEADERCORRUPT at the first fault. Changes
  // nothing but the recomputed physical sizes.
  void ValidateHeader();
  // Walks every rule, logs one line per fault and, unless `verify_only`,
  // repairs header and descriptors in memory (the caller writes them).
  // Returns true when no rule failed.
  bool VerifyHeader(const TLogHook& log, bool verify_only);

  // ---- Lock regions (table_file_locks.cpp) ----
  // Record n's lock byte, one attempt each.
  bool LockRecord(std::uint32_t n);
  bool UnlockRecord(std::uint32_t n);
  // The lock bytes of records `first` to `first + count - 1` in one step,
  // each released as UnlockRecord releases it; all or none.
  bool LockRecords(std::uint32_t first, std::uint32_t count);
  // The lock bytes of `records` (highest first, so that the bytes ascend)
  // with as few releases as the file's other locks allow; how many from the
  // first went.
  std::size_t UnlockRecords(std::span<const std::uint32_t> records);
  // The lock bytes held of records `first` to `first + count - 1`, in one
  // step; numbers not held are left alone.
  bool UnlockRecordSpan(std::uint32_t first, std::uint32_t count);
  // The header semaphore: taking it retries, releasing it is one attempt.
  bool LockHeaderSemaphore();
  bool UnlockHeaderSemaphore();
  // Reads the header from the file; when its update counter differs from
  // the one in memory, the file's header replaces it and the answer is true.
  bool HeaderChanged();

  // ---- Record cache and record allocation (data_file_cache.cpp) ----
  // Counters kept for tests and tuning; zeroed at open.
  struct TRecordCacheStatistics {
    std::uint32_t CacheHits = 0;  // appends included
    std::uint32_t ReadRequests = 0;
    std::uint32_t PhysicalReads = 0;
    std::uint32_t WriteRuns = 0;
  };

  // The pinned record `number`, read with the records around it when not
  // cached; for the next record number a new zero-filled record appended to
  // the file (KURA_TABLEFULL past the file limits). False, with no record,
  // only when `cursor` reports that another program changed the table.
  // KURA_FILECORRUPT for record 0, a record beyond the end or one a read did
  // not bring; KURA_HEADERCORRUPT when the header's record length is below
  // the 9 fixed bytes.
  bool GetRecord(TRecordCursor* cursor, std::uint32_t number, TRecord*& record, TRecordRead read);
  // The record's image copied into `target` (its first `length` bytes, at
  // most the record length), as GetRecord would give it, with the same
  // errors and the same false. Outside a transaction a record the cache does
  // not hold as a record object is copied from its read-ahead image, or
  // (without read-ahead) from the file, without taking a cache slot: a
  // reader that only copies needs no object pinned, inserted and evicted.
  bool CopyRecord(TRecordCursor* cursor, std::uint32_t number, std::uint8_t* target,
                  std::size_t length, TRecordRead read);
  // Every live record from slot 1 on, in slot order, handed to `visit` with
  // its number as GetRecord would give it (unscrambled, its own number at
  // bytes 1-4). The file is read in runs of many records beside the cache,
  // which it leaves as it was; a record the cache holds as an object (one
  // changed and not yet written) is handed from there. The image lives only
  // during the call, which must not change the table. KURA_FILECORRUPT when
  // the file ends before the last record the header counts,
  // KURA_HEADERCORRUPT as GetRecord.
  void ScanRecords(TFunctionRef<void(const std::uint8_t* record, std::uint32_t number)> visit);
  // Unpins; nothing for nullptr.
  void ReleaseRecord(TRecord* record);
  // The pinned record in the slot a new record is to take: the head of the
  // deleted-record chain when the table has a primary index, else a new slot
  // at the end. False as GetRecord. A chain that leads outside the file, to
  // an active record or back to itself raises KURA_FILECORRUPT.
  bool AllocateRecord(TRecordCursor* cursor, TRecord*& record);
  // Marks the record deleted and makes it the head of the chain.
  void DeleteRecord(TRecord* record);
  std::uint32_t GetNextFreeRecordNumber() const;
  void SetDeletedChainHead(std::uint32_t number);
  // Writes the modified, unpinned records in runs of consecutive numbers;
  // returns whether anything was written.
  bool FlushRecords();
  // Told by a record when it becomes modified (or a modified one takes a
  // slot), so that a write-back visits only these and not the whole cache,
  // which an exclusive table keeps from one transaction to the next.
  void NoteRecordModified(std::uint32_t number) {
    if (modified_numbers_overflow_) return;
    if (modified_numbers_.size() >= std::max(kLeastModifiedNumbers, record_cache_.Count() / 4)) {
      // Past this the cache is walked instead (CollectModifiedRecords).
      modified_numbers_overflow_ = true;
      modified_numbers_.clear();
      return;
    }
    modified_numbers_.push_back(number);
  }
  // Every cached record back to the pool, unwritten.
  void ReleaseAllRecords();
  // Record `number` dropped from the cache unwritten, unless it is pinned.
  void ForgetRecord(std::uint32_t number);
  // Puts back the header saved before an update that failed. The update
  // counter stays as it is (a flush may have written it: other programs must
  // see a change), and the header is marked modified.
  void RestoreHeader(const TDataFileHeader& saved);
  // Evicts clean records until the cache is back to its configured size.
  void TrimRecordCache();
  // ---- New records held apart from the cache (a bulk fill, a run of appends) ----
  // The image of a new record at the next record number, zero-filled, for
  // the caller to write whole (its link bytes included) before the next
  // call. The images are held side by side, apart from the cache: a fill of
  // hundreds of thousands of records, or a transaction's run of appends,
  // takes no cached record object for each (nor evicts one). They are
  // settled (SettleHeldRecords) a write-back (a megabyte, or 64 times the
  // cache's configured size when that is less) at a time, and by a read of
  // a record; a write-back of the cache and a flush write them, under the
  // table's journal as the cache's write-backs are. RestoreHeader drops
  // those past the end it puts back, and ReleaseAllRecords drops them
  // unwritten, as it drops cached records.
  std::uint8_t* AppendHeldRecord();
  // Writes the held images out (nothing when none).
  void WriteHeldRecords();
  // Scratch record objects from and back to the pool.
  std::unique_ptr<TRecord> PopRecord();
  void PushRecord(std::unique_ptr<TRecord>& record);

  const TRecordCacheStatistics& RecordCacheStatistics() const { return cache_statistics_; }
  // Numbers of the cached records, ascending.
  std::vector<std::uint32_t> CachedRecordNumbers() const;
  // Records the cache holds before it evicts (grows past the configured size
  // when nothing can be evicted).
  std::size_t RecordCacheSize() const { return cache_size_; }
  // Bytes of the blocks record objects are carved from.
  std::size_t RecordSlabBytes() const { return record_slabs_.Bytes(); }

  // ---- Record sort (record_sort.cpp) ----
  // Rewrites the records in key order from record 1 on, dropping deleted
  // records and what DISTINCT, grouping, filtering and the limit drop, then
  // cuts the file after the last record kept. Sorted in memory when every
  // record is cached, else through run files in the session's private folder,
  // which are removed on success and on failure. What one sort works with
  // lives in the call.
  void SortRecords(const TSortRequest& request);
  void SetSortRunSettings(TSortRunSettings settings) { sort_run_settings_ = std::move(settings); }

 private:
  const TTableSettings& Settings() const;
  std::string DatabaseName() const;
  [[noreturn]] void RaiseTableError(std::uint16_t code) const;
  void ScrambleText(std::string& text) const;
  // The rules of the header and descriptors, in order, for the strict and
  // the verifying check alike.
  void CheckHeaderRules(THeaderRules& rules);
  void SizeCacheLimits();
  void Truncate(std::int64_t size);
  void FlushWhenForced();

  TTableFileOwner* owner_;
  TDataFileHeader header_;
  std::vector<TFieldDescriptor> descriptors_;
  bool descriptors_modified_ = false;
  std::uint32_t read_ahead_count_ = 0;
  std::uint32_t record_cache_capacity_ = 0;
  std::vector<std::uint8_t> write_buffer_;

  // ---- Record cache state and helpers ----
  void ResetRecordCache();
  // KURA_HEADERCORRUPT when the header's record length leaves no room for
  // the fixed record bytes.
  void CheckRecordLength() const;
  TRecord* FindCachedRecord(std::uint32_t number);
  TRecord* AppendRecord();
  std::uint32_t ReadCount(TRecordCursor* cursor, std::uint32_t number, TRecordRead read) const;
  void ReadRecords(std::uint32_t number, std::uint32_t count, bool forward);
  bool ShortReadAllowed() const;
  // A record object numbered `number`, cached as the newest; zero-filled
  // when `clear`, else left for the caller to load whole.
  TRecord* GetFreeRecord(std::uint32_t number, bool clear);
  // The oldest idle record taken out of the cache (after writing the
  // modified ones when `may_write`), or nullptr; its bytes are left as
  // they are.
  std::unique_ptr<TRecord> TakeReusableRecord(bool may_write);
  void WriteRecordRun(std::size_t first, std::size_t count);

  // Records a read brought beside the one asked for are cached as their
  // images in the read's buffer, behind one marker in the recency list that
  // stands for all of them: they become record objects only when asked for,
  // so a read-ahead costs no bookkeeping for the records nobody uses. A run
  // holds the place its records would hold in the recency list; they leave
  // it oldest first (the farthest from the record asked for).
  struct TPendingRun {
    std::vector<std::uint8_t> Images;  // as read (scrambled when encrypted)
    std::uint32_t First = 0;
    std::vector<std::uint8_t> Present;  // per slot from First
    std::uint32_t Remaining = 0;
    bool Forward = true;
    // Slots from the oldest end already dropped: images leave from there.
    std::uint32_t Passed = 0;
    std::unique_ptr<TRecord> Marker;  // record number 0, never pinned
  };
  // The run holding `number` as an image, or nullptr.
  TPendingRun* FindPending(std::uint32_t number);
  TPendingRun* RunOfMarker(const TRecord* marker);
  // The pending image of `number` made a cached record, as the newest.
  TRecord* TakePending(TPendingRun& run, std::uint32_t number);
  // Drops the `count` oldest images of the run (fewer when it has fewer).
  void DropPending(TPendingRun& run, std::uint32_t count);
  void RemoveRunIfEmpty(TPendingRun& run);
  // Whether `count` records can be evicted without writing or growing,
  // from among the `search` oldest items of the recency list.
  bool HasIdleRoom(std::size_t count, std::size_t search) const;
  // Every pending image made a cached record (for a sort of the whole
  // cache, after which the cache is emptied; recency does not matter).
  void MaterialiseAllPending();

  // Spare record objects: a scan through a large table allocates none.
  static constexpr std::size_t kSpareRecords = 64;
  // Declared before every holder of records, so that it goes last.
  TRecordSlabs record_slabs_;
  TItemPool<TRecord> record_pool_{kSpareRecords};
  TNumberedItemCache<TRecord> record_cache_;
  std::size_t cache_size_ = 0;
  // The modified cached records, pinned or not, in number order.
  void CollectModifiedRecords(std::vector<TRecord*>& modified);
  std::vector<TRecord*> flush_list_;
  // Numbers of records that may be modified (a number may repeat or name a
  // record since written or dropped); every modified cached record is
  // among them unless the list overflowed, when the cache is walked.
  std::vector<std::uint32_t> modified_numbers_;
  bool modified_numbers_overflow_ = false;
  static constexpr std::size_t kLeastModifiedNumbers = 1024;
  std::vector<std::uint8_t> read_buffer_;
  // The held records written out, or in a transaction (which writes
  // nothing before its commit but what its cache writes out) made modified
  // cached records.
  void SettleHeldRecords();
  // The held records: `held_count_` images from `held_first_` on.
  std::vector<std::uint8_t> held_images_;
  std::uint32_t held_first_ = 0;
  std::uint32_t held_count_ = 0;
  // How many the last write of held records took.
  std::uint32_t held_last_written_ = 0;
  std::vector<std::uint8_t> fresh_slots_;
  std::vector<std::unique_ptr<TPendingRun>> pending_runs_;
  std::size_t pending_count_ = 0;
  // Objects of records evicted for pending images, at most one per image.
  std::vector<std::unique_ptr<TRecord>> spare_records_;
  // A record's image on its way to a copier's buffer shorter than a record.
  std::vector<std::uint8_t> copy_image_;
  std::int64_t read_region_start_ = 0;
  std::int64_t read_region_length_ = 0;
  TRecordCacheStatistics cache_statistics_;

  // How sorts make their runs; kept from call to call.
  TSortRunSettings sort_run_settings_;
};

}  // namespace kura
