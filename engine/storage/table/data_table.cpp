#include "engine/storage/table/data_table.h"
#include "engine/storage/table/table_file_names.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/collation.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/programming_error.h"
#include "engine/storage/table/table_store.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/files/index_page.h"
#include "platform/os/freed_memory.h"

namespace kura {
namespace {

// Cache memory a flush's trim must let go before it is given back to the
// system: below this the C library's own reuse serves better.
constexpr std::size_t kReturnedCacheBytes = std::size_t{16} << 20;

}  // namespace


namespace {

// Room for this many records before the sets first grow.
constexpr std::int32_t kInitialRecordSetSize = 8192;

}  // namespace

TDataTable::TDataTable(TTableHome* home)
    : home_(home), settings_(home != nullptr ? &home->TableSettings() : nullptr) {
  ChooseStore();
  locked_records_.SetSize(kInitialRecordSetSize);
  cursor_locked_.SetSize(kInitialRecordSetSize);
  deferred_unlock_.SetSize(kInitialRecordSetSize);
  data_file_ = std::make_unique<TDataFile>(this);
  index_file_ = std::make_unique<TIndexFile>(this);
  blob_file_ = std::make_unique<TBlobFile>(this);
  journal_.Attach(*data_file_, *index_file_, *blob_file_);
}

TDataTable::~TDataTable() {
  // A table is freed once nothing uses it; when its files cannot be closed
  // cleanly there is nobody left to tell.
  // A transaction still running here never reaches the files.
  DropFailure([&] {
    Rollback();
  });
  DropFailure([&] {
    transaction_active_ = false;
    open_count_ = open_ ? 1 : 0;
    Close(true);
  });
}

const TTableSettings& TDataTable::Settings() const { return *settings_; }

bool TDataTable::ForcesBufferFlush() const {
  return settings_->ForceBufferFlush || (home_ != nullptr && home_->ForcesBufferFlush());
}

std::string TDataTable::DatabaseName() const {
  return home_ != nullptr ? home_->GetDatabaseName() : std::string();
}

std::string TDataTable::PrivateDir() const { return home_->PrivateDir(); }

void TDataTable::ChooseStore() {
  const bool remote = Settings().Remote;
  if (store_ != nullptr && store_->Remote() == remote) return;
  store_ = remote ? MakeRemoteTableStore(*this) : MakeLocalTableStore(*this);
}

bool TDataTable::Encrypted() const { return data_file_->IsEncrypted(); }

std::optional<TFieldDescriptor> TDataTable::FindFieldByNumber(std::uint16_t field_number) const {
  TFieldDescriptor desc;
  if (!data_file_->GetFieldDescByNumber(field_number, desc)) return std::nullopt;
  return desc;
}

bool TDataTable::GetNoPrimaryIndex() const { return index_file_->GetNoPrimaryIndex(); }

void TDataTable::SetActiveRecordCount(std::uint32_t count) {
  index_file_->SetActiveRecordCount(count);
}

void TDataTable::SetName(std::string_view name) { name_ = name; }

bool TDataTable::HasOpenBlobFile() const {
  return data_file_->IsOpen() && data_file_->GetBlobFieldCount() > 0 && blob_file_->IsOpen();
}

std::string TDataTable::FilePath(std::string_view name, std::string_view extension) const {
  const std::string base =
      IsPathQualified(name) ? std::string(name) : home_->TableFolder() + std::string(name);
  return ForceFileExtension(base, kTableDataExtension, extension);
}

void TDataTable::PrepareFiles() {
  const auto prepare = [&](TFileHandler& file, std::string_view extension) {
    file.FileName = FilePath(name_, extension);
    file.InMemory = in_memory_;
    file.Exclusive = exclusive_;
    file.Temporary = temporary_;
    // A table that statements open and close one after the other, shared or
    // exclusively, finds its files still open and mapped: only what other
    // programs see (sharing bytes, locks) goes at its close.
    file.KeptWhenClosed = !in_memory_ && !temporary_;
  };
  prepare(*data_file_, kTableDataExtension);
  prepare(*index_file_, kTableIndexExtension);
  prepare(*blob_file_, kTableBlobExtension);
  NameJournalFile();
}

// ---------------------------------------------------------------------------
// Opening and closing

void TDataTable::Open() {
  ++open_count_;
  if (open_) return;
  ChooseStore();
  store_->Open();
}

void TDataTable::LocalOpen() {
  index_file_recreated_ = false;
  open_ = true;
  try {
    PrepareFiles();
    OpenFiles();
  } catch (...) {
    // The error that stopped the open is the one to report.
    DropFailure([&] {
      Close(true);
    });
    throw;
  }
}

void TDataTable::OpenFiles() {
  RollBackJournalBeforeOpen();
  data_file_->OpenFile();
  try {
    index_file_->OpenFile();
  } catch (const EKuraEngineError& e) {
    if (e.ErrorCode != KURA_OSENOENT) throw;
    // The indexes are rebuilt by the cursor that opens the table.
    index_file_recreated_ = true;
    index_file_->CreateFile();
    index_file_->WriteHeader(true);
    index_file_->CloseFile();
    index_file_->OpenFile();
  }
  // A damaged BLOB field count alone must not ask for a BLOB file that a
  // table without BLOB fields never had: the table could then not even be
  // opened to be repaired.
  if (data_file_->GetBlobFieldCount() > 0 && data_file_->HasBlobFields()) {
    blob_file_->SetBlockSize(data_file_->GetBlobBlockSize());
    blob_file_->OpenFile();
  }
  const auto any = [&](bool (TFileHandler::*flag)() const) {
    return (data_file_.get()->*flag)() || (index_file_.get()->*flag)() ||
           (blob_file_->IsOpen() && (blob_file_.get()->*flag)());
  };
  read_only_attribute_ = any(&TFileHandler::ReadOnlyAttribute);
  read_only_ = read_only_attribute_ || any(&TFileHandler::OpenedReadOnly);
  index_slot_a_ = blob_slot_a_ = index_slot_b_ = blob_slot_b_ = 0;
  RereadHeadersUnderReadLock();
}

void TDataTable::Close(bool discard_temporary) {
  if (!open_) return;
  if (open_count_ > 0) --open_count_;
  if (transaction_active_ || open_count_ > 0) return;
  store_->Close(discard_temporary);
}

void TDataTable::LocalClose(bool discard_temporary) {
  TFirstError first;
  if (exclusive_ && !read_only_) {
    first.Run([&] {
      if (temporary_ && discard_temporary)
        Discard({.ClearCaches = true});
      else
        Flush({.ClearCaches = true});
    });
  }
  first.Run([&] { FinishChangeJournal(); });
  // Whatever happened to the buffers, no lock may outlive the table: other
  // programs would wait for it until this one ends.
  first.Run([&] { ReleaseAllRecordLocks(false); });
  cursor_locked_.ClearAll();
  first.Run([&] { ReadUnlockA(); });
  first.Run([&] { ReadUnlockB(); });
  first.Run([&] { WriteUnlock(); });
  if (transaction_lock_) first.Run([&] { EndTransactionLock(); });
  index_slot_a_ = blob_slot_a_ = index_slot_b_ = blob_slot_b_ = 0;
  CloseFiles();
  index_file_recreated_ = false;
  written_ = false;
  unflushed_changes_ = 0;
  open_ = false;
  first.Rethrow();
}

void TDataTable::CloseFiles() {
  CloseJournal();
  index_file_->CloseFile();
  blob_file_->CloseFile();
  data_file_->CloseFile();
}

void TDataTable::CreateFiles(const TTableFilesDefinition& d) {
  ++open_count_;
  open_ = true;
  ChooseStore();
  store_->CreateFiles(d);
}

// Requires a table that takes no lock: a new table is made exclusively.
void TDataTable::LocalCreateFiles(const TTableFilesDefinition& d) {
  KURA_ASSERT(MayChangeFiles());
  PrepareFiles();
  data_file_->CreateDataFile(d.LanguageId, d.SortId, d.UserMajorVersion, d.UserMinorVersion,
                             d.Encrypted, d.Password, d.Description, d.BlobBlockSize, d.Fields);
  data_file_->WriteHeader(true);
  data_file_->WriteFieldDescriptors();
  index_file_->CreateFile();
  index_file_->DefinePrimaryIndex(d.Indexes[kPrimaryIndexSlot]);
  for (int slot = 1; slot <= d.SecondaryIndexCount; ++slot) {
    index_file_->DefineSecondaryIndex(d.Indexes[slot]);
  }
  index_file_->SetIndexDescriptor(kTextIndexSlot, d.Indexes[kTextIndexSlot]);
  index_file_->WriteHeader(true);
  if (data_file_->GetBlobFieldCount() > 0) {
    blob_file_->SetBlockSize(data_file_->GetBlobBlockSize());
    blob_file_->CreateFile();
    blob_file_->WriteHeader(true);
  }
}

namespace {

// The table's files renamed so far, undone in reverse order when a later
// step fails, so that a failure leaves the table as it was.
class TFileMoves {
 public:
  TFileMoves() = default;
  TFileMoves(const TFileMoves&) = delete;
  TFileMoves& operator=(const TFileMoves&) = delete;
  ~TFileMoves() {
    if (done_) return;
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
      // The error of the step that failed is the one reported.
      DropFailure([&] {
        it->first->RenameFile(it->second);
      });
    }
  }
  void Move(TFileHandler& file, const std::string& target) {
    const std::string from = file.FileName;
    file.RenameFile(target);
    moves_.emplace_back(&file, from);
  }
  // The moves stand.
  void Keep() { done_ = true; }

