#pragma once
// Frees a memory block taken with std::malloc and forgets it.

#include <cstdlib>

namespace kura {

// Does nothing when the block is already null.
template <typename T>
void FreeMemAndNil(T*& block) {
  std::free(block);
  block = nullptr;
}

}  // namespace kura
