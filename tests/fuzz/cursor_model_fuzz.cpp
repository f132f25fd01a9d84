// One cursor driven by the fuzz bytes against a model of the records it must
// show (appends, modifies, deletes, every move, index switches, ranges, key
// searches, bookmarks, a filter, transactions, another cursor, close and
// reopen); any difference from the model, or any unexpected engine error, is
// a fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/storage/session/engine_startup.h"
#include "engine/storage/testing/cursor_model_run.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

std::vector<TBytes> MakeSeeds() {
  return {
      // Appends, a walk forward and back, bookmarks.
      {0, 3, 1, 1, 1, 0, 9, 2, 2, 1, 0, 5, 0, 3, 0, 4, 6, 6, 14, 6, 8, 15, 0, 8, 8},
      // Appends, a filter, record order, bookmark, delete.
      {0, 1, 1, 1, 1, 0, 8, 3, 2, 1, 0, 12, 2, 0, 1, 16, 0, 11, 3, 6, 14, 6, 15, 1, 3, 1},
      // A transaction rolled back after an index switch and a filter.
      {17, 0, 0, 4, 1, 2, 1, 11, 1, 16, 4, 14, 17, 2, 16, 3, 6, 6, 9},
      // Reopen, the other cursor, ranges and searches.
      {0, 2, 2, 2, 1, 0, 5, 1, 1, 1, 18, 0, 9, 3, 3, 1, 19, 1, 2, 11, 1, 12, 1, 1, 2, 13, 3, 2,
       1, 1, 10, 2},
  };
}

}  // namespace
}  // namespace kura::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kura::InitializeEngine();
  kura::fuzz::WriteSeedsIfAsked(kura::fuzz::MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string failure =
      kura::testing::RunCursorModel(kura::fuzz::MemoryDirectory(), data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    __builtin_trap();
  }
  return 0;
}
