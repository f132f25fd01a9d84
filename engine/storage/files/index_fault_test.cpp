// Index inserts with root and inner splits under a failing disk: whatever
// write fails, no key flushed before the failure is lost, and once the disk
// works again the next flush saves a sound tree holding every key whose
// insertion returned.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "engine/foundation/testing/faulty_files.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/testing/index_file_fixture.h"
#include "engine/storage/testing/index_tree_check.h"

namespace kura {
namespace {

using testing::TFaultKind;

constexpr std::uint16_t kKeySize = 400;  // 10 keys a leaf: three levels soon
constexpr std::uint32_t kKeys = 180;
constexpr std::uint32_t kFlushEvery = 25;

class IndexFaultTest : public testing::IndexFileTest {
 protected:
  void SetUp() override {
    IndexFileTest::SetUp();
    order_.resize(kKeys);
    std::iota(order_.begin(), order_.end(), 1u);
    std::shuffle(order_.begin(), order_.end(), std::mt19937(12));
  }
  void TearDown() override {
    cursor_.reset();
    file_.reset();
    IndexFileTest::TearDown();
  }

  // A fresh, empty index on a memory file with no fault armed.
  void StartEmpty() {
    faults_.Clear();
    file_->CloseFile();
    file_ = NewMemoryFile();
    file_->CreateFile();
    cursor_->SetFile(file_.get());
    UseIndex(1, testing::TestDescriptor("ix", kKeySize, true));
    cursor_->SetPhysicalRecordCount(kKeys);
  }

  // A fresh index with the fault armed; inserts the keys and flushes every
  // kFlushEvery keys until a call fails. `inserted` counts the insertions
  // that returned, `flushed` those saved by the last flush that returned.
  void RunUntilFault(TFaultKind kind, int k, std::uint32_t& inserted, std::uint32_t& flushed) {
    inserted = 0;
    flushed = 0;
    StartEmpty();
    faults_.Arm(kind, k);
    try {
      Flush();
      for (std::uint32_t n : order_) {
        cursor_->InsertKey(testing::NumberKey(n, kKeySize).data(), n);
        ++inserted;
        if (inserted % kFlushEvery == 0) {
          Flush();
          flushed = inserted;
        }
      }
      Flush();
      flushed = inserted;
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_WRITEERR);
    }
  }
  void Flush() {
    file_->FlushPages(false);
    file_->WriteHeader(false);
    file_->Flush();
  }
  // Memory files keep their bytes when closed, and cost no disk time.
  std::unique_ptr<TIndexFile> NewMemoryFile() {
    std::unique_ptr<TIndexFile> file = NewFile();
    file->InMemory = true;
    return file;
  }
  // Opens the file as the disk holds it.
  void OpenStored() {
    file_->CloseFile();
    file_ = NewMemoryFile();
    file_->OpenFile();
    cursor_->SetFile(file_.get());
  }
  // The first `count` keys of the insertion order are all found.
  bool Holds(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!cursor_->FindExactKey(testing::NumberKey(order_[i], kKeySize).data())) return false;
    }
    return true;
  }
  bool Verifies() {
    const std::uint32_t root = file_->GetRootPageNumber(1);
    return root == 0 || cursor_->VerifyIndexSubtree(root, nullptr);
  }

  // A fresh index holding the first `kept` keys of the insertion order, on
  // the disk.
  void StartWithKeys(std::uint32_t kept) {
    StartEmpty();
    for (std::uint32_t i = 0; i < kept; ++i) {
      cursor_->InsertKey(testing::NumberKey(order_[i], kKeySize).data(), order_[i]);
    }
    Flush();
  }
  // One change of the trees inserting the keys from `kept` on, whose pages
  // are written every kFlushEvery keys; false when a write failed.
  bool InsertInOneChange(std::uint32_t kept) {
    try {
      TIndexFile::TTreeChange change(*file_, 1);
      for (std::uint32_t i = kept; i < kKeys; ++i) {
        cursor_->InsertKey(testing::NumberKey(order_[i], kKeySize).data(), order_[i]);
        if ((i + 1) % kFlushEvery == 0) {
          file_->FlushPages(false);
          // What was written may leave the cache.
          file_->TrimCaches();
        }
      }
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.ErrorCode, KURA_WRITEERR);
      return false;
    }
    return true;
  }

  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_files_{files_};
  std::vector<std::uint32_t> order_;
};

