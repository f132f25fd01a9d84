// The local side of a cursor: the cursor works on the table's files itself.
// What a remote cursor asks the server for has nothing to do here.

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/file_handler.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/name_text.h"
#include "engine/foundation/programming_error.h"
#include "engine/foundation/record_id.h"
#include "engine/foundation/records_bitmap.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/cursor_filter_set.h"
#include "engine/storage/cursor/cursor_walk.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"
#include "engine/storage/files/record.h"
#include "engine/storage/maintenance/table_create.h"
#include "engine/storage/maintenance/table_files.h"
#include "engine/storage/cursor/cursor_table_optimize.h"
#include "engine/storage/cursor/cursor_restructure_work.h"
#include "engine/storage/cursor/cursor_repair_work.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/table/table_file_names.h"
#include "engine/storage/table/text_index_params_store.h"

namespace kura {
namespace {

// Every public reading operation runs between the read synchronisation and
// the release of the read lock, also when it fails.
class TReadFrame {
 public:
  explicit TReadFrame(TCursorSync& sync) : sync_(sync) { sync_.SyncBeforeRead(); }
  ~TReadFrame() noexcept(false) {
    if (std::uncaught_exceptions() > exceptions_) {
      // The failure already on its way is the one to report.
      DropFailure([&] {
        sync_.EndRead();
      });
    } else {
      sync_.EndRead();
    }
  }
  TReadFrame(const TReadFrame&) = delete;
  TReadFrame& operator=(const TReadFrame&) = delete;

 private:
  TCursorSync& sync_;
  int exceptions_ = std::uncaught_exceptions();
};

// TReadFrame for the reads a walk makes once per record: the same steps,
// but the normal path asks nothing about exceptions under way.
template <class Read>
std::uint16_t ReadInFrame(TCursorSync& sync, Read&& read) {
  sync.SyncBeforeRead();
  std::uint16_t result = 0;
  try {
    result = read();
  } catch (...) {
    // The failure already on its way is the one to report.
    DropFailure([&] {
      sync.EndRead();
    });
    throw;
  }
  sync.EndRead();
  return result;
}

// A record number as the record bitmaps count.
std::int32_t BitmapNumber(std::uint32_t n) { return static_cast<std::int32_t>(n); }

// Makes the bitmap cover records 1 to n; records it did not cover before
// start clear (the buffer may hold bits of an earlier, larger size).
void GrowBitmap(TRecordsBitmap& bitmap, std::int32_t n) {
  const std::int32_t known = bitmap.RecordCount();
  if (known >= n) return;
  bitmap.SetSize(n);
  if (known == 0) {
    bitmap.ClearAll();
    return;
  }
  for (std::int32_t r = known + 1; r <= n; ++r) bitmap.ClearBit(r);
}

// Marks a build under way and clears the mark also when the build fails.
class TBuildMark {
 public:
  explicit TBuildMark(bool& flag) : flag_(flag) { flag_ = true; }
  ~TBuildMark() { flag_ = false; }
  TBuildMark(const TBuildMark&) = delete;
  TBuildMark& operator=(const TBuildMark&) = delete;

 private:
  bool& flag_;
};

}  // namespace

class TLocalCursorAccess final : public TCursorAccess {
 public:
  explicit TLocalCursorAccess(TDataCursor& cursor) : c_(cursor) {}

  bool Remote() const override { return false; }
  TBlobValueStore& BlobValues() override { return BlobChainStore(); }
  std::int64_t ServerEngineVersion() const override { return 0; }

  void Attach(bool) override {}
  void Detach() override {}
  void Open(bool) override {
    // An index file that is made again at this open but does not get every
    // record's key would pass for sound at the next open. When the open
    // fails it goes, so that the next open makes it and rebuilds it again.
    bool index_was_missing = false;
    if (!c_.TableOpenHere()) {
      TFileHandler index;
      c_.PrepareTableFileHandler(index, kTableIndexExtension);
      index_was_missing = !index.FileExists();
    }
    try {
      c_.OpenSharedTable();
      c_.OpenLocal();
    } catch (...) {
      // The error that stopped the open is the one to report.
      DropFailure([&] {
        c_.Close(true);
      });
      if (index_was_missing) c_.DeleteIndexFile();
      throw;
    }
  }
  void Close(TFirstError& first) override {
    // Unposted BLOB changes go with the cursor.
    c_.FreeAllBlobs({.All = true, .NoRequest = true});
    first.Run([&] { c_.ReleaseOpenState(); });
    if (c_.text_params_modified_) first.Run([&] { c_.SaveTextIndexParams(); });
  }
  std::unique_ptr<TDataCursor> Clone() override {
    c_.SyncBeforeRead();
    auto clone = std::make_unique<TDataCursor>(c_.directory_);
    TFirstError first;
    first.Run([&] {
      c_.GiveOpenSettingsTo(*clone);
      // The table is open and its password known: the clone asks nobody.
      clone->Open();
      clone->AssignFieldDefs(c_.fields_, kAssignedFieldLimit);
      clone->SetActiveIndexNumber(c_.index_position_.ActiveIndexNumber);
      if (c_.range_active_) {
        clone->StoreRangeStartKey(c_.range_start_key_.get());
        clone->StoreRangeEndKey(c_.range_end_key_.get());
        clone->MarkRangeActive();
      }
      for (const auto& filter : c_.filters_.Filters()) {
        TExpTreeHolder tree(CopyExpressionTree(filter->Expression));
        TFilter* handle = nullptr;
        clone->AddFilter({.Tree = tree.get(),
                          .OwnsTree = true,
                          .Callback = filter->Callback,
                          .CallbackData = filter->CallbackData},
                         handle,
                         {.CostChecks = filter->CostChecks != 0,
                          .EstimateCounts = filter->EstimateCounts != 0,
                          .AfterOtherFilters = filter->AfterOtherFilters != 0});
        static_cast<void>(tree.release());
        handle->Active = filter->Active;
      }
      clone->UpdateFilteringState();
      clone->RefreshRange();
      // The clone finds this cursor's record through its key (its record in
      // record order), with this cursor's flags.
      c_.RememberBookmark();
      clone->bookmark_ = c_.bookmark_;
      clone->bookmark_key_ = c_.bookmark_key_;
      clone->bookmark_index_ = c_.bookmark_index_;
      clone->MoveToSavedBookmark();
      clone->ReadCurrentRecord(kReadForward);
    });
    first.Run([&] { c_.EndRead(); });
    if (first.Failed()) clone.reset();
    first.Rethrow();
    return clone;
  }
  void Refresh() override {
    c_.BeforeRead();
    if (!c_.TCursorSync::BeginRead()) {
      c_.RememberBookmark();
      c_.RefreshRange();
      c_.MoveToSavedBookmark();
    }
    c_.EndRead();
  }
  void SuppressAutoInc(bool) override {}

