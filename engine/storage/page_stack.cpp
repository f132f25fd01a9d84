/*
 * Recycles page objects last in, first out, resetting each one when it is taken, not when it is
 * given back.
 */
#include "engine/storage/page_stack.h"

#include <utility>

namespace kura {

std::unique_ptr<TPage> TPageStack::Take() {
  if (spare_.empty()) return std::make_unique<TPage>(owner_);
  std::unique_ptr<TPage> page = std::move(spare_.back());
  spare_.pop_back();
  *page = TPage(owner_);
  return page;
}

void TPageStack::Give(std::unique_ptr<TPage> page) {
  if (page != nullptr && spare_.size() < kSpareLimit) spare_.push_back(std::move(page));
}

}  // namespace kura
