#include "engine/storage/files/record.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A new record takes a whole image in one step: the bytes, the record ID
// handed out and the modified mark are those of Clear and CopyFieldData.
TEST_F(RecordTest, ClearWithFieldDataEndsAsClearThenCopyFieldData) {
  std::vector<std::uint8_t> image(14);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(0xA0 + i);
  for (const bool assign_id : {false, true}) {
    SCOPED_TRACE(assign_id);
    const std::vector<std::uint8_t> stale(14, 0xEE);  // a reused record's old bytes
    TRecord apart(file_.get());
    apart.SetRecordNumber(7);
    apart.LoadFromBuffer(std::vector<std::uint8_t>(stale).data());
    apart.Clear(assign_id);
    apart.CopyFieldData(image.data());
    const std::uint32_t id_apart = file_->GetLastRecordID();
    TRecord together(file_.get());
    together.SetRecordNumber(7);
    together.LoadFromBuffer(std::vector<std::uint8_t>(stale).data());
    together.ClearWithFieldData(assign_id, image.data());
    EXPECT_EQ(file_->GetLastRecordID(), id_apart + (assign_id ? 1 : 0));
    std::vector<std::uint8_t> expected(apart.GetBuffer(), apart.GetBuffer() + 14);
    if (assign_id) expected[5] += 1;  // the next ID of the two handed out
    EXPECT_EQ(std::vector<std::uint8_t>(together.GetBuffer(), together.GetBuffer() + 14), expected);
    EXPECT_TRUE(together.Modified());
  }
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

// Slab records: a freed slot is the next one taken, cleared when asked;
// a record whose length outgrows its slot keeps its bytes.
TEST_F(RecordTest, SlabSlotsAreReusedAndRecordsOutgrowThemWhole) {
  TRecordSlabs slabs;
  std::unique_ptr<TRecord> first = slabs.Take(file_.get(), true);
  std::unique_ptr<TRecord> second = slabs.Take(file_.get(), true);
  EXPECT_EQ(first->RecordLength(), 14);
  EXPECT_EQ(first->UseCount(), 0);
  EXPECT_FALSE(first->Modified());
  std::fill_n(first->GetBuffer(), 14, std::uint8_t{0xEE});
  TRecord* const slot = first.get();
  first.reset();
  std::unique_ptr<TRecord> again = slabs.Take(file_.get(), true);
  EXPECT_EQ(again.get(), slot);
  EXPECT_EQ(std::count(again->GetBuffer(), again->GetBuffer() + 14, 0), 14);

  std::fill_n(second->GetBuffer(), 14, std::uint8_t{7});
  second->SetRecordLength(300);
  EXPECT_EQ(std::count(second->GetBuffer(), second->GetBuffer() + 14, 7), 14);
  EXPECT_EQ(std::count(second->GetBuffer() + 14, second->GetBuffer() + 300, 0), 286);
  // The neighbouring slot was not written over.
  EXPECT_EQ(std::count(again->GetBuffer(), again->GetBuffer() + 14, 0), 14);
}

// Slabs grow with the records they hold, and what is left once the records
// are gone is bounded: empty slabs are freed but for one spare.
TEST_F(RecordTest, EmptySlabsAreFreedButForABoundedSpare) {
  TRecordSlabs slabs;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<TRecord>> records;
    for (int i = 0; i < 30000; ++i) records.push_back(slabs.Take(file_.get(), i % 2 == 0));
    EXPECT_LE(slabs.SlabCount(), 16u) << "one allocation per many records";
    records.resize(100);
    slabs.Trim();
    records.clear();
    slabs.Trim();
    EXPECT_GT(slabs.Bytes(), 0u);
    EXPECT_LE(slabs.Bytes(), TRecordSlabs::kSpareBytes);
  }
}

// A record may outlive the slabs it came from (a cursor's record when its
// table's file goes first): its slab stays until the record goes.
TEST_F(RecordTest, RecordsOutliveTheirSlabs) {
  std::unique_ptr<TRecord> kept;
  {
    TRecordSlabs slabs;
    std::unique_ptr<TRecord> dropped = slabs.Take(file_.get(), true);
    kept = slabs.Take(file_.get(), true);
  }
  kept->SetRecordID(9);
  EXPECT_EQ(kept->GetRecordID(), 9u);
  kept.reset();
}

}  // namespace
}  // namespace kura
