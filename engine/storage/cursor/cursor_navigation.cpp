// The cursor's position in its visible records and everything that moves it
// or reads through it. In index order the position is a private copy of the
// current leaf page and an entry in it, so stepping to a neighbour costs one
// cached page lookup; logical record numbers come from the subtree counts.
// In record order it is a physical record number in the visible-records
// bitmap.

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/cursor_walk.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/record_layout.h"
#include "engine/storage/files/record.h"

namespace kura {

namespace {

std::int32_t Signed(std::uint32_t n) { return static_cast<std::int32_t>(n); }

}  // namespace

// ---------------------------------------------------------------------------
// Walking the leaves

bool TDataCursor::DescendWith(TLeafWalk& walk, TEntryChooser choose) {
  TIndexFile& file = table_->IndexFile();
  TPage* root = nullptr;
  bool changed = false;
  if (!file.GetRootPage(index_position_, root, changed)) {
    if (changed) throw TRestartWalk{};
    return false;
  }
  walk.Hold(root);
  walk.recno = 1;
  for (int level = 1;; ++level) {
    TPage& page = *walk.page;
    if (!page.IsLeaf() && !page.IsInternal()) file.RaiseIndexError(KURA_INDEXCORRUPT);
    if (page.EntryCount() == 0) {
      // Only an emptied root leaf has no entries: the index holds no key.
      if (level == 1 && page.IsLeaf()) return false;
      file.RaiseIndexError(KURA_INDEXCORRUPT);
    }
    std::uint32_t pos = 1;
    choose(page, pos, walk.recno);
    walk.entry = std::clamp<std::uint32_t>(pos, 1, page.EntryCount());
    if (page.IsLeaf()) return true;
    if (level >= kMaxIndexLevels) file.RaiseIndexError(KURA_INDEXCORRUPT);
    const std::uint32_t child_number = page.GetNumber(walk.entry);
    // The parent is let go before its child is read: a cache of a few pages
    // then keeps the root and gives up the parent's place instead.
    walk.Hold(nullptr);
    TPage* child = nullptr;
    if (!file.GetPage(index_position_, child_number, false, child)) throw TRestartWalk{};
    walk.Hold(child);
  }
}

bool TDataCursor::DescendFirst(TLeafWalk& walk) {
  return DescendWith(walk, [](const TPage& page, std::uint32_t& pos, std::uint32_t& running) {
    pos = page.FirstPosition(running);
  });
}

bool TDataCursor::DescendLast(TLeafWalk& walk) {
  return DescendWith(walk, [](const TPage& page, std::uint32_t& pos, std::uint32_t& running) {
    pos = page.LastPosition(running);
  });
}

bool TDataCursor::StepEntry(TLeafWalk& walk, bool forward) {
  TIndexFile& file = table_->IndexFile();
  if (forward ? walk.entry < walk.page->EntryCount() : walk.entry > 1) {
    walk.entry = forward ? walk.entry + 1 : walk.entry - 1;
    walk.recno = forward ? walk.recno + 1 : walk.recno - 1;
    return true;
  }
  const std::uint32_t next = forward ? walk.page->NextPage() : walk.page->PrevPage();
  if (next == 0) return false;
  TPage* page = nullptr;
  if (!file.GetPage(index_position_, next, false, page)) throw TRestartWalk{};
  walk.Hold(page);
  if (!page->IsLeaf() || page->EntryCount() == 0) file.RaiseIndexError(KURA_INDEXCORRUPT);
  walk.entry = forward ? 1 : page->EntryCount();
  walk.recno = forward ? walk.recno + 1 : walk.recno - 1;
  return true;
}

bool TDataCursor::EntryVisible(const TLeafWalk& walk) const {
  return !filters_.AnyActive() || filters_.Visible().GetBit(Signed(walk.Record()));
}

TDataCursor::TStepResult TDataCursor::StepVisible(TLeafWalk& walk, bool forward) {
  bool moved = false;
  for (;;) {
    if (!StepEntry(walk, forward)) return moved ? TStepResult::FailedMoved : TStepResult::FailedStill;
    moved = true;
    if (range_active_ &&
        (forward ? RangeKeyAboveEnd(walk.Key()) : RangeKeyBelowStart(walk.Key()))) {
      return TStepResult::FailedMoved;
    }
    if (EntryVisible(walk)) return TStepResult::Ok;
  }
}

bool TDataCursor::StepBackAfterFailure(TLeafWalk& walk, TStepResult step, bool forward) {
  if (!filters_.AnyActive()) {
    // Stepped onto a key outside the range: back onto the last one inside.
    return step != TStepResult::FailedMoved || StepEntry(walk, !forward);
  }
  // Stay only on a visible record that was not left.
  if (step == TStepResult::FailedStill && EntryVisible(walk)) return true;
  return StepVisible(walk, !forward) == TStepResult::Ok;
}

bool TDataCursor::LoadCurrentPage(TLeafWalk& walk) {
  if (position_.RecordNumber == 0 || position_.CurrentPageNumber == 0) return false;
  TIndexFile& file = table_->IndexFile();
  TPage* page = nullptr;
  if (!file.GetPage(index_position_, position_.CurrentPageNumber, false, page))
    throw TRestartWalk{};
  walk.Hold(page);
  if (!page->IsLeaf() || page->EntryCount() == 0) file.RaiseIndexError(KURA_INDEXCORRUPT);
  // The page may have lost entries since the position was stored.
  walk.entry = std::clamp<std::uint32_t>(position_.CurrentEntry, 1, page->EntryCount());
  walk.recno = position_.RecordNumber;
  return true;
}

void TDataCursor::StorePosition(const TLeafWalk& walk) {
  current_page_->Assign(*walk.page);
  position_.CurrentPageNumber = walk.page->PageNumber();
  position_.CurrentEntry = static_cast<std::uint16_t>(walk.entry);
  position_.RecordNumber = walk.recno;
  position_.PhysicalRecordNo = 0;
}

// ---------------------------------------------------------------------------
// Positioning routines

void TDataCursor::ClearPosition() {
  position_.RecordNumber = 0;
  position_.AtEnd = true;
  position_.AtBeginning = true;
  position_.CurrentPageNumber = 0;
  position_.CurrentEntry = 0;
  position_.PhysicalRecordNo = 0;
  if (current_page_ != nullptr) current_page_->Clear();
}

void TDataCursor::SeekFirst() {
  if (UsesRecordOrder()) {
    if (GetRecordCount() == 0) return ClearPosition();
    position_.AtBeginning = position_.AtEnd = false;
    std::int32_t r = 0;
    std::int32_t n = 0;
    filters_.Visible().FindNext(r, 1, n);
    position_.PhysicalRecordNo = static_cast<std::uint32_t>(r);
    position_.RecordNumber = static_cast<std::uint32_t>(n);
    return;
  }
  RunRestarting([&] { SeekEndPass(true); });
}

void TDataCursor::SeekLast() {
  if (UsesRecordOrder()) {
    if (GetRecordCount() == 0) return ClearPosition();
    position_.AtBeginning = position_.AtEnd = false;
    std::int32_t r = Signed(table_->GetPhysicalRecordCount()) + 1;
    std::int32_t n = Signed(filters_.VisibleCount()) + 1;
    filters_.Visible().FindPrior(r, 1, n);
    position_.PhysicalRecordNo = static_cast<std::uint32_t>(r);
    position_.RecordNumber = static_cast<std::uint32_t>(n);
    return;
  }
  RunRestarting([&] { SeekEndPass(false); });
}

void TDataCursor::SeekEndPass(bool first) {
  if (GetRecordCount() == 0) return ClearPosition();
  TLeafWalk walk(&table_->IndexFile());
  if (range_active_) {
    if (!DescendToRangeEnd(walk, first)) return ClearPosition();
    if (first ? RangeKeyAboveEnd(walk.Key()) : RangeKeyBelowStart(walk.Key())) {
      return ClearPosition();
    }
  } else if (!(first ? DescendFirst(walk) : DescendLast(walk))) {
    return ClearPosition();
  }
  if (!EntryVisible(walk) && StepVisible(walk, first) != TStepResult::Ok) return ClearPosition();
  StorePosition(walk);
  position_.AtBeginning = position_.AtEnd = false;
}

void TDataCursor::MoveBy(std::int32_t n) {
  if (n == 0) return;
  if (UsesRecordOrder()) {
    // Nothing shown: the empty state, as in index order.
    if (GetRecordCount() == 0) return ClearPosition();
    std::int32_t r = Signed(position_.PhysicalRecordNo);
    std::int32_t number = Signed(position_.RecordNumber);
    const bool forward = n > 0;
    const std::int32_t steps = forward ? n : -n;
    const bool reached = forward ? filters_.Visible().FindNext(r, steps, number)
                                 : filters_.Visible().FindPrior(r, steps, number);
    position_.PhysicalRecordNo = static_cast<std::uint32_t>(r);
    position_.RecordNumber = static_cast<std::uint32_t>(number);
    position_.AtBeginning = !reached && !forward;
    position_.AtEnd = !reached && forward;
    return;
  }
  RunRestarting([&] { MoveByPass(n); });
}

void TDataCursor::MoveByPass(std::int32_t n) {
  if (GetRecordCount() == 0) return ClearPosition();
  TLeafWalk walk(&table_->IndexFile());
  if (!LoadCurrentPage(walk)) return;
  bool at_beginning = position_.AtBeginning;
  bool at_end = position_.AtEnd;
  const bool forward = n > 0;
  for (std::int64_t left = forward ? n : -std::int64_t{n}; left > 0; --left) {
    const TStepResult step = StepVisible(walk, forward);
    if (step == TStepResult::Ok) {
      at_beginning = at_end = false;
      continue;
    }
    if (!StepBackAfterFailure(walk, step, forward)) return ClearPosition();
    at_end = forward;
    at_beginning = !forward;
    break;
  }
  StorePosition(walk);
  position_.AtBeginning = at_beginning;
  position_.AtEnd = at_end;
}

bool TDataCursor::SeekKey(const std::uint8_t* key, TSeekOptions options) {
  const bool at_beginning = position_.AtBeginning;
  const bool at_end = position_.AtEnd;
  const bool found = RunRestarting([&] { return SeekKeyPass(key, options.Nearest); });
  if (options.KeepFlags) KeepFlags(at_beginning, at_end);
  return found;
}

void TDataCursor::KeepFlags(bool at_beginning, bool at_end) {
  if (position_.RecordNumber == 0) return;
  if (at_beginning) {
    MoveBy(-1);
    if (!position_.AtBeginning) MoveBy(1);
  } else {
    position_.AtBeginning = false;
  }
  if (!at_end) {
    position_.AtEnd = false;
  } else {
    MoveBy(1);
    if (!position_.AtEnd) MoveBy(-1);
  }
}

bool TDataCursor::SeekKeyPass(const std::uint8_t* key, bool nearest) {
  if (GetRecordCount() == 0) {
    ClearPosition();
    return false;
  }
  const std::uint16_t length = GetKeyLength();
  TLeafWalk walk(&table_->IndexFile());
  bool rooted = false;
  if (range_active_) {
    if (RangeKeyBelowStart(key)) {
      SeekEndPass(true);
      return false;
    }
    if (RangeKeyAboveEnd(key)) {
      // Past the last record shown, as a search past the last key of the
      // index leaves the cursor: after the last, not on it.
      SeekEndPass(false);
      if (position_.RecordNumber != 0) position_.AtEnd = true;
      return false;
    }
    const std::uint8_t* limit = range_end_key_.get();
    rooted = DescendWith(walk, [&](const TPage& page, std::uint32_t& pos, std::uint32_t& running) {
      page.ScanForKey(index_position_, key, limit, nearest, pos, running);
    });
  } else {
    rooted = DescendWith(walk, [&](const TPage& page, std::uint32_t& pos, std::uint32_t& running) {
      page.FindKeyCounting(index_position_, key, nearest, pos, running);
    });
  }
  if (!rooted) {
    ClearPosition();
    return false;
  }
  const int landing = CompareKeys(walk.Key(), key, length);
  if (landing == 0 && EntryVisible(walk)) {
    StorePosition(walk);
    position_.AtBeginning = position_.AtEnd = false;
    return true;
  }
  // Not found: only a nearest search moves.
  if (!nearest) return false;
  bool at_end = false;
  if (landing < 0 || !EntryVisible(walk)) {
    const TStepResult step = StepVisible(walk, true);
    if (step != TStepResult::Ok) {
      at_end = true;
      if (!StepBackAfterFailure(walk, step, true)) {
        ClearPosition();
        return false;
      }
    }
  }
  StorePosition(walk);
  position_.AtBeginning = false;
  position_.AtEnd = at_end;
  return false;
}

void TDataCursor::SeekRecordNumber(std::uint32_t n) {
  if (UsesRecordOrder()) {
    if (GetRecordCount() == 0) return ClearPosition();
    if (n == 0) {
      // Nothing comes before the first record: before first.
      SeekFirst();
      position_.AtBeginning = true;
      return;
    }
    position_.AtBeginning = position_.AtEnd = false;
    std::int32_t r = 0;
    std::int32_t number = 0;
    if (!filters_.Visible().FindNext(r, Signed(n), number)) position_.AtEnd = true;
    position_.PhysicalRecordNo = static_cast<std::uint32_t>(r);
    position_.RecordNumber = static_cast<std::uint32_t>(number);
    return;
  }
  RunRestarting([&] { SeekRecordNumberPass(n); });
}

void TDataCursor::SeekRecordNumberPass(std::uint32_t n) {
  SeekEndPass(true);
  if (position_.RecordNumber == 0) return;
  const auto in_range = [&] {
    return std::int64_t{position_.RecordNumber} - range_start_ + 1;
  };
  if (in_range() > n) {
    position_.AtBeginning = true;
    position_.AtEnd = false;
    return;
  }
  SeekEndPass(false);
  if (in_range() < n) {
    position_.AtEnd = true;
    position_.AtBeginning = false;
    return;
  }
  // The index position asked for, counted from the start of the index.
  const std::uint64_t target = std::uint64_t{n} + range_start_ - 1;
  TLeafWalk walk(&table_->IndexFile());
  if (!DescendWith(walk, [&](const TPage& page, std::uint32_t& pos, std::uint32_t& running) {
        pos = 1;
        if (page.IsLeaf()) {
          const std::uint64_t entry = target >= running ? target - running + 1 : 1;
          pos = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry, page.EntryCount()));
          running += pos - 1;
          return;
        }
        while (pos < page.EntryCount() && running + page.GetCount(pos) <= target) {
          running += page.GetCount(pos);
          ++pos;
        }
      })) {
    return ClearPosition();
  }
  bool at_end = false;
  // Counts that fell short of the position: the next leaf holds it.
  if (walk.recno < target && !StepEntry(walk, true)) at_end = true;
  if (!EntryVisible(walk)) {
    // The first visible record at or after the position, else the last
    // one before it.
    bool found = false;
    while (StepEntry(walk, true)) {
      if (EntryVisible(walk)) {
        found = true;
        break;
      }
    }
    if (!found) {
      at_end = true;
      while (StepEntry(walk, false)) {
        if (EntryVisible(walk)) {
          found = true;
          break;
        }
      }
      if (!found) return ClearPosition();
    }
  }
  StorePosition(walk);
  position_.AtBeginning = false;
  position_.AtEnd = at_end;
}