TEST_F(IndexFaultTest, AFaultAtAnyWriteLosesNoFlushedKey) {
  std::uint32_t inserted = 0;
  std::uint32_t flushed = 0;
  RunUntilFault(TFaultKind::None, 0, inserted, flushed);
  ASSERT_EQ(flushed, kKeys);
  const int writes = faults_.Writes();
  OpenStored();
  ASSERT_GE(testing::CheckTree(*cursor_).Levels.size(), 3u);

  for (TFaultKind kind : {TFaultKind::FailWrite, TFaultKind::ShortWrite, TFaultKind::OutOfSpace}) {
    for (int k = 1; k <= writes; ++k) {
      SCOPED_TRACE(::testing::Message() << "fault " << static_cast<int>(kind) << " at write " << k);
      RunUntilFault(kind, k, inserted, flushed);
      // A full disk from write k on stops nothing when no later write grows
      // the file.
      if (kind == TFaultKind::OutOfSpace && !faults_.Fired()) continue;
      ASSERT_TRUE(faults_.Fired());
      faults_.Clear();
      // What the disk holds opens and verifies with every flushed key, or
      // is found damaged (a file whose header never reached the disk does
      // not open).
      bool sound = false;
      // An index that refuses to open is found damaged, not sound.
      DropFailure<EKuraEngineError>([&] {
        OpenStored();
        sound = Verifies();
      });
      if (sound) {
        EXPECT_TRUE(Holds(flushed)) << "a flushed key is lost while the index verifies";
      }
      if (HasFailure()) return;
    }
  }
}

TEST_F(IndexFaultTest, TheNextFlushAfterAFaultSavesASoundTree) {
  std::uint32_t inserted = 0;
  std::uint32_t flushed = 0;
  RunUntilFault(TFaultKind::None, 0, inserted, flushed);
  const int writes = faults_.Writes();
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE(::testing::Message() << "write " << k);
    RunUntilFault(TFaultKind::FailWrite, k, inserted, flushed);
    faults_.Clear();
    Flush();
    OpenStored();
    const testing::TTreeShape shape = testing::CheckTree(*cursor_);
    EXPECT_TRUE(Verifies());
    EXPECT_TRUE(Holds(inserted));
    // The insertion that failed is all there or not there at all.
    EXPECT_LE(shape.Entries.size(), std::size_t{inserted} + 1);
    EXPECT_GE(shape.Entries.size(), std::size_t{inserted});
    if (HasFailure()) return;
  }
}

TEST_F(IndexFaultTest, AChangeThatFailsToWriteItselfIsPutBackWhole) {
  // Splits, new pages and a new root, part of them written and gone from the
  // cache when a write fails: the next flush leaves the disk as before the
  // change.
  constexpr std::uint32_t kKept = 60;
  StartWithKeys(kKept);
  const std::size_t levels = testing::CheckTree(*cursor_).Levels.size();
  const int before = faults_.Writes();
  ASSERT_TRUE(InsertInOneChange(kKept));
  const int writes = faults_.Writes() - before;
  ASSERT_GT(writes, 3);
  // The change grows the tree by a level: its root is new.
  ASSERT_GT(testing::CheckTree(*cursor_).Levels.size(), levels);
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE(::testing::Message() << "write " << k);
    StartWithKeys(kKept);
    faults_.FailWrite(k);
    ASSERT_FALSE(InsertInOneChange(kKept));
    faults_.Clear();
    Flush();
    OpenStored();
    const testing::TTreeShape shape = testing::CheckTree(*cursor_);
    EXPECT_TRUE(Verifies());
    EXPECT_EQ(shape.Entries.size(), std::size_t{kKept});
    EXPECT_TRUE(Holds(kKept));
    if (HasFailure()) return;
  }
}

TEST_F(IndexFaultTest, KeysAppendedInOrderAreAllOrNothingWhenAWriteFails) {
  // Keys in the order of the index go in past the end of the last leaf,
  // which the cursor remembers instead of descending. A write failing in
  // their change puts all of it back, the remembered pages with it, and the
  // keys the cursor appends next land where a descent puts them.
  std::sort(order_.begin(), order_.end());
  constexpr std::uint32_t kKept = 60;
  constexpr std::uint32_t kAfter = 30;
  StartWithKeys(kKept);
  const int before = faults_.Writes();
  ASSERT_TRUE(InsertInOneChange(kKept));
  const int writes = faults_.Writes() - before;
  ASSERT_GT(writes, 3);
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE(::testing::Message() << "write " << k);
    StartWithKeys(kKept);
    faults_.FailWrite(k);
    ASSERT_FALSE(InsertInOneChange(kKept));
    faults_.Clear();
    for (std::uint32_t i = kKept; i < kKept + kAfter; ++i) {
      const std::vector<std::uint8_t> key = testing::NumberKey(order_[i], kKeySize);
      ASSERT_FALSE(cursor_->FindKeyBeforeInsert(key.data())) << order_[i];
      cursor_->InsertKey(key.data(), order_[i]);
    }
    Flush();
    OpenStored();
    const testing::TTreeShape shape = testing::CheckTree(*cursor_);
    EXPECT_TRUE(Verifies());
    EXPECT_EQ(shape.Entries.size(), std::size_t{kKept + kAfter});
    EXPECT_TRUE(Holds(kKept + kAfter));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace kura