 private:
  std::vector<std::pair<TFileHandler*, std::string>> moves_;
  bool done_ = false;
};

bool SameFileName(std::string_view a, std::string_view b) {
  return SameTextIgnoringCase(NormalizePathDelimiters(a), NormalizePathDelimiters(b));
}

}  // namespace

void TDataTable::DeleteFiles() {
  PrepareFiles();
  // Each file is first moved aside: a move that fails puts the others back,
  // so the whole table stays. Once all are aside no part of the table can
  // be opened, whatever deleting them does afterwards.
  // A missing data file is reported before anything moves. A missing index
  // file is no reason to keep the data file: an open would make a new one.
  if (!data_file_->FileExists()) data_file_->DeleteFile();
  std::vector<TFileHandler*> files = {data_file_.get()};
  if (index_file_->FileExists()) files.push_back(index_file_.get());
  if (blob_file_->FileExists()) files.push_back(blob_file_.get());
  TFileMoves moves;
  for (TFileHandler* file : files) {
    TFileHandler aside;
    aside.FileName = file->FileName + "~";
    aside.InMemory = in_memory_;
    // What an earlier failed deletion left aside.
    if (aside.FileExists()) aside.DeleteFile();
    moves.Move(*file, aside.FileName);
  }
  moves.Keep();
  TFirstError first;
  for (TFileHandler* file : files) first.Run([&] { file->DeleteFile(); });
  // A journal a stopped program left belongs to the files just deleted: a
  // new table of this name must never have it rolled back onto its files.
  first.Run([&] { journal_.DeleteJournalFile(); });
  first.Rethrow();
}