void TDataCursor::SetPhysicalPosition(std::int32_t n) {
  if (!UsesRecordOrder() || n == 0) return;
  position_.AtBeginning = position_.AtEnd = false;
  const std::uint32_t count = table_->GetPhysicalRecordCount();
  position_.PhysicalRecordNo = n < 0 ? 1 : std::min(static_cast<std::uint32_t>(n), count);
  SnapToVisible();
  if (position_.PhysicalRecordNo != 0) {
    position_.RecordNumber = filters_.VisibleNumberOf(position_.PhysicalRecordNo);
  }
}

void TDataCursor::SnapToVisible() {
  if (GetRecordCount() == 0) return ClearPosition();
  std::int32_t r = Signed(position_.PhysicalRecordNo) - 1;
  std::int32_t unused = 0;
  if (filters_.Visible().FindNext(r, 1, unused)) {
    position_.PhysicalRecordNo = static_cast<std::uint32_t>(r);
    return;
  }
  r = Signed(position_.PhysicalRecordNo) + 1;
  if (filters_.Visible().FindPrior(r, 1, unused)) {
    position_.PhysicalRecordNo = static_cast<std::uint32_t>(r);
    return;
  }
  ClearPosition();
}

void TDataCursor::Resynchronise() {
  if (position_.RecordNumber == 0) {
    // Nothing was shown: show the records from before the first.
    SeekFirst();
    if (position_.RecordNumber != 0) position_.AtBeginning = true;
  } else if (UsesRecordOrder()) {
    // As a key search with kept flags does in index order: before first
    // (after last) stays so only while the record is the first (last) one
    // shown, so that a cursor shows a record it was put on.
    const bool at_beginning = position_.AtBeginning;
    const bool at_end = position_.AtEnd;
    SnapToVisible();
    if (position_.PhysicalRecordNo != 0) {
      position_.RecordNumber = filters_.VisibleNumberOf(position_.PhysicalRecordNo);
      KeepFlags(at_beginning, at_end);
    }
  } else {
    std::array<std::uint8_t, kCursorKeyBufferSize> key{};
    BuildKeyFromRecord(CurrentRecord(), key.data());
    SeekKey(key.data(), {.Nearest = true, .KeepFlags = true});
  }
  ReadCurrentRecord(kReadForward);
}