  // ---- Position and reading: the cursor's own walk of the index pages
  // (or the records, in record order) between read frames ----
  std::uint32_t GetRecordNumber() const override {
    const TCursorPosition& position = c_.position_;
    // A bulk fill shows its records in the order they came.
    if (c_.UsesRecordOrder() || c_.InBulkFill()) return position.RecordNumber;
    if (position.RecordNumber < 1) return 0;
    return position.RecordNumber - c_.range_start_ + 1;
  }
  std::uint32_t GetPhysicalRecordNumber() const override {
    const TCursorPosition& position = c_.position_;
    if (c_.UsesRecordOrder() || c_.InBulkFill()) return position.PhysicalRecordNo;
    const TPage* page = c_.current_page_.get();
    if (position.RecordNumber == 0 || page == nullptr || page->EntryCount() == 0) return 0;
    return page->GetNumber(std::clamp<std::uint32_t>(position.CurrentEntry, 1, page->EntryCount()));
  }
  std::uint32_t GetRecordCount() const override {
    if (c_.InBulkFill()) return c_.table_->GetPhysicalRecordCount();
    if (c_.Filtering()) return c_.filters_.VisibleCount();
    const std::uint32_t start = c_.range_start_;
    const std::uint32_t end = c_.range_end_;
    if (start >= 1 && end >= 1 && end + 1 >= start) return end - start + 1;
    return 0;
  }
  void SetToBegin() override {
    TReadFrame frame(c_);
    c_.SeekFirst();
    c_.MoveBy(-1);
    c_.ReadCurrentRecord(kReadForward);
  }
  void SetToEnd() override {
    // Where a bulk fill's next record goes: no page is read for it.
    if (c_.InBulkFill()) {
      c_.ClearPosition();
      c_.position_.AtBeginning = false;
      return;
    }
    TReadFrame frame(c_);
    c_.SeekLast();
    c_.MoveBy(1);
    c_.ReadCurrentRecord(kReadBackward);
  }
  bool SetToRecNo(std::uint32_t n) override {
    TReadFrame frame(c_);
    c_.SeekRecordNumber(n);
    c_.ReadCurrentRecord(kReadForward);
    return c_.GetRecordNumber() == n && !c_.position_.AtBeginning && !c_.position_.AtEnd;
  }
  std::uint16_t GetNextRecord(std::uint8_t* buffer) override {
    return ReadInFrame(c_, [&] { return c_.ReadNeighbour(true, buffer); });
  }
  std::uint16_t GetPriorRecord(std::uint8_t* buffer) override {
    return ReadInFrame(c_, [&] { return c_.ReadNeighbour(false, buffer); });
  }
  std::uint16_t GetCurRecord(std::uint8_t* buffer, bool lock) override {
    // A bulk fill shows the record it appended last, as it keeps it.
    if (c_.InBulkFill() && !lock) {
      if (const std::uint16_t end = EndOfData(buffer); end != 0) return end;
      if (buffer != nullptr) c_.CopyCurrentRecord(buffer);
      return 0;
    }
    TReadFrame frame(c_);
    const TCursorPosition& position = c_.position_;
    const bool on_record = !position.AtBeginning && !position.AtEnd;
    if (lock && on_record) {
      const bool pessimistic = c_.Session().LockProtocol() == lpPessimistic;
      if (pessimistic) c_.LockCurrentRecord();
      c_.ReadCurrentRecord(kReadForward);
      if (!c_.open_mode_.Exclusive && buffer != nullptr &&
          std::memcmp(c_.CurrentRecord(), buffer, c_.record_buffer_size_) != 0) {
        if (pessimistic) c_.UnlockCurrentRecord();
        RaiseEngineError(KURA_KEYORRECDELETED,
                         {.database = c_.DatabaseName(), .table = c_.table_name_});
      }
    }
    if (const std::uint16_t end = EndOfData(buffer); end != 0) return end;
    const bool read = c_.ReadCurrentRecord(kReadForward);
    if (const std::uint16_t end = EndOfData(buffer); end != 0) return end;
    if (!read) return c_.EndOfDataResult(KURA_NOCURRREC, buffer);
    if (buffer != nullptr) c_.CopyCurrentRecord(buffer);
    return 0;
  }
  std::uint16_t CloneCurRecord(std::uint8_t* buffer) override {
    TReadFrame frame(c_);
    if (c_.position_.AtBeginning && c_.position_.AtEnd) return KURA_NOCURRREC;
    c_.ReadCurrentRecord(kReadForward);
    c_.ClearRecordBuffer(buffer);
    const std::uint8_t* source = c_.CurrentRecord();
    const std::size_t record_size = c_.record_buffer_size_;
    for (std::size_t i = 0; i < c_.fields_.size(); ++i) {
      const TFieldDescriptor& desc = c_.fields_[i].Desc;
      // The record ID is the record's own: a copy takes a new one unless the
      // cursor keeps the values it is given.
      if (IsAutoIncField(desc) || source[desc.Offset] == 0) continue;
      // A BLOB belongs to one record; sharing its reference would let an edit
      // of either record change or free the other's data. The copy gets a
      // BLOB of its own.
      if (desc.FieldType == kFieldTypeBlob) {
        c_.CloneBlobField(static_cast<std::uint16_t>(c_.restructuring_ ? desc.FieldNumber : i + 1),
                          source, buffer);
        continue;
      }
      const std::size_t size = std::min<std::size_t>(
          1u + desc.PhysicalSize, record_size - std::min<std::size_t>(desc.Offset, record_size));
      std::memcpy(buffer + desc.Offset, source + desc.Offset, size);
    }
    if (c_.suppress_auto_inc_) TDataCursor::SetRecordId(buffer, TDataCursor::GetRecordId(source));
    return 0;
  }
  std::uint16_t ReadRecordBlock(std::uint32_t& count, std::uint8_t* block) override {
    TReadFrame frame(c_);
    for (std::uint32_t i = 1; i <= count; ++i) {
      std::uint8_t* slot = block + std::size_t{i - 1} * c_.record_buffer_size_;
      if (c_.ReadNeighbour(true, slot) == KURA_EOF) {
        count = i - 1;
        return KURA_EOF;
      }
    }
    return 0;
  }
  void ScanRecords(TFunctionRef<void(const std::uint8_t* record)> visit) override {
    TReadFrame frame(c_);
    c_.ScanTableRecords(visit);
  }

