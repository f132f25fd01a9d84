#pragma once
// The pool of spare page objects of an index file: page objects are recycled
// instead of being freed and allocated for every page read.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/storage/index_page.h"

namespace kura {

class TIndexFile;

class TPageStack {
 public:
  static constexpr std::size_t kSpareLimit = 4;

  explicit TPageStack(TIndexFile* owner) : owner_(owner) {}

  // The last spare page object, cleared, or a new one.
  std::unique_ptr<TPage> Take();
  // Keeps the object while fewer than four are spare, else frees it.
  void Give(std::unique_ptr<TPage> page);
  std::size_t SpareCount() const { return spare_.size(); }

 private:
  TIndexFile* owner_;
  std::vector<std::unique_ptr<TPage>> spare_;
};

}  // namespace kura
