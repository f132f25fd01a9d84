/*
 * Gives each test a real index file on disk and lets it go on with a new file object over the same
 * path. The table is built first because file objects keep a pointer to it, and the cursor last
 * because it points at the file.
 */
#include "engine/storage/testing/index_file_fixture.h"

namespace kura::testing {

void IndexFileTest::SetUp() {
  table_ = std::make_unique<TIndexTestTable>(Folder());
  file_ = NewFile();
  file_->CreateFile();
  cursor_ = std::make_unique<TIndexTestCursor>(file_.get(), 1);
}

std::unique_ptr<TIndexFile> IndexFileTest::NewFile() {
  auto file = std::make_unique<TIndexFile>(table_.get());
  file->FileName = IndexPath();
  return file;
}

void IndexFileTest::Reopen() {
  file_->FlushPages(false);
  file_->WriteHeader(false);
  file_->CloseFile();
  // The assignment destroys the old object, so the cursor's pointer dangles until SetFile below.
  file_ = NewFile();
  file_->OpenFile();
  cursor_->SetFile(file_.get());
}

void IndexFileTest::UseIndex(int slot, const TIndexDescriptor& descriptor) {
  file_->SetIndexDescriptor(slot, descriptor);
  // Slot 0 leaves the count alone; a lower slot used after a higher one lowers it.
  if (slot >= 1 && slot <= kMaxSecondaryIndexes) {
    file_->SetSecondaryIndexCount(static_cast<std::uint8_t>(slot));
  }
  cursor_->SetSlot(static_cast<std::uint8_t>(slot));
}

std::vector<std::uint8_t> NumberKey(std::uint32_t n, std::uint16_t size) {
  std::vector<std::uint8_t> key(size, 0);
  // 0x01020304 gives 01 02 for size 2 and 01 02 03 04 00 00 for size 6.
  for (int i = 0; i < 4 && i < size; ++i) key[i] = static_cast<std::uint8_t>(n >> (8 * (3 - i)));
  return key;
}

TIndexDescriptor TestDescriptor(const std::string& name, std::uint16_t key_size, bool unique,
                                std::uint8_t compression, TTestIndexFlags flags) {
  TIndexDescriptor d;
  d.Name = name;
  d.KeySize = key_size;
  d.Unique = unique ? 1 : 0;
  d.Compression = compression;
  d.NoCounts = flags.NoCounts ? 1 : 0;
  d.Descending = flags.Descending ? 1 : 0;
  return d;
}

}  // namespace kura::testing