void TDataCursor::MoveToSavedBookmark() {
  // Copies: the reads below may remember a new bookmark.
  const TCursorPosition saved = bookmark_;
  std::vector<std::uint8_t> key = bookmark_key_;
  position_ = saved;
  if (saved.RecordNumber == 0) {
    // No record was shown (a cursor just opened, or an empty one): the flags
    // say all there is.
    if (current_page_ != nullptr) current_page_->Clear();
    return;
  }
  if (UsesRecordOrder()) {
    if (GetRecordCount() == 0) return ClearPosition();
    // A record that went (a delete of this cursor's own, or another
    // program's change) leaves the cursor in its gap, as a delete without
    // reposition does: the next read gives the record after it and the
    // prior read the one before, so a walk that deletes as it goes and
    // meets a commit or another program's change skips no record.
    if (!filters_.Visible().GetBit(Signed(saved.PhysicalRecordNo))) {
      position_.RecordNumber = filters_.VisibleNumberOf(saved.PhysicalRecordNo);
      return;
    }
    SnapToVisible();
    if (position_.PhysicalRecordNo == 0) return;
    position_.RecordNumber = filters_.VisibleNumberOf(position_.PhysicalRecordNo);
    KeepFlags(saved.AtBeginning, saved.AtEnd);
    return;
  }
  if (key.empty()) {
    ClearPosition();
    return;
  }
  if (bookmark_index_ != index_position_.ActiveIndexNumber || key.size() != GetKeyLength()) {
    // The key was taken in another index (the cursor switched since, or
    // an update made another index active meanwhile): the record it stood
    // on is found by its key in this one.
    key.assign(kCursorKeyBufferSize, 0);
    BuildKeyFromRecord(CurrentRecord(), key.data());
  }
  SeekKey(key.data(), {.Nearest = true, .KeepFlags = true});
}

