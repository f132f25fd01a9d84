/*
 * Carries a cursor through its life over a table shared within a directory: it is registered,
 * configured while closed, opened, positioned and closed again. Work that differs between a local
 * and a remote session goes through access_, which is picked by the kind of session. A local open
 * takes the shared table first, then reads its properties, borrows a record and an index page from
 * it and stands before the first record; closing undoes this while table_ is still set. Key
 * comparison, ranges, the bookmark and the read-ahead count all depend on the active index number.
 * Where a lock or a cleanup must follow a step that can fail, TFirstError runs both and raises the
 * first error afterwards.
 */
#include "engine/storage/cursor/data_cursor.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/collation.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/file_handler.h"
#include "engine/foundation/key_encoding.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/table/table_file_names.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_page.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/name_text.h"
#include "engine/storage/files/record.h"
#include "engine/storage/cursor/cursor_access.h"

namespace kura {

// ---------------------------------------------------------------------------
// Creation and configuration

TDataCursor::TDataCursor(TDataDirectory* directory, bool no_request) : directory_(directory) {
  ChooseAccess();
  // Registered before the attach, so a failing attach has to take the registration back by hand:
  // the destructor doesn't run for an object whose constructor throws.
  directory_->AddCursor(this);
  ResetTextIndexParams();
  try {
    access_->Attach(no_request);
  } catch (...) {
    directory_->RemoveCursor(this);
    throw;
  }
}

// The cursor leaves the directory's list last, because Close still goes through the directory to
// give the table back. Failures of Close and Detach are dropped, since an exception leaving a
// destructor would end the program.
TDataCursor::~TDataCursor() {
  // A run left open ends before the cursor closes.
  EndAppendRun();
  // A destructor has nobody to tell; what Close could not write stays for the next open to find.
  DropFailure([&] {
    Close(true);
  });
  // The server frees a cursor whose connection it loses.
  DropFailure([&] {
    access_->Detach();
  });
  directory_->RemoveCursor(this);
}

// Keeps the present access object if it already fits the kind of session and replaces it
// otherwise. Replacing is possible only while the cursor is closed: the constructor calls this,
// and Open does so after its check of open_.
void TDataCursor::ChooseAccess() {
  const bool remote = Session().SessionType() == stRemote;
  if (access_ != nullptr && access_->Remote() == remote) return;
  access_ = remote ? MakeRemoteCursorAccess(*this) : MakeLocalCursorAccess(*this);
}

TDataSession& TDataCursor::Session() const { return *directory_->Session(); }

std::string TDataCursor::DatabaseName() const { return directory_->GetDatabaseName(); }

void TDataCursor::RaiseCursorError(std::uint16_t code) const {
  RaiseEngineError(code, {.database = DatabaseName(), .table = table_name_});
}

bool TDataCursor::IsRemote() const { return access_->Remote(); }

std::int64_t TDataCursor::GetServerEngineVersion() const {
  return access_->ServerEngineVersion();
}

std::uint16_t TDataCursor::GetProgressIncrement() const {
  return Session().GetProgressIncrement();
}

// Shared by the simple setters. The same open_mode_ is passed to OpenTable and later to
// CloseTable, so it must not change in between; an open cursor raises KURA_TABLEOPEN instead.
void TDataCursor::SetFlag(bool& flag, bool value) {
  CheckClosed();
  flag = value;
}

void TDataCursor::SetTableName(std::string_view name) {
  CheckClosed();
  table_name_ = ExtractTableName(name, kTableDataExtension);
}

void TDataCursor::SetExclusive(bool flag) { SetFlag(open_mode_.Exclusive, flag); }
void TDataCursor::SetCloneOfExclusive(bool flag) { SetFlag(open_mode_.CloneOfExclusive, flag); }
void TDataCursor::SetReadOnly(bool flag) { SetFlag(read_only_, flag); }
void TDataCursor::SetInMemory(bool flag) { SetFlag(open_mode_.InMemory, flag); }
void TDataCursor::SetTemporary(bool flag) { SetFlag(open_mode_.Temporary, flag); }
void TDataCursor::SetQuerySource(bool flag) { SetFlag(open_mode_.QuerySource, flag); }

// Does nothing for a table without an auto-increment field or when the value is unchanged. The
// flag is stored after the access object has accepted it, so an error leaves the old value in
// place.
void TDataCursor::SetSuppressAutoInc(bool flag) {
  if (!has_auto_inc_field_ || suppress_auto_inc_ == flag) return;
  access_->SuppressAutoInc(flag);
  suppress_auto_inc_ = flag;
}

// ---------------------------------------------------------------------------
// Guards

void TDataCursor::CheckClosed() const {
  if (open_) RaiseCursorError(KURA_TABLEOPEN);
}

void TDataCursor::CheckExclusive() const {
  if (!open_mode_.Exclusive) RaiseCursorError(KURA_NEEDEXCLACCESS);
}

void TDataCursor::CheckWritable() const {
  if (read_only_) RaiseCursorError(KURA_OSEACCES);
}

// Record order also applies when the primary slot is active but the table has no primary index.
// The null check lets this be asked while no table is open.
bool TDataCursor::UsesRecordOrder() const {
  if (index_position_.ActiveIndexNumber == kRecordOrderIndex) return true;
  return index_position_.ActiveIndexNumber == kPrimaryIndexSlot && table_ != nullptr &&
         table_->GetNoPrimaryIndex();
}

// ---------------------------------------------------------------------------
// Open and close

void TDataCursor::Open(bool no_request) {
  // Opening an open cursor is a no-op, not an error.
  if (open_) return;
  FreeFieldDescriptors();
  // The session's kind is settled while it is connected, which it is by
  // the time a table opens.
  ChooseAccess();
  access_->Open(no_request);
}

void TDataCursor::OpenSharedTable() {
  // The table goes into a local first: if OpenTable throws, table_ and open_ keep their values and
  // the cursor still counts as closed.
  TDataTable* table = nullptr;
  directory_->OpenTable(table_name_, table, open_mode_);
  table_ = table;
  open_ = true;
  SetSyncTable(table_);
  SetSyncExclusive(open_mode_);
}

bool TDataCursor::TableOpenHere() const {
  const std::string name = TrimBlanks(table_name_);
  for (const auto& table : directory_->Tables()) {
    // An in-memory table and a disk table of the same name are different tables, so both the kind
    // and the trimmed name must match.
    if (table->InMemory() == open_mode_.InMemory && SameName(TrimBlanks(table->Name()), name))
      return true;
  }
  return false;
}

void TDataCursor::PrepareTableFileHandler(TFileHandler& file, std::string_view extension) const {
  // A name that carries its own path is used as it is. Otherwise the directory path is simply put
  // in front, so that path has to end with its separator.
  const std::string base =
      IsPathQualified(table_name_) ? table_name_ : directory_->Path() + table_name_;
  file.FileName = ForceFileExtension(base, kTableDataExtension, extension);
  file.InMemory = open_mode_.InMemory;
}

void TDataCursor::DeleteIndexFile() const {
  // Still open for a transaction: nothing more can be done here.
  DropFailure([&] {
    TFileHandler file;
    PrepareTableFileHandler(file, kTableIndexExtension);
    if (file.FileExists()) file.DeleteFile();
  });
}

void TDataCursor::OpenLocal() {
  // Read-only can come from the caller, the table or the file's attribute. This method only ever
  // turns it on.
  if (table_->ReadOnly()) read_only_ = true;
  read_only_attribute_ = table_->ReadOnlyAttribute();
  if (read_only_attribute_) read_only_ = true;

  // A count of 1 means that this cursor is the table's only opener so far. The headers are checked
  // then and not again for later openers, and not during a repair, a restructure or a transaction
  // that has already written to the table.
  const bool first_opener = table_->OpenCount() == 1;
  if (!repairing_ && !restructuring_ && first_opener &&
      (!table_->TransactionActive() || !table_->Written())) {
    table_->ReadLockB();
    TFirstError first;
    first.Run([&] { ValidateHeaders(); });
    // Runs even if the validation failed, so a bad header doesn't leave read lock B held.
    first.Run([&] { table_->ReadUnlockB(); });
    first.Rethrow();
  }

  // Asked before the cursor copies any field descriptors or reads any record, so a refused
  // password ends the open here.
  CheckTablePassword();

  language_id_ = table_->GetLanguageId();
  sort_id_ = table_->GetSortId();
  GetLanguageCharMap(language_id_, sort_id_, char_map_);
  field_count_ = table_->GetFieldCount();
  record_buffer_size_ = table_->GetRecordLength();
  SaveUpdateCounters();
  CopyFieldDescriptors();
  // What a closed cursor reported are the defaults, not this table's; what
  // was set while closed is kept for the table.
  if (!text_params_modified_) ResetTextIndexParams();

  // The active index, the range and the position set below need the buffers taken here.
  AcquireOpenState();

  // An open for repair ends here, with no active index chosen and no record read.
  if (repairing_) return;
  // Rebuilt once: a second rebuild would put every record's key into the
  // record-ID index twice.
  if (table_->IndexFileRecreated()) {
    RebuildRecordIdIndex();
    table_->IndexFileRebuilt();
  }
  // The cursor of a query source starts in record order, others on the primary index. A table
  // without a primary index still ends up in record order, which is why the next test asks
  // UsesRecordOrder and not the flag.
  SetActiveIndexNumber(open_mode_.QuerySource ? kRecordOrderIndex : kPrimaryIndexSlot);
  if (UsesRecordOrder()) {
    // The list of live records is read under read lock B, given back here
    // like after any other read: held on, it would make this program's own
    // next write wait for it until the write gives up.
    table_->ReadLockB();
    TFirstError first;
    first.Run([&] { RefreshRange(); });
    first.Run([&] { table_->ReadUnlockB(); });
    first.Rethrow();
  }
  // Before the first record, standing on it as an explicit SetToBegin
  // leaves the cursor: what follows (an append with reposition, a search
  // with kept flags) finds the same position either way.
  SetToBegin();
  // The records that positioning read were read outside any lock and are
  // checked against other programs' commits only when a read misses the
  // cache: a first opener that keeps them would later hand them out as they
  // were at the open, with BLOB references those commits may have reused.
  // Nothing else in this program uses the caches yet.
  if (first_opener && !table_->Exclusive() && !read_only_attribute_ && !table_->Written()) {
    table_->Discard({.ClearCaches = false});
  }
}

void TDataCursor::CheckTablePassword() {
  // Only an encrypted data file asks for a password.
  if (!table_->DataFile().IsEncrypted()) return;
  RequireTablePassword(table_->DataFile().GetPassword());
}

// Borrows a record and an index page from the table's files and makes the two range buffers.
// ReleaseOpenState is the counterpart and must follow each call.
void TDataCursor::AcquireOpenState() {
  current_record_ = table_->DataFile().PopRecord();
  current_page_ = table_->IndexFile().TakeSparePage();
  position_ = {};
  range_start_key_ = std::make_unique<std::uint8_t[]>(kCursorKeyBufferSize);
  range_end_key_ = std::make_unique<std::uint8_t[]>(kCursorKeyBufferSize);
  // Comes after the buffers are made, because it fills the end key with 0xFF.
  ClearRange();
}

// Gives the borrowed record and page back to the files, so it must run while table_ is still set.
// The null checks let it run after an acquire that stopped halfway, or a second time.
void TDataCursor::ReleaseOpenState() {
  range_active_ = false;
  range_start_key_.reset();
  range_end_key_.reset();
  if (current_record_ != nullptr) table_->DataFile().PushRecord(current_record_);
  current_record_.reset();
  if (current_page_ != nullptr) table_->IndexFile().GiveSparePage(std::move(current_page_));
  current_page_.reset();
  position_ = {};
  index_position_.IndexPath.Clear();
}

// Goes on after a failing step: the fields are cleared and open_ becomes false before the first
// collected error is raised. A caller that sees such an error has a closed cursor, and a second
// Close returns at once.
void TDataCursor::Close(bool discard_temporary) {
  if (!open_) return;
  TFirstError first;
  // A fill not ended by now is not kept half made.
  first.Run([&] { CancelBulkFill(); });
  // The access object adds its own failures to the same collector rather than throwing past the
  // steps below.
  access_->Close(first);
  FreeAllFilters();
  // Needs the mode the table was opened with. table_ is cleared after this in any case, even if
  // the directory reported an error.
  first.Run([&] { directory_->CloseTable(table_, discard_temporary, open_mode_); });
  table_ = nullptr;
  SetSyncTable(nullptr);

  language_id_ = 0;
  sort_id_ = 0;
  FreeFieldDescriptors();
  FreeKeyFieldDescs();
  field_count_ = 0;
  record_buffer_size_ = 0;
  has_validity_checks_ = has_defaults_ = has_calculated_fields_ = has_auto_inc_field_ = false;
  calculating_ = false;
  ResetTextIndexParams();
  // Event handlers do not outlast a close; a caller that opens the cursor again must set them
  // again.
  password_event_ = nullptr;
  repair_progress_event_ = nullptr;
  repair_log_event_ = nullptr;
  index_progress_event_ = nullptr;
  optimize_progress_event_ = nullptr;
  restructure_progress_event_ = nullptr;
  data_lost_event_ = nullptr;
  upgrade_progress_event_ = nullptr;
  upgrade_log_event_ = nullptr;
  copy_progress_event_ = nullptr;
  import_progress_event_ = nullptr;
  export_progress_event_ = nullptr;
  open_ = false;
  first.Rethrow();
}

// What a clone takes over from this cursor before it opens.
void TDataCursor::GiveOpenSettingsTo(TDataCursor& clone) const {
  // The clone must still be closed, since the setters refuse an open cursor.
  clone.SetTableName(table_name_);
  clone.SetExclusive(open_mode_.Exclusive);
  // Taken from Exclusive and not from this cursor's own CloneOfExclusive: a clone of an exclusive
  // cursor gets both flags.
  clone.SetCloneOfExclusive(open_mode_.Exclusive);
  clone.SetReadOnly(read_only_);
  clone.SetInMemory(open_mode_.InMemory);
  clone.SetResultTable(open_mode_.ResultTable);
  clone.SetQuerySource(open_mode_.QuerySource);
}

std::unique_ptr<TDataCursor> TDataCursor::Clone() { return access_->Clone(); }

void TDataCursor::Refresh() { access_->Refresh(); }

// ---------------------------------------------------------------------------
// Change detection hooks

void TDataCursor::RememberBookmark() {
  // Saves the position together with the index it belongs to, since a key can only be looked up in
  // the index it was taken from.
  bookmark_ = position_;
  // Cleared first, so that a bookmark in record order, on no record or on an empty page has no
  // key, rather than one left over from an earlier bookmark.
  bookmark_key_.clear();
  bookmark_index_ = index_position_.ActiveIndexNumber;
  // The entry's key finds the record again wherever the change moved it.
  if (!UsesRecordOrder() && position_.RecordNumber != 0 && current_page_ != nullptr &&
      current_page_->EntryCount() > 0) {
    const std::uint8_t* key = GetCurrentKey();
    bookmark_key_.assign(key, key + GetKeyLength());
  }
}

// The range comes first and the filters are rebuilt after it; the visible records are worked out
// last, once both are current. Without a filter the range is all there is to refresh.
void TDataCursor::RefreshRange() {
  ComputeRange();
  if (!Filtering()) return;
  RebuildFilters();
  ComputeVisibleRecords();
}

void TDataCursor::ReturnToBookmark() {
  TFirstError first;
  first.Run([&] { MoveToSavedBookmark(); });
  // The read is ended even if the move fails, so that a lost record doesn't leave the read open.
  first.Run([&] { EndRead(); });
  first.Rethrow();
}

// Sets the widest range: a start key of zero bytes, an end key of 0xFF bytes, and record numbers
// from 1 to the active count. An empty table or a closed cursor gets 1 to 0, a range without
// records. It may be called before the key buffers exist.
void TDataCursor::ClearRange() {
  if (range_start_key_ != nullptr) std::memset(range_start_key_.get(), 0, kCursorKeyBufferSize);
  if (range_end_key_ != nullptr) std::memset(range_end_key_.get(), 0xFF, kCursorKeyBufferSize);
  range_start_ = 1;
  range_end_ = table_ != nullptr ? table_->GetActiveRecordCount() : 0;
  range_active_ = false;
}

bool TDataCursor::BeginRead() {
  // During a post the base class is not asked to begin a read at all, and the answer is false.
  if (posting_) return false;
  return TCursorSync::BeginRead();
}

// ---------------------------------------------------------------------------
// What the files ask

std::uint32_t TDataCursor::ReadAheadCount(std::uint32_t max, std::uint8_t direction) {
  // Tells how many records, the current one included, can be read in one go: 0 if max is 0,
  // otherwise from 1 up to max in record order.
  if (max == 0) return 0;
  const bool forward = direction == kReadForward;
  if (UsesRecordOrder()) {
    // The current record and the visible records that directly follow it
    // in the direction of travel.
    const std::uint32_t p = position_.PhysicalRecordNo;
    // Bounded by both the table and the bitmap, because the bitmap may cover fewer records than
    // the table has and GetBit must stay inside it.
    const std::uint32_t count =
        std::min<std::uint32_t>(table_->GetPhysicalRecordCount(),
                                static_cast<std::uint32_t>(filters_.Visible().RecordCount()));
    // Without a valid place in the file nothing is known about the neighbours, so just one record
    // is read.
    if (p == 0 || p > count) return 1;
    std::uint32_t run = 1;
    // With p = 5, max = 4, reading forward, and records 6 and 7 visible but 8 not, the run grows
    // to 3 and stops at 8.
    for (std::uint32_t r = p; run < max;) {
      r = forward ? r + 1 : r - 1;
      // The bounds are tested before the bit: going back from record 1 gives 0, which must not
      // reach GetBit.
      if (r < 1 || r > count || !filters_.Visible().GetBit(static_cast<std::int32_t>(r))) break;
      ++run;
    }
    return run;
  }
  // In index order there must be a current page with entries. This check also gives the clamp
  // below a valid upper bound of at least 1.
  if (current_page_ == nullptr || current_page_->EntryCount() == 0) {
    table_->IndexFile().RaiseIndexError(KURA_INDEXCORRUPT);
  }
  // An entry of 0 becomes the first and one past the end becomes the last.
  const std::uint32_t entry =
      std::clamp<std::uint32_t>(position_.CurrentEntry, 1, current_page_->EntryCount());
  return current_page_->CountConsecutiveRecords(max, forward ? 1 : -1, entry);
}

std::uint32_t TDataCursor::GetPhysicalRecordCount() { return table_->GetPhysicalRecordCount(); }

TIndexFile* TDataCursor::GetIndexFile() { return &table_->IndexFile(); }

TBlobFile* TDataCursor::GetBlobFile() { return &table_->BlobFile(); }

std::string TDataCursor::GetReplyParam() {
  const std::span<const std::uint8_t> param = remote_reply_.NextParam();
  // Built from a length, so zero bytes within the parameter are kept.
  return std::string(reinterpret_cast<const char*>(param.data()), param.size());
}

void TDataCursor::AddRequestParam(const void* data, std::uint32_t count) {
  directory_->AddRequestParam(data, count);
}

// The keys CompareKeys compares as plain bytes: the record-ID index, and
// every index but the text index of a table without a language.
TIndexCursor::TKeyOrder TDataCursor::KeyOrder() const {
  using TOrder = TIndexCursor::TKeyOrder;
  // Must agree with CompareKeys, which orders the same keys: a change to one of the two needs the
  // same change in the other.
  if (index_position_.ActiveIndexNumber == kRecordIdIndexSlot) return TOrder::Bytes;
  // Words and strings under a language are compared by locale, which no byte order can stand in
  // for.
  if (index_position_.ActiveIndexNumber == kTextIndexSlot || language_id_ != 0)
    return TOrder::Custom;
  return table_->GetIndexDescriptor(index_position_.ActiveIndexNumber).Descending != 0
             ? TOrder::ReversedBytes
             : TOrder::Bytes;
}

// Compares the first length bytes of two keys of the active index; the sign of the result gives
// their order. The length may end inside a field, so a partial key can be compared with whole
// ones.
int TDataCursor::CompareKeys(const std::uint8_t* a, const std::uint8_t* b,
                             std::uint16_t length) {
  if (index_position_.ActiveIndexNumber == kRecordIdIndexSlot)
    return CompareBuffers(a, b, length, false);
  // A text key has 3 leading bytes, a word of 61 bytes and a rest. The leading bytes and the rest
  // compare as bytes, the word by locale. For a length of 71 that is 3 + 61 + 7; for a length of
  // 13 just 10 bytes of the word are compared.
  if (index_position_.ActiveIndexNumber == kTextIndexSlot) {
    int result = CompareBuffers(a, b, std::min<std::uint16_t>(length, 3), false);
    if (result != 0 || length <= 3) return result;
    constexpr std::size_t kWord = 61;
    result = LocaleCompare(language_id_, sort_id_, reinterpret_cast<const char*>(a + 3),
                           reinterpret_cast<const char*>(b + 3),
                           std::min<std::size_t>(kWord, length - 3u), false);
    if (result != 0 || length <= 3 + kWord) return result;
    return CompareBuffers(a + 3 + kWord, b + 3 + kWord, length - 3u - kWord, false);
  }
  const TIndexDescriptor& index = table_->GetIndexDescriptor(index_position_.ActiveIndexNumber);
  const bool descending = index.Descending != 0;
  // Without a language the whole key is compared in one step and the field layout is not needed.
  if (language_id_ == 0) return CompareBuffers(a, b, length, descending);
  // Walks the key field by field, with offset at the start of the current one. A string field of
  // size 20 takes 1 + 20 = 21 bytes, so with a length of 30 the next field begins at 21 and has 9
  // bytes left.
  std::size_t offset = 0;
  for (int i = 0; i < index.KeyFieldCount && i < kMaxIndexKeyFields && offset < length; ++i) {
    const TFieldDescriptor& field = table_->GetFieldDesc(index.FieldNumbers[i]);
    // The two flags are or-ed: a descending field in a descending index is reversed once, not
    // turned back to ascending.
    const bool reversed = descending || index.FieldDescending[i] != 0;
    int result = 0;
    std::size_t taken = 0;
    if (field.FieldType == kFieldTypeString) {
      // The byte before the text is compared on its own, as a plain byte, and the text counts only
      // if it is equal.
      result = CompareBuffers(a + offset, b + offset, 1, false);
      // The test before the subtraction keeps the unsigned result from wrapping when the length
      // ends at the leading byte. In that case n is 0 and no text is compared.
      const std::size_t n =
          std::min<std::size_t>(field.PhysicalSize, length > offset + 1 ? length - offset - 1 : 0);
      if (result == 0 && n > 0) {
        result = LocaleCompare(language_id_, sort_id_, reinterpret_cast<const char*>(a + offset + 1),
                               reinterpret_cast<const char*>(b + offset + 1), n, false);
      }
      taken = 1 + n;
    } else {
      // Other types are compared as bytes, the leading byte included, and cut at the end of the
      // given length.
      taken = std::min<std::size_t>(GetKeyFieldSize(field) + 1u, length - offset);
      result = CompareBuffers(a + offset, b + offset, taken, false);
    }
    if (result != 0) return reversed ? -result : result;
    offset += taken;
  }
  // Bytes beyond the last key field still decide between keys whose fields are all equal.
  if (offset < length) return CompareBuffers(a + offset, b + offset, length - offset, descending);
  return 0;
}

// ---------------------------------------------------------------------------
// The record-ID index

void TDataCursor::BuildRecordIdKey(const std::uint8_t* source, const std::uint8_t* record,
                                   std::uint8_t* key) const {
  // The deleted flag comes from source and the ID from record, so the two may be different
  // buffers. With the flag in front, records of the same deleted state stand together in the
  // index. The key buffer must have room for kRecordIdIndexKeySize bytes.
  std::memset(key, 0, kRecordIdIndexKeySize);
  key[0] = source[kRecordDeletedOffset];
  EncodeIntegerKey(static_cast<std::int32_t>(GetRecordId(record)), key + 1);
}

// Fills the record-ID index from the data file under the write lock. The table is marked as having
// no primary index, and the index that was active before is put back at the end.
void TDataCursor::RebuildRecordIdIndex() {
  WriteLockForCursor();
  const std::uint8_t remembered = index_position_.ActiveIndexNumber;
  TFirstError first;
  first.Run([&] {
    table_->SetNoPrimaryIndex(true);
    SetActiveIndexNumber(kRecordIdIndexSlot);
    std::array<std::uint8_t, kRecordIdIndexKeySize> key{};
    ForEachPhysicalRecord([&](const TRecord& record, std::uint32_t r) {
      // Deleted records get a key too but are not counted. The count is added to and not reset
      // here, so the rebuild relies on starting from a count of zero.
      if (!record.IsDeleted()) table_->IncActiveRecordCount();
      BuildRecordIdKey(record.GetBuffer(), record.GetBuffer(), key.data());
      InsertKey(key.data(), r);
    });
    table_->Flush();
  });
  // Done whether or not the rebuild succeeded, so the cursor isn't left on the record-ID index.
  SetActiveIndexNumber(remembered);
  first.Run([&] { table_->WriteUnlock(); });
  first.Rethrow();
}

// ---------------------------------------------------------------------------
// Events

void TDataCursor::DoStepProgress(std::string_view step, std::uint16_t percent) {
  // As with the other events below, a missing handler simply means that nothing is reported.
  if (repair_progress_event_) repair_progress_event_(*this, step, percent);
}
void TDataCursor::DoLog(const std::string& message) {
  if (repair_log_event_) repair_log_event_(*this, message);
}
void TDataCursor::DoUpgradeProgress(std::string_view step, std::uint16_t percent) {
  if (upgrade_progress_event_) upgrade_progress_event_(*this, step, percent);
}
void TDataCursor::DoUpgradeLog(std::string_view message) {
  if (upgrade_log_event_) upgrade_log_event_(*this, message);
}
void TDataCursor::DoIndexProgress(std::uint16_t percent) {
  if (index_progress_event_) index_progress_event_(*this, percent);
}
void TDataCursor::DoCopyProgress(std::uint16_t percent) {
  if (copy_progress_event_) copy_progress_event_(*this, percent);
}
void TDataCursor::DoOptimizeProgress(std::uint16_t percent) {
  if (optimize_progress_event_) optimize_progress_event_(*this, percent);
}
void TDataCursor::DoRestructureProgress(std::uint16_t percent) {
  if (restructure_progress_event_) restructure_progress_event_(*this, percent);
}
void TDataCursor::DoDataLost(std::uint8_t cause, std::string_view context,
                             bool& continue_restructure, bool& stop_asking) {
  // Without a handler both flags keep the values the caller gave them, so the caller's defaults
  // decide whether work goes on.
  if (data_lost_event_) data_lost_event_(*this, cause, context, continue_restructure, stop_asking);
}
void TDataCursor::DoImportProgress(std::uint16_t percent) {
  if (import_progress_event_) import_progress_event_(*this, percent);
}
void TDataCursor::DoExportProgress(std::uint16_t percent) {
  if (export_progress_event_) export_progress_event_(*this, percent);
}

// Without a handler the answer is false, the same as a handler that declines.
bool TDataCursor::PasswordEvent() { return password_event_ ? password_event_(*this) : false; }

// ---------------------------------------------------------------------------
// B-tree path and record-buffer accessors

std::uint32_t TDataCursor::GetPathEntry(std::uint8_t level) const {
  // Levels count from 1 while the arrays count from 0: level 1 is slot 0. Level 0 or one past the
  // maximum is reported as a damaged index instead of reading outside the array.
  if (level < 1 || level > kMaxIndexLevels) RaiseCursorError(KURA_INDEXCORRUPT);
  return index_position_.IndexPath.Positions[level - 1];
}

// Fills a slot but leaves the path's Level alone; PushPathLevel and PopPathLevel change that.
void TDataCursor::SetPathEntry(std::uint8_t level, std::uint32_t page, std::uint32_t position) {
  if (level < 1 || level > kMaxIndexLevels) RaiseCursorError(KURA_INDEXCORRUPT);
  index_position_.IndexPath.Pages[level - 1] = page;
  index_position_.IndexPath.Positions[level - 1] = position;
}

void TDataCursor::PushPathLevel() {
  // A tree deeper than the path can hold is a damaged tree.
  if (index_position_.IndexPath.Level >= kMaxIndexLevels) RaiseCursorError(KURA_INDEXCORRUPT);
  // The new level's slot keeps whatever it held before until SetPathEntry fills it.
  ++index_position_.IndexPath.Level;
}

void TDataCursor::PopPathLevel() {
  // Never goes below level 1, so a pop at the root changes nothing.
  if (index_position_.IndexPath.Level > 1) --index_position_.IndexPath.Level;
}

std::uint32_t TDataCursor::GetRecordId(const std::uint8_t* record) {
  return GetU32(record + kRecordIDOffset);
}

void TDataCursor::SetRecordId(std::uint8_t* record, std::uint32_t id) {
  PutU32(record + kRecordIDOffset, id);
}

std::uint32_t TDataCursor::GetRecordLink(const std::uint8_t* record) {
  return GetU32(record + kRecordLinkOffset);
}

std::uint32_t TDataCursor::GetBlobId(const std::uint8_t* record, const TFieldDescriptor& field) {
  // The ID is the four bytes that start 5 past the field's offset: for an offset of 100 they are
  // bytes 105 to 108.
  return GetU32(record + field.Offset + 5);
}

void TDataCursor::SetBlobId(std::uint8_t* record, const TFieldDescriptor& field,
                            std::uint32_t id) {
  // Writes the ID alone; the field's leading byte and the four bytes after it stay as they were.
  PutU32(record + field.Offset + 5, id);
}

}  // namespace kura
