#pragma once
// The B-tree of one empty index built from its keys in index order, bottom
// up: each leaf is filled to the last entry it takes before the next one is
// begun, and each level above is made the same way from the first keys, the
// page numbers and the key counts of the level below. The pages are those
// of an index filled key by key (page types, links between neighbours,
// subtree counts, leaf compression), so every reader finds the tree as it
// would any other; only the pages are fuller.
//
// Each page's entries are laid out here in their stored form as they come,
// and the page takes them whole when it is closed. The pages come from the
// index file's cache as any new page does, in the order a fill key by key
// into full pages would ask for them; a build that fails leaves the index
// unfinished (no root set), for its caller to empty.

#include <cstdint>
#include <vector>

#include "engine/storage/files/cache_core.h"
#include "engine/storage/files/index_page.h"

namespace kura {

class TIndexCursor;
class TIndexFile;

class TSortedTreeBuild {
 public:
  // For the cursor's active index, whose tree must be empty.
  TSortedTreeBuild(TIndexFile& file, TIndexCursor& cursor);
  TSortedTreeBuild(const TSortedTreeBuild&) = delete;
  TSortedTreeBuild& operator=(const TSortedTreeBuild&) = delete;

  // The next key, not before the one added last, with its record number.
  void Add(const std::uint8_t* key, std::uint32_t number);
  // Closes every level and makes the one page left on top the root; an
  // index given no key keeps no page.
  void Finish();

 private:
  // The page of one level being filled, and what it is to take.
  struct TLevel {
    TPin<TPage> Page;
    std::vector<std::uint8_t> FirstKey;
    // The entries so far, stored; the key of the last (compressed leaves
    // store each entry against the one before it).
    std::vector<std::uint8_t> Body;
    std::vector<std::uint8_t> LastKey;
    std::uint16_t Count = 0;
    std::size_t Bytes = 0;
    // Leaf keys under the page.
    std::uint32_t KeyTotal = 0;
    // Pages of the level closed so far.
    std::uint32_t Closed = 0;
  };

  // Adds an entry to the page of `level`; an internal entry carries the
  // child's key count.
  void AddEntry(std::size_t level, const std::uint8_t* key, std::uint32_t number,
                std::uint32_t count);
  // The stored size of the entry, after `previous` in its page (nullptr
  // for the first).
  std::size_t EntrySize(std::size_t level, const std::uint8_t* previous,
                        const std::uint8_t* key) const;
  // A new page for `level`, linked after the one it follows.
  void BeginPage(std::size_t level, const std::uint8_t* key);
  // Gives the page of `level` its entries and hands it to the level above.
  void ClosePage(std::size_t level);

  TIndexFile& file_;
  TIndexCursor& cursor_;
  std::uint16_t key_size_;
  std::uint8_t compression_;
  bool unique_;
  bool keeps_counts_;
  std::vector<TLevel> levels_;
};

}  // namespace kura