// ---------------------------------------------------------------------------
// Reading records

const std::uint8_t* TDataCursor::CurrentRecord() const { return current_record_->GetBuffer(); }

void TDataCursor::ClearRecordBuffer(std::uint8_t* buffer) const {
  std::memset(buffer, 0, record_buffer_size_);
}

void TDataCursor::CopyCurrentRecord(std::uint8_t* buffer) const {
  std::memcpy(buffer, current_record_->GetBuffer(), record_buffer_size_);
}

bool TDataCursor::ReadCurrentRecord(std::uint8_t direction, bool read_ahead) {
  if (current_record_->RecordLength() != record_buffer_size_) {
    current_record_->SetRecordLength(record_buffer_size_);
  }
  std::uint8_t* image = current_record_->GetBuffer();
  const bool forward = direction == kReadForward;
  // A read that finds the table changed has moved the cursor back to its
  // bookmark: the record it now stands on is read instead. The read lock
  // taken then keeps the table still, so a further attempt finds no change;
  // a cursor left on no record (its record was deleted, the range emptied)
  // reads nothing, and its cleared image is never handed out as a record.
  // An attempt that reads nothing leaves the image as it was, so the image
  // is cleared only where no record's bytes land: past them after a read,
  // whole after none (or a failure).
  bool read = false;
  try {
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
      const std::uint32_t p = GetPhysicalRecordNumber();
      // A place past the table's last slot (the cursor stood on a record
      // that a rollback took back) holds no record to read.
      if (p == 0 || p > table_->GetPhysicalRecordCount()) break;
      if (!table_->CopyRecord(this, p, image, record_buffer_size_,
                              {.Forward = forward, .CursorReadAhead = true, .ReadAhead = read_ahead}))
        continue;
      // A deleted slot (the cursor stood on a record that a rollback took
      // back, or that was deleted under it) is no record either.
      if (image[kRecordDeletedOffset] != 0) break;
      read = true;
    }
  } catch (...) {
    ClearRecordBuffer(image);
    throw;
  }
  const std::size_t copied = read ? std::min<std::size_t>(record_buffer_size_, table_->GetRecordLength()) : 0;
  std::memset(image + copied, 0, record_buffer_size_ - copied);
  if (has_calculated_fields_) CalculateFields(image);
  return read;
}

