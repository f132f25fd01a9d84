#include "engine/storage/files/record.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/storage/files/data_file.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/cache_core.h"
#include "engine/storage/testing/data_file_fixture.h"

namespace kura {
namespace {

using testing::DataFileTest;
using testing::Field;
using testing::LaidOut;

class RecordTest : public DataFileTest {
 protected:
  RecordTest() { CreateTable(LaidOut({Field("N", kFieldTypeInteger)})); }  // 14 bytes
};

TEST_F(RecordTest, ChangesThroughTheRecordMarkItModifiedAndBookkeepingDoesNot) {
  struct Case {
    const char* name;
    std::function<void(TRecord&)> change;
    bool modifies;
  };
  const std::vector<std::uint8_t> image(14, 7);
  const Case cases[] = {
      {"set deleted", [](TRecord& r) { r.SetDeleted(true); }, true},
      {"set chain link", [](TRecord& r) { r.SetNextFree(3); }, true},
      {"set record ID", [](TRecord& r) { r.SetRecordID(3); }, true},
      {"copy field data", [&](TRecord& r) { r.CopyFieldData(image.data()); }, true},
      {"renumber", [](TRecord& r) { r.SetRecordNumber(9); }, false},
      {"resize", [](TRecord& r) { r.SetRecordLength(200); }, false},
      {"pin", [](TRecord& r) { r.AddUse(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRecord record(file_.get());
    c.change(record);
    EXPECT_EQ(record.Modified(), c.modifies);
  }
}

TEST_F(RecordTest, ActiveRecordsCarryTheirOwnNumberDeletedOnesTheirLink) {
  TRecord record(file_.get());
  record.SetRecordNumber(4);
  std::vector<std::uint8_t> image(14, 0);
  image[1] = 99;  // a stale number in the image
  image[5] = 12;  // record ID 12
  record.LoadFromBuffer(image.data());
  EXPECT_FALSE(record.Modified());
  EXPECT_EQ(record.GetBuffer()[1], 4);
  EXPECT_EQ(record.GetRecordID(), 12u);
  EXPECT_EQ(record.GetNextFree(), 0u);

  image[0] = 1;  // deleted, linked to 99
  record.LoadFromBuffer(image.data());
  EXPECT_EQ(record.GetNextFree(), 99u);
  record.SetRecordNumber(5);
  EXPECT_EQ(record.GetNextFree(), 99u);

  record.SetRecordNumber(6);
  record.Clear(true);
  EXPECT_FALSE(record.IsDeleted());
  EXPECT_EQ(record.GetBuffer()[1], 6);
  EXPECT_EQ(record.GetRecordID(), 1u);
  EXPECT_EQ(file_->GetLastRecordID(), 1u);
}

TEST_F(RecordTest, AssignCopiesStateAndSameAsComparesTheRecordBytes) {
  TRecord a(file_.get());
  a.SetRecordNumber(3);
  a.SetRecordID(42);
  TRecord b(file_.get());
  b.Assign(a);
  EXPECT_EQ(b.RecordNumber(), 3u);
  EXPECT_TRUE(b.Modified());
  EXPECT_TRUE(b.SameAs(a.GetBuffer()));
  b.SetRecordID(43);
  EXPECT_FALSE(b.SameAs(a.GetBuffer()));
}

// Releasing a record that is not pinned is a mistake of the caller, which a
// test build stops at.
TEST_F(RecordTest, ReleaseOfAnUnpinnedRecordIsAProgrammingError) {
  TRecord record(file_.get());
  record.AddUse();
  record.ReleaseUse();
  EXPECT_EQ(record.UseCount(), 0);
  EXPECT_DEATH(record.ReleaseUse(), "programming error");
}

TEST_F(RecordTest, PoolKeepsAtMost64ObjectsAndHandsThemOutCleared) {
  constexpr std::size_t kCapacity = 64;
  TRecordSlabs slabs;
  TItemPool<TRecord> pool(kCapacity);
  std::vector<std::unique_ptr<TRecord>> taken;
  for (int i = 0; i < 70; ++i) taken.push_back(TakeRecord(pool, slabs, file_.get(), true));
  taken[0]->SetRecordNumber(8);
  taken[0]->SetRecordID(5);
  taken[0]->AddUse();
  TRecord* first = taken[0].get();
  for (auto& record : taken) {
    pool.Give(std::move(record));
    EXPECT_EQ(record, nullptr);
  }
  EXPECT_EQ(pool.Count(), kCapacity);

  // The first pushed back was kept and comes out last, cleared.
  std::unique_ptr<TRecord> record;
  for (std::size_t i = 0; i < kCapacity; ++i) record = TakeRecord(pool, slabs, file_.get(), true);
  EXPECT_EQ(record.get(), first);
  EXPECT_EQ(record->RecordNumber(), 8u);
  EXPECT_EQ(record->GetRecordID(), 0u);
  EXPECT_EQ(record->UseCount(), 0);
  EXPECT_FALSE(record->Modified());
}

}  // namespace
}  // namespace kura
