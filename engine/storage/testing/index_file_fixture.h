#pragma once
// A fixture with a fresh index file "orders.IDX" in a temporary folder, its
// test table and a cursor on slot 1.

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/files/index_file.h"
#include "engine/storage/testing/index_test_table.h"
#include "platform/os/testing/temp_folder.h"

namespace kura::testing {

class IndexFileTest : public platform::testing::TempFolderTest {
 protected:
  void SetUp() override;

  std::string IndexPath() const { return File("orders.IDX"); }
  // A new index file object on IndexPath(), not yet opened or created.
  std::unique_ptr<TIndexFile> NewFile();
  // Writes pages and header, closes, and opens the file again in a new
  // object (the cursor follows it).
  void Reopen();
  // Puts a definition into `slot` (1 to 30 also raise the secondary index
  // count to it) and points the cursor at it.
  void UseIndex(int slot, const TIndexDescriptor& descriptor);

  std::unique_ptr<TIndexTestTable> table_;
  std::unique_ptr<TIndexFile> file_;
  std::unique_ptr<TIndexTestCursor> cursor_;
};

// A key of `size` bytes with `n` big-endian in its first four bytes (as far
// as they go) and zeros after: keys in the order of their numbers.
std::vector<std::uint8_t> NumberKey(std::uint32_t n, std::uint16_t size);

// A descriptor for a test index with no key fields.
struct TTestIndexFlags {
  bool NoCounts = false;
  bool Descending = false;
};
TIndexDescriptor TestDescriptor(const std::string& name, std::uint16_t key_size, bool unique,
                                std::uint8_t compression = kcNone, TTestIndexFlags flags = {});

}  // namespace kura::testing