std::uint32_t TDataCursor::GetRecordNumber() const { return access_->GetRecordNumber(); }

std::uint32_t TDataCursor::GetPhysicalRecordNumber() const {
  if (GetRecordCount() == 0) return 0;
  return access_->GetPhysicalRecordNumber();
}

std::uint32_t TDataCursor::GetRecordCount() const { return access_->GetRecordCount(); }

// ---------------------------------------------------------------------------
// Public operations

void TDataCursor::SetToBegin() { access_->SetToBegin(); }

void TDataCursor::SetToEnd() { access_->SetToEnd(); }

bool TDataCursor::SetToRecNo(std::uint32_t n) { return access_->SetToRecNo(n); }

std::uint16_t TDataCursor::EndOfDataResult(std::uint16_t code, std::uint8_t* buffer) const {
  if (buffer != nullptr) ClearRecordBuffer(buffer);
  return code;
}

std::uint16_t TDataCursor::ReadNeighbour(bool forward, std::uint8_t* buffer) {
  // From before first (after last) the first (last) record is the next one.
  if (forward ? position_.AtBeginning : position_.AtEnd) {
    if (forward) SeekFirst();
    else SeekLast();
  } else {
    MoveBy(forward ? 1 : -1);
  }
  if (forward ? position_.AtEnd : position_.AtBeginning) {
    return EndOfDataResult(forward ? KURA_EOF : KURA_BOF, buffer);
  }
  const bool read = ReadCurrentRecord(forward ? kReadForward : kReadBackward);
  // Moved by another program's change onto an end, or onto no record.
  if (position_.AtEnd) return EndOfDataResult(KURA_EOF, buffer);
  if (position_.AtBeginning) return EndOfDataResult(KURA_BOF, buffer);
  if (!read) return EndOfDataResult(forward ? KURA_EOF : KURA_BOF, buffer);
  if (buffer != nullptr) CopyCurrentRecord(buffer);
  return 0;
}

std::uint16_t TDataCursor::GetNextRecord(std::uint8_t* buffer) {
  return access_->GetNextRecord(buffer);
}

std::uint16_t TDataCursor::GetPriorRecord(std::uint8_t* buffer) {
  return access_->GetPriorRecord(buffer);
}

std::uint16_t TDataCursor::GetCurRecord(std::uint8_t* buffer, bool lock) {
  return access_->GetCurRecord(buffer, lock);
}

std::uint16_t TDataCursor::CloneCurRecord(std::uint8_t* buffer) {
  return access_->CloneCurRecord(buffer);
}

std::uint16_t TDataCursor::ReadRecordBlock(std::uint32_t& count, std::uint8_t* block) {
  return access_->ReadRecordBlock(count, block);
}

}  // namespace kura
