/*
 * Walks an index tree depth first from its root, checking each page as it is reached, and then
 * checks the sibling links level by level. The walk collects page numbers and leaf entries in the
 * shape it returns, and the link check reads its expected neighbours from there. A broken rule is
 * reported and the walk goes on; a page that can't be read or is reached twice stops it.
 */
#include "engine/storage/testing/index_tree_check.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/storage/files/index_file.h"

namespace kura::testing {

namespace {

struct TWalk {
  TIndexTestCursor& Cursor;
  TIndexFile* File;
  TTreeShape Shape;
  std::set<std::uint32_t> Seen;
  int LeafDepth = -1;
  // Set just where going on makes no sense; a failed EXPECT leaves it false.
  bool Failed = false;

  // Walks the subtree; returns its key total.
  std::uint32_t Visit(std::uint32_t number, int depth, const std::vector<std::uint8_t>* first) {
    if (Failed) return 0;
    // Recording the number before reading the page ends a cycle at its second visit, and the depth
    // limit bounds a chain of fresh pages.
    if (depth > kMaxIndexLevels || !Seen.insert(number).second) {
      ADD_FAILURE() << "page " << number << " reached twice or too deep";
      Failed = true;
      return 0;
    }
    TPage* raw = nullptr;
    if (!File->GetPage(Cursor, number, false, raw)) {
      ADD_FAILURE() << "page " << number << " not read";
      Failed = true;
      return 0;
    }
    TPin<TPage> page(raw);
    if (Shape.Levels.size() <= static_cast<std::size_t>(depth)) Shape.Levels.resize(depth + 1);
    Shape.Levels[depth].push_back(number);
    const bool root = depth == 0;
    const std::uint8_t type = page->PageType();
    if (root) {
      EXPECT_TRUE(type == ptRootInternal || type == ptRootLeaf) << "root type " << int(type);
    } else {
      EXPECT_TRUE(type == ptInternal || type == ptLeaf) << "page " << number << " type " << int(type);
    }
    const std::uint32_t count = page->EntryCount();
    EXPECT_GT(count, 0u) << "empty page " << number;
    if (page->IsCompressedLeaf()) {
      EXPECT_LE(page->BytesUsed(), kIndexPageBodySize) << "page " << number;
    } else {
      EXPECT_LE(count, page->GetMaxKeys()) << "page " << number;
      // The root may hold fewer keys. Elsewhere the half rounds down: a maximum of 9 keys asks for
      // at least 4.
      if (!root) {
        EXPECT_GE(count, page->GetMaxKeys() / 2u) << "page " << number;
      }
    }
    if (first != nullptr && count > 0) {
      EXPECT_TRUE(std::equal(first->begin(), first->end(), page->GetKey(1)))
          << "page " << number << " does not start with its parent's key";
    }
    const std::uint16_t k = page->KeySize();
    if (page->IsLeaf()) {
      // The first leaf reached sets the depth that later leaves are held to.
      if (LeafDepth < 0) LeafDepth = depth;
      EXPECT_EQ(LeafDepth, depth) << "leaf " << number << " at another depth";
      for (std::uint32_t i = 1; i <= count; ++i) {
        TLeafEntry entry{std::vector<std::uint8_t>(page->GetKey(i), page->GetKey(i) + k),
                         page->GetNumber(i)};
        // Entries carries over from leaf to leaf, so the first key of a page is also compared with
        // the last key of the page before it.
        if (!Shape.Entries.empty()) {
          EXPECT_LT(Cursor.CompareKeys(Shape.Entries.back().Key.data(), entry.Key.data(), k), 0)
              << "keys out of order in page " << number;
        }
        Shape.Entries.push_back(std::move(entry));
      }
      return count;
    }
    struct TChild {
      std::vector<std::uint8_t> Key;
      std::uint32_t Number;
      std::uint32_t Count;
    };
    // Copied out before descending, so the loop below needs nothing more from this page while
    // deeper pages are read.
    std::vector<TChild> children;
    for (std::uint32_t i = 1; i <= count; ++i) {
      children.push_back({std::vector<std::uint8_t>(page->GetKey(i), page->GetKey(i) + k),
                          page->GetNumber(i), page->GetCount(i)});
    }
    const bool counts = page->KeepsCounts();
    std::uint32_t total = 0;
    for (const TChild& child : children) {
      const std::uint32_t below = Visit(child.Number, depth + 1, &child.Key);
      if (counts) {
        EXPECT_EQ(child.Count, below) << "subtree count of page " << child.Number;
      }
      // The total adds up leaf entries really found, not stored counts, so a wrong count low down
      // doesn't spread to its parents.
      total += below;
    }
    return total;
  }

  void CheckLinks() {
    for (const std::vector<std::uint32_t>& level : Shape.Levels) {
      // In a level of pages 5, 9, 7, page 9 must name 5 as previous and 7 as next; the outer links
      // of 5 and 7 must be 0.
      for (std::size_t i = 0; i < level.size(); ++i) {
        TPage* raw = nullptr;
        ASSERT_TRUE(File->GetPage(Cursor, level[i], false, raw));
        TPin<TPage> page(raw);
        EXPECT_EQ(page->PrevPage(), i == 0 ? 0u : level[i - 1]) << "prev of " << level[i];
        EXPECT_EQ(page->NextPage(), i + 1 == level.size() ? 0u : level[i + 1])
            << "next of " << level[i];
      }
    }
  }
};

}  // namespace

TTreeShape CheckTree(TIndexTestCursor& cursor) {
  TWalk walk{cursor, cursor.GetIndexFile(), {}, {}, -1, false};
  const std::uint32_t root = walk.File->GetRootPageNumber(cursor.GetActiveIndexNumber());
  if (root == 0) return {};
  walk.Visit(root, 0, nullptr);
  // A walk cut short leaves levels incomplete, and their gaps would show up as false link
  // failures.
  if (!walk.Failed) walk.CheckLinks();
  return walk.Shape;
}

}  // namespace kura::testing
