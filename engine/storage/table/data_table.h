#pragma once
// One table as open in one database directory, shared by every cursor of that
// directory that opens it. It owns the table's data, index and BLOB files
// (each answers to it as its owner), counts its users, decides whether the
// table can only be read, holds a transaction's changes in the file caches
// until commit or rollback, and keeps the table's lock state.
//
// Lock protocol with other programs (table_locks.cpp): a read lock takes a
// reader slot of the index (and BLOB) file, the write lock the data file's
// header semaphore and the writer regions, a transaction the semaphore for
// its whole length (a change inside it, which writes nothing to the files,
// takes no writer region; its commit does), and a record lock its record's
// lock byte (an add at the end of the data file inside a transaction takes
// the bytes of the next numbers with its own, for the adds that follow). Every lock checks the files' update counters afterwards and
// drops what the caches hold when another program changed the table.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/records_bitmap.h"
#include "engine/storage/files/blob_file.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/table/flush_options.h"
#include "engine/storage/table/open_mode.h"
#include "engine/storage/table/table_files_definition.h"
#include "engine/storage/table/table_home.h"
#include "engine/storage/files/table_file_owner.h"
#include "engine/storage/table/table_journal.h"

namespace kura {

class TRemoteReply;
class TTableStore;
struct TRemoteTableCounters;

// The update counters of the three headers as this program last read or
// wrote them (the BLOB one 0 for a table without BLOB fields), and the number
// of times this program gave up changes it had not written (a rollback, a
// failed commit): the headers then go back to counters that later changes
// reach again, and a cursor that saw the given-up state would take the table
// for unchanged.
struct TUpdateCounters {
  std::uint32_t Data = 0;
  std::uint32_t Index = 0;
  std::uint32_t Blob = 0;
  std::uint32_t GivenUp = 0;
  friend bool operator==(const TUpdateCounters&, const TUpdateCounters&) = default;
};

// One soundness flag per header, from the header verification of a repair.
struct THeaderSoundness {
  bool Data = true;
  bool Index = true;
  bool Blob = true;
};

class TDataTable : public TTableFileOwner {
 public:
  explicit TDataTable(TTableHome* home);
  // Closes the files (Close (true)); errors while closing are dropped.
  ~TDataTable() override;
  TDataTable(const TDataTable&) = delete;
  TDataTable& operator=(const TDataTable&) = delete;

  // ---- What the three files ask of their owner ----
  const TTableSettings& Settings() const override;
  bool ForcesBufferFlush() const override;
  std::string DatabaseName() const override;
  std::string PrivateDir() const override;
  const std::string& Name() const override { return name_; }
  bool Written() const override { return written_; }
  void SetWritten(bool written) override { written_ = written; }
  bool TransactionLockHeld() const override { return transaction_lock_; }
  bool Encrypted() const override;
  bool InMemory() const override { return in_memory_; }
  std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t field_number) const override;
  bool GetNoPrimaryIndex() const override;
  void SetActiveRecordCount(std::uint32_t count) override;
  // A cache's write-out starts (or joins) the journal of the change in
  // progress, which the next flush of the table, or the end of its write
  // lock, completes.
  void BeginWriteOut() override;
  void EndWriteOut() noexcept override;
  bool WriteOutInTransaction() override;

