// The table's use of its rollback journal: which writes it covers, and the
// roll-back of a journal that a stopped program left behind, under the lock
// protocol so that only one program rolls it back.

#include <optional>
#include <string>

#include "engine/storage/table/data_table.h"
#include "engine/storage/table/table_store.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/programming_error.h"
#include "engine/storage/table/lock_regions.h"
#include "platform/os/cp932.h"
#include "platform/os/file_path.h"
#include "platform/os/freed_memory.h"

namespace kura {

namespace {

constexpr std::string_view kJournalExtension = ".JNL";

// The journal's Linux path: the data file's as it is found on disk (so that
// every program, however it spells the table's name, finds the same one),
// its extension replaced.
std::optional<std::string> JournalPathBeside(const std::string& data_file_name) {
  std::optional<std::string> path = platform::ResolveFilePath(data_file_name);
  if (!path) return std::nullopt;
  const std::size_t slash = path->rfind('/');
  const std::size_t dot = path->rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path->resize(dot);
  return *path + std::string(kJournalExtension);
}

}  // namespace

void TDataTable::NameJournalFile() {
  std::optional<std::string> path;
  if (!in_memory_ && !temporary_ && store_->HasFiles()) path = JournalPathBeside(data_file_->FileName);
  if (path) {
    journal_.SetJournalFile(platform::Utf8ToCp932(*path), *path);
  } else {
    journal_.SetJournalFile({}, {});
  }
}

void TDataTable::WriteJournaled(bool os_flush, const std::function<void()>& write) {
  if (!store_->HasFiles() || (journal_.Staging() && !change_journal_)) return write();
  // A change that caches wrote part of already ends with this write, in the
  // journal its write-outs started (a transaction's commit among them).
  if (!change_journal_) journal_.Begin();
  change_journal_ = false;
  try {
    write();
  } catch (...) {
    journal_.Abandon();
    EndTransactionWriteOut();
    throw;
  }
  try {
    journal_.Finish(os_flush);
  } catch (...) {
    EndTransactionWriteOut();
    throw;
  }
  EndTransactionWriteOut();
}

bool TDataTable::WriteOutInTransaction() {
  // Only a change in progress may write (a read in the transaction grows
  // the caches instead), and only files another program could find again.
  if (!transaction_lock_ || !transaction_active_ || !MayChangeFiles() || !store_->HasFiles() ||
      in_memory_ || temporary_ || read_only_ || read_only_attribute_) {
    return false;
  }
  if (!exclusive_ && !write_out_regions_held_) {
    // One attempt: while readers are in the files the caches grow as
    // before, and the next write-out tries again. Once held, the regions
    // stay to the end of the transaction: the journal in use would
    // otherwise look left behind to a reader, who would roll it back.
    if (!lock_regions::TryLockWriter(*index_file_)) return false;
    if (HasOpenBlobFile() && !lock_regions::TryLockWriter(*blob_file_)) {
      lock_regions::UnlockWriter(*index_file_);
      return false;
    }
    write_out_regions_held_ = true;
  }
  transaction_write_out_ = true;
  return true;
}

void TDataTable::AbandonTransactionWriteOut() noexcept {
  if (!transaction_write_out_) return;
  if (change_journal_) {
    change_journal_ = false;
    journal_.Abandon();
  }
  EndTransactionWriteOut();
}

void TDataTable::EndTransactionWriteOut() noexcept {
  if (!transaction_write_out_) return;
  transaction_write_out_ = false;
  // The caches grew to their bound in the transaction and the commit or
  // the rollback trimmed them: what they and the journal let go goes back
  // to the system.
  if (!journal_.Staging()) journal_.ReleaseSpares();
  platform::ReturnFreedMemory();
  if (!write_out_regions_held_) return;
  write_out_regions_held_ = false;
  // A region that will not go is given up with the file's handle.
  DropFailure([&] {
    if (HasOpenBlobFile()) lock_regions::UnlockWriter(*blob_file_);
    lock_regions::UnlockWriter(*index_file_);
  });
}

// Requires the write lock, or a table that takes none: a cache writes its
// modified items, which only a writer has.
void TDataTable::BeginWriteOut() {
  KURA_ASSERT(MayChangeFiles());
  if (write_out_depth_++ > 0 || journal_.Staging()) return;
  // A table in memory or temporary is gone with the program that writes it:
  // a kill leaves nothing to roll back, and a failed change nothing to keep.
  if (!store_->HasFiles() || in_memory_ || temporary_ || read_only_) return;
  journal_.Begin();
  change_journal_ = true;
}

void TDataTable::EndWriteOut() noexcept {
  if (--write_out_depth_ > 0 || !change_journal_) return;
  bool os_flush = false;
  // A session that cannot say spills without forcing the disk: the journal is
  // still written, only not forced out before the files.
  DropFailure([&] { os_flush = ForcesBufferFlush(); });
  if (!journal_.Spill(os_flush)) change_journal_ = false;
}

void TDataTable::FinishChangeJournal() {
  // A transaction's write-outs stay journaled across its changes: its
  // commit completes them, its rollback puts them back.
  if (!change_journal_ || (transaction_write_out_ && transaction_active_)) return;
  change_journal_ = false;
  try {
    journal_.Finish(ForcesBufferFlush());
  } catch (...) {
    DropChangeFromCaches();
    if (exclusive_) RaiseChangesTakenBack(std::current_exception());
    throw;
  }
}

void TDataTable::RollBackJournalBeforeOpen() {
  if (!journal_.LeftBehind()) {
    // The look may have opened a blank journal; a table that stays closed
    // keeps no handle of it. Without a lock it is not removed: another
    // program's commit may have just made it.
    if (!open_) journal_.Close(false);
    return;
  }
  // The files are opened bare, without reading a header: the headers are
  // what the stopped program may have left half-written.
  TFileHandler data;
  TFileHandler index;
  TFileHandler blob;
  for (const auto& [bare, file] : {std::pair<TFileHandler*, TFileHandler*>{&data, data_file_.get()},
                                   {&index, index_file_.get()},
                                   {&blob, blob_file_.get()}}) {
    bare->FileName = file->FileName;
    bare->Exclusive = exclusive_;
  }
  data.OpenFile();
  index.OpenFile();
  const bool has_blob = blob.FileExists();
  if (has_blob) blob.OpenFile();
  const bool shared = !exclusive_;
  if (shared && !lock_regions::LockWriter(index)) RaiseLockError(KURA_LOCKTIMEOUT);
  if (shared && has_blob && !lock_regions::LockWriter(blob)) {
    lock_regions::UnlockWriter(index);
    RaiseLockError(KURA_LOCKTIMEOUT);
  }
  std::exception_ptr failure;
  TJournalFound found = TJournalFound::Nothing;
  try {
    // Another program may have rolled it back while we waited.
    if (journal_.LeftBehind()) found = journal_.RollBack(data, index, has_blob ? &blob : nullptr);
  } catch (...) {
    failure = std::current_exception();
  }
  // Under the writer regions: nobody else's change is using the journal.
  journal_.Close(!failure);
  if (shared && has_blob) lock_regions::UnlockWriter(blob);
  if (shared) lock_regions::UnlockWriter(index);
  if (failure) std::rethrow_exception(failure);
  ReportJournalSetAside(found);
}

void TDataTable::ReportJournalSetAside(TJournalFound found) const {
  std::string_view why;
  switch (found) {
    case TJournalFound::Nothing:
    case TJournalFound::RolledBack:
    case TJournalFound::Torn:
      return;
    case TJournalFound::Damaged:
      why = "The rollback journal failed its check and was kept aside: the table may be "
            "half-written; verify or repair it";
      break;
    case TJournalFound::Foreign:
      why = "The rollback journal was made for other files and was kept aside without being "
            "rolled back";
      break;
    case TJournalFound::Older:
      why = "The rollback journal is of an earlier format and was kept aside without being "
            "rolled back: the table may be half-written; verify or repair it";
      break;
  }
  // Raised once, by the program that kept it aside: the table opens again
  // afterwards, and verify and repair tell of the journal kept aside.
  RaiseEngineError(found == TJournalFound::Older ? KURA_OLDVERSION : KURA_HEADERCORRUPT,
                   {.table = journal_.SetAsideName(), .message = why});
}

std::string TDataTable::UnseenSetAsideJournal() { return journal_.UnseenSetAsideJournal(); }

std::string TDataTable::MarkSetAsideJournalSeen() { return journal_.MarkSetAsideJournalSeen(); }

void TDataTable::CloseJournal() {
  // A table written with forced flushes keeps its blank journal: made again,
  // the journal would cost the next commit a flush of the folder and the
  // growth of a new file before anything is written (a program that opens
  // the table for each change would pay both every time).
  if (ForcesBufferFlush()) {
    journal_.Close(false);
    return;
  }
  // Removing a blank journal needs the table to itself: another program
  // that holds its writer regions may have just made the journal for its
  // change. When the table is in use the journal stays (blank, it holds
  // nothing to roll back), for a later close to remove.
  const bool alone = exclusive_ || !index_file_->IsOpen() || read_only_attribute_
                         ? exclusive_
                         : lock_regions::TryLockWriter(*index_file_);
  journal_.Close(alone);
  if (alone && !exclusive_) lock_regions::UnlockWriter(*index_file_);
}

// Requires the write lock when `writer_held`.
bool TDataTable::RollBackLeftJournal(bool writer_held) {
  KURA_ASSERT(!writer_held || write_lock_);
  // The journal of this program's own change in progress is not left behind.
  if (change_journal_ || !journal_.LeftBehind()) return false;
  const bool blob = HasOpenBlobFile();
  if (!writer_held) {
    if (!index_file_->LockWriter()) RaiseLockError(KURA_LOCKTIMEOUT);
    if (blob && !blob_file_->LockWriter()) {
      index_file_->UnlockWriter();
      RaiseLockError(KURA_LOCKTIMEOUT);
    }
  }
  std::exception_ptr failure;
  TJournalFound found = TJournalFound::Nothing;
  try {
    if (journal_.LeftBehind()) {
      found = journal_.RollBack(*data_file_, *index_file_, blob ? blob_file_.get() : nullptr);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!writer_held) {
    if (blob) blob_file_->UnlockWriter();
    index_file_->UnlockWriter();
  }
  if (failure) std::rethrow_exception(failure);
  ReportJournalSetAside(found);
  return true;
}

}  // namespace kura