  // ---- Keys, ranges and bookmarks: searched in the cursor's own index
  // pages, each between the read synchronisation and the end of the read ----
  bool FindKey(bool key_buffer, const std::uint8_t* source, std::int32_t field_count,
               bool nearest, std::uint8_t partial_length, std::uint8_t* record) override {
    c_.SyncBeforeRead();
    bool found = false;
    TFirstError first;
    first.Run([&] {
      if (source == nullptr) return;
      std::array<std::uint8_t, kCursorKeyBufferSize> key{};
      c_.MakeSourceKey(key_buffer, source, key.data());
      const TIndexDescriptor index =
          c_.table_->GetIndexDescriptor(c_.index_position_.ActiveIndexNumber);
      const bool whole = index.Unique != 0 &&
                         (field_count <= 0 || field_count >= index.KeyFieldCount) &&
                         !(field_count == 0 && partial_length > 0);
      if (whole) {
        found = c_.SeekKey(key.data(), {.Nearest = nearest});
      } else {
        // The padded key is no stored key (the record ID part is padded too),
        // so the search by a leading part always lands on the nearest key.
        const std::uint16_t leading =
            c_.PadSearchKey(key.data(), field_count, partial_length, false);
        c_.SeekKey(key.data(), {.Nearest = true});
        found = c_.GetRecordCount() > 0 && c_.position_.RecordNumber != 0 &&
                c_.CompareKeys(c_.GetCurrentKey(), key.data(), leading) == 0;
      }
      if (c_.position_.AtEnd && !c_.position_.AtBeginning) c_.SeekLast();
      // A search lands anywhere: the records after the one found are seldom
      // wanted next, and a walk from here reads ahead from its first step.
      c_.ReadCurrentRecord(kReadForward, false);
      if (record != nullptr) c_.CopyCurrentRecord(record);
    });
    first.Run([&] { c_.EndRead(); });
    first.Rethrow();
    return found;
  }
  void SetRange(bool key_buffer, const std::uint8_t* start, std::int32_t start_count,
                const std::uint8_t* end, std::int32_t end_count) override {
    c_.SyncBeforeRead();
    TFirstError first;
    first.Run([&] {
      const TIndexDescriptor index =
          c_.table_->GetIndexDescriptor(c_.index_position_.ActiveIndexNumber);
      // A unique index given its whole key takes it as it is; otherwise the
      // leading fields are padded so that both ends take in every key that
      // shares them.
      const auto used_whole = [&](std::int32_t count) {
        return index.Unique != 0 && (count <= 0 || count >= index.KeyFieldCount);
      };
      std::array<std::uint8_t, kCursorKeyBufferSize> key{};
      // Without a source the end is open: the lowest (highest) key there is.
      const auto make_key = [&](const std::uint8_t* source, std::int32_t count, bool high) {
        if (source == nullptr) {
          key.fill(high ? 0xFF : 0x00);
          return;
        }
        c_.MakeSourceKey(key_buffer, source, key.data());
        if (!used_whole(count)) c_.PadSearchKey(key.data(), count, 0, high);
      };
      make_key(start, start_count, false);
      c_.StoreRangeStartKey(key.data());
      make_key(end, end_count, true);
      c_.StoreRangeEndKey(key.data());
      c_.MarkRangeActive();
      c_.RefreshRange();
      c_.Resynchronise();
    });
    first.Run([&] { c_.EndRead(); });
    first.Rethrow();
  }
  void ResetRange() override {
    c_.SyncBeforeRead();
    TFirstError first;
    first.Run([&] {
      c_.ClearRange();
      c_.RefreshRange();
      c_.Resynchronise();
    });
    first.Run([&] { c_.EndRead(); });
    first.Rethrow();
  }
  const std::uint8_t* GetCurrentKey() const override {
    const TPage* page = c_.current_page_.get();
    if (page == nullptr || page->EntryCount() == 0) {
      c_.table_->IndexFile().RaiseIndexError(KURA_INDEXCORRUPT);
    }
    return page->GetKey(
        std::clamp<std::uint32_t>(c_.position_.CurrentEntry, 1, page->EntryCount()));
  }
  void GetBookmarkKey(std::uint8_t* bookmark, std::uint16_t length) const override {
    const TCursorPosition& position = c_.position_;
    const TPage* page = c_.current_page_.get();
    const std::uint32_t entry = position.CurrentEntry;
    if (page != nullptr && entry >= 1 && entry <= page->EntryCount() && !position.AtBeginning &&
        !position.AtEnd) {
      std::memcpy(bookmark, page->GetKey(entry), length);
    }
  }
  bool SetToBookmark(const std::uint8_t* bookmark, bool keep_flags, bool lock_held) override {
    if (!lock_held) c_.SyncBeforeRead();
    bool result = false;
    TFirstError first;
    first.Run([&] {
      // The bookmark is searched like any position: only among the records the
      // cursor shows (its range and filters), the nearest one when it is gone.
      if (c_.UsesRecordOrder()) {
        c_.SetPhysicalPosition(static_cast<std::int32_t>(GetU32(bookmark)));
      } else {
        c_.SeekKey(bookmark, {.Nearest = true, .KeepFlags = keep_flags});
      }
      c_.ReadCurrentRecord(kReadForward);
      if (keep_flags) {
        result = true;
        return;
      }
      std::vector<std::uint8_t> here(std::max<std::uint16_t>(c_.BookmarkLength(), 4));
      c_.GetBookmark(here.data());
      result = c_.CompareBookmarks(here.data(), bookmark) == 0;
    });
    first.Run([&] { c_.EndRead(); });
    first.Rethrow();
    return result;
  }
  std::uint16_t SetToCursor(TDataCursor& other) override {
    c_.SyncBeforeRead();
    std::uint16_t result = KURA_NONE;
    TFirstError first;
    first.Run([&] {
      if (c_.UsesRecordOrder()) {
        const std::uint32_t p = other.GetPhysicalRecordNumber();
        c_.SetPhysicalPosition(static_cast<std::int32_t>(p));
        if (c_.position_.PhysicalRecordNo != p) result = KURA_RECNOTFOUND;
      } else {
        // The other cursor's record, found by its key in this cursor's index
        // (whatever index the other cursor walks).
        std::array<std::uint8_t, kCursorKeyBufferSize> key{};
        c_.BuildKeyFromRecord(other.CurrentRecord(), key.data());
        // A search outside the range moves to its end even when it finds
        // nothing: the cursor goes back to where it stood.
        c_.RememberBookmark();
        if (!c_.SeekKey(key.data(), {.Nearest = false})) {
          result = KURA_RECNOTFOUND;
          c_.MoveToSavedBookmark();
        }
      }
      c_.ReadCurrentRecord(kReadForward);
    });
    first.Run([&] { c_.EndRead(); });
    first.Rethrow();
    return result;
  }
  // A table nobody else can change takes no read lock.
  void ReadLockTable() override {
    if (c_.open_mode_.Exclusive || c_.table_->ReadOnlyAttribute()) return;
    c_.ReadLockAForCursor();
  }
  void ReadUnlockTable() override {
    if (c_.open_mode_.Exclusive || c_.table_->ReadOnlyAttribute()) return;
    c_.table_->ReadUnlockA();
  }

