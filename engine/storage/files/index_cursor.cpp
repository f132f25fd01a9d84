#include "engine/storage/files/index_cursor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"

namespace kura {

namespace {

bool IsTreePage(const TPage& page) { return page.IsLeaf() || page.IsInternal(); }

// Only the root is of a root type; every page below it is an internal page
// or a leaf.
bool IsChildPage(const TPage& page) {
  return page.PageType() == ptInternal || page.PageType() == ptLeaf;
}

bool FitsLevel(const TPage& page, int level) {
  return level == 1 ? IsTreePage(page) : IsChildPage(page);
}

// A page of the tree below the root that must be there: the descent is under
// the cursor's locks, so a change report here means the index cannot be
// trusted.
TPage* LoadChild(TIndexFile* file, TIndexCursor& cursor, std::uint32_t number) {
  return file->GetTreePage(cursor, number, ptInternal, ptLeaf);
}

}  // namespace

bool TIndexCursor::FindExactKey(const std::uint8_t* key) {
  TIndexFile* file = GetIndexFile();
  // A page read that finds the table changed on disk starts the descent
  // again from the (new) root.
  for (;;) {
    TPage* root = nullptr;
    bool changed = false;
    if (!file->GetRootPage(*this, root, changed)) {
      if (changed) continue;
      return false;
    }
    TPin<TPage> page(root);
    for (int level = 1;; ++level) {
      if (!FitsLevel(*page, level)) file->RaiseIndexError(KURA_INDEXCORRUPT);
      std::uint32_t pos = 0;
      const bool found = page->FindExactKey(*this, key, pos);
      if (page->IsLeaf()) return found;
      if (level >= kMaxIndexLevels) file->RaiseIndexError(KURA_INDEXCORRUPT);
      TPage* child = nullptr;
      if (!file->GetPage(*this, page->GetNumber(pos), false, child)) break;
      page.Reset(child);
    }
  }
}

bool TIndexCursor::FindKeyBeforeInsert(const std::uint8_t* key) {
  ForgetInsertPath();
  TIndexFile* file = GetIndexFile();
  // A key past the end of the last leaf is in no page of the index; the
  // insert then goes there too, without a path kept.
  if (!right_edges_.empty() && RightEdgeFor(file, GetActiveIndexNumber(), key) != nullptr) {
    return false;
  }
  // As FindExactKey, keeping each page of the path pinned (RemoveKey keeps
  // its path the same way), straight in the kept path: a descent is a few
  // levels of the most there can be.
  TKeptInsertPath& kept = kept_insert_;
  try {
    for (;;) {
      TPage* root = nullptr;
      bool changed = false;
      if (!file->GetRootPage(*this, root, changed)) {
        if (changed) continue;
        // An empty index: the insert makes its first page.
        return false;
      }
      kept.Pages[0] = root;
      kept.Levels = 1;
      bool restart = false;
      for (;;) {
        TPage& page = *kept.Pages[kept.Levels - 1];
        if (!FitsLevel(page, kept.Levels)) file->RaiseIndexError(KURA_INDEXCORRUPT);
        bool equal = false;
        const std::uint32_t pos = page.FindInsertPosition(*this, key, equal);
        kept.Positions[kept.Levels - 1] = pos;
        if (page.IsLeaf()) {
          if (equal) {
            ForgetInsertPath();
            return true;
          }
          break;
        }
        if (kept.Levels >= kMaxIndexLevels) file->RaiseIndexError(KURA_INDEXCORRUPT);
        TPage* child = nullptr;
        if (!file->GetPage(*this, page.GetNumber(pos == 0 ? 1 : pos), false, child)) {
          ForgetInsertPath();
          restart = true;
          break;
        }
        kept.Pages[kept.Levels] = child;
        ++kept.Levels;
      }
      if (!restart) break;
    }
  } catch (...) {
    ForgetInsertPath();
    throw;
  }
  kept.Key.assign(key, key + kept.Pages[0]->KeySize());
  kept.Slot = GetActiveIndexNumber();
  kept.Generation = file->TreeGeneration();
  return false;
}

void TIndexCursor::ForgetInsertPath() {
  for (int level = 0; level < kept_insert_.Levels; ++level) {
    TPin<TPage> pin(kept_insert_.Pages[level]);
    kept_insert_.Pages[level] = nullptr;
  }
  kept_insert_.Levels = 0;
}

bool TIndexCursor::TakeInsertPath(const std::uint8_t* key, std::uint16_t key_size) {
  if (kept_insert_.Levels == 0) return false;
  const bool same = kept_insert_.Slot == GetActiveIndexNumber() &&
                    kept_insert_.Key.size() == key_size &&
                    std::memcmp(kept_insert_.Key.data(), key, key_size) == 0;
  if (!same) ForgetInsertPath();
  return same;
}

void TIndexCursor::InsertKey(const std::uint8_t* key, std::uint32_t number) {
  TIndexFile* file = GetIndexFile();
  const std::uint8_t slot = GetActiveIndexNumber();
  // The counts on the way down, the key, and any split it causes: all of it
  // or, when something fails, none.
  TIndexFile::TTreeChange change(*file, slot);
  const std::uint64_t generation = file->TreeGeneration();
  // The descent's pages and positions, remembered when the key went to the
  // end of the last leaf (see NoteInsertPath).
  std::array<TPage*, kRightEdgeLevels> walked{};
  std::array<std::uint32_t, kRightEdgeLevels> walked_at{};
  if (kept_insert_.Levels > 0 && TakeInsertPath(key, kept_insert_.Pages[0]->KeySize())) {
    // The path FindKeyBeforeInsert kept for this key: its pages are still
    // the tree's (nothing changed the trees since), so the insert goes down
    // it as the descent below would. Each page's pin is let go once its
    // part is done; the ones below stay kept until then.
    TKeptInsertPath& kept = kept_insert_;
    const int levels = kept.Levels;
    // Pages the cache let go of since the path was kept are not remembered.
    const std::uint64_t kept_generation = kept.Generation;
    try {
      IndexPath.Clear();
      for (int level = 0;; ++level) {
        TPin<TPage> page(std::exchange(kept.Pages[level], nullptr));
        const std::uint32_t pos = kept.Positions[level];
        IndexPath.Position() = pos;
        if (level < kRightEdgeLevels) {
          walked[static_cast<std::size_t>(level)] = page.get();
          walked_at[static_cast<std::size_t>(level)] = pos;
        }
        if (level == levels - 1) {
          kept.Levels = 0;
          const std::uint16_t before = page->EntryCount();
          page->InsertKey(*this, key, 0, number);
          page.Reset();
          NoteInsertPath(file, slot, walked.data(), walked_at.data(), levels, before,
                         generation == kept_generation ? generation : 0);
          return;
        }
        const std::uint32_t entry = pos == 0 ? 1 : pos;
        page->SetCount(entry, page->GetCount(entry) + 1);
        const std::uint32_t parent = page->PageNumber();
        ++IndexPath.Level;
        IndexPath.Parent() = parent;
      }
    } catch (...) {
      ForgetInsertPath();
      throw;
    }
  }
  ForgetInsertPath();
  if (!right_edges_.empty()) {
    if (TRightEdge* edge = RightEdgeFor(file, slot, key)) {
      AppendAtRightEdge(file, *edge, key, number);
      return;
    }
  }
  TPage* root = nullptr;
  bool changed = false;
  if (!file->GetRootPage(*this, root, changed)) {
    if (changed) file->RaiseIndexError(KURA_INDEXCORRUPT);
    // The first key: a one-page tree whose root is a leaf.
    TPin<TPage> page(file->AllocatePage(*this));
    page->SetPageType(ptRootLeaf);
    const std::uint32_t pos = page->InsertEntry(key, 0);
    page->SetNumber(pos, number);
    page->UpdateCompression();
    file->SetRootPageNumber(slot, page->PageNumber());
    walked[0] = page.get();
    page.Reset();
    NoteInsertPath(file, slot, walked.data(), walked_at.data(), 1, 0, generation);
    return;
  }
  IndexPath.Clear();
  TPin<TPage> page(root);
  for (int level = 0;; ++level) {
    if (!IsTreePage(*page)) file->RaiseIndexError(KURA_INDEXCORRUPT);
    const std::uint32_t pos = page->FindInsertPosition(*this, key);
    IndexPath.Position() = pos;
    if (level < kRightEdgeLevels) {
      walked[static_cast<std::size_t>(level)] = page.get();
      walked_at[static_cast<std::size_t>(level)] = pos;
    }
    if (page->IsLeaf()) {
      const std::uint16_t before = page->EntryCount();
      page->InsertKey(*this, key, 0, number);
      page.Reset();
      NoteInsertPath(file, slot, walked.data(), walked_at.data(), level + 1, before, generation);
      return;
    }
    const std::uint32_t entry = pos == 0 ? 1 : pos;
    page->SetCount(entry, page->GetCount(entry) + 1);
    if (IndexPath.Level >= kMaxIndexLevels) file->RaiseIndexError(KURA_INDEXCORRUPT);
    const std::uint32_t parent = page->PageNumber();
    page.Reset(LoadChild(file, *this, page->GetNumber(entry)));
    ++IndexPath.Level;
    IndexPath.Parent() = parent;
  }
}

TIndexCursor::TRightEdge* TIndexCursor::RightEdgeFor(TIndexFile* file, std::uint8_t slot,
                                                     const std::uint8_t* key) {
  if (slot >= right_edges_.size()) return nullptr;
  TRightEdge& edge = right_edges_[slot];
  // The file's stamps first: until they match, the pages may be gone.
  if (edge.Levels == 0 || edge.File != file || edge.Generation != file->TreeGeneration() ||
      edge.Edits != file->SlotEdits(slot)) {
    return nullptr;
  }
  if (file->GetRootPageNumber(slot) != edge.Pages[0]->PageNumber()) return nullptr;
  const TPage& leaf = *edge.Pages[static_cast<std::size_t>(edge.Levels - 1)];
  // A key that fills the leaf past its room splits it: the descent does that.
  if (!leaf.IsLeaf() || leaf.IsCompressedLeaf() || leaf.NextPage() != 0 || !leaf.LeafHasRoom() ||
      !leaf.SortsAfterLast(*this, key)) {
    return nullptr;
  }
  return &edge;
}

void TIndexCursor::AppendAtRightEdge(TIndexFile* file, TRightEdge& edge,
                                     const std::uint8_t* key, std::uint32_t number) {
  const int levels = edge.Levels;
  const std::uint64_t generation = edge.Generation;
  // Forgotten unless the insert completes.
  edge.Levels = 0;
  // The path as the descent would leave it: each page above the leaf at its
  // last entry, whose count grows by the key. (Only the levels of the path
  // are set: nothing reads the levels below the page an operation is on,
  // and zeroing the whole path is a fair part of an insert this short.)
  IndexPath.Level = 1;
  IndexPath.Pages[0] = 0;
  for (int level = 0; level < levels - 1; ++level) {
    TPage& page = *edge.Pages[static_cast<std::size_t>(level)];
    const std::uint32_t last = page.EntryCount();
    IndexPath.Position() = last;
    page.AddToCount(last, 1);
    ++IndexPath.Level;
    IndexPath.Parent() = page.PageNumber();
  }
  TPage& leaf = *edge.Pages[static_cast<std::size_t>(levels - 1)];
  IndexPath.Position() = leaf.EntryCount();
  if (leaf.AppendToStoredLeaf(key, number)) {
    IndexPath.Position() = leaf.EntryCount();
  } else {
    leaf.InsertKey(*this, key, 0, number);
  }
  // The same pages still end the index unless something left the cache or
  // the leaf split after all.
  if (file->TreeGeneration() != generation || leaf.NextPage() != 0) return;
  edge.Edits = file->SlotEdits(edge.Pages[0]->IndexSlot());
  edge.Levels = levels;
}

void TIndexCursor::NoteInsertPath(TIndexFile* file, std::uint8_t slot, TPage* const* pages,
                                  const std::uint32_t* positions, int levels,
                                  std::uint16_t leaf_count_before, std::uint64_t generation) {
  if (slot < right_edges_.size()) right_edges_[slot].Levels = 0;
  if (levels < 1 || levels > kRightEdgeLevels || file->TreeGeneration() != generation) return;
  // Down the last entry of every page, past the end of a leaf that gained
  // the key without a split.
  for (int level = 0; level < levels - 1; ++level) {
    const TPage& page = *pages[level];
    if (!page.IsInternal() || positions[level] != page.EntryCount() ||
        page.GetNumber(page.EntryCount()) != pages[level + 1]->PageNumber()) {
      return;
    }
  }
  const TPage& leaf = *pages[levels - 1];
  if (!leaf.IsLeaf() || leaf.NextPage() != 0 || positions[levels - 1] != leaf_count_before ||
      leaf.EntryCount() != leaf_count_before + 1u ||
      file->GetRootPageNumber(slot) != pages[0]->PageNumber()) {
    return;
  }
  if (slot >= right_edges_.size()) right_edges_.resize(std::size_t{slot} + 1);
  TRightEdge& edge = right_edges_[slot];
  edge.File = file;
  edge.Generation = generation;
  edge.Edits = file->SlotEdits(slot);
  std::copy(pages, pages + levels, edge.Pages.begin());
  edge.Levels = levels;
}

void TIndexCursor::RemoveKey(const std::uint8_t* key) {
  ForgetInsertPath();
  TIndexFile* file = GetIndexFile();
  const std::uint8_t slot = GetActiveIndexNumber();
  // One descent finds the key and keeps the pages of its path pinned; the
  // counts on the way down and the leaf are changed only once the key is
  // known to be there. (Searching again from the root for the change would
  // read and search every page of the path twice.)
  std::array<TPin<TPage>, kMaxIndexLevels> path;
  std::array<std::uint32_t, kMaxIndexLevels> positions{};
  int levels = 0;
  bool found = false;
  for (;;) {
    TPage* root = nullptr;
    bool changed = false;
    if (!file->GetRootPage(*this, root, changed)) {
      if (changed) continue;
      break;
    }
    path[0].Reset(root);
    levels = 1;
    bool restart = false;
    for (;;) {
      TPage& page = *path[levels - 1];
      if (!FitsLevel(page, levels)) file->RaiseIndexError(KURA_INDEXCORRUPT);
      std::uint32_t pos = 0;
      found = page.FindExactKey(*this, key, pos);
      positions[levels - 1] = pos;
      if (page.IsLeaf()) break;
      if (levels >= kMaxIndexLevels) file->RaiseIndexError(KURA_INDEXCORRUPT);
      TPage* child = nullptr;
      if (!file->GetPage(*this, page.GetNumber(pos), false, child)) {
        // The table changed on disk: from the (new) root again.
        for (int level = 0; level < levels; ++level) path[level].Reset();
        restart = true;
        break;
      }
      path[levels].Reset(child);
      ++levels;
    }
    if (!restart) break;
  }
  if (!found) {
    file->RaiseIndexError(KURA_INDEXCORRUPT, file->GetIndexDescriptor(slot).Name);
  }
  TIndexFile::TTreeChange change(*file, slot);
  IndexPath.Clear();
  for (int level = 0;; ++level) {
    TPage& page = *path[level];
    const std::uint32_t pos = positions[level];
    IndexPath.Position() = pos;
    if (level == levels - 1) {
      page.DeleteKey(*this);
      return;
    }
    page.SetCount(pos, page.GetCount(pos) - 1);
    const std::uint32_t parent = page.PageNumber();
    // Each page of the path is let go once its part is done, as a descent
    // that changes the tree on the way down lets it go.
    path[level].Reset();
    ++IndexPath.Level;
    IndexPath.Parent() = parent;
  }
}

namespace {

// The probes of verification answer false for a damaged index instead of
// failing: an index page that does not read or load, or a descent that goes
// deeper than any tree can.
bool IsDamageReport(const EKuraEngineError& e) {
  return e.ErrorCode == KURA_INDEXCORRUPT || e.ErrorCode == KURA_READERR;
}

}  // namespace

bool TIndexCursor::KeyPointsToRecord(const std::uint8_t* key, std::uint32_t number) {
  try {
    return KeyLeadsToRecord(key, number);
  } catch (const EKuraEngineError& e) {
    if (IsDamageReport(e)) return false;
    throw;
  }
}

bool TIndexCursor::KeyLeadsToRecord(const std::uint8_t* key, std::uint32_t number) {
  TIndexFile* file = GetIndexFile();
  TPage* root = nullptr;
  bool changed = false;
  if (!file->GetRootPage(*this, root, changed)) return false;
  TPin<TPage> page(root);
  for (int level = 1;; ++level) {
    if (!IsTreePage(*page)) file->RaiseIndexError(KURA_INDEXCORRUPT);
    std::uint32_t pos = 0;
    const bool found = page->FindExactKey(*this, key, pos);
    if (page->IsLeaf()) return found && page->GetNumber(pos) == number;
    if (level >= kMaxIndexLevels) file->RaiseIndexError(KURA_INDEXCORRUPT);
    const std::uint8_t* parent_key = page->GetKey(pos);
    const std::vector<std::uint8_t> expected(parent_key, parent_key + page->KeySize());
    TPage* child = nullptr;
    if (!file->GetPage(*this, page->GetNumber(pos), false, child)) return false;
    page.Reset(child);
    if (!IsChildPage(*page) || page->EntryCount() == 0) return false;
    if (CompareKeys(page->GetKey(1), expected.data(), page->KeySize()) != 0) return false;
  }
}

namespace {

// The sibling links met so far on each level of a subtree check, left to
// right: the last page seen and where its next link pointed.
struct TLevelLinks {
  std::uint32_t Last = 0;
  std::uint32_t Next = 0;
};

// Depth-first check of one subtree; each page is visited once, so a damaged
// tree whose links lead back up cannot make the walk endless. Each page's
// previous link must name the page left of it on its level and that page's
// next link this one (with `edges`, the first page of a level links to no
// page); `keys` returns the leaf keys below, which a parent that keeps
// counts must show.
bool VerifySubtree(TIndexCursor& cursor, std::uint32_t number, const std::uint8_t* expected,
                   int depth, std::unordered_set<std::uint32_t>& visited,
                   std::vector<TLevelLinks>& links, bool edges, std::uint32_t& keys) {
  keys = 0;
  if (depth > kMaxIndexLevels || !visited.insert(number).second) return false;
  TIndexFile* file = cursor.GetIndexFile();
  TPage* raw = nullptr;
  try {
    if (!file->GetPage(cursor, number, false, raw)) return false;
  } catch (const EKuraEngineError& e) {
    if (IsDamageReport(e)) return false;  // a page that cannot be read fails
    throw;
  }
  TPin<TPage> page(raw);
  if (!FitsLevel(*page, depth)) return false;
  if (expected != nullptr) {
    if (page->EntryCount() == 0) return false;
    if (cursor.CompareKeys(page->GetKey(1), expected, page->KeySize()) != 0) return false;
  }
  if (links.size() < static_cast<std::size_t>(depth)) links.resize(static_cast<std::size_t>(depth));
  TLevelLinks& level = links[static_cast<std::size_t>(depth) - 1];
  if (level.Last == 0 ? edges && page->PrevPage() != 0
                      : page->PrevPage() != level.Last || level.Next != number) {
    return false;
  }
  level.Last = number;
  level.Next = page->NextPage();
  // Keys rise strictly within a page: a page torn by a short write can
  // keep a sound header and first key over stale entries.
  for (std::uint32_t i = 2; i <= page->EntryCount(); ++i) {
    if (cursor.CompareKeys(page->GetKey(i - 1), page->GetKey(i), page->KeySize()) >= 0) {
      return false;
    }
  }
  if (page->IsLeaf()) {
    const std::uint32_t records = cursor.GetPhysicalRecordCount();
    for (std::uint32_t i = 1; i <= page->EntryCount(); ++i) {
      const std::uint32_t record = page->GetNumber(i);
      if (record < 1 || record > records) return false;
    }
    keys = page->EntryCount();
    return true;
  }
  for (std::uint32_t i = 1; i <= page->EntryCount(); ++i) {
    const std::uint8_t* key = page->GetKey(i);
    const std::vector<std::uint8_t> first(key, key + page->KeySize());
    std::uint32_t below = 0;
    if (!VerifySubtree(cursor, page->GetNumber(i), first.data(), depth + 1, visited, links,
                       edges, below)) {
      return false;
    }
    if (page->KeepsCounts() && page->GetCount(i) != below) return false;
    keys += below;
  }
  return true;
}

}  // namespace

bool TIndexCursor::VerifyIndexSubtree(std::uint32_t page_number,
                                      const std::uint8_t* expected_first_key,
                                      std::uint32_t* key_count) {
  std::unordered_set<std::uint32_t> visited;
  std::vector<TLevelLinks> links;
  std::uint32_t keys = 0;
  if (expected_first_key == nullptr) {
    // The whole tree: its top is a root page, and each level's links end
    // at both sides.
    TIndexFile* file = GetIndexFile();
    TPage* raw = nullptr;
    try {
      if (!file->GetPage(*this, page_number, false, raw)) return false;
    } catch (const EKuraEngineError& e) {
      if (IsDamageReport(e)) return false;
      throw;
    }
    TPin<TPage> root(raw);
    if (root->PageType() != ptRootInternal && root->PageType() != ptRootLeaf) return false;
  }
  const bool edges = expected_first_key == nullptr;
  if (!VerifySubtree(*this, page_number, expected_first_key, 1, visited, links, edges, keys)) {
    return false;
  }
  if (key_count != nullptr) *key_count = keys;
  if (expected_first_key != nullptr) return true;
  for (const TLevelLinks& level : links) {
    if (level.Next != 0) return false;
  }
  return true;
}

}  // namespace kura
