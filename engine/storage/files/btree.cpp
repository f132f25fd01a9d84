// The B-tree operations of index pages: insertion with splits carried up to
// the root, deletion with merging and rebalancing of neighbours, root growth
// and collapse. Every page the tree needs is taken from the index file's
// cache and given back before the operation returns, also on failure.

#include <algorithm>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"

namespace kura {

namespace {

// One level up the cursor's path for as long as it lives.
class TLevelUp {
 public:
  explicit TLevelUp(TIndexPath& path) : path_(path) { --path_.Level; }
  ~TLevelUp() { ++path_.Level; }
  TLevelUp(const TLevelUp&) = delete;
  TLevelUp& operator=(const TLevelUp&) = delete;

 private:
  TIndexPath& path_;
};

// The pages the tree edits besides the one it stands on. A parent is an
// internal page (the root or not); a neighbour has the page's own type; a
// page below the root is never of a root type.
TPage* LoadParent(TIndexFile* file, TIndexCursor& cursor, std::uint32_t number) {
  return file->GetTreePage(cursor, number, ptRootInternal, ptInternal);
}

TPage* LoadNeighbour(TIndexFile* file, TIndexCursor& cursor, std::uint32_t number,
                     const TPage& page) {
  return file->GetTreePage(cursor, number, page.PageType(), page.PageType());
}

std::vector<std::uint8_t> CopyKey(const TPage& page, std::uint32_t pos) {
  const std::uint8_t* key = page.GetKey(pos);
  return std::vector<std::uint8_t>(key, key + page.KeySize());
}

}  // namespace

std::uint32_t TPage::FindInsertPosition(TIndexCursor& cursor, const std::uint8_t* key,
                                        bool& equal) const {
  CheckNotEmpty();
  return LastNotAbove(cursor, key, equal);
}

void TPage::InsertKey(TIndexCursor& cursor, const std::uint8_t* key, std::uint32_t count,
                      std::uint32_t number) {
  TIndexPath& path = cursor.IndexPath;
  const std::uint32_t pos = InsertEntry(key, path.Position());
  path.Position() = pos;
  SetNumber(pos, number);
  SetCount(pos, count);
  UpdateCompression();
  // Only a new first entry goes up; reading another entry's key would decode
  // a compressed leaf up to it.
  if (pos == 1) PropagateFirstKey(cursor, CopyKey(*this, pos).data());
  if (!IsOverfull()) return;

  TIndexFile* file = owner_;
  const bool was_root = page_type_ == ptRootInternal || page_type_ == ptRootLeaf;
  TPin<TPage> fresh(file->AllocatePage(cursor));
  Split(cursor, *fresh);
  const std::vector<std::uint8_t> fresh_first = CopyKey(*fresh, 1);
  if (!was_root) {
    if (path.Parent() == 0 || path.Level < 2) file->RaiseIndexError(KURA_INDEXCORRUPT);
    TPin<TPage> parent(LoadParent(file, cursor, path.Parent()));
    TLevelUp up(path);
    path.Position() = std::max<std::uint32_t>(path.Position(), 1);
    parent->SetCount(path.Position(), GetKeyTotal());
    parent->InsertKey(cursor, fresh_first.data(), fresh->GetKeyTotal(), fresh->PageNumber());
    return;
  }
  // The root split: a new root above the two halves.
  if (path.Level != 1) file->RaiseIndexError(KURA_TABLEFULL);
  TPin<TPage> root(file->AllocatePage(cursor));
  root->SetPageType(ptRootInternal);
  file->SetRootPageNumber(index_slot_, root->PageNumber());
  const std::uint32_t left = root->InsertEntry(GetKey(1), 0);
  root->SetNumber(left, page_number_);
  root->SetCount(left, GetKeyTotal());
  const std::uint32_t right = root->InsertEntry(fresh_first.data(), 1);
  root->SetNumber(right, fresh->PageNumber());
  root->SetCount(right, fresh->GetKeyTotal());
  path.Position() = 2;
}

void TPage::PropagateFirstKey(TIndexCursor& cursor, const std::uint8_t* key) {
  TIndexPath& path = cursor.IndexPath;
  if (path.Level < 2 || path.Parent() == 0 || path.Position() != 1) return;
  const std::vector<std::uint8_t> first(key, key + key_size_);
  TIndexFile* file = owner_;
  TPin<TPage> parent(LoadParent(file, cursor, path.Parent()));
  TLevelUp up(path);
  if (path.Position() == 0) path.Position() = 1;
  parent->SetKey(path.Position(), first.data());
  parent->PropagateFirstKey(cursor, first.data());
}

void TPage::Split(TIndexCursor& cursor, TPage& new_page) {
  const std::uint32_t n = entry_count_;
  const std::uint32_t moved = n / 2;
  const std::uint32_t kept = n - moved;
  const std::uint8_t type = IsInternal() ? ptInternal : ptLeaf;
  // The new page takes its type first: the entries then move in the form
  // they are stored in.
  new_page.SetPageType(type);
  // Keys that arrive in ascending order split the last page of a level at
  // its end, time after time: the new page goes on filling and this one
  // stays as it is, so the new page takes this page's room and this page
  // only what its entries need.
  const bool ascending = next_page_ == 0 && cursor.IndexPath.Position() == n;
  if (!ascending || !HandOverEntries(new_page, kept + 1)) {
    new_page.TakeEntries(*this, kept + 1, moved, 0);
    DropEntries(kept + 1, moved);
  }
  SetPageType(type);

  // The new page goes right of this one.
  new_page.SetNextPage(next_page_);
  if (next_page_ != 0) {
    TPin<TPage> right(LoadNeighbour(owner_, cursor, next_page_, *this));
    right->SetPrevPage(new_page.PageNumber());
  }
  new_page.SetPrevPage(page_number_);
  SetNextPage(new_page.PageNumber());
  SetModified();
  new_page.SetModified();
  UpdateCompression();
  new_page.UpdateCompression();
  if (!IsCompressedLeaf()) return;

  // Compressed leaves are limited by bytes: the halves by count may not fit.
  if (bytes_used_ > kIndexPageBodySize) {
    while (bytes_used_ > kIndexPageBodySize && entry_count_ > 1) {
      new_page.TakeEntries(*this, entry_count_, 1, 0);
      DropEntries(entry_count_, 1);
      UpdateCompression();
      new_page.UpdateCompression();
    }
    if (new_page.bytes_used_ > kIndexPageBodySize || bytes_used_ > kIndexPageBodySize) {
      RaiseCorrupt();
    }
  } else if (new_page.bytes_used_ > kIndexPageBodySize) {
    while (new_page.bytes_used_ > kIndexPageBodySize && new_page.entry_count_ > 1) {
      TakeEntries(new_page, 1, 1, entry_count_);
      new_page.DropEntries(1, 1);
      UpdateCompression();
      new_page.UpdateCompression();
    }
    if (bytes_used_ > kIndexPageBodySize || new_page.bytes_used_ > kIndexPageBodySize) {
      RaiseCorrupt();
    }
  }
}

void TPage::BalanceWithLeft(TPage& left) {
  BeginChange();
  left.BeginChange();
  const std::uint32_t total = left.entry_count_ + entry_count_;
  const std::uint32_t left_target = total - total / 2;
  if (left.entry_count_ > left_target) {
    const std::uint32_t moved = left.entry_count_ - left_target;
    const std::uint32_t from = left.entry_count_ - moved + 1;
    TakeEntries(left, from, moved, 0);
    left.DropEntries(from, moved);
  } else if (left.entry_count_ < left_target) {
    const std::uint32_t moved = left_target - left.entry_count_;
    left.TakeEntries(*this, 1, moved, left.entry_count_);
    DropEntries(1, moved);
  }
  SetModified();
  left.SetModified();
  UpdateCompression();
  left.UpdateCompression();
}

void TPage::BalanceWithRight(TPage& right) {
  BeginChange();
  right.BeginChange();
  const std::uint32_t total = right.entry_count_ + entry_count_;
  const std::uint32_t target = total / 2;
  if (entry_count_ > target) {
    const std::uint32_t moved = entry_count_ - target;
    const std::uint32_t from = entry_count_ - moved + 1;
    right.TakeEntries(*this, from, moved, 0);
    DropEntries(from, moved);
  } else if (entry_count_ < target) {
    const std::uint32_t moved = target - entry_count_;
    TakeEntries(right, 1, moved, entry_count_);
    right.DropEntries(1, moved);
  }
  SetModified();
  right.SetModified();
  UpdateCompression();
  right.UpdateCompression();
}

void TPage::MergeIntoLeft(TIndexCursor& cursor, TPage& left) {
  BeginChange();
  left.BeginChange();
  left.TakeEntries(*this, 1, entry_count_, left.entry_count_);
  DropEntries(1, entry_count_);
  left.SetNextPage(next_page_);
  if (next_page_ != 0) {
    TPin<TPage> right(LoadNeighbour(owner_, cursor, next_page_, *this));
    right->SetPrevPage(left.PageNumber());
  }
  SetPrevPage(0);
  SetNextPage(0);
  SetModified();
  left.SetModified();
  UpdateCompression();
  left.UpdateCompression();
}

void TPage::MergeIntoRight(TIndexCursor& cursor, TPage& right) {
  BeginChange();
  right.BeginChange();
  right.TakeEntries(*this, 1, entry_count_, 0);
  DropEntries(1, entry_count_);
  right.SetPrevPage(prev_page_);
  if (prev_page_ != 0) {
    TPin<TPage> left(LoadNeighbour(owner_, cursor, prev_page_, *this));
    left->SetNextPage(right.PageNumber());
  }
  SetPrevPage(0);
  SetNextPage(0);
  SetModified();
  right.SetModified();
  UpdateCompression();
  right.UpdateCompression();
}

void TPage::DeleteKey(TIndexCursor& cursor) {
  TIndexPath& path = cursor.IndexPath;
  TIndexFile* file = owner_;
  path.Position() = RemoveEntry(path.Position());
  UpdateCompression();
  // Only a new first entry goes up (as in InsertKey): copying another
  // entry's key would decode a compressed leaf up to it for nothing.
  if (entry_count_ > 0 && path.Position() == 1) {
    PropagateFirstKey(cursor, CopyKey(*this, path.Position()).data());
  }
  const bool has_parent = path.Level >= 2 && path.Parent() != 0;

  if (IsCompressedLeaf()) {
    // Compressed leaves are never merged; only an emptied one goes.
    if (entry_count_ != 0) return;
    if (has_parent) {
      TPin<TPage> parent(LoadParent(file, cursor, path.Parent()));
      TLevelUp up(path);
      if (prev_page_ != 0) {
        TPin<TPage> left(LoadNeighbour(file, cursor, prev_page_, *this));
        left->SetNextPage(next_page_);
      }
      if (next_page_ != 0) {
        TPin<TPage> right(LoadNeighbour(file, cursor, next_page_, *this));
        right->SetPrevPage(prev_page_);
      }
      SetPrevPage(0);
      SetNextPage(0);
      file->FreePage(cursor, this);
      parent->DeleteKey(cursor);
    } else {
      SetPrevPage(0);
      SetNextPage(0);
      file->FreePage(cursor, this);
      file->SetRootPageNumber(index_slot_, 0);
    }
    return;
  }

  if (entry_count_ >= GetMaxKeys() / 2) return;
  if (has_parent) {
    TPin<TPage> parent(LoadParent(file, cursor, path.Parent()));
    TLevelUp up(path);
    const std::uint32_t q = path.Position();
    if (q != 1 || q == parent->EntryCount()) {
      TPin<TPage> left(LoadNeighbour(file, cursor, prev_page_, *this));
      if (GetMaxKeys() > left->EntryCount() + entry_count_) {
        MergeIntoLeft(cursor, *left);
        file->FreePage(cursor, this);
        parent->SetCount(q - 1, left->GetKeyTotal());
        parent->DeleteKey(cursor);
      } else {
        BalanceWithLeft(*left);
        parent->SetKey(q, GetKey(1));
        parent->SetCount(q, GetKeyTotal());
        parent->SetCount(q - 1, left->GetKeyTotal());
      }
    } else {
      TPin<TPage> right(LoadNeighbour(file, cursor, next_page_, *this));
      if (GetMaxKeys() > right->EntryCount() + entry_count_) {
        MergeIntoRight(cursor, *right);
        file->FreePage(cursor, this);
        parent->SetKey(q + 1, right->GetKey(1));
        parent->SetCount(q + 1, right->GetKeyTotal());
        parent->DeleteKey(cursor);
      } else {
        BalanceWithRight(*right);
        parent->SetCount(q, GetKeyTotal());
        parent->SetKey(q + 1, right->GetKey(1));
        parent->SetCount(q + 1, right->GetKeyTotal());
      }
    }
    return;
  }

  // The root: an emptied leaf goes, an internal page with one child gives
  // way to it.
  if (page_type_ == ptRootLeaf && entry_count_ == 0) {
    SetPrevPage(0);
    SetNextPage(0);
    file->FreePage(cursor, this);
    file->SetRootPageNumber(index_slot_, 0);
  } else if (page_type_ == ptRootInternal && entry_count_ == 1) {
    const std::uint32_t child_number = GetNumber(1);
    TPin<TPage> child(file->GetTreePage(cursor, child_number, ptInternal, ptLeaf));
    file->SetRootPageNumber(index_slot_, child_number);
    file->FreePage(cursor, this);
    child->SetPageType(child->IsLeaf() ? ptRootLeaf : ptRootInternal);
    child->SetPrevPage(0);
    child->SetNextPage(0);
  }
}

}  // namespace kura
