// The window of record buffers and moving through the records.
#include <algorithm>

#include "platform/data/data_messages.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/data_link.h"

namespace platform {

// Keeps a sliding window of record buffers over the underlying cursor and moves the active record
// through it. The window has buffer_count_ slots plus one spare; GetNextRecord and GetPriorRecord
// read into the slot just past the loaded records and rotate it into place. current_record_ tells
// which buffer the cursor stands on, with -1 for unknown, and UpdateCursorPos brings the cursor to
// the active record before an operation that depends on it. The public moves call CheckBrowseMode
// first, so a pending edit is posted or cancelled before the window changes.
void TDataSet::SetBufferCount(int count) {
  if (count == buffer_count_) return;
  if (count == 0) {
    for (TRecordBuffer& buffer : buffers_) FreeRecordBuffer(buffer);
    buffers_.clear();
    buffer_count_ = record_count_ = active_record_ = 0;
    current_record_ = -1;
    return;
  }
  // Keep the active record inside the smaller window.
  int drop = std::max(0, active_record_ - (count - 1));
  if (drop > 0) {
    std::rotate(buffers_.begin(), buffers_.begin() + drop, buffers_.end());
    record_count_ -= drop;
    active_record_ -= drop;
    current_record_ = current_record_ >= drop ? current_record_ - drop : -1;
  }
  while (static_cast<int>(buffers_.size()) < count + 1) buffers_.push_back(AllocRecordBuffer());
  while (static_cast<int>(buffers_.size()) > count + 1) {
    FreeRecordBuffer(buffers_.back());
    buffers_.pop_back();
  }
  buffer_count_ = count;
  record_count_ = std::min(record_count_, count);
  if (current_record_ >= record_count_) current_record_ = -1;
}

void TDataSet::UpdateBufferCount() {
  if (state_ == dsInactive || buffer_count_ == 0) return;
  // The window is as large as the most demanding link asks for, and holds at least one record.
  int count = 1;
  for (TDataSource* source : data_sources_)
    for (TDataLink* link : source->links_) count = std::max(count, link->BufferCount());
  if (count == buffer_count_) return;
  SetBufferCount(count);
  if (state_ != dsOpening && record_count_ > 0) GetNextRecords();
}

void TDataSet::RebuildBuffers() {
  int count = buffer_count_;
  // SetBufferCount returns early for an unchanged count, so going through zero is what forces the
  // buffers to be freed and allocated again. Zeroing also resets buffer_count_, hence the saved
  // copy.
  SetBufferCount(0);
  if (count > 0) SetBufferCount(count);
  ClearBuffers();
}

void TDataSet::ClearBuffers() {
  record_count_ = 0;
  active_record_ = 0;
  current_record_ = -1;
  bof_ = eof_ = true;
}

bool TDataSet::GetNextRecord() {
  // The cursor may stand elsewhere, for instance after reading backwards, so it is put on the last
  // loaded record before asking for the next.
  if (record_count_ > 0 && current_record_ != record_count_ - 1) {
    InternalSetToRecord(buffers_[record_count_ - 1]);
    current_record_ = record_count_ - 1;
  }
  if (GetRecord(buffers_[record_count_], gmNext, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (record_count_ == buffer_count_) {
    // A full window slides: the oldest buffer moves to the end and becomes the new spare.
    std::rotate(buffers_.begin(), buffers_.begin() + 1, buffers_.end());
  } else {
    ++record_count_;
  }
  current_record_ = record_count_ - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (record_count_ > 0 && current_record_ != 0) {
    InternalSetToRecord(buffers_[0]);
    current_record_ = 0;
  }
  if (GetRecord(buffers_[record_count_], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  // Brings the record just read to the front. In a full window the former last record lands in the
  // spare slot and so drops out.
  std::rotate(buffers_.begin(), buffers_.begin() + record_count_, buffers_.begin() + record_count_ + 1);
  if (record_count_ < buffer_count_) ++record_count_;
  current_record_ = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int count = 0;
  while (record_count_ < buffer_count_ && GetNextRecord()) ++count;
  return count;
}

int TDataSet::GetPriorRecords() {
  int count = 0;
  while (record_count_ < buffer_count_ && GetPriorRecord()) ++count;
  return count;
}

void TDataSet::ReadFromFirst() {
  ClearBuffers();
  InternalFirst();
  GetNextRecords();
  bof_ = true;
  // Reading from the start sets eof_ only when there are no records at all; Last treats bof_ the
  // same way.
  eof_ = record_count_ == 0;
}

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ReadFromFirst();
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  InternalLast();
  GetPriorRecords();
  active_record_ = std::max(0, record_count_ - 1);
  eof_ = true;
  bof_ = record_count_ == 0;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Next() {
  if (block_read_size_ > 0) BlockReadNext();
  else MoveBy(1);
}

void TDataSet::Prior() { MoveBy(-1); }

// Returns the signed number of records really moved, which is smaller than asked when an end is
// reached. With no distance, or already at the end in that direction, it returns 0 without scroll
// events, though CheckBrowseMode has already run.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0) return 0;
  DoBeforeScroll();
  // Cleared after BeforeScroll, so a handler that raises leaves both flags as they were.
  bof_ = eof_ = false;
  int old_count = record_count_;
  int shift = 0;  // how far every buffer's index moved
  while (distance > 0) {
    if (active_record_ < record_count_ - 1) {
      ++active_record_;
    } else {
      bool full = record_count_ == buffer_count_;
      if (!GetNextRecord()) {
        eof_ = true;
        break;
      }
      // In a full window the active index stays put while the records slide under it. With one
      // buffer, a step forward gives shift -1 and the active index remains 0.
      if (full) --shift;
      else ++active_record_;
    }
    --distance;
    ++moved;
  }
  while (distance < 0) {
    if (active_record_ > 0) {
      --active_record_;
    } else {
      if (!GetPriorRecord()) {
        bof_ = true;
        break;
      }
      ++shift;
    }
    ++distance;
    --moved;
  }
  // A window that has grown needs a full update; otherwise listeners only have to shift by the
  // given number of rows.
  if (record_count_ != old_count) DataEvent(deDataSetChange, 0);
  else DataEvent(deDataSetScroll, shift);
  DoAfterScroll();
  return moved;
}

void TDataSet::UpdateCursorPos() {
  if (record_count_ == 0 || current_record_ == active_record_) return;
  TRecordBuffer buffer = ActiveBuffer();
  switch (GetBookmarkFlag(buffer)) {
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
    default: InternalSetToRecord(buffer); break;
  }
  current_record_ = active_record_;
}

// Rebuilds the window around the cursor's record. With rmExact that record must still exist, or an
// error is raised; without it the next and then the prior record will do, which is how a deletion
// finds its new active record.
void TDataSet::Resync(unsigned mode) {
  if ((mode & rmExact) != 0) {
    CursorPosChanged();
    if (GetRecord(buffers_[record_count_], gmCurrent, true) != grOK)
      DatabaseError(std::string(SRecordNotFound));
  } else if (GetRecord(buffers_[record_count_], gmCurrent, false) != grOK &&
             GetRecord(buffers_[record_count_], gmNext, false) != grOK &&
             GetRecord(buffers_[record_count_], gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // rmCenter aims for the middle, index 2 of 5 buffers; otherwise the record keeps its old row if
  // enough records precede it.
  int offset = (mode & rmCenter) != 0 ? (buffer_count_ - 1) / 2 : active_record_;
  offset = std::clamp(offset, 0, buffer_count_ - 1);
  std::swap(buffers_[0], buffers_[record_count_]);
  record_count_ = 1;
  current_record_ = 0;
  active_record_ = 0;
  bof_ = eof_ = false;
  int prior = 0;
  while (prior < offset && GetPriorRecord()) ++prior;
  // Fewer records may precede it than wanted: with an offset of 3 and one earlier record, the
  // active index becomes 1.
  active_record_ = prior;
  GetNextRecords();
  DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
  DoAfterRefresh();
}

void TDataSet::SetBlockReadSize(int size) {
  if (size > 0) {
    CheckActive();
    block_read_size_ = size;
    SetState(dsBlockRead);
  } else {
    block_read_size_ = 0;
    if (state_ == dsBlockRead) SetState(dsBrowse);
  }
}

void TDataSet::BlockReadNext() { MoveBy(1); }

// ---- Bookmarks ----

TBookmark TDataSet::GetBookmark() {
  // A record not yet stored has a flag other than bfCurrent and so yields an empty bookmark, which
  // GotoBookmark ignores.
  if ((state_ != dsBrowse && state_ != dsEdit && state_ != dsInsert) || record_count_ == 0 ||
      GetBookmarkFlag(ActiveBuffer()) != bfCurrent)
    return {};
  TBookmark bookmark(BookmarkSize);
  GetBookmarkData(ActiveBuffer(), bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark* a, const TBookmark* b) {
  bool a_null = !a || a->empty(), b_null = !b || b->empty();
  // Null and empty bookmarks are equal to each other and sort after a filled one.
  if (a_null || b_null) return a_null == b_null ? 0 : a_null ? 1 : -1;
  return 0;
}

}  // namespace platform
