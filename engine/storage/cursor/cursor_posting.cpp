// Posting records: append, modify and delete. Each update runs its checks
// before its first change, then under the table's write lock and the record
// lock keeps every index, the record-ID index, the text index and the BLOB
// references in step with the record, and flushes once.
//
// An update that fails part-way (a write that fails, a full disk, a damaged
// page) leaves the table as it was before the call: the index trees are put
// back by the index file's tree change, the BLOB blocks by the BLOB file's
// block change, the data header and the records touched by TRecordUndo, and whatever part of the update a flush had
// already written is written over again. A transaction's earlier changes,
// and an exclusive cursor's unwritten ones, stay as they were.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "engine/foundation/record_id.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/programming_error.h"
#include "engine/storage/files/record.h"
#include "engine/storage/table/record_undo.h"

namespace kura {

namespace {

using TKey = std::array<std::uint8_t, kCursorKeyBufferSize>;

// The BLOB steps of a posted record: new BLOB IDs, the modified BLOBs
// written, their references stored, every handle closed. Whether a BLOB was
// written.
bool PostRecordBlobs(TDataCursor& cursor, std::uint8_t* record) {
  cursor.AssignBlobIDs(record, true);
  const bool written = cursor.SaveModifiedBlobs();
  cursor.UpdateBlobFields(record, true);
  cursor.FreeAllBlobs({.All = true});
  return written;
}

// Marks the cursor as posting for the scope.
class TPostingScope {
 public:
  explicit TPostingScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TPostingScope() { flag_ = false; }
  TPostingScope(const TPostingScope&) = delete;
  TPostingScope& operator=(const TPostingScope&) = delete;

 private:
  bool& flag_;
};

// Everything one update may change, put back when an exception leaves the
// scope: the index trees, the BLOB blocks (when the table has a BLOB file)
// and the data file's header and records, undone in that reverse order.
class TUpdateUndo {
 public:
  explicit TUpdateUndo(TDataTable& table)
      : trees_(table.IndexFile(), kRecordIdIndexSlot), records_(table) {
    if (table.HasOpenBlobFile()) blocks_.emplace(table.BlobFile());
  }
  // Before the record changes.
  void Keep(const TRecord& record) { records_.Keep(record); }
  TRecordUndo& Records() { return records_; }

