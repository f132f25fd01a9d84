#pragma once
// Walks the B-tree of a cursor's active index, checks every structural rule
// with gtest failures and returns what the tree holds.

#include <cstdint>
#include <vector>

#include "engine/storage/testing/index_test_table.h"

namespace kura::testing {

struct TLeafEntry {
  std::vector<std::uint8_t> Key;
  std::uint32_t Record = 0;
  friend bool operator==(const TLeafEntry&, const TLeafEntry&) = default;
};

struct TTreeShape {
  // The leaf entries in key order.
  std::vector<TLeafEntry> Entries;
  // Page numbers per level, root first, each level left to right.
  std::vector<std::vector<std::uint32_t>> Levels;
  friend bool operator==(const TTreeShape&, const TTreeShape&) = default;
};

// Checks: page kinds (root 0 or 3, others 1 or 2), leaves all at one depth,
// each parent key equal to its child's first key, subtree counts equal to the
// real totals, sibling links both ways in key order, fill limits (at most the
// maximum, at least half of it below the root; compressed leaves within the
// page bytes), keys strictly rising, and each page used once.
TTreeShape CheckTree(TIndexTestCursor& cursor);

}  // namespace kura::testing