void TDataTable::RenameFiles(std::string_view new_name, bool to_backup) {
  PrepareFiles();
  // A journal a stopped program left goes back onto the files under their
  // own name first: under the new one it would not be found, and a later
  // table of the old name would have it rolled back onto its files.
  RollBackJournalBeforeOpen();
  struct TTarget {
    TFileHandler* File;
    std::string Name;
  };
  const TTarget targets[] = {
      {data_file_.get(), FilePath(new_name, to_backup ? kDataBackupExtension : kTableDataExtension)},
      {index_file_.get(), FilePath(new_name, to_backup ? kIndexBackupExtension : kTableIndexExtension)},
      {blob_file_.get(), FilePath(new_name, to_backup ? kBlobBackupExtension : kTableBlobExtension)},
  };
  for (const TTarget& target : targets) {
    TFileHandler existing;
    existing.FileName = target.Name;
    existing.InMemory = in_memory_;
    if (!existing.FileExists() || SameFileName(target.File->FileName, target.Name)) continue;
    if (to_backup) {
      // An older backup goes even when no file takes its place: it belongs
      // to another state of the table.
      existing.DeleteFile();
    } else {
      // Every target is checked before the first file moves: a stray file
      // of the new name would otherwise stop the rename halfway, with the
      // table's files split between two names.
      errno = EEXIST;
      RaiseEngineError(KURA_OSUNKNOWN, {.table = target.Name});
    }
  }
  TFileMoves moves;
  for (const TTarget& target : targets) {
    if (target.File->FileExists()) moves.Move(*target.File, target.Name);
  }
  moves.Keep();
  // What is left of the journal is blank (one in use went back onto the
  // files above, or stopped the rename), and under the old name no table
  // owns it. The rename is done: a journal another program's look holds
  // open just now stays, blank, rather than fail it.
  DropFailure([&] { journal_.DeleteJournalFile(); });
}

void TDataTable::BackupIndexFile() {
  Flush();
  index_file_->CopyToFile(FilePath(name_, kIndexBackupExtension), false, {}, 0);
}