 private:
  TIndexFile::TTreeChange trees_;
  std::optional<TBlobFile::TBlockChange> blocks_;
  TRecordUndo records_;
};

// The cached record n, pinned.
TPin<TRecord> CachedRecord(TDataTable& table, std::uint32_t n) {
  TRecord* record = nullptr;
  // Under the write lock nothing else changes the table: the read asks no
  // cursor.
  table.GetRecord(nullptr, n, record, {.Forward = true});
  return TPin<TRecord>(record);
}

}  // namespace

TDataCursor::TKeptIndexes TDataCursor::KeptIndexes() const {
  TKeptIndexes kept;
  if (!HasNoPrimaryIndex()) kept.Slots[kept.Count++] = kPrimaryIndexSlot;
  const std::uint8_t count = table_->GetIndexCount();
  for (std::uint8_t slot = 1; slot <= count && slot <= kMaxSecondaryIndexes; ++slot) {
    kept.Slots[kept.Count++] = slot;
  }
  return kept;
}

void TDataCursor::BuildKeptKeys(const std::uint8_t* record, TKeptKeys& keys) {
  keys.Indexes = KeptIndexes();
  std::size_t size = 0;
  for (std::uint8_t i = 0; i < keys.Indexes.Count; ++i) {
    UseIndexSlot(keys.Indexes.Slots[i]);
    keys.Offsets[i] = size;
    size += GetKeyLength();
  }
  // Grows once to the table's keys; an append after that allocates nothing.
  if (keys.Bytes.size() < size) keys.Bytes.resize(size);
  for (std::uint8_t i = 0; i < keys.Indexes.Count; ++i) {
    UseIndexSlot(keys.Indexes.Slots[i]);
    BuildKeyFromRecord(record, keys.Key(i));
  }
}

void TDataCursor::BuildKeyChanges(const std::uint8_t* buffer) {
  BuildKeptKeys(buffer, kept_keys_);
  BuildKeptKeys(CurrentRecord(), kept_old_keys_);
}

void TDataCursor::ShowIndexSlot(std::uint8_t slot) {
  if (active_info_slot_ != slot) {
    SetActiveIndexNumber(slot);
  } else {
    UseIndexSlot(slot);
  }
}

std::uint32_t TDataCursor::EditedRecordNumber() const {
  const std::uint32_t n = GetPhysicalRecordNumber();
  if (n == 0 || position_.AtBeginning || position_.AtEnd) RaiseCursorError(KURA_NOCURRREC);
  return n;
}

void TDataCursor::ShowRecordAgain() {
  // The error of the update is the one to report.
  DropFailure([&] {
    ReadCurrentRecord(kReadForward);
  });
}

void TDataCursor::RewriteAfterFailedPost() {
  // Only a flush of a shared table outside a transaction writes during an
  // update.
  if (open_mode_.Exclusive || table_->TransactionActive()) return;
  RewriteAfterFailedUpdate(*table_);
}

// ---------------------------------------------------------------------------
// Append

TDataCursor::TStayKey TDataCursor::KeyToStayOn(bool reposition) const {
  // Without reposition the cursor stays at the key it shows. The update can
  // shift entries of the index page the cursor keeps a copy of, so the key is
  // found again afterwards (the next key when the update removed it).
  TStayKey key;
  if (reposition || UsesRecordOrder() || position_.RecordNumber == 0 ||
      position_.AtBeginning || position_.AtEnd) {
    return key;
  }
  key.Length = std::min<std::uint16_t>(GetKeyLength(), kCursorKeyBufferSize);
  std::memcpy(key.Bytes.data(), GetCurrentKey(), key.Length);
  return key;
}

void TDataCursor::StayOnKey(const TStayKey& key) {
  if (key.Length == 0 || position_.RecordNumber == 0) return;
  SeekKey(key.Bytes.data(), {.Nearest = true});
}

void TDataCursor::KeepPlaceWithoutReposition() {
  // Before first (after last) stays so, on the first (last) record shown as
  // it is now: in record order the new slot is not that record, and in index
  // order the update may have shifted keys under the entry the cursor kept,
  // so that a read from there would step from another key, even one outside
  // the range.
  // Record order numbers the cursor's record by counting its steps from it.
  // An append has put the cursor on the new record's slot (a reused one may
  // lie before the record it showed) without that count, so stepping back
  // from it would reach 0, the number of no record, while records remain
  // before it.
  if (position_.AtBeginning) {
    SeekFirst();
    if (position_.RecordNumber != 0) position_.AtBeginning = true;
  } else if (position_.AtEnd) {
    SeekLast();
    if (position_.RecordNumber != 0) position_.AtEnd = true;
  } else if (UsesRecordOrder() && position_.PhysicalRecordNo != 0) {
    position_.RecordNumber = filters_.VisibleNumberOf(position_.PhysicalRecordNo);
  }
}

void TDataCursor::ShowAfterPost(std::uint32_t n, bool deleted, bool reposition, const TStayKey& stay_key,
                                bool place_holds) {
  // The update is stored: nothing that goes wrong while the cursor's view
  // catches up may report it as failed. The view is built again from the
  // table instead, and failing that the cursor shows no record.
  try {
    if (deleted) RefreshAfterDelete(n);
    else RefreshAfterInsert(n, CurrentRecord());
    // A modify that left every index as it was (under the write lock, which
    // brought the cursor up to date first) left the cursor's place and its
    // copy of the index page true: the search for the key again would find
    // the same entry.
    if (place_holds) return;
    // Without reposition the cursor stays where the update left it; its
    // range and shown records are up to date all the same.
    if (reposition) Resynchronise();
    else if (position_.RecordNumber != 0) KeepPlaceWithoutReposition();
    StayOnKey(stay_key);
  } catch (const EKuraEngineError&) {
    try {
      RefreshRange();
      Resynchronise();
    } catch (const EKuraEngineError&) {
      ClearPosition();
    }
  }
}

void TDataCursor::PostUpdate(const TPostingSteps& steps, bool reposition) {
  // A bulk fill's appends do not come here: any other change ends it.
  EndBulkFill();
  WriteLockTable();
  TFirstError first;
  std::uint32_t n = 0;
  bool locked = false;
  bool posted = false;
  const std::uint8_t remembered = index_position_.ActiveIndexNumber;
  const TStayKey shown_key = KeyToStayOn(reposition);
  first.Run([&] {
    TPostingScope posting(posting_);
    steps.Check(n, locked);
    try {
      steps.Change(n);
    } catch (...) {
      ShowIndexSlot(remembered);
      RewriteAfterFailedPost();
      if (steps.Restore) steps.Restore();
      ShowRecordAgain();
      throw;
    }
    posted = true;
    if (steps.Stored) steps.Stored(n);
  });
  if (locked && steps.UnlockBeforeShowing) first.Run([&] { UnlockCurrentRecord(n); });
  ShowIndexSlot(remembered);
  // A filter may hide the changed record: then the view moves on from it.
  const bool place_holds = steps.IndexChanged != nullptr && !*steps.IndexChanged && !Filtering();
  if (posted) first.Run([&] { ShowAfterPost(n, steps.Deleted, reposition, shown_key, place_holds); });
  if (locked && !steps.UnlockBeforeShowing) first.Run([&] { UnlockCurrentRecord(n); });
  first.Run([&] { WriteUnlockTable(); });
  first.Rethrow();
}

void TDataCursor::AppendRecord(std::uint8_t* buffer, bool reposition) {
  CheckWritable();
  ValidateRecord(buffer);
  access_->AppendRecord(buffer, reposition);
}

bool TDataCursor::KeyViolatesBeforeInsert(const std::uint8_t* key) {
  if (index_position_.ActiveIndexNumber != kRecordIdIndexSlot &&
      index_position_.ActiveIndexNumber != kTextIndexSlot &&
      table_->GetIndexDescriptor(index_position_.ActiveIndexNumber).Unique == 0) {
    return false;
  }
  return index_position_.FindKeyBeforeInsert(key);
}

// The undo of a run of appends: the trees' change is the outermost, so the
// appends' own are parts of it, and the records and the data header are
// kept as they were at the run's start.
struct TDataCursor::TAppendRun {
  explicit TAppendRun(TDataTable& table) : Trees(table.IndexFile(), kRecordIdIndexSlot), Records(table) {}
  TIndexFile::TTreeChange Trees;
  TRecordUndo Records;
};

void TDataCursor::TAppendRunEnd::operator()(TAppendRun* run) const noexcept { delete run; }

bool TDataCursor::BeginAppendRun() {
  if (append_run_ != nullptr || table_ == nullptr || Session().SessionType() == stRemote ||
      !table_->TransactionActive() || table_->HasOpenBlobFile() || table_->GetBlobFieldCount() > 0) {
    return false;
  }
  append_run_.reset(new TAppendRun(*table_));
  return true;
}

void TDataCursor::EndAppendRun() noexcept { append_run_.reset(); }

// Requires the write lock (PostUpdate).
// Puts an appended record's bytes in its slot and counts it, keeping the
// table's last record ID ahead of one given by the caller.
void TDataCursor::FillAppendedRecord(TRecord& record, const std::uint8_t* buffer) {
  FillAppendedImage(record.GetBuffer(), record.RecordNumber(), record.RecordLength(), buffer);
  record.SetModified(true);
}

void TDataCursor::FillAppendedImage(std::uint8_t* image, std::uint32_t number, std::uint16_t length,
                                    const std::uint8_t* buffer) {
  TDataFile& data = table_->DataFile();
  const std::uint32_t id = GetRecordId(buffer);
  if (suppress_auto_inc_ && id > data.GetLastRecordID()) data.SetLastRecordID(id);
  // The ID given to the buffer is the one the counter hands out next.
  if (!suppress_auto_inc_) data.GetNextRecordID();
  TRecord::FillNewImage(image, length, number, id, buffer);
  table_->IncActiveRecordCount();
}

void TDataCursor::ShowAppended(const std::uint8_t* image, std::uint16_t length, std::uint32_t n) {
  // The record, and zeros past it (calculated fields).
  const std::size_t shown = std::min<std::size_t>(record_buffer_size_, length);
  std::memcpy(current_record_->GetBuffer(), image, shown);
  std::memset(current_record_->GetBuffer() + shown, 0, record_buffer_size_ - shown);
  if (has_calculated_fields_) CalculateFields(current_record_->GetBuffer());
  position_.PhysicalRecordNo = n;
}

bool TDataCursor::PostAppend(std::uint8_t* buffer, std::uint32_t n, const TKeptKeys& keys) {
  KURA_ASSERT(open_mode_.Exclusive || table_->MayChangeFiles());
  // Inside a run the run's undo covers the append.
  if (append_run_ != nullptr) return PostAppendUndone(buffer, n, keys, append_run_->Records);
  TUpdateUndo undo(*table_);
  return PostAppendUndone(buffer, n, keys, undo.Records());
}

bool TDataCursor::PostAppendUndone(std::uint8_t* buffer, std::uint32_t n, const TKeptKeys& keys,
                                   TRecordUndo& records) {
  TDataFile& data = table_->DataFile();
  for (std::uint8_t i = 0; i < keys.Indexes.Count; ++i) {
    UseIndexSlot(keys.Indexes.Slots[i]);
    InsertKey(keys.Key(i), n);
  }
  UseIndexSlot(kRecordIdIndexSlot);
  const bool at_end = n == data.GetPhysicalRecordCount() + 1;
  // The record-ID keys are built whole (BuildRecordIdKey): the buffers
  // need no zeroing first.
  TKey new_key;
  BuildRecordIdKey(buffer, buffer, new_key.data());
  // A run's record at the file's end is held apart from the cache until the
  // commit writes it or a read settles it: no cached record is evicted
  // for it, nor collected and copied at the commit.
  if (append_run_ != nullptr && at_end && data.GetNextFreeRecordNumber() == n &&
      table_->GetBlobFieldCount() == 0) {
    std::uint8_t* image = data.AppendHeldRecord();
    // As the allocation of the slot at the end: no deleted record follows.
    data.SetDeletedChainHead(0);
    records.KeepAppended(n);
    InsertKey(new_key.data(), n);
    FillAppendedImage(image, n, data.GetRecordLength(), buffer);
    AddRecordTextWords(image);
    ShowAppended(image, data.GetRecordLength(), n);
    FlushChanges({.DataChanged = true, .IndexChanged = true});
    return false;
  }
  TRecord* allocated = nullptr;
  table_->AllocateRecord(nullptr, allocated);
  TPin<TRecord> record(allocated);
  if (record->RecordNumber() != n) RaiseCursorError(KURA_FILECORRUPT);
  records.Keep(*record);
  if (at_end) {
    InsertKey(new_key.data(), n);
  } else {
    TKey key;
    BuildRecordIdKey(record->GetBuffer(), record->GetBuffer(), key.data());
    ReplaceKey(key.data(), new_key.data(), n);
  }
  FillAppendedRecord(*record, buffer);
  AddRecordTextWords(record->GetBuffer());
  bool blob_written = false;
  if (table_->GetBlobFieldCount() > 0) blob_written = PostRecordBlobs(*this, record->GetBuffer());
  ShowAppended(record->GetBuffer(), record->RecordLength(), n);
  record.Reset();
  // The flush belongs to the change: what it wrote before failing is
  // written over with the images put back.
  FlushChanges({.DataChanged = true, .IndexChanged = true, .BlobChanged = blob_written});
  return blob_written;
}

// ---------------------------------------------------------------------------
// Modify

void TDataCursor::ModifyRecord(std::uint8_t* buffer, TModifyOptions options) {
  CheckWritable();
  ValidateRecord(buffer);
  access_->ModifyRecord(buffer, options);
}

void TDataCursor::ForEachKeyChange(
    const std::uint8_t* buffer,
    TPostingStep<void(const std::uint8_t* new_key, const std::uint8_t* old_key)> visit) {
  for (std::uint8_t i = 0; i < kept_keys_.Indexes.Count; ++i) {
    UseIndexSlot(kept_keys_.Indexes.Slots[i]);
    visit(kept_keys_.Key(i), kept_old_keys_.Key(i));
  }
  if (suppress_auto_inc_) {
    TKey new_key{};
    TKey old_key{};
    UseIndexSlot(kRecordIdIndexSlot);
    BuildRecordIdKey(CurrentRecord(), buffer, new_key.data());
    BuildRecordIdKey(CurrentRecord(), CurrentRecord(), old_key.data());
    visit(new_key.data(), old_key.data());
  }
}

// Requires the write lock (PostUpdate).
bool TDataCursor::PostModify(const std::uint8_t* buffer, std::uint32_t n, bool& index_changed) {
  KURA_ASSERT(open_mode_.Exclusive || table_->MayChangeFiles());
  TDataFile& data = table_->DataFile();
  TUpdateUndo undo(*table_);
  if (suppress_auto_inc_ && GetRecordId(buffer) > data.GetLastRecordID()) {
    data.SetLastRecordID(GetRecordId(buffer));
  }
  auto replace_key = [&](const std::uint8_t* new_key, const std::uint8_t* old_key) {
    if (std::memcmp(new_key, old_key, GetKeyLength()) == 0) return;
    ReplaceKey(old_key, new_key, n);
    index_changed = true;
  };
  ForEachKeyChange(buffer, replace_key);
  const bool words_changed = UpdateRecordTextWords(buffer, CurrentRecord());
  if (!index_changed) index_changed = words_changed;
  std::uint8_t* current = current_record_->GetBuffer();
  const std::size_t length = std::min<std::size_t>(record_buffer_size_, table_->GetRecordLength());
  std::memcpy(current + kRecordHeaderSize, buffer + kRecordHeaderSize, length - kRecordHeaderSize);
  SetRecordId(current, GetRecordId(buffer));
  bool blob_written = false;
  if (table_->GetBlobFieldCount() > 0) blob_written = PostRecordBlobs(*this, current);
  TPin<TRecord> record = CachedRecord(*table_, n);
  undo.Keep(*record);
  std::memcpy(record->GetBuffer() + kRecordHeaderSize, current + kRecordHeaderSize,
              length - kRecordHeaderSize);
  record->SetRecordID(GetRecordId(current));
  record->SetModified(true);
  record.Reset();
  if (has_calculated_fields_) CalculateFields(current);
  FlushChanges(
      {.DataChanged = true, .IndexChanged = index_changed, .BlobChanged = blob_written});
  return blob_written;
}

// ---------------------------------------------------------------------------
// Delete

void TDataCursor::DeleteRecord(std::uint8_t* buffer, bool reposition) {
  CheckWritable();
  access_->DeleteRecord(buffer, reposition);
}

// Requires the write lock (PostUpdate).
bool TDataCursor::PostDelete(std::uint32_t n) {
  KURA_ASSERT(open_mode_.Exclusive || table_->MayChangeFiles());
  TUpdateUndo undo(*table_);
  std::uint8_t* current = current_record_->GetBuffer();
  TKey key{};
  for (const std::uint8_t slot : KeptIndexes()) {
    UseIndexSlot(slot);
    BuildKeyFromRecord(current, key.data());
    RemoveKey(key.data());
  }
  UseIndexSlot(kRecordIdIndexSlot);
  TKey deleted_key{};
  BuildRecordIdKey(current, current, key.data());
  BuildRecordIdKey(current, current, deleted_key.data());
  deleted_key[0] = 1;
  ReplaceKey(key.data(), deleted_key.data(), n);
  table_->DecActiveRecordCount();
  bool blob_written = false;
  if (table_->GetBlobFieldCount() > 0) {
    EmptyRecordBlobs(current);
    RemoveRecordTextWords(current);
    blob_written = PostRecordBlobs(*this, current);
  } else {
    RemoveRecordTextWords(current);
  }
  TPin<TRecord> record = CachedRecord(*table_, n);
  undo.Keep(*record);
  const std::size_t length = std::min<std::size_t>(record_buffer_size_, table_->GetRecordLength());
  std::memcpy(record->GetBuffer() + kRecordHeaderSize, current + kRecordHeaderSize,
              length - kRecordHeaderSize);
  table_->DeleteRecord(record.get());
  record->SetModified(true);
  std::memcpy(current, record->GetBuffer(), kRecordHeaderSize);
  record.Reset();
  FlushChanges({.DataChanged = true, .IndexChanged = true, .BlobChanged = blob_written});
  return blob_written;
}

}  // namespace kura