  // ---- Identity and flags ----
  void SetName(std::string_view name);
  void SetExclusive(bool flag) { exclusive_ = flag; }
  // The exclusive, in-memory and temporary flags of a cursor's open.
  void SetOpenMode(const TOpenMode& mode) {
    exclusive_ = mode.Exclusive;
    in_memory_ = mode.InMemory;
    temporary_ = mode.Temporary;
  }
  void SetInMemory(bool flag) { in_memory_ = flag; }
  void SetTemporary(bool flag) { temporary_ = flag; }
  bool Exclusive() const { return exclusive_; }
  bool Temporary() const { return temporary_; }
  bool IsOpen() const { return open_; }
  // Any of the files was opened read-only, or carries the read-only
  // attribute.
  bool ReadOnly() const { return read_only_; }
  bool ReadOnlyAttribute() const { return read_only_attribute_; }
  bool IndexFileRecreated() const { return index_file_recreated_; }
  // The cursor that rebuilt the recreated index file's record-ID index says
  // so, so that no later opener rebuilds it again.
  void IndexFileRebuilt() { index_file_recreated_ = false; }
  bool TransactionActive() const { return transaction_active_; }
  // A change of an exclusive table outside a transaction returned without
  // being written: it waits for the table's flush or close.
  void NoteUnflushedChange() { ++unflushed_changes_; }
  std::uint16_t OpenCount() const { return open_count_; }
  // Opens whose query-source and result-table flags are equal.
  std::uint16_t CursorCount() const { return cursor_count_; }
  void IncUseCount() { ++cursor_count_; }
  void DecUseCount() {
    if (cursor_count_ > 0) --cursor_count_;
  }

  // ---- Files ----
  TDataFile& DataFile() { return *data_file_; }
  TIndexFile& IndexFile() { return *index_file_; }
  TBlobFile& BlobFile() { return *blob_file_; }
  // The data header declares BLOB fields and the BLOB file is open.
  bool HasOpenBlobFile() const;

  // Raises the open count; the first open opens the files. A missing index
  // file is created empty (IndexFileRecreated); any other failure closes the
  // table again and propagates.
  void Open();
  // Lowers the open count; the last close outside a transaction writes (or,
  // for a temporary exclusive table with `discard_temporary`, drops) the
  // buffers of an exclusive table, releases every lock and closes the files.
  void Close(bool discard_temporary);
  // Raises the open count, marks the table open and makes its files.
  void CreateFiles(const TTableFilesDefinition& definition);
  // The data and index files, and the BLOB file when it exists.
  void DeleteFiles();
  // Renames the existing files to `new_name`, or to its backup names.
  void RenameFiles(std::string_view new_name, bool to_backup);
  // The index file copied to its backup (".IBK") after the buffers are
  // written, and back.
  void BackupIndexFile();
  void RestoreIndexFile(TIndexRestoreOptions options);
  // The header checks of a table's first open (the index file's only when it
  // was not just recreated, the BLOB file's only when there is one).
  void ValidateHeaders();
  // The verification (and, unless `verify_only`, repair) of the three
  // headers; the BLOB flag is true for a table without BLOB fields.
  THeaderSoundness VerifyHeaders(const TLogHook& log, TIndexCursor& index_cursor,
                                 TBlobCursor* blob_cursor, bool verify_only);
  // A rollback journal that an open kept aside and no repair has seen:
  // its engine name, or empty. A repair marks it seen (renamed to the first
  // free "<journal>.<n>"), returning the new name.
  std::string UnseenSetAsideJournal();
  std::string MarkSetAsideJournalSeen();

  // A cursor's bulk fill of the table in progress: `end` ends it, and is
  // called (once) before the table is next flushed, so that no write of the
  // headers takes a fill half made. Empty when none is open.
  void SetFillEnd(std::function<void()> end) { fill_end_ = std::move(end); }
  // Writes the buffers of the open files; during a transaction only raises
  // the update counters of the forced headers.
  // Requires the write lock, or a table that takes none (MayChangeFiles()),
  // whenever a buffer is left to write.
  void Flush(const TFlushOptions& options = {});
  // Drops every cached item of the open files unwritten.
  void Discard(TDiscardOptions options);
  // Each file back to its empty state, then the caches dropped. With
  // `keep_space` the data and index files keep their length and new
  // records and pages overwrite the old ones (a table emptied and refilled
  // over and over, which nobody else opens).
  void EmptyFiles(bool keep_space = false);
  void EmptyIndexes();
  void SortRecords(const TSortRequest& request);
  TUpdateCounters GetUpdateCounters() const;