// Requires the write lock, or a table that takes none, unless SkipCopy: the
// copy replaces the index file whole.
void TDataTable::RestoreIndexFile(TIndexRestoreOptions options) {
  const bool skip_copy = options.SkipCopy;
  const bool delete_backup = options.DeleteBackup;
  KURA_ASSERT(skip_copy || MayChangeFiles());
  const std::string backup_name = FilePath(name_, kIndexBackupExtension);
  if (!skip_copy) index_file_->CopyFromFile(backup_name, false, {}, 0);
  if (delete_backup) {
    TFileHandler backup;
    backup.FileName = backup_name;
    backup.InMemory = in_memory_;
    if (backup.FileExists()) backup.DeleteFile();
  }
}

void TDataTable::ValidateHeaders() {
  data_file_->ValidateHeader();
  if (!index_file_recreated_) index_file_->ValidateHeader();
  if (HasOpenBlobFile()) blob_file_->ValidateHeader();
}

THeaderSoundness TDataTable::VerifyHeaders(const TLogHook& log, TIndexCursor& index_cursor,
                                           TBlobCursor* blob_cursor, bool verify_only) {
  THeaderSoundness sound;
  sound.Data = data_file_->VerifyHeader(log, verify_only);
  sound.Index = index_file_->VerifyHeader(index_cursor, verify_only);
  if (HasOpenBlobFile()) {
    // The BLOB file is read in blocks of the data header's size: a damaged
    // size would have its blocks misread, and its "stray" bytes cut away
    // with the values in them. The size the BLOB file itself shows wins.
    const std::uint16_t found = blob_file_->BlockSizeFromFile();
    if (found != 0) {
      sound.Data = false;
      log(std::string("Invalid BLOB block size in table header") +
          (verify_only ? "" : ", error fixed"));
      if (!verify_only) data_file_->SetBlobBlockSize(found);
      blob_file_->SetBlockSize(found);
    }
    sound.Blob = blob_file_->VerifyHeader(blob_cursor, verify_only);
  }
  return sound;
}

// ---------------------------------------------------------------------------
// Buffers

// Requires the write lock, or a table that takes none, whenever a buffer is
// left to write (checked once written: what is written decides).
void TDataTable::Flush(const TFlushOptions& options) {
  if (read_only_) return;
  if (fill_end_) std::exchange(fill_end_, nullptr)();
  const bool force_data_header = options.ForceDataHeader;
  const bool force_index_header = options.ForceIndexHeader;
  const bool force_blob_header = options.ForceBlobHeader;
  if (transaction_active_) {
    // Nothing reaches the files before the commit; other programs still
    // learn from the counters that the table is changing.
    if (force_data_header && data_file_->IsOpen()) data_file_->MarkHeaderModified();
    if (force_index_header && index_file_->IsOpen()) index_file_->MarkHeaderChanged();
    if (force_blob_header && HasOpenBlobFile()) blob_file_->MarkHeaderChanged();
    return;
  }
  const bool os_flush = options.ForceOsFlush || ForcesBufferFlush();
  // Inside a commit's journal the commit's failure is the caller's to
  // handle; otherwise this flush ends a change of its own.
  const bool own_change = store_->HasFiles() && !(journal_.Staging() && !change_journal_);
  try {
    WriteJournaled(os_flush, [&] {
      if (data_file_->IsOpen()) {
        bool wrote = data_file_->FlushRecords();
        wrote = data_file_->WriteHeader(force_data_header) || wrote;
        wrote = data_file_->WriteFieldDescriptors() || wrote;
        KURA_ASSERT(!wrote || MayChangeFiles());
        if (wrote && os_flush) data_file_->Flush();
      }
      if (index_file_->IsOpen()) {
        bool wrote = index_file_->FlushPages(false);
        wrote = index_file_->WriteHeader(force_index_header) || wrote;
        KURA_ASSERT(!wrote || MayChangeFiles());
        if (wrote && os_flush) index_file_->Flush();
      }
      if (HasOpenBlobFile()) {
        bool wrote = blob_file_->FlushBlocks();
        wrote = blob_file_->WriteHeader(force_blob_header) || wrote;
        KURA_ASSERT(!wrote || MayChangeFiles());
        if (wrote && os_flush) blob_file_->Flush();
      }
    });
  } catch (...) {
    if (!own_change) throw;
    DropChangeFromCaches();
    // An exclusive table's changes since its last flush had all returned to
    // their callers: the failure says that they went with it.
    if (exclusive_) RaiseChangesTakenBack(std::current_exception());
    throw;
  }
  if (own_change) unflushed_changes_ = 0;
  if (options.ClearCaches) {
    const std::size_t cached = CachedBytes();
    if (data_file_->IsOpen()) data_file_->TrimRecordCache();
    if (index_file_->IsOpen()) index_file_->TrimCaches();
    if (HasOpenBlobFile()) blob_file_->TrimBlockCache();
    // Caches that grew far past their limits (a large change): what they
    // let go goes back to the system, not only to the C library. Inside a
    // commit's journal, which still holds the written images, the commit
    // does it once the journal is done.
    if (!journal_.Staging() && cached >= CachedBytes() + kReturnedCacheBytes) {
      platform::ReturnFreedMemory();
    }
  }
}