  // ---- Editing: this side's checks and change inside the cursor's one
  // posting frame (PostUpdate) ----
  void AppendRecord(std::uint8_t* buffer, bool reposition) override {
    TDataCursor& c = c_;
    if (c.InBulkFill()) return c.AppendToBulkFill(buffer);
    const TCursorPosition position = c.position_;
    // Built by the checks with the record ID in place, inserted by the change.
    TDataCursor::TKeptKeys& keys = c.kept_keys_;
    TDataCursor::TPostingSteps steps;
    auto check = [&](std::uint32_t& n, bool& locked) {
      n = c.table_->DataFile().GetNextFreeRecordNumber();
      c.LockCurrentRecord(n);
      locked = !c.open_mode_.Exclusive && !c.table_->ReadOnlyAttribute();
      TDataFile& data = c.table_->DataFile();
      if (!c.suppress_auto_inc_) {
        TDataCursor::SetRecordId(buffer, NextRecordID(data.GetLastRecordID()));
      }
      // A given ID outside the counter's range would be taken for no record
      // (0), or wrap the counter so that it hands the ID out again.
      if (!IsStorableRecordID(TDataCursor::GetRecordId(buffer))) {
        c.RaiseCursorError(KURA_FLDLIMIT);
      }
      c.BuildKeptKeys(buffer, keys);
      if (!c.SkipsKeyChecks()) {
        for (std::uint8_t i = 0; i < keys.Indexes.Count; ++i) {
          c.UseIndexSlot(keys.Indexes.Slots[i]);
          // The change inserts the first key before any other change of the
          // trees: its check keeps the descent for that insert.
          const bool violates = i == 0 ? c.KeyViolatesBeforeInsert(keys.Key(i))
                                       : c.KeyViolates(keys.Key(i));
          if (violates) c.RaiseKeyViolation();
        }
        if (c.suppress_auto_inc_) {
          c.UseIndexSlot(kRecordIdIndexSlot);
          std::array<std::uint8_t, kCursorKeyBufferSize> key{};
          c.BuildRecordIdKey(buffer, buffer, key.data());
          if (c.KeyViolates(key.data())) c.RaiseKeyViolation();
        }
      }
    };
    auto change = [&](std::uint32_t n) { c.PostAppend(buffer, n, keys); };
    // The cursor shows the record it showed before.
    auto restore = [&] { c.position_ = position; };
    steps.Check = check;
    steps.Change = change;
    steps.Restore = restore;
    // A descent kept by the check and not used (a later check or the change
    // failed first) lets its pages go.
    struct TForgetKeptPath {
      TDataCursor& Cursor;
      ~TForgetKeptPath() { Cursor.index_position_.ForgetInsertPath(); }
    } forget{c};
    c.PostUpdate(steps, reposition);
  }
  void ModifyRecord(std::uint8_t* buffer, TModifyOptions options) override {
    const bool release_lock = options.ReleaseLock;
    const bool reposition = options.Reposition;
    TDataCursor& c = c_;
    const bool optimistic = c.Session().LockProtocol() == lpOptimistic;
    std::vector<std::uint8_t> before;
    if (optimistic) before.assign(c.CurrentRecord(), c.CurrentRecord() + c.record_buffer_size_);
    TDataCursor::TPostingSteps steps;
    auto check = [&](std::uint32_t& n, bool& locked) {
      if (!c.open_mode_.Exclusive) c.ReadCurrentRecord(kReadForward);
      n = c.EditedRecordNumber();
      if (optimistic && !c.open_mode_.Exclusive) {
        if (c.changed_by_other_ ||
            std::memcmp(c.CurrentRecord(), before.data(), before.size()) != 0) {
          c.changed_by_other_ = true;
          RaiseEngineError(KURA_KEYORRECDELETED,
                           {.database = c.DatabaseName(), .table = c.table_name_});
        }
        c.LockCurrentRecord(n);
        locked = !c.table_->ReadOnlyAttribute();
      }
      if (!c.suppress_auto_inc_) {
        TDataCursor::SetRecordId(buffer, TDataCursor::GetRecordId(c.CurrentRecord()));
      }
      if (c.suppress_auto_inc_ && !IsStorableRecordID(TDataCursor::GetRecordId(buffer))) {
        c.RaiseCursorError(KURA_FLDLIMIT);
      }
      c.BuildKeyChanges(buffer);
      if (!c.SkipsKeyChecks()) {
        auto check_key = [&](const std::uint8_t* new_key, const std::uint8_t* old_key) {
          if (std::memcmp(new_key, old_key, c.GetKeyLength()) != 0 && c.KeyViolates(new_key)) {
            c.RaiseKeyViolation();
          }
        };
        c.ForEachKeyChange(buffer, check_key);
      }
    };
    // CurrentRecord showed the change: after a failure the frame shows the
    // record as it is again.
    bool index_changed = false;
    auto change = [&](std::uint32_t n) { c.PostModify(buffer, n, index_changed); };
    auto stored = [&](std::uint32_t n) {
      if (release_lock && !optimistic && c.locked_record_ == n) c.UnlockCurrentRecord(n);
    };
    steps.Check = check;
    steps.Change = change;
    steps.Stored = stored;
    steps.UnlockBeforeShowing = true;
    steps.IndexChanged = &index_changed;
    c.PostUpdate(steps, reposition);
  }
  void DeleteRecord(std::uint8_t* buffer, bool reposition) override {
    TDataCursor& c = c_;
    TDataCursor::TPostingSteps steps;
    auto check = [&](std::uint32_t& n, bool& locked) {
      if (!c.open_mode_.Exclusive) c.ReadCurrentRecord(kReadForward);
      n = c.EditedRecordNumber();
      const bool held_here = !c.open_mode_.Exclusive && !c.table_->ReadOnlyAttribute() &&
                             c.table_->IsCursorLocked(n);
      if (!held_here) {
        if (!c.open_mode_.Exclusive &&
            std::memcmp(c.CurrentRecord(), buffer, c.record_buffer_size_) != 0) {
          RaiseEngineError(KURA_KEYORRECDELETED,
                           {.database = c.DatabaseName(), .table = c.table_name_});
        }
        c.LockCurrentRecord(n);
      } else {
        if (c.locked_record_ != n) {
          RaiseEngineError(KURA_RECLOCKFAILED,
                           {.database = c.DatabaseName(), .table = c.table_name_});
        }
        if (c.table_->GetBlobFieldCount() > 0) c.FreeAllBlobs({.All = true});
      }
      locked = !c.open_mode_.Exclusive && !c.table_->ReadOnlyAttribute();
    };
    auto change = [&](std::uint32_t n) { c.PostDelete(n); };
    steps.Check = check;
    steps.Change = change;
    steps.Deleted = true;
    c.PostUpdate(steps, reposition);
  }
  void LockRecord(std::uint32_t n) override { c_.LockRecordForCursor(n); }
  void UnlockingRecord(std::uint32_t, bool) override {}
  void FlushChanges(const TChangeFlush& flush) override {
    TDataTable& table = *c_.table_;
    if (!c_.open_mode_.Exclusive || flush.Always) {
      table.Flush({.ClearCaches = flush.ClearCaches,
                   .ForceDataHeader = flush.DataChanged,
                   .ForceIndexHeader = flush.IndexChanged,
                   .ForceBlobHeader = flush.BlobChanged});
    } else {
      // An exclusive table is written at close or at the end of a
      // transaction.
      if (flush.DataChanged) table.DataFile().MarkHeaderModified();
      if (flush.IndexChanged) table.IndexFile().MarkHeaderChanged();
      if (flush.BlobChanged && table.HasOpenBlobFile()) table.BlobFile().MarkHeaderChanged();
      if (!table.TransactionActive()) table.NoteUnflushedChange();
    }
    c_.SaveUpdateCounters();
  }
  void CancelRecord() override { CancelRecordHere(c_); }
  bool RestructuresByFieldId() const override { return true; }

