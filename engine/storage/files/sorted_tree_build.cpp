#include "engine/storage/files/sorted_tree_build.h"

#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"

namespace kura {

TSortedTreeBuild::TSortedTreeBuild(TIndexFile& file, TIndexCursor& cursor)
    : file_(file),
      cursor_(cursor),
      key_size_(file.GetIndexDescriptor(cursor.GetActiveIndexNumber()).KeySize) {
  if (file_.GetRootPageNumber(cursor_.GetActiveIndexNumber()) != 0) {
    file_.RaiseIndexError(KURA_INDEXCORRUPT);
  }
  // Moving a level's pin while a level above is added would do no harm,
  // but a reference into the levels must outlive the addition.
  levels_.reserve(kMaxIndexLevels);
}

void TSortedTreeBuild::Add(const std::uint8_t* key, std::uint32_t number) {
  AddEntry(0, key, number, 1);
}

void TSortedTreeBuild::AddEntry(std::size_t level, const std::uint8_t* key, std::uint32_t number,
                                std::uint32_t count) {
  if (level == levels_.size()) {
    if (levels_.size() == kMaxIndexLevels) file_.RaiseIndexError(KURA_TABLEFULL);
    levels_.emplace_back();
  }
  if (!levels_[level].Page || !Put(*levels_[level].Page, key, number, count)) {
    BeginPage(level, key);
    Put(*levels_[level].Page, key, number, count);
  }
}

bool TSortedTreeBuild::Put(TPage& page, const std::uint8_t* key, std::uint32_t number,
                           std::uint32_t count) {
  const std::uint16_t entries = page.EntryCount();
  // A page of entries of one size is full at its count; a compressed leaf
  // only shows it once the entry is in.
  if (entries > 0 && !page.IsCompressedLeaf() && entries >= page.GetMaxKeys()) return false;
  const std::uint32_t pos = page.InsertEntry(key, entries);
  page.SetNumber(pos, number);
  page.SetCount(pos, count);
  page.UpdateCompression();
  if (entries == 0 || !page.IsOverfull()) return true;
  page.RemoveEntry(pos);
  page.UpdateCompression();
  return false;
}

void TSortedTreeBuild::BeginPage(std::size_t level, const std::uint8_t* key) {
  TPin<TPage> fresh(file_.AllocatePage(cursor_));
  fresh->SetPageType(level == 0 ? ptLeaf : ptInternal);
  TLevel& here = levels_[level];
  if (here.Page) {
    here.Page->SetNextPage(fresh->PageNumber());
    fresh->SetPrevPage(here.Page->PageNumber());
    ClosePage(level);
  }
  // ClosePage may have added a level: `here` is still this level's, as the
  // levels never move.
  here.Page = std::move(fresh);
  here.FirstKey.assign(key, key + key_size_);
}

void TSortedTreeBuild::ClosePage(std::size_t level) {
  TPin<TPage> page = std::move(levels_[level].Page);
  ++levels_[level].Closed;
  const std::vector<std::uint8_t> first = levels_[level].FirstKey;
  AddEntry(level + 1, first.data(), page->PageNumber(), page->GetKeyTotal());
}

void TSortedTreeBuild::Finish() {
  for (std::size_t level = 0; level < levels_.size(); ++level) {
    TLevel& here = levels_[level];
    if (level + 1 == levels_.size() && here.Closed == 0) {
      here.Page->SetPageType(level == 0 ? ptRootLeaf : ptRootInternal);
      file_.SetRootPageNumber(cursor_.GetActiveIndexNumber(), here.Page->PageNumber());
      here.Page.Reset();
      return;
    }
    ClosePage(level);
  }
}

}  // namespace kura