std::size_t TDataTable::CachedBytes() const {
  std::size_t bytes = 0;
  if (data_file_->IsOpen()) bytes += data_file_->CachedRecordCount() * data_file_->GetRecordLength();
  if (index_file_->IsOpen()) {
    for (int slot = 0; slot < kIndexSlotCount; ++slot) {
      bytes += index_file_->CachedPageCount(slot) * kIndexPageSize;
    }
  }
  return bytes;
}

void TDataTable::RaiseChangesTakenBack(std::exception_ptr failure) {
  const std::uint32_t lost = std::exchange(unflushed_changes_, 0);
  if (lost == 0) std::rethrow_exception(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const EKuraEngineError& e) {
    const std::string message = std::to_string(lost) +
                                " change(s) made since the table was last written were taken back" +
                                (e.Message.empty() ? "" : ": " + e.Message);
    RaiseEngineError(e.ErrorCode, {.table = e.Table, .message = message});
  }
}

void TDataTable::DropChangeFromCaches() noexcept {
  // The error of the write is the one to report.
  DropFailure([&] { Discard({.ClearCaches = true, .RereadHeaders = true}); });
}

void TDataTable::Discard(TDiscardOptions options) {
  const bool clear_caches = options.ClearCaches;
  const bool reread_headers = options.RereadHeaders;
  // The files may be other than our last change left them.
  if (clear_caches || reread_headers) journal_.ForgetWritten();
  if (data_file_->IsOpen()) {
    data_file_->ReleaseAllRecords();
    if (clear_caches) data_file_->TrimRecordCache();
    if (reread_headers) data_file_->ReadHeader();
  }
  if (index_file_->IsOpen()) {
    index_file_->ReleasePages(false);
    if (clear_caches) index_file_->TrimCaches();
    if (reread_headers) index_file_->ReadHeader();
  }
  if (HasOpenBlobFile()) {
    blob_file_->ReleaseBlocks();
    if (clear_caches) blob_file_->TrimBlockCache();
    if (reread_headers) blob_file_->ReadHeader();
  }
}

// Requires the write lock, or a table that takes none.
void TDataTable::EmptyFiles(bool keep_space) {
  KURA_ASSERT(MayChangeFiles());
  // The change in progress ends here: what follows rewrites whole files.
  FinishChangeJournal();
  if (data_file_->IsOpen()) data_file_->EmptyFile(keep_space);
  if (index_file_->IsOpen()) index_file_->EmptyIndexes(keep_space);
  if (HasOpenBlobFile()) blob_file_->EmptyBlobFile();
  Discard({.ClearCaches = true});
}

// Requires the write lock, or a table that takes none.
void TDataTable::EmptyIndexes() {
  KURA_ASSERT(MayChangeFiles());
  FinishChangeJournal();
  index_file_->EmptyIndexes();
  index_file_->ReleasePages(false);
}

// Requires the write lock, or a table that takes none.
void TDataTable::SortRecords(const TSortRequest& request) {
  KURA_ASSERT(MayChangeFiles());
  // What the caches hold of a change in progress is written under its
  // journal before it ends: ended first, the journal would no longer cover
  // what its write-outs put in place while the rest waits in the caches.
  if (change_journal_) Flush();
  FinishChangeJournal();
  // The sort rewrites the data file whole, in place; its writing out of the
  // cache before it starts is no write-out of a change.
  ++write_out_depth_;
  try {
    data_file_->SortRecords(request);
  } catch (...) {
    --write_out_depth_;
    throw;
  }
  --write_out_depth_;
}