  bool ServerDoesBlobs() const override { return false; }
  std::uint16_t OpenBlob(std::uint16_t field, std::uint8_t* record, std::uint8_t open_mode,
                         TBlobOpenOptions options, std::uint32_t& size, bool) override {
    c_.SyncBeforeRead();
    std::uint16_t code = 0;
    TFirstError first;
    first.Run([&] { code = c_.OpenBlobInOperation(field, record, open_mode, options, size); });
    first.Run([&] { c_.EndRead(); });
    first.Rethrow();
    return code;
  }
  bool KeepsTextIndex() const override { return true; }
  bool WorksOutVisibleRecords() const override { return true; }
  void BlobFreed(TBlobBuffer&, bool) override {}
  void FreeingAllBlobs(bool, bool) override {}
  void SavingBlobs(std::uint32_t) override {}

  // ---- Filters: the record bitmaps of each filter, of the range and of
  // what the cursor shows, worked out here and kept current record by record ----
  // A new filter's optimisation and bitmap.
  void FilterAdded(TFilter& filter, TExpToken* tree, std::uint8_t, bool estimate_counts,
                   bool cost_checks) override {
    if (tree != nullptr) {
      c_.SyncBeforeRead();
      TFirstError first;
      first.Run([&] {
        const TOpenMode& mode = c_.open_mode_;
        filter.OptimizeLevel = c_.OptimizeFilterNode(
            tree, {.EstimateCounts = estimate_counts,
                   .CostChecks = cost_checks && mode.QuerySource && !mode.ResultTable});
        c_.OrderAndConditions(tree);
      });
      first.Run([&] { c_.EndRead(); });
      first.Rethrow();
    }
    filter.Records = NewRecordsBitmap();
  }
  void ChangeFilters(const std::function<void()>& step) override {
    c_.SyncBeforeRead();
    TFirstError first;
    first.Run([&] {
      step();
      c_.ComputeVisibleRecords();
      c_.Resynchronise();
    });
    first.Run([&] { c_.EndRead(); });
    first.Rethrow();
  }
  void FilterActivated(TFilter* handle) override {
    if (handle == nullptr) return c_.RebuildFilters();
    c_.ComputeFilterRecords(*handle);
  }
  void FilterDeactivated(TFilter*) override {}
  void FilterDropping(TFilter*) override {}
  void FilterExpressionReplaced(TFilter& handle, TExpToken* tree) override {
    handle.OptimizeLevel = c_.OptimizeFilterNode(tree, {.EstimateCounts = false});
    if (handle.Active != 0) c_.ComputeFilterRecords(handle);
  }
  void AfterFailedActivation() override {
    try {
      c_.RefreshRange();
      c_.Resynchronise();
    } catch (const EKuraEngineError&) {
      c_.ClearPosition();
    }
  }
  void DropUnusedBitmaps() override {
    if (c_.Filtering()) return;
    c_.filters_.DropBitmaps();
  }
  void ComputeFilterRecords(TFilter& filter) override {
    TCursorFilterSet& filters = c_.filters_;
    if (filter.Active == 0 || filters.Building() || c_.computing_range_) return;
    if (filters.Visible().RecordCount() == 0) return c_.RebuildFilters();
    TBuildMark mark(filters.Building());
    RunRestarting([&] {
      if (c_.BuildCursorRecordsPass()) c_.ComputeFilterRecordsPass(filter);
    });
  }
  void RebuildFilters() override {
    TCursorFilterSet& filters = c_.filters_;
    if (filters.Building() || c_.computing_range_) return;
    TBuildMark mark(filters.Building());
    RunRestarting([&] {
      if (!c_.BuildCursorRecordsPass()) return;
      for (const auto& filter : filters.Filters()) {
        if (filter->Active != 0) c_.ComputeFilterRecordsPass(*filter);
      }
    });
  }
  void ComputeVisibleRecords() override {
    TCursorFilterSet& filters = c_.filters_;
    if (!c_.Filtering() || filters.Building() || c_.computing_range_) return;
    const std::int32_t count = BitmapNumber(c_.table_->GetPhysicalRecordCount());
    if (count == 0) {
      filters.Visible().SetSize(0);
      filters.SetVisibleCount(0);
      return;
    }
    // Nothing built yet for records the table now has.
    if (filters.Active().RecordCount() < count) c_.RebuildFilters();
    filters.CombineVisible();
  }
  void FilterRecordChanged(std::uint32_t r, const std::uint8_t* record) override {
    if (!c_.Filtering()) return;
    TCursorFilterSet& filters = c_.filters_;
    const std::int32_t n = BitmapNumber(r);
    const std::int32_t count = std::max(BitmapNumber(c_.table_->GetPhysicalRecordCount()), n);
    GrowBitmap(filters.Visible(), count);
    if (c_.range_active_ && !c_.UsesRecordOrder()) {
      TRecordsBitmap& range = filters.Range();
      GrowBitmap(range, count);
      std::array<std::uint8_t, kCursorKeyBufferSize> key{};
      c_.BuildKeyFromRecord(record, key.data());
      if (c_.RangeKeyBelowStart(key.data()) || c_.RangeKeyAboveEnd(key.data())) range.ClearBit(n);
      else range.SetBit(n);
    }
    GrowBitmap(filters.Active(), count);
    filters.Active().SetBit(n);
    bool earlier_pass = true;
    for (const auto& filter : filters.Filters()) {
      if (filter->Active == 0) continue;
      TRecordsBitmap& records = *filter->Records;
      GrowBitmap(records, count);
      // A filter that stands after the others tests only what passes them.
      // The record is stored already: a condition that cannot be evaluated
      // for it hides it rather than failing the update that stored it.
      bool passes = filter->AfterOtherFilters == 0 || earlier_pass;
      if (passes) {
        try {
          passes = filter->TestRecord(record, r);
        } catch (const EKuraEngineError&) {
          passes = false;
        }
      }
      if (passes) records.SetBit(n);
      else records.ClearBit(n);
      earlier_pass = earlier_pass && passes;
    }
  }
  void FilterRecordDeleted(std::uint32_t r) override {
    if (!c_.Filtering() || c_.table_->GetPhysicalRecordCount() == 0) return;
    c_.filters_.ClearDeletedRecord(BitmapNumber(r), c_.range_active_);
  }