  // ---- Remote tables (data_table_remote.cpp) ----
  // The table's state as a server reports it when a cursor opens it: the
  // read-only byte (servers from 30800 on), the read-only-attribute byte,
  // then the data header with its descriptors, the index header and, for a
  // table with BLOB fields, the BLOB header. Headers that break the rules of
  // a local open are refused as they would be there.
  // `server_version`: the engine version of the server that sent it.
  void ReadRemoteState(TRemoteReply& reply, std::int64_t server_version);
  // The data file's record count, last record ID and time stamp, and the
  // index file's active record count.
  void ReadRemoteCounters(TRemoteReply& reply);
  void SetRemoteCounters(const TRemoteTableCounters& counters);

  // ---- Transactions (driven by the directory over all its tables) ----
  void StartTransaction();
  void Rollback();
  void CommitLock();
  void CommitWrite(bool final, bool force_flush);
  void CommitEnd(bool final);
  // Nothing was changed since the table's last commit (no write lock was
  // asked for, every change needs one): a commit that keeps the transaction
  // going may pass it by, taking neither its writer regions nor its journal.
  bool NothingToCommit() const;
  // After a commit whose writes failed: the changes still buffered are
  // dropped and the headers read again, so that nothing of the failed
  // transaction reaches the files later.
  void DiscardFailedCommit();

  // ---- Lock protocol (table_locks.cpp) ----
  // Each returns whether another program changed the table.
  bool LockRecord(std::uint32_t n);
  void UnlockRecord(std::uint32_t n);
  bool ReadLockA();
  void ReadUnlockA();
  bool ReadLockB();
  void ReadUnlockB();
  // Inside a transaction, whose changes stay in the caches until the
  // commit, the write lock takes no writer region; WriteLockToCommit, for
  // the commit's writing, always takes them.
  bool WriteLock();
  bool WriteLockToCommit();
  void WriteUnlock();
  void BeginTransactionLock();
  void EndTransactionLock();
  // Compares the headers on disk with those in memory and drops the caches
  // of the files another program changed.
  bool CheckForChanges();

  bool ReadLockAHeld() const { return read_lock_a_; }
  bool ReadLockBHeld() const { return read_lock_b_; }
  bool WriteLockHeld() const { return write_lock_; }
  // Whether the files may be changed now: the write lock is held, or the
  // table takes none (opened exclusively, or read-only on disk). The
  // routines that change the files check it in test builds.
  bool MayChangeFiles() const { return write_lock_ || exclusive_ || read_only_attribute_; }

  // Record-lock bookkeeping.
  void MarkRecordLocked(std::uint32_t n);
  // Inline, as SizeRecordSets: a posted record asks several of them.
  bool IsRecordLocked(std::uint32_t n) {
    SizeRecordSets(n);
    return locked_records_.GetBit(static_cast<std::int32_t>(n));
  }
  bool IsUnlockDeferred(std::uint32_t n) {
    SizeRecordSets(n);
    return deferred_unlock_.GetBit(static_cast<std::int32_t>(n));
  }
  void MarkCursorLocked(std::uint32_t n) {
    SizeRecordSets(n);
    cursor_locked_.SetBit(static_cast<std::int32_t>(n));
  }
  void MarkCursorUnlocked(std::uint32_t n) {
    SizeRecordSets(n);
    cursor_locked_.ClearBit(static_cast<std::int32_t>(n));
  }
  bool IsCursorLocked(std::uint32_t n) {
    SizeRecordSets(n);
    return cursor_locked_.GetBit(static_cast<std::int32_t>(n));
  }
  // Unlocks every record in the locked set, highest first (only those whose
  // unlock was deferred, with `deferred_only`), and the numbers locked ahead
  // for appends that none took.
  void ReleaseAllRecordLocks(bool deferred_only);