TUpdateCounters TDataTable::GetUpdateCounters() const {
  TUpdateCounters counters;
  counters.Data = data_file_->GetUpdateCounter();
  counters.Index = index_file_->GetUpdateCounter();
  if (data_file_->GetBlobFieldCount() > 0) counters.Blob = blob_file_->GetUpdateCounter();
  counters.GivenUp = given_up_changes_;
  return counters;
}

// ---------------------------------------------------------------------------
// Transactions

void TDataTable::StartTransaction() {
  if (read_only_ || transaction_active_) return;
  store_->BeforeTransaction();
  transaction_active_ = true;
  try {
    BeginTransactionLock();
  } catch (...) {
    // Without its lock the transaction has not begun: the rollback that
    // follows a failed start has nothing of this table to drop, and must
    // not read its headers while another program may be writing them.
    transaction_active_ = false;
    throw;
  }
}

void TDataTable::LocalBeforeTransaction() {
  // Nothing written before the transaction belongs to it. What the caches
  // still hold of the change in progress is written under its journal
  // first: ended before, the journal would no longer cover what its
  // write-outs put in place while those records wait in the caches.
  if (exclusive_) Flush();
  FinishChangeJournal();
  index_file_->FlushPages(true);
}

void TDataTable::Rollback() {
  if (read_only_ || !transaction_active_) return;
  transaction_active_ = false;
  TFirstError first;
  first.Run([&] { store_->DropTransactionChanges(); });
  first.Run([&] { EndTransactionLock(); });
  first.Rethrow();
}

void TDataTable::CommitLock() {
  if (read_only_ || !transaction_active_) return;
  store_->CommitLock();
}

void TDataTable::CommitWrite(bool final, bool force_flush) {
  if (read_only_ || !transaction_active_) return;
  store_->CommitWrite(final, force_flush);
  changed_since_commit_ = false;
}

bool TDataTable::NothingToCommit() const {
  if (changed_since_commit_ || write_lock_ || exclusive_ || read_only_ || read_only_attribute_ ||
      !transaction_active_ || !store_->HasFiles() || fill_end_) {
    return false;
  }
  // What the caches mark to be written at the commit, whoever marked it.
  if (data_file_->IsOpen() && (data_file_->HeaderModified() || data_file_->DescriptorsModified())) {
    return false;
  }
  if (index_file_->IsOpen() && index_file_->HeaderModified()) return false;
  return !(HasOpenBlobFile() && blob_file_->IsHeaderModified());
}

// Requires the write lock (CommitLock) and the transaction lock.
void TDataTable::LocalCommitWrite(bool final, bool force_flush) {
  KURA_ASSERT(MayChangeFiles());
  KURA_ASSERT(transaction_lock_ || exclusive_ || read_only_attribute_);
  transaction_active_ = false;
  const std::size_t cached = CachedBytes();
  try {
    // One journal covers the whole commit of the table.
    WriteJournaled(force_flush || ForcesBufferFlush(),
                   [&] { Flush({.ClearCaches = final, .ForceOsFlush = force_flush}); });
    index_file_->FlushPages(true);
  } catch (...) {
    transaction_active_ = true;
    throw;
  }
  transaction_active_ = true;
  // A large transaction's caches and journal let go of what it changed.
  if (cached >= CachedBytes() + kReturnedCacheBytes) platform::ReturnFreedMemory();
}

void TDataTable::CommitEnd(bool final) {
  if (read_only_ || !transaction_active_) return;
  TFirstError first;
  if (final) {
    first.Run([&] { store_->CommitUnlock(); });
    first.Run([&] { EndTransactionLock(); });
    transaction_active_ = false;
  } else {
    transaction_active_ = false;
    first.Run([&] { ReleaseAllRecordLocks(true); });
    transaction_active_ = true;
    first.Run([&] { store_->CommitUnlock(); });
  }
  first.Rethrow();
}

void TDataTable::DiscardFailedCommit() {
  if (read_only_ || !transaction_active_) return;
  store_->DropTransactionChanges();
}

// Requires the transaction lock (held from the start of the transaction to
// its end, by a rollback, a failed commit and a failed start alike), so
// that the headers read again are not half-written by another program.
void TDataTable::LocalDropTransactionChanges() {
  KURA_ASSERT(transaction_lock_ || read_only_attribute_);
  ++given_up_changes_;
  Discard({.ClearCaches = true, .RereadHeaders = true});
  index_file_->ReleasePages(true);
}

}  // namespace kura