  // The new index built from the stored records.
  // Requires an exclusive cursor (AddPrimaryIndex): the index is built in the
  // table's own index file.
  void AddPrimaryIndex(TIndexDescriptor&, bool) override {
    TDataTable& table = *c_.table_;
    KURA_ASSERT(table.MayChangeFiles());
    // Every record counts, not only those the cursor's range shows.
    if (!table.GetNoPrimaryIndex() && table.GetActiveRecordCount() > 0) {
      c_.BuildIndex(kPrimaryIndexSlot);
    } else {
      c_.LoadActiveIndexInfo();
    }
    // On index 0 the cursor may just have left record order.
    c_.RefreshRange();
    c_.SetToBegin();
  }
  void AddSecondaryIndex(TIndexDescriptor&, bool) override {
    if (c_.table_->GetActiveRecordCount() > 0) c_.BuildIndex(c_.GetIndexCount());
    c_.SetToBegin();
  }
  void DeleteIndex(std::uint8_t slot, std::string_view, bool remove) override {
    c_.DeleteIndexSlot(slot, remove);
    // From record order the primary index (or record order, without one) is
    // selected afresh, its range and order computed again whatever was
    // active before.
    c_.SetActiveIndexNumber(kRecordOrderIndex);
    c_.SetIndexName("");
    c_.SetToBegin();
  }
  void SetIndexName(std::string_view name) override {
    c_.SyncBeforeRead();
    TFirstError first;
    first.Run([&] {
      for (int slot = 0; slot <= c_.GetIndexCount(); ++slot) {
        if (!SameName(c_.table_->GetIndexDescriptor(slot).Name, name)) continue;
        c_.ReorderOn(static_cast<std::uint8_t>(slot));
        c_.active_index_info_.Name = name;
        return;
      }
      c_.ClearRange();
      RaiseEngineError(KURA_INVALIDINDEXNAME,
                       {.database = c_.DatabaseName(), .table = c_.table_name_, .index = name});
    });
    first.Run([&] { c_.EndRead(); });
    first.Rethrow();
  }