  // ---- Forwarded data file operations ----
  std::uint16_t GetFieldCount() const { return data_file_->GetFieldCount(); }
  std::uint16_t GetBlobFieldCount() const { return data_file_->GetBlobFieldCount(); }
  std::uint16_t GetRecordLength() const { return data_file_->GetRecordLength(); }
  std::uint16_t GetBlobBlockSize() const { return data_file_->GetBlobBlockSize(); }
  std::uint16_t GetLanguageId() const { return data_file_->GetLanguageId(); }
  std::uint16_t GetSortId() const { return data_file_->GetSortId(); }
  std::uint32_t GetPhysicalRecordCount() const { return data_file_->GetPhysicalRecordCount(); }
  std::uint32_t GetNextRecordID() { return data_file_->GetNextRecordID(); }
  const TFieldDescriptor& GetFieldDesc(std::uint16_t n) const { return data_file_->GetFieldDesc(n); }
  std::uint16_t GetFieldNumber(std::string_view name) const {
    return data_file_->GetFieldNumber(name);
  }
  bool GetRecord(TRecordCursor* cursor, std::uint32_t number, TRecord*& record, TRecordRead read) {
    return data_file_->GetRecord(cursor, number, record, read);
  }
  bool CopyRecord(TRecordCursor* cursor, std::uint32_t number, std::uint8_t* target,
                  std::size_t length, TRecordRead read) {
    return data_file_->CopyRecord(cursor, number, target, length, read);
  }
  void ReleaseRecord(TRecord* record) { data_file_->ReleaseRecord(record); }
  bool AllocateRecord(TRecordCursor* cursor, TRecord*& record) {
    return data_file_->AllocateRecord(cursor, record);
  }
  void DeleteRecord(TRecord* record) { data_file_->DeleteRecord(record); }

  // ---- Forwarded index file operations ----
  std::uint8_t GetIndexCount() const { return index_file_->GetSecondaryIndexCount(); }
  std::uint32_t GetActiveRecordCount() const { return index_file_->GetActiveRecordCount(); }
  void IncActiveRecordCount() { index_file_->IncActiveRecordCount(); }
  void DecActiveRecordCount() { index_file_->DecActiveRecordCount(); }
  void SetNoPrimaryIndex(bool flag) { index_file_->SetNoPrimaryIndex(flag); }
  const TIndexDescriptor& GetIndexDescriptor(int slot) const {
    return index_file_->GetIndexDescriptor(slot);
  }

 private:
  // ---- Where the table's data lives (table_store.h) ----
  friend class TLocalTableStore;
  friend class TRemoteTableStore;
  // Takes the store for the session's kind, unless the table has it.
  void ChooseStore();
  // The local store's part of the operations of the same names.
  void LocalOpen();
  void LocalClose(bool discard_temporary);
  void LocalCreateFiles(const TTableFilesDefinition& definition);
  void LocalBeforeTransaction();
  void LocalDropTransactionChanges();
  void LocalCommitWrite(bool final, bool force_flush);
  std::unique_ptr<TTableStore> store_;

