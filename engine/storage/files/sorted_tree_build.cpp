/*
 * Builds the tree from a sorted stream of keys while holding at most one open page per level. Each
 * key goes to level 0; when it does not fit, BeginPage links a successor page and ClosePage passes
 * the full one up through AddEntry, so a single key can cascade through several levels. Entries
 * gather in the level's Body and reach the page only when it is closed. Finish must come after the
 * last Add, as it closes the partly filled pages and sets the root.
 */
#include "engine/storage/files/sorted_tree_build.h"

#include <cstring>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"

namespace kura {

TSortedTreeBuild::TSortedTreeBuild(TIndexFile& file, TIndexCursor& cursor)
    : file_(file), cursor_(cursor) {
  const std::uint8_t slot = cursor_.GetActiveIndexNumber();
  const TIndexDescriptor& index = file.GetIndexDescriptor(slot);
  key_size_ = index.KeySize;
  compression_ = index.Compression;
  unique_ = index.Unique != 0;
  keeps_counts_ = slot != kTextIndexSlot && index.NoCounts == 0;
  // Finish sets the root page number outright, so an index that already has a root is refused
  // here.
  if (file_.GetRootPageNumber(slot) != 0) file_.RaiseIndexError(KURA_INDEXCORRUPT);
  // Moving a level's pin while a level above is added would do no harm,
  // but a reference into the levels must outlive the addition.
  levels_.reserve(kMaxIndexLevels);
}

void TSortedTreeBuild::Add(const std::uint8_t* key, std::uint32_t number) {
  AddEntry(0, key, number, 1);
}

std::size_t TSortedTreeBuild::EntrySize(std::size_t level, const std::uint8_t* previous,
                                        const std::uint8_t* key) const {
  // The key, a 4-byte page number and, if counts are kept, a 4-byte count: a 20-byte key takes 28
  // bytes, or 24 without counts.
  if (level > 0) return std::size_t{key_size_} + (keeps_counts_ ? 8 : 4);
  if (compression_ == kcNone) return std::size_t{key_size_} + 4;
  return TPage::StoreCompressedLeafEntry(compression_, unique_, key_size_, previous, key, 0,
                                         nullptr);
}

void TSortedTreeBuild::AddEntry(std::size_t level, const std::uint8_t* key, std::uint32_t number,
                                std::uint32_t count) {
  if (level == levels_.size()) {
    if (levels_.size() == kMaxIndexLevels) file_.RaiseIndexError(KURA_TABLEFULL);
    levels_.emplace_back();
    levels_.back().Body.resize(kIndexPageBodySize);
  }
  const bool compressed_leaf = level == 0 && compression_ != kcNone;
  std::size_t size = 0;
  // A page takes entries while they fit; an empty one takes any.
  if (levels_[level].Page) {
    const TLevel& here = levels_[level];
    size = EntrySize(level, compressed_leaf ? here.LastKey.data() : nullptr, key);
  }
  // The size is taken again after BeginPage because the first entry of a page has no predecessor
  // to be compressed against.
  if (!levels_[level].Page || levels_[level].Bytes + size > kIndexPageBodySize) {
    BeginPage(level, key);
    size = EntrySize(level, nullptr, key);
  }
  TLevel& here = levels_[level];
  std::uint8_t* out = here.Body.data() + here.Bytes;
  if (compressed_leaf) {
    TPage::StoreCompressedLeafEntry(compression_, unique_, key_size_,
                                    here.Count == 0 ? nullptr : here.LastKey.data(), key, number,
                                    out);
    here.LastKey.assign(key, key + key_size_);
  } else {
    std::memcpy(out, key, key_size_);
    PutU32(out + key_size_, number);
    if (level > 0 && keeps_counts_) PutU32(out + key_size_ + 4, count);
  }
  here.Bytes += size;
  ++here.Count;
  // A leaf entry counts 1 and an internal entry its child's total, so children of 100, 100 and 40
  // keys give their parent 240.
  here.KeyTotal += count;
}

void TSortedTreeBuild::BeginPage(std::size_t level, const std::uint8_t* key) {
  // Allocated before the old page is closed, so that both are pinned while the links between them
  // are set.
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
  here.Count = 0;
  here.Bytes = 0;
  here.KeyTotal = 0;
}

void TSortedTreeBuild::ClosePage(std::size_t level) {
  TLevel& here = levels_[level];
  TPin<TPage> page = std::move(here.Page);
  page->TakeBuiltEntries(here.Body.data(), here.Count, here.Bytes);
  ++here.Closed;
  const std::vector<std::uint8_t> first = here.FirstKey;
  AddEntry(level + 1, first.data(), page->PageNumber(), here.KeyTotal);
}

void TSortedTreeBuild::Finish() {
  for (std::size_t level = 0; level < levels_.size(); ++level) {
    TLevel& here = levels_[level];
    // The top level is the root only if it never closed a page. With two leaves, level 0 has
    // closed one, so its second is closed too, and level 1, now holding two entries, becomes the
    // root.
    if (level + 1 == levels_.size() && here.Closed == 0) {
      here.Page->SetPageType(level == 0 ? ptRootLeaf : ptRootInternal);
      here.Page->TakeBuiltEntries(here.Body.data(), here.Count, here.Bytes);
      file_.SetRootPageNumber(cursor_.GetActiveIndexNumber(), here.Page->PageNumber());
      here.Page.Reset();
      return;
    }
    ClosePage(level);
  }
}

}  // namespace kura