  // ---- Table operations: maintenance's workers on this cursor ----
  // The new table's text-index parameters, written by the close.
  void FinishCreate(const TDataCursor::TTableDefinition& definition) override {
    c_.language_id_ = definition.LanguageId;
    c_.sort_id_ = definition.SortId;
    TFileHandler blob;
    c_.PrepareTableFileHandler(blob, kTableBlobExtension);
    DropInheritedBlobFile(*c_.table_, blob);
    const TTextIndexParams params = TextIndexParamsForCreate(definition);
    c_.SetTextIndexParams(&params.StopWords, params.SpaceChars, params.IncludeChars);
    c_.SaveUpdateCounters();
  }
  void DeleteTable() override {
    c_.directory_->DeleteTable(c_.table_name_, c_.open_mode_.InMemory);
  }
  void RenameTable(std::string_view new_name) override {
    c_.directory_->RenameTable(c_.table_name_, new_name, {.InMemory = c_.open_mode_.InMemory});
  }
  void BackupTableFiles() override {
    c_.CheckTableFileName(c_.table_name_);
    c_.directory_->RenameTable(c_.table_name_, c_.table_name_,
                               {.InMemory = c_.open_mode_.InMemory, .ToBackup = true});
  }
  void BackupIndexFile() override { c_.table_->BackupIndexFile(); }
  void RestoreIndexFile(TIndexRestoreOptions options) override {
    c_.table_->RestoreIndexFile(options);
  }
  void EmptyTable() override {
    // The index file that keeps them is about to be emptied.
    if (!c_.text_params_loaded_) c_.LoadTextIndexParams();
    // A temporary result table is emptied and refilled at every execution
    // of its query: cutting its files each time costs more than the rows.
    EmptyOpenTableFiles(*c_.table_, c_.open_mode_.ResultTable && c_.open_mode_.Temporary,
                        c_.table_->ForcesBufferFlush());
    c_.text_params_modified_ = true;
    c_.RefreshRange();
    c_.position_ = {};
    c_.position_.AtBeginning = true;
  }
  void ReadClosedHeader(TDataHeaderImage& header) override {
    TFileHandler file;
    c_.PrepareTableFileHandler(file, kTableDataExtension);
    ReadClosedDataHeader(file, header);
  }
  void OptimizeTable(std::string_view index_name, TOptimizeOptions options) override {
    TTableOptimize(c_, index_name, options.NoBackup).Run();
  }
  void RestructureTable(TDataCursor::TRestructureDefinition& definition) override {
    TRestructureWork(c_, definition).Run();
  }
  bool RepairTable(const TRepairOptions& options) override {
    return TTableRepair::RunOn(c_, options);
  }
  bool LoadTextIndexParams() override {
    if (!c_.open_) return false;
    bool stored = false;
    const std::uint8_t remembered = c_.index_position_.ActiveIndexNumber;
    c_.SetActiveIndexNumber(kTextIndexSlot);
    TFirstError first;
    first.Run([&] {
      stored = ReadTextIndexParams(c_.table_->IndexFile(), c_.index_position_, c_.text_params_);
    });
    c_.SetActiveIndexNumber(remembered);
    // A page read from disk took the read lock.
    first.Run([&] { c_.EndRead(); });
    first.Rethrow();
    return stored;
  }
  void SaveTextIndexParams() override {
    // Written as any change of the table is: under the write lock, flushed
    // before the lock is given back.
    c_.WriteLockForCursor();
    const std::uint8_t remembered = c_.index_position_.ActiveIndexNumber;
    TFirstError first;
    first.Run([&] {
      c_.SetActiveIndexNumber(kTextIndexSlot);
      WriteTextIndexParams(c_.table_->IndexFile(), c_.index_position_, c_.text_params_);
      c_.table_->Flush();
    });
    c_.SetActiveIndexNumber(remembered);
    first.Run([&] { c_.table_->WriteUnlock(); });
    first.Rethrow();
    c_.text_params_modified_ = false;
  }

 private:
  // Before first and after last, or either end: the code the read gives
  // back (the buffer cleared), else 0.
  std::uint16_t EndOfData(std::uint8_t* buffer) const {
    const TCursorPosition& position = c_.position_;
    if (position.AtBeginning && position.AtEnd) return c_.EndOfDataResult(KURA_NOCURRREC, buffer);
    if (position.AtBeginning) return c_.EndOfDataResult(KURA_BOF, buffer);
    if (position.AtEnd) return c_.EndOfDataResult(KURA_EOF, buffer);
    return 0;
  }

  TDataCursor& c_;
};

void CancelRecordHere(TDataCursor& cursor) {
  if (cursor.Session().LockProtocol() == lpPessimistic) {
    // Only a lock this cursor holds is released: an insert that is
    // cancelled holds none.
    if (cursor.locked_record_ != 0) cursor.UnlockCurrentRecord(cursor.locked_record_);
  } else {
    cursor.changed_by_other_ = false;
  }
}

std::unique_ptr<TCursorAccess> MakeLocalCursorAccess(TDataCursor& cursor) {
  return std::make_unique<TLocalCursorAccess>(cursor);
}

}  // namespace kura
