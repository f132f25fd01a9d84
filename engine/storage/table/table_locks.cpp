// The lock protocol of a shared table: read locks, the write lock, the
// transaction lock, record locks, and the change detection that follows each
// of them.
//
// A lock that needs several regions takes them in a fixed order (header
// semaphore, index file, BLOB file). When a later region cannot be taken, the
// regions already taken are released before the error is raised: a program
// left holding half a lock would make every other program wait for it.

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/storage/table/data_table.h"
#include "engine/storage/table/lock_regions.h"
#include "engine/storage/table/table_store.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "platform/os/clock.h"

namespace kura {
namespace {

// The first run of numbers an append inside a transaction locks ahead, and
// the longest: each run doubles the one before, so that a transaction that
// adds one voucher's lines locks a few numbers more than it uses, and one
// that adds many takes a system call per thousand records.
constexpr std::uint32_t kFirstAppendLockRun = 64;
constexpr std::uint32_t kLongestAppendLockRun = 1024;

// Record locks a transaction holds on a table before one lock over every
// record number replaces them: above a few hundred, checking each new lock
// against those held costs more than the commit; below, other programs
// keep the records the transaction does not touch.
constexpr std::size_t kRecordLockEscalation = 256;

static_assert(lock_regions::kLastRecordNumber ==
              static_cast<std::uint32_t>(TRecordsBitmap::kMaxRecordCount));

}  // namespace

void TDataTable::RaiseLockError(std::uint16_t code) const {
  RaiseEngineError(code, {.database = DatabaseName(), .table = name_});
}

bool TDataTable::CheckForChanges() {
  bool changed = false;
  bool check_blobs = false;
  if (index_file_->HeaderChanged()) {
    changed = true;
    index_file_->ReleasePages(false);
    data_file_->ReadHeader();
    data_file_->ReleaseAllRecords();
    check_blobs = true;
  } else if (data_file_->HeaderChanged()) {
    changed = true;
    data_file_->ReleaseAllRecords();
    check_blobs = true;
  } else if (HasOpenBlobFile() && blob_file_->HeaderChanged()) {
    changed = true;
    blob_file_->ReleaseBlocks();
  }
  if (check_blobs && HasOpenBlobFile() && blob_file_->HeaderChanged()) {
    blob_file_->ReleaseBlocks();
  }
  // Another handle changed the files: what the journal kept of our last
  // change no longer tells what they hold.
  if (changed) journal_.ForgetWritten();
  return changed;
}

// ---------------------------------------------------------------------------
// Read locks

bool TDataTable::ReadLock(bool& held, std::uint16_t& index_slot, std::uint16_t& blob_slot) {
  if (read_lock_a_ || read_lock_b_ || write_lock_ || transaction_lock_ || exclusive_ ||
      read_only_attribute_) {
    return false;
  }
  if (!index_file_->LockReader(index_slot)) {
    index_slot = 0;
    RaiseLockError(KURA_LOCKTIMEOUT);
  }
  if (HasOpenBlobFile() && !blob_file_->LockReader(blob_slot)) {
    index_file_->UnlockReader(index_slot);
    index_slot = 0;
    blob_slot = 0;
    RaiseLockError(KURA_LOCKTIMEOUT);
  }
  if (!change_journal_ && journal_.LeftBehind()) {
    // A program stopped half-way through a write: the journal it left goes
    // back onto the files before anything is read, under the writer
    // regions, which this reader's own slots would block.
    if (HasOpenBlobFile()) blob_file_->UnlockReader(blob_slot);
    index_file_->UnlockReader(index_slot);
    index_slot = 0;
    blob_slot = 0;
    RollBackLeftJournal(false);
    // What the caches hold may be of the change the journal took back. The
    // headers are read again once the slots are held again: between the two
    // locks another program may have begun a commit.
    Discard({.ClearCaches = true});
    ReadLock(held, index_slot, blob_slot);
    if (held) Discard({.RereadHeaders = true});
    return true;
  }
  held = true;
  return CheckForChanges();
}

void TDataTable::RereadHeadersUnderReadLock() {
  if (exclusive_ || read_only_attribute_ || !store_->HasFiles()) return;
  ReadLockB();
  TFirstError first;
  first.Run([&] { Discard({.RereadHeaders = true}); });
  first.Run([&] { ReadUnlockB(); });
  first.Rethrow();
}

void TDataTable::ReadUnlock(bool& held, std::uint16_t& index_slot, std::uint16_t& blob_slot) {
  if (!held) return;
  bool released = true;
  if (HasOpenBlobFile()) released = blob_file_->UnlockReader(blob_slot);
  released = index_file_->UnlockReader(index_slot) && released;
  held = false;
  index_slot = 0;
  blob_slot = 0;
  if (!released) RaiseLockError(KURA_UNLOCKFAILED);
}

bool TDataTable::ReadLockA() { return ReadLock(read_lock_a_, index_slot_a_, blob_slot_a_); }
void TDataTable::ReadUnlockA() { ReadUnlock(read_lock_a_, index_slot_a_, blob_slot_a_); }
bool TDataTable::ReadLockB() { return ReadLock(read_lock_b_, index_slot_b_, blob_slot_b_); }
void TDataTable::ReadUnlockB() { ReadUnlock(read_lock_b_, index_slot_b_, blob_slot_b_); }

// ---------------------------------------------------------------------------
// Write lock and transaction lock

bool TDataTable::WriteLock() {
  changed_since_commit_ = true;
  return TakeWriteLock(!ChangesStayInCaches());
}

bool TDataTable::WriteLockToCommit() { return TakeWriteLock(true); }

bool TDataTable::ChangesStayInCaches() const {
  // The caches grow instead of writing while the transaction runs, and
  // Flush writes nothing before the commit: the files stay as other
  // programs may read them, and the header semaphore the transaction holds
  // keeps every other writer out.
  return transaction_lock_ && transaction_active_ && store_->HasFiles();
}

bool TDataTable::TakeWriteLock(bool take_regions) {
  if (write_lock_ || exclusive_ || read_only_attribute_) return false;
  // A transaction whose caches wrote out holds the regions already.
  if (!take_regions || write_out_regions_held_) {
    // A change inside a transaction writes nothing to the files: the
    // writer regions, which keep readers off files being written, would
    // only be taken and given back again (two system calls per change).
    write_lock_ = true;
    return false;
  }
  const bool take_semaphore = !transaction_lock_;
  if (take_semaphore && !data_file_->LockHeaderSemaphore()) RaiseLockError(KURA_LOCKTIMEOUT);
  if (!index_file_->LockWriter()) {
    if (take_semaphore) data_file_->UnlockHeaderSemaphore();
    RaiseLockError(KURA_LOCKTIMEOUT);
  }
  if (HasOpenBlobFile() && !blob_file_->LockWriter()) {
    index_file_->UnlockWriter();
    if (take_semaphore) data_file_->UnlockHeaderSemaphore();
    RaiseLockError(KURA_LOCKTIMEOUT);
  }
  write_lock_ = true;
  writer_regions_held_ = true;
  if (!take_semaphore) return false;
  try {
    if (RollBackLeftJournal(true)) {
      Discard({.ClearCaches = true, .RereadHeaders = true});
      return true;
    }
  } catch (...) {
    // Nobody may be left waiting for a lock whose holder gave up.
    DropFailure([&] {
      WriteUnlock();
    });
    throw;
  }
  return CheckForChanges();
}

void TDataTable::WriteUnlock() {
  if (!write_lock_) return;
  // The change ends with the lock: what caches wrote of it is completed
  // before another program may read the files.
  TFirstError first;
  first.Run([&] { FinishChangeJournal(); });
  if (first.Failed()) {
    // The files are as before the change; the caches may hold what it
    // wrote.
    first.Run([&] { Discard({.ClearCaches = true, .RereadHeaders = true}); });
  }
  bool released = true;
  if (writer_regions_held_) {
    if (HasOpenBlobFile()) released = blob_file_->UnlockWriter();
    released = index_file_->UnlockWriter() && released;
    if (!transaction_lock_) released = data_file_->UnlockHeaderSemaphore() && released;
  }
  write_lock_ = false;
  writer_regions_held_ = false;
  first.Rethrow();
  if (!released) RaiseLockError(KURA_LOCKTIMEOUT);
}

void TDataTable::BeginTransactionLock() {
  if (transaction_lock_ || read_only_attribute_) return;
  const bool shared_local = store_->HasFiles() && !exclusive_;
  if (shared_local && !data_file_->LockHeaderSemaphore()) RaiseLockError(KURA_LOCKTIMEOUT);
  transaction_lock_ = true;
  try {
    if (shared_local && RollBackLeftJournal(false))
      Discard({.ClearCaches = true, .RereadHeaders = true});
  } catch (...) {
    // The error of the roll-back is the one to report. A roll-back that
    // stopped half-way may have changed the files under the caches: they
    // go while the lock still keeps other programs out.
    DropFailure([&] {
      store_->DropTransactionChanges();
    });
    DropFailure([&] {
      EndTransactionLock();
    });
    throw;
  }
  if (shared_local) CheckForChanges();
}

void TDataTable::EndTransactionLock() {
  if (!transaction_lock_) return;
  bool released = true;
  if (store_->HasFiles() && !exclusive_) released = data_file_->UnlockHeaderSemaphore();
  transaction_lock_ = false;
  if (!exclusive_) ReleaseAllRecordLocks(true);
  if (!released) RaiseLockError(KURA_LOCKTIMEOUT);
}

// ---------------------------------------------------------------------------
// Record locks

void TDataTable::GrowRecordSets(std::int32_t size) {
  // The sets only grow: a smaller size would forget locks of records that a
  // sort or an emptied table no longer counts.
  for (TRecordsBitmap* set :
       {&locked_records_, &cursor_locked_, &deferred_unlock_, &reserved_records_}) {
    if (set->RecordCount() < size) set->SetSize(size);
  }
}

void TDataTable::MarkRecordLocked(std::uint32_t n) {
  SizeRecordSets(n);
  // A reserved number's byte is held already: it becomes the record's lock.
  if (reserved_count_ > 0 && reserved_records_.GetBit(static_cast<std::int32_t>(n))) {
    reserved_records_.ClearBit(static_cast<std::int32_t>(n));
    if (--reserved_count_ == 0) reserved_low_ = reserved_high_ = 0;
  }
  if (!locked_records_.GetBit(static_cast<std::int32_t>(n))) {
    locked_records_.SetBit(static_cast<std::int32_t>(n));
    ++locks_held_;
    // Locks taken and released one by one outside a transaction would
    // otherwise grow the list without end.
    if (lock_list_.size() >= 2 * locks_held_ + 64) TidyLockList();
    lock_list_.push_back(n);
  }
  deferred_unlock_.ClearBit(static_cast<std::int32_t>(n));
}

void TDataTable::TidyLockList() {
  std::erase_if(lock_list_, [&](std::uint32_t n) {
    return !locked_records_.GetBit(static_cast<std::int32_t>(n));
  });
  // The list is tidied once per escalation and per release: what was
  // tidied before stands highest first, and the locks taken since are
  // mostly appends, lowest first. Those two runs merge in one pass; any
  // other order is sorted.
  const auto tail = std::is_sorted_until(lock_list_.begin(), lock_list_.end(), std::greater<>());
  if (tail != lock_list_.end()) {
    if (std::is_sorted(tail, lock_list_.end())) {
      std::reverse(tail, lock_list_.end());
      std::inplace_merge(lock_list_.begin(), tail, lock_list_.end(), std::greater<>());
    } else {
      std::sort(lock_list_.begin(), lock_list_.end(), std::greater<>());
    }
  }
  lock_list_.erase(std::unique(lock_list_.begin(), lock_list_.end()), lock_list_.end());
}

bool TDataTable::LockRecord(std::uint32_t n) {
  if (exclusive_ || read_only_attribute_) return false;
  if (n == 0) RaiseLockError(KURA_RECLOCKFAILED);
  if (transaction_lock_ && IsRecordLocked(n)) {
    // Taken again after a deferred unlock: the record stays locked past the
    // end of the transaction, as a fresh lock would.
    deferred_unlock_.ClearBit(static_cast<std::int32_t>(n));
    return false;
  }
  bool changed = false;
  bool held_by_run = false;
  if (store_->HasFiles()) {
    const TTableSettings& settings = Settings();
    if (!settings.StrictChangeDetection) changed = ReadLockB();
    // A number locked ahead for appends, or any under the lock of every
    // record, is held already.
    const bool reserved =
        reserved_count_ > 0 && reserved_records_.GetBit(static_cast<std::int32_t>(n));
    held_by_run = reserved || (!all_records_locked_ && LockAppendRun(n));
    const bool held = all_records_locked_ || held_by_run;
    // Read lock B is let go while waiting, so that the holder of the record
    // can take the write lock and finish.
    for (int failed = 0; !held && !data_file_->LockRecord(n);) {
      ReadUnlockB();
      if (++failed > settings.LockRetryCount) RaiseLockError(KURA_RECLOCKFAILED);
      platform::Sleep(settings.LockWaitTime);
      changed = ReadLockB() || changed;
    }
  }
  const std::size_t held_before = locks_held_;
  MarkRecordLocked(n);
  if (held_by_run && locks_held_ > held_before) ++run_locks_held_;
  EscalateRecordLocks();
  return changed;
}

std::size_t TDataTable::SingleLocksHeld() const {
  return locks_held_ - std::min(run_locks_held_, locks_held_);
}

void TDataTable::EscalateRecordLocks() {
  if (all_records_locked_ || !transaction_lock_ || exclusive_ || !store_->HasFiles()) return;
  // A transaction that only appends at the end holds its records under a
  // few runs, which the system keeps as one lock each: it keeps the other
  // records free to other programs, as a small transaction does.
  const std::size_t single = SingleLocksHeld();
  if (single <= kRecordLockEscalation || single < 2 * escalation_refused_at_) return;
  // The numbers held, highest first (their bytes ascending): the ones
  // locked and those locked ahead for appends.
  TidyLockList();
  // Both lists stand highest first: merged, not sorted.
  std::vector<std::uint32_t> reserved;
  reserved.reserve(reserved_count_);
  for (std::uint32_t n = reserved_high_; reserved_count_ > 0 && n-- > reserved_low_;) {
    if (reserved_records_.GetBit(static_cast<std::int32_t>(n))) reserved.push_back(n);
  }
  std::vector<std::uint32_t> held(lock_list_.size() + reserved.size() + 1);
  std::merge(lock_list_.begin(), lock_list_.end(), reserved.begin(), reserved.end(), held.begin(),
             std::greater<>());
  held.back() = 0;
  // Every run of numbers between them, as one-byte locks each: the system
  // joins them with the bytes held into one lock, and another holder of
  // any of them (also in this process) refuses the run.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> taken;
  std::uint32_t above = lock_regions::kLastRecordNumber + 1;
  for (const std::uint32_t n : held) {
    const std::uint32_t first = n + 1;
    if (above > first) {
      if (!data_file_->LockRecords(first, above - first)) {
        // Another program holds a record: the runs taken go again, and the
        // single locks go on. A run the system would not release stays
        // locked until the table closes, refusing others its records.
        for (const auto& [from, count] : taken) data_file_->UnlockRecordSpan(from, count);
        escalation_refused_at_ = single;
        return;
      }
      taken.emplace_back(first, above - first);
    }
    above = n;
  }
  all_records_locked_ = true;
  escalation_refused_at_ = 0;
}

bool TDataTable::LockAppendRun(std::uint32_t n) {
  // Only the transaction's semaphore makes the numbers after n this
  // program's own next appends; outside it each lock goes as it comes.
  if (!transaction_lock_ || exclusive_ || n < append_runs_refused_below_) return false;
  if (n != data_file_->GetNextFreeRecordNumber() || n != data_file_->GetPhysicalRecordCount() + 1) {
    return false;
  }
  const auto last_number = static_cast<std::uint32_t>(TRecordsBitmap::kMaxRecordCount);
  if (n >= last_number) return false;
  if (next_append_run_ == 0) next_append_run_ = kFirstAppendLockRun;
  const std::uint32_t count = std::min(next_append_run_, last_number - n + 1);
  if (!data_file_->LockRecords(n, count)) {
    // Someone holds a number of the run (a program that gave up its adds
    // and has yet to release their locks): n alone waits for its lock as
    // usual, and the numbers after it go one by one for a while.
    append_runs_refused_below_ = n + count;
    next_append_run_ = kFirstAppendLockRun;
    return false;
  }
  SizeRecordSets(n + count - 1);
  for (std::uint32_t r = n + 1; r < n + count; ++r) {
    reserved_records_.SetBit(static_cast<std::int32_t>(r));
  }
  reserved_low_ = reserved_count_ == 0 ? n + 1 : std::min(reserved_low_, n + 1);
  reserved_high_ = std::max(reserved_high_, n + count);
  reserved_count_ += count - 1;
  next_append_run_ = std::min(2 * next_append_run_, kLongestAppendLockRun);
  return true;
}

void TDataTable::UnlockRecord(std::uint32_t n) {
  if (exclusive_ || read_only_attribute_) return;
  if (n == 0) RaiseLockError(KURA_UNLOCKFAILED);
  if (transaction_lock_) {
    SizeRecordSets(n);
    deferred_unlock_.SetBit(static_cast<std::int32_t>(n));
    return;
  }
  if (!IsRecordLocked(n)) RaiseLockError(KURA_UNLOCKFAILED);
  if (!ReleaseRecordLock(n)) RaiseLockError(KURA_UNLOCKFAILED);
}

bool TDataTable::ReleaseRecordLock(std::uint32_t n) {
  if (store_->HasFiles() && !data_file_->UnlockRecord(n)) return false;
  ForgetRecordLock(n);
  return true;
}

void TDataTable::ForgetRecordLock(std::uint32_t n) {
  if (locked_records_.GetBit(static_cast<std::int32_t>(n))) {
    locked_records_.ClearBit(static_cast<std::int32_t>(n));
    --locks_held_;
  } else if (reserved_count_ > 0 && reserved_records_.GetBit(static_cast<std::int32_t>(n))) {
    reserved_records_.ClearBit(static_cast<std::int32_t>(n));
    if (--reserved_count_ == 0) reserved_low_ = reserved_high_ = 0;
  }
  deferred_unlock_.ClearBit(static_cast<std::int32_t>(n));
}

void TDataTable::ReleaseAllRecordLocks(bool deferred_only) {
  escalation_refused_at_ = 0;
  SizeNextAppendRun(run_locks_held_);
  append_runs_refused_below_ = 0;
  // The locks that stay (not deferred) count as single ones from now on.
  run_locks_held_ = 0;
  // A table only read holds none: its sets are not grown to the file's
  // records (four bitmaps of them) just to find that out, at every close.
  if (!all_records_locked_ && lock_list_.empty() && reserved_count_ == 0) return;
  SizeRecordSets(0);
  if (all_records_locked_) return ReleaseAllRecordsLock(deferred_only);
  // From the highest record down: lock bytes lie below the top in reverse
  // record order, and the system keeps a program's locks sorted by offset,
  // walking them from the lowest for every unlock. Released lowest offset
  // first, each unlock finds its lock at once instead of passing all the
  // others still held.
  TidyLockList();
  if (store_->HasFiles() && ReleasedAsOneRun(deferred_only)) return;
  std::vector<std::uint32_t> releasing;
  for (const std::uint32_t n : lock_list_) {
    if (!deferred_only || deferred_unlock_.GetBit(static_cast<std::int32_t>(n))) {
      releasing.push_back(n);
    }
  }
  // The numbers locked ahead for appends that never came go with them, in
  // the same releases: they lie right after the last records added.
  if (reserved_count_ > 0) {
    std::vector<std::uint32_t> reserved;
    reserved.reserve(reserved_count_);
    for (std::uint32_t n = reserved_high_; n-- > reserved_low_;) {
      if (reserved_records_.GetBit(static_cast<std::int32_t>(n))) reserved.push_back(n);
    }
    std::vector<std::uint32_t> both(releasing.size() + reserved.size());
    std::merge(releasing.begin(), releasing.end(), reserved.begin(), reserved.end(), both.begin(),
               std::greater<>());
    releasing = std::move(both);
  }
  // Records the file holds no other lock between go with one release.
  std::size_t at = 0;
  if (store_->HasFiles() && !releasing.empty()) {
    const std::size_t gone = data_file_->UnlockRecords(releasing);
    for (; at < gone; ++at) ForgetRecordLock(releasing[at]);
  }
  bool released = true;
  for (; at < releasing.size(); ++at) released = ReleaseRecordLock(releasing[at]) && released;
  // What the system refused stays locked and listed.
  TidyLockList();
  if (!released) RaiseLockError(KURA_UNLOCKFAILED);
}

bool TDataTable::ReleasedAsOneRun(bool deferred_only) {
  // An appending transaction holds one unbroken run of numbers: its records
  // (the list, highest first), then those locked ahead right above them.
  // Released as one span, the bytes are neither listed again nor checked
  // and taken out of the process's books one by one.
  if (lock_list_.empty()) return false;
  std::uint32_t expected = lock_list_.front();
  for (const std::uint32_t n : lock_list_) {
    if (n != expected-- || (deferred_only && !deferred_unlock_.GetBit(static_cast<std::int32_t>(n)))) {
      return false;
    }
  }
  const std::uint32_t lowest = lock_list_.back();
  std::uint32_t end = lock_list_.front() + 1;
  if (reserved_count_ > 0) {
    // The range of the reserve still starts where the appends began: the
    // numbers they took are clear in it, the rest must follow the run.
    if (reserved_high_ < end || reserved_high_ - end != reserved_count_) return false;
    for (std::uint32_t n = reserved_low_; n < reserved_high_; ++n) {
      if (reserved_records_.GetBit(static_cast<std::int32_t>(n)) != (n >= end)) return false;
    }
    end = reserved_high_;
  }
  if (!data_file_->UnlockRecordSpan(lowest, end - lowest)) return false;
  // Forgotten as ForgetRecordLock forgets each number, in one pass.
  for (const std::uint32_t n : lock_list_) {
    locked_records_.ClearBit(static_cast<std::int32_t>(n));
    deferred_unlock_.ClearBit(static_cast<std::int32_t>(n));
  }
  locks_held_ -= std::min(locks_held_, lock_list_.size());
  for (std::uint32_t n = lock_list_.front() + 1; n < end; ++n) {
    deferred_unlock_.ClearBit(static_cast<std::int32_t>(n));
  }
  ForgetReserve();
  lock_list_.clear();
  return true;
}

void TDataTable::ReleaseAllRecordsLock(bool deferred_only) {
  TidyLockList();
  // The records that stay locked, lowest first; every number between them
  // goes, reserved ones included, in one release per gap.
  std::vector<std::uint32_t> kept;
  std::vector<std::uint32_t> releasing;
  for (const std::uint32_t n : lock_list_) {
    if (!deferred_only || deferred_unlock_.GetBit(static_cast<std::int32_t>(n))) {
      releasing.push_back(n);
    } else {
      kept.push_back(n);
    }
  }
  std::reverse(kept.begin(), kept.end());
  std::uint32_t first = 1;
  bool released = true;
  for (std::size_t at = 0; at <= kept.size(); ++at) {
    const std::uint32_t end = at < kept.size() ? kept[at] : lock_regions::kLastRecordNumber + 1;
    // A gap the system refused stays held; the next release tries it again
    // (the gaps that went are skipped then).
    released = data_file_->UnlockRecordSpan(first, end - first) && released;
    first = end + 1;
  }
  if (!released) RaiseLockError(KURA_UNLOCKFAILED);
  all_records_locked_ = false;
  for (const std::uint32_t n : releasing) ForgetRecordLock(n);
  ForgetReserve();
  TidyLockList();
}

void TDataTable::ForgetReserve() {
  if (reserved_count_ == 0) return;
  for (std::uint32_t n = reserved_low_; n < reserved_high_; ++n) {
    reserved_records_.ClearBit(static_cast<std::int32_t>(n));
  }
  reserved_count_ = 0;
  reserved_low_ = reserved_high_ = 0;
}

void TDataTable::SizeNextAppendRun(std::size_t appended) {
  // A transaction that goes on after an intermediate commit adds about as
  // many records before the next one: its first run covers that many,
  // instead of starting short again and doubling (a system call each)
  // after every commit.
  if (!transaction_lock_ || appended == 0) {
    next_append_run_ = 0;
    return;
  }
  std::uint32_t run = kFirstAppendLockRun;
  while (run < appended && run < kLongestAppendLockRun) run *= 2;
  next_append_run_ = run;
}

}  // namespace kura