  // "<path><name><extension>", replacing a ".DAT" the name carries; a
  // qualified name keeps its own folder.
  std::string FilePath(std::string_view name, std::string_view extension) const;
  void PrepareFiles();
  void OpenFiles();
  // The files' opens read the headers with no lock, while another program's
  // commit may be writing a header in several pieces (the update counter
  // among the first): read between them, the index header would hold the
  // new counter with the rest of the old one, and no later look at the
  // counter would read it again. They are read once more under a read lock,
  // which no program's writing shares (nothing for a table that takes no
  // locks).
  void RereadHeadersUnderReadLock();
  // ---- The rollback journal (data_table_journal.cpp) ----
  // Names the journal file beside the data file (none for a table in
  // memory, a temporary or a remote one).
  void NameJournalFile();
  // Runs `write` with the files' writes gathered by the journal, then
  // writes them all or nothing.
  void WriteJournaled(bool os_flush, const std::function<void()>& write);
  // What a transaction's caches wrote out before its commit goes back onto
  // the files, and the journal of it ends (a rollback).
  void AbandonTransactionWriteOut() noexcept;
  // The transaction's write-outs are done with (committed or put back): the
  // writer regions they held go.
  void EndTransactionWriteOut() noexcept;
  // Before the first open reads a header: a journal left behind is rolled
  // back under the writer regions (nothing when the table is exclusive).
  void RollBackJournalBeforeOpen();
  // Under a lock just taken: rolls back a journal left behind, taking the
  // writer regions for it unless `writer_held`; true when there was one.
  bool RollBackLeftJournal(bool writer_held);
  // Raises the error that tells of a journal the roll-back kept aside
  // instead of rolling it back; nothing for any other finding.
  void ReportJournalSetAside(TJournalFound found) const;
  // Completes the journal that caches' write-outs started for a change,
  // when there is one.
  void FinishChangeJournal();
  // After a change outside a transaction failed: its journal put the files
  // back as before it (or waits to be rolled back), so what the caches hold
  // of it, written out (and so clean) or not, no longer matches the files.
  // Every cached item goes and the headers are read again: later changes
  // go on from the files.
  void DropChangeFromCaches() noexcept;
  // Raises `failure` again; when it took back changes of an exclusive table
  // that had returned (NoteUnflushedChange), saying how many.
  [[noreturn]] void RaiseChangesTakenBack(std::exception_ptr failure);
  // Closes the journal file at the table's close; a blank one is removed
  // only when no other program uses the table.
  void CloseJournal();
  void CloseFiles();
  [[noreturn]] void RaiseLockError(std::uint16_t code) const;
  bool ReadLock(bool& held, std::uint16_t& index_slot, std::uint16_t& blob_slot);
  // The write lock, with the writer regions (and, outside a transaction,
  // the header semaphore) when `take_regions`.
  bool TakeWriteLock(bool take_regions);
  // Nothing a change writes reaches the files before the commit.
  bool ChangesStayInCaches() const;
  // The bytes of records and index pages the caches hold now.
  std::size_t CachedBytes() const;
  void ReadUnlock(bool& held, std::uint16_t& index_slot, std::uint16_t& blob_slot);
  // Sizes the record sets to the data file's records (+1) and `n`.
  void SizeRecordSets(std::uint32_t n) {
    const std::uint32_t records = data_file_->IsOpen() ? data_file_->GetPhysicalRecordCount() : 0;
    const std::int64_t wanted = std::max<std::int64_t>(std::int64_t{records} + 1, n);
    const auto size =
        static_cast<std::int32_t>(std::min<std::int64_t>(wanted, TRecordsBitmap::kMaxRecordCount));
    // Only GrowRecordSets grows the four sets, always together, and the
    // reserve starts smallest (the table's constructor sizes the other
    // three): when it is large enough, so are they, as most calls find.
    if (reserved_records_.RecordCount() < size) GrowRecordSets(size);
  }
  void GrowRecordSets(std::int32_t size);
  // Releases record n's lock byte and forgets it; false when the system
  // refused.
  bool ReleaseRecordLock(std::uint32_t n);
  // Forgets record n's lock, or its number's place in the reserve, whose
  // byte went.
  void ForgetRecordLock(std::uint32_t n);
  // Inside a transaction, an append at the end of the data file locks the
  // numbers after its own in the same call (see reserved_records_); false
  // when that does not apply or the system refused the run.
  bool LockAppendRun(std::uint32_t n);
  // At the release of every lock: the next run starts short again, but for
  // a transaction that goes on, whose next run covers the `appended`
  // records it took under runs since the last release.
  void SizeNextAppendRun(std::size_t appended);
  // Drops the list's entries of released locks and repeats; sorts it
  // highest first.
  void TidyLockList();
  // Inside a transaction holding more than kRecordLockEscalation record
  // locks of its own (appended records under a run locked ahead not
  // counted): one lock over every record number's byte replaces them (see
  // all_records_locked_); nothing when another program holds a record.
  void EscalateRecordLocks();
  // The locks held that the system keeps one by one: the threshold above
  // counts these.
  std::size_t SingleLocksHeld() const;
  // The end of that lock: every number's byte goes but those of the locked
  // records that stay (with `deferred_only`, the locks whose unlock was
  // not deferred).
  void ReleaseAllRecordsLock(bool deferred_only);
  // ReleaseAllRecordLocks' release when the numbers to go are one unbroken
  // run (an appending transaction's); false, with nothing released, when
  // they are not or the system refused the span.
  bool ReleasedAsOneRun(bool deferred_only);
  // The numbers still locked ahead for appends, forgotten (their bytes went
  // with the release that calls this).
  void ForgetReserve();

  TTableHome* home_;
  // The session's settings, which outlive the table: read at each use.
  const TTableSettings* settings_;
  std::uint16_t open_count_ = 0;
  std::uint16_t cursor_count_ = 0;
  std::string name_;
  bool open_ = false;
  bool exclusive_ = false;
  bool read_only_ = false;
  bool read_only_attribute_ = false;
  bool in_memory_ = false;
  bool temporary_ = false;
  std::unique_ptr<TDataFile> data_file_;
  std::unique_ptr<TIndexFile> index_file_;
  std::unique_ptr<TBlobFile> blob_file_;
  TTableJournal journal_;
  // The journal was started by a cache's write-out, for a change that has
  // not yet been flushed.
  bool change_journal_ = false;
  int write_out_depth_ = 0;
  // The journal of the change is a transaction's, whose caches wrote out
  // part of it: it stays until the commit or the rollback, and so do the
  // writer regions taken for it (shared tables), which keep other programs
  // from reading uncommitted bytes and from rolling the journal back.
  bool transaction_write_out_ = false;
  bool write_out_regions_held_ = false;
  bool index_file_recreated_ = false;
  TRecordsBitmap locked_records_;
  // The records locked, so that releasing them all walks these and not the
  // whole set: an entry whose lock went since (its bit clear) or a repeated
  // one is dropped when the list is tidied.
  std::vector<std::uint32_t> lock_list_;
  std::size_t locks_held_ = 0;
  // Of locks_held_, the appended records whose byte a run locked ahead
  // (reserved_records_) holds: the system keeps such a run as one lock, so
  // they do not make its list of this program's locks long and do not count
  // toward the lock of every record. Counted since the last release of all
  // locks; a surplus left by single releases is clamped where it is read.
  std::size_t run_locks_held_ = 0;
  TRecordsBitmap cursor_locked_;
  TRecordsBitmap deferred_unlock_;
  // Numbers past the end of the data file whose lock bytes an append inside
  // a transaction took with its own, in one call, while the transaction's
  // semaphore keeps every other appender out: the next appends find their
  // number locked already. A reserved number is not a locked record (it is
  // in none of the sets above) until a lock takes it; those never taken go
  // with the deferred unlocks. They lie in [reserved_low_, reserved_high_).
  TRecordsBitmap reserved_records_;
  std::uint32_t reserved_count_ = 0;
  std::uint32_t reserved_low_ = 0;
  std::uint32_t reserved_high_ = 0;
  // The length of the next run, which grows as a transaction goes on adding.
  std::uint32_t next_append_run_ = 0;
  // After the system refused a run, the numbers below this take their locks
  // one by one.
  std::uint32_t append_runs_refused_below_ = 0;
  // A large transaction holds the lock bytes of every record number in one
  // lock: the system checks each new record lock against every one the
  // program holds, which makes thousands of single locks slow. Another
  // program is refused any record's lock then, as if that record were
  // locked. The sets above still tell which records the table locked.
  bool all_records_locked_ = false;
  // The locks held when the system last refused that lock: it is tried
  // again once twice as many are held.
  std::size_t escalation_refused_at_ = 0;
  bool read_lock_a_ = false;
  bool read_lock_b_ = false;
  bool write_lock_ = false;
  // The write lock holds the writer regions (and the semaphore outside a
  // transaction), not only the right to change the caches.
  bool writer_regions_held_ = false;
  bool transaction_lock_ = false;
  std::uint16_t index_slot_b_ = 0;
  std::uint16_t blob_slot_b_ = 0;
  std::uint16_t index_slot_a_ = 0;
  std::uint16_t blob_slot_a_ = 0;
  bool transaction_active_ = false;
  std::uint32_t given_up_changes_ = 0;  // TUpdateCounters::GivenUp
  // Changes that returned since the last flush of an exclusive table.
  std::uint32_t unflushed_changes_ = 0;
  bool written_ = false;
  std::function<void()> fill_end_;
  // A write lock was asked for since the last commit that wrote the table
  // whole: until then the table may hold changes to commit.
  bool changed_since_commit_ = true;
};

}  // namespace kura
