/*
 * These tests sort small data files through TDataFile::SortRecords and compare the records read
 * back with an order or output worked out on plain values. A test writes its rows, sets the run
 * settings, and then either reads the records into the cache, which makes the sort work in memory,
 * or leaves them out of it, which makes the sort write runs and merge them. The counter in the run
 * file maker shows which path was taken. The fixture's file, field descriptors and counter are
 * shared by the helpers, so the file has to exist before a request is built from its fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/file_list.h"
#include "engine/storage/files/data_file.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura {
namespace {

using testing::Field;
using testing::GetInteger;
using testing::GetString;
using testing::IsNull;
using testing::LaidOut;
using testing::PutInteger;
using testing::PutNull;
using testing::PutString;
using testing::RecordFileTest;
using testing::RecordIDOf;
using testing::RecordLink;

// K and S are keys (either may be NULL), V a value; 29-byte records.
enum FieldIndex { kK = 0, kS = 1, kV = 2 };
std::vector<TFieldDescriptor> SortFields() {
  return LaidOut({Field("K", kFieldTypeInteger), Field("S", kFieldTypeString, 8),
                  Field("V", kFieldTypeInteger)});
}

// The values of one record. An empty optional stands for NULL, which differs from an empty string,
// and the ID is chosen by the test and need not match the slot.
struct Row {
  std::uint32_t id = 0;
  std::optional<std::int32_t> k;
  std::optional<std::string> s;
  std::int32_t v = 0;
};

struct KeyPart {
  FieldIndex field;
  bool descending;
};

// The order the sort must give, worked out on the values: NULL before any
// value, descending parts reversed whole, then the record ID.
bool ModelBefore(const Row& a, const Row& b, const std::vector<KeyPart>& key) {
  // Parts are tried in key order and the first that differs decides. An empty key skips the loop,
  // which leaves the record ID alone to order the rows.
  for (const KeyPart& part : key) {
    int result = 0;
    if (part.field == kK) {
      // Two NULLs tie, and a NULL against a value gives -1 or 1 without reading the missing value.
      // Integers are compared, not subtracted, so no pair can overflow.
      result = a.k.has_value() != b.k.has_value() ? (a.k.has_value() ? 1 : -1)
               : !a.k ? 0 : (*a.k < *b.k ? -1 : (*a.k > *b.k ? 1 : 0));
    } else {
      result = a.s.has_value() != b.s.has_value() ? (a.s.has_value() ? 1 : -1)
               : !a.s ? 0 : a.s->compare(*b.s);
      // compare() may return any negative or positive number; it is brought to -1, 0 or 1 before
      // the sign is turned.
      result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    // The NULL result is turned too, so a descending part puts NULL after the values.
    if (part.descending) result = -result;
    if (result != 0) return result < 0;
  }
  // The ID stays ascending even when the key parts are descending.
  return a.id < b.id;
}

class RecordSortTest : public RecordFileTest {
 protected:
  // Run files of a disk table then land in the test's own folder, where RunFilesLeft looks for
  // them.
  RecordSortTest() { session_.SetPrivateDir(Folder()); }

  // Writes the rows in slots 1..n; row i gets the ID the row names.
  void CreateRows(const std::vector<Row>& rows, bool encrypted = false,
                  std::uint16_t language_id = 0) {
    // Lets a test call this once per case: the file of the previous case is closed before the next
    // is created.
    if (file_->IsOpen()) file_->CloseFile();
    const std::vector<TFieldDescriptor> fields = SortFields();
    CreateWithRecords(
        fields, static_cast<std::uint32_t>(rows.size()),
        [&](std::uint32_t n, std::uint8_t* record) {
          const Row& row = rows[n - 1];
          // The ID takes bytes 5 to 8 of the record. Setting it apart from the slot number lets a
          // test tell ID order from physical order.
          PutU32(record + 5, row.id);
          if (row.k) PutInteger(record, fields[kK], *row.k);
          else PutNull(record, fields[kK]);
          if (row.s) PutString(record, fields[kS], *row.s);
          else PutNull(record, fields[kS]);
          PutInteger(record, fields[kV], row.v);
        },
        encrypted, language_id);
  }

  // Reads every record into the cache, so that the sort runs in memory.
  void CacheAll() {
    for (std::uint32_t n = 1; n <= file_->GetPhysicalRecordCount(); ++n) {
      TRecord* record = nullptr;
      ASSERT_TRUE(file_->GetRecord(nullptr, n, record, {.Forward = true, .ReadAhead = true}));
      // Releasing gives up the hold on the record but leaves it in the cache, which the count
      // below confirms.
      file_->ReleaseRecord(record);
    }
    // The sort takes its in-memory path only if the whole table is cached, so a partly filled
    // cache would make the test exercise the wrong path.
    ASSERT_EQ(file_->CachedRecordNumbers().size(), file_->GetPhysicalRecordCount());
  }

  // Runs are counted as they are made; `fail_run` (from 1) fails its write.
  void UseRuns(std::uint32_t run_records, int fail_run = 0) {
    // This does not choose the path: with the table fully cached the settings go unused and the
    // counter stays put.
    file_->SetSortRunSettings({.RunRecords = run_records, .MakeRunFile = [this, fail_run] {
                                 // Counted before the comparison, so the first run is number 1 and
                                 // a fail_run of 0 matches none.
                                 ++runs_made_;
                                 return std::unique_ptr<TFileHandler>(
                                     new FailingRunFile(runs_made_ == fail_run));
                               }});
  }

  TSortRequest Request(const std::vector<KeyPart>& key) const {
    TSortRequest request;
    for (const KeyPart& part : key) {
      // A copy, so that setting Descending leaves the table's own descriptors as they are.
      TFieldDescriptor field = fields_[part.field];
      field.Descending = part.descending ? 1 : 0;
      request.KeyFields.push_back(field);
    }
    return request;
  }

  std::vector<Row> StoredRows() const {
    std::vector<Row> rows;
    for (const std::vector<std::uint8_t>& record : StoredRecords()) {
      Row row;
      row.id = RecordIDOf(record.data());
      if (!IsNull(record.data(), fields_[kK])) row.k = GetInteger(record.data(), fields_[kK]);
      if (!IsNull(record.data(), fields_[kS])) row.s = GetString(record.data(), fields_[kS]);
      row.v = GetInteger(record.data(), fields_[kV]);
      rows.push_back(row);
      // Since the row has just been added, rows.size() is its record number counted from 1, and
      // the link stored in the record must equal it.
      EXPECT_EQ(record[0], 0) << "deleted record in the output";
      EXPECT_EQ(RecordLink(record.data()), rows.size()) << "record number";
    }
    return rows;
  }

  // Lists files on disk; the runs of a memory table do not show up here and have to be asked for
  // in the file list.
  std::vector<std::string> RunFilesLeft() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      if (entry.path().extension() == ".TMP") names.push_back(entry.path().filename());
    }
    return names;
  }

  // A run file whose writes can be made to fail. It raises before any byte is written, and
  // otherwise behaves as the plain handler.
  class FailingRunFile : public TFileHandler {
   public:
    explicit FailingRunFile(bool fail) : fail_(fail) {}
    void WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) override {
      if (fail_) RaiseEngineError(KURA_WRITEERR, {.table = FileName});
      TFileHandler::WriteAt(offset, buffer, count);
    }

   private:
    bool fail_;
  };

  // UseRuns does not reset this, so a test that checks the count over several cases sets it to 0
  // itself.
  int runs_made_ = 0;
};

// Few distinct values over many rows give plenty of equal keys. A standard library may shuffle
// differently for the same seed, which does no harm because the expected order is computed from
// these same rows.
std::vector<Row> RandomRows(std::uint32_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  // Chosen for edge cases: an empty text beside NULL, "A" as a prefix of "AB", and "B" and "b",
  // which differ only in case.
  const char* const texts[] = {"", "A", "AB", "B", "b", "ZZZZZZZ", "M"};
  std::vector<std::uint32_t> ids(count);
  for (std::uint32_t i = 0; i < count; ++i) ids[i] = i + 1;
  // IDs out of physical order, so that ties show the ID decides.
  std::shuffle(ids.begin(), ids.end(), random);
  std::vector<Row> rows(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    rows[i].id = ids[i];
    // About one row in eight stays NULL. The rest get -10 to 10; the cast comes before the
    // subtraction so that a remainder of 3 gives -7 and not a huge unsigned number.
    if (random() % 8 != 0) rows[i].k = static_cast<std::int32_t>(random() % 21) - 10;
    if (random() % 8 != 0) rows[i].s = texts[random() % 7];
    // V records the physical position, so a row whose values were mixed with another's is noticed
    // even when the keys are equal.
    rows[i].v = static_cast<std::int32_t>(i);
  }
  return rows;
}

void ExpectSameRows(const std::vector<Row>& actual, const std::vector<Row>& expected,
                    bool ids_renumbered) {
  // Ends the comparison on a size mismatch, before the loop could index past the shorter list.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "output record " << i + 1);
    EXPECT_EQ(actual[i].id, ids_renumbered ? i + 1 : expected[i].id);
    EXPECT_EQ(actual[i].k, expected[i].k);
    EXPECT_EQ(actual[i].s, expected[i].s);
    EXPECT_EQ(actual[i].v, expected[i].v);
  }
}

TEST_F(RecordSortTest, OrderEqualsAStableSortByKeyAndRecordID) {
  const std::vector<std::vector<KeyPart>> keys = {
      {{kK, false}},
      {{kK, true}, {kS, false}},
      {{kS, true}, {kK, false}},
      {},  // record ID alone
  };
  const std::vector<Row> rows = RandomRows(300, 20240601);
  for (const bool through_runs : {false, true}) {
    for (const bool encrypted : {false, true}) {
      for (std::size_t k = 0; k < keys.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << (through_runs ? "runs" : "memory") << ", encrypted "
                                          << encrypted << ", key " << k);
        // The sort works in place, so the rows are written afresh for each combination.
        CreateRows(rows, encrypted);
        runs_made_ = 0;
        // Set for the memory path as well, so that a run made there by mistake would be counted.
        UseRuns(7);
        if (!through_runs) CacheAll();
        file_->SortRecords(Request(keys[k]));

        std::vector<Row> expected = rows;
        // IDs are unique, so the model leaves no ties and exactly one order is right.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const Row& a, const Row& b) { return ModelBefore(a, b, keys[k]); });
        // The in-memory path numbers the IDs anew; the runs keep them.
        ExpectSameRows(StoredRows(), expected, !through_runs);
        // 42 full runs hold 294 records and the 43rd holds the last 6.
        EXPECT_EQ(runs_made_, through_runs ? 43 : 0);  // 300 records, 7 a run
        EXPECT_EQ(file_->GetPhysicalRecordCount(), 300u);
        EXPECT_TRUE(file_->CachedRecordNumbers().empty());
        EXPECT_TRUE(RunFilesLeft().empty());
      }
    }
  }
}

TEST_F(RecordSortTest, RunsHoldAMegabyteOfRecordsAtMostTheDataBufferCount) {
  // 100-byte records: min(1048576 div 100, 8192) = 8192 records a run.
  const std::vector<TFieldDescriptor> fields = LaidOut({Field("B", kFieldTypeBytes, 90)});
  std::mt19937 random(99);
  CreateWithRecords(fields, 20000, [&](std::uint32_t, std::uint8_t* record) {
    // The byte at the field's offset marks it as not NULL; the value starts one byte later, and
    // its first four bytes are random.
    record[fields[0].Offset] = 1;
    PutU32(record + fields[0].Offset + 1, static_cast<std::uint32_t>(random()));
  });
  // A run size of 0 asks for the computed default, while the maker still counts the runs.
  UseRuns(0);
  TSortRequest request;
  request.KeyFields = fields;
  file_->SortRecords(request);
  // 1048576 div 100 is 10485, so the buffer count of 8192 is the smaller limit. 20000 records then
  // make runs of 8192, 8192 and 3616.
  EXPECT_EQ(runs_made_, 3);

  const std::vector<std::vector<std::uint8_t>> records = StoredRecords();
  ASSERT_EQ(records.size(), 20000u);
  // Rebuilds the sort key as bytes that compare from left to right. The stored ID is
  // little-endian, so its bytes are reversed: 255 becomes 0 0 0 255 and 256 becomes 0 0 1 0, which
  // compare in numeric order.
  const auto key = [&](const std::vector<std::uint8_t>& r) {
    std::vector<std::uint8_t> bytes(r.begin() + fields[0].Offset + 1, r.end());
    bytes.insert(bytes.end(), {r[8], r[7], r[6], r[5]});  // then the ID, most significant first
    return bytes;
  };
  for (std::size_t i = 1; i < records.size(); ++i) {
    // Strictly less, so a record written twice by the merge fails here as well as one out of
    // order.
    ASSERT_LT(key(records[i - 1]), key(records[i])) << "output record " << i + 1;
  }
}

TEST_F(RecordSortTest, DescendingStringPutsBBeforeAAndNullLast) {
  CreateRows({{1, 0, "A", 0}, {2, 0, std::nullopt, 0}, {3, 0, "B", 0}, {4, 0, "AB", 0}});
  file_->SortRecords(Request({{kS, true}}));
  std::vector<std::optional<std::string>> order;
  for (const Row& row : StoredRows()) order.push_back(row.s);
  // Ascending order would be NULL, "A", "AB", "B". Descending reverses all of it, so the longer
  // "AB" comes before its prefix "A".
  EXPECT_EQ(order, (std::vector<std::optional<std::string>>{"B", "AB", "A", std::nullopt}));
}

TEST_F(RecordSortTest, TableLanguageOrdersTextByItsLocale) {
  struct Case {
    bool descending;
    std::vector<std::optional<std::string>> order;
  };
  // Byte order would put "B" and "C" before "a".
  const Case cases[] = {
      {false, {std::nullopt, "a", "B", "C"}},
      {true, {"C", "B", "a", std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descending);
    // The language is given to the table when it is created; the sort request itself names none.
    CreateRows({{1, 0, "C", 0}, {2, 0, "a", 0}, {3, 0, std::nullopt, 0}, {4, 0, "B", 0}}, false,
               1033);
    file_->SortRecords(Request({{kS, c.descending}}));
    std::vector<std::optional<std::string>> order;
    for (const Row& row : StoredRows()) order.push_back(row.s);
    EXPECT_EQ(order, c.order);
  }
}

// Group callbacks sum V; finish adds 1000; the filter keeps sums from a
// threshold on.
struct GroupContext {
  TFieldDescriptor v;
  std::int32_t threshold = 0;
  int combines = 0;
};

// The record that starts a group already carries its own V in the output, so it is counted but not
// added. For K 1 the sum starts at 20, then adding 50 and 80 gives 70 and 150.
void SumV(GroupContext& group, bool new_group, std::uint8_t* a, std::uint8_t* b) {
  ++group.combines;
  if (!new_group) PutInteger(b, group.v, GetInteger(b, group.v) + GetInteger(a, group.v));
}

void AddThousand(GroupContext& group, std::uint8_t* a) {
  PutInteger(a, group.v, GetInteger(a, group.v) + 1000);
}

// The threshold itself passes: with 130 a sum of 130 is kept and 100 is dropped.
bool AtLeastThreshold(GroupContext& group, std::uint8_t* a) {
  return GetInteger(a, group.v) >= group.threshold;
}

TEST_F(RecordSortTest, DistinctGroupsFilterAndLimit) {
  // Keys in order of K, then ID: K1 ids 2 5 8, K2 ids 1 3 6, K3 ids 4 9, K4 id 7, K5 id 10.
  const std::int32_t keys[] = {2, 1, 2, 3, 1, 2, 4, 1, 3, 5};
  std::vector<Row> rows;
  // V is ten times the ID, so an output V of 20 shows that the record with ID 2 was kept.
  for (std::uint32_t id = 1; id <= 10; ++id) rows.push_back({id, keys[id - 1], "x", std::int32_t(id * 10)});

  struct Case {
    const char* name;
    bool distinct = false;
    bool group = false;
    bool finish = false;
    std::optional<std::int32_t> filter = std::nullopt;
    std::int64_t limit = -1;
    std::vector<std::pair<std::int32_t, std::int32_t>> output = {};  // K, V
  };
  // Distinct keeps the record with the lowest ID of a key. The limit counts output records after
  // the filter: with threshold 130 and limit 2, K 1 gives 150, K 2 is dropped at 100 without using
  // up the limit, and K 3 follows with 130.
  const Case cases[] = {
      {.name = "limit 2", .limit = 2, .output = {{1, 20}, {1, 50}}},
      {.name = "limit 0", .limit = 0, .output = {}},
      {.name = "distinct", .distinct = true, .output = {{1, 20}, {2, 10}, {3, 40}, {4, 70}, {5, 100}}},
      {.name = "distinct, limit 2", .distinct = true, .limit = 2, .output = {{1, 20}, {2, 10}}},
      {.name = "group", .group = true, .output = {{1, 150}, {2, 100}, {3, 130}, {4, 70}, {5, 100}}},
      {.name = "group, finish",
       .group = true,
       .finish = true,
       .output = {{1, 1150}, {2, 1100}, {3, 1130}, {4, 1070}, {5, 1100}}},
      {.name = "group, filter", .group = true, .filter = 100, .output = {{1, 150}, {2, 100}, {3, 130}, {5, 100}}},
      {.name = "group, limit 1 keeps the whole group", .group = true, .limit = 1, .output = {{1, 150}}},
      {.name = "group, filter, limit 2 passes over dropped groups",
       .group = true,
       .filter = 130,
       .limit = 2,
       .output = {{1, 150}, {3, 130}}},
      {.name = "group, filter drops the last group", .group = true, .filter = 101, .output = {{1, 150}, {3, 130}}},
  };
  for (const bool through_runs : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (through_runs ? ", runs" : ", memory"));
      CreateRows(rows);
      // Ten records make four runs, and K 1 falls in the first three of them, so groups and
      // duplicates have to be recognised across runs during the merge.
      UseRuns(3);
      if (!through_runs) CacheAll();
      // The callbacks hold this by reference, so it must outlive the sort. A new one for each case
      // starts the combine count at 0.
      GroupContext context{.v = fields_[kV], .threshold = c.filter.value_or(0)};
      TSortRequest request = Request({{kK, false}});
      request.Distinct = c.distinct;
      request.Group = c.group;
      request.Combine = [&context](bool new_group, std::uint8_t* a, std::uint8_t* b) {
        SumV(context, new_group, a, b);
      };
      request.CallFinish = c.finish;
      request.Finish = [&context](bool, std::uint8_t* a, std::uint8_t*) { AddThousand(context, a); };
      request.CallFilter = c.filter.has_value();
      request.Filter = [&context](bool, std::uint8_t* a, std::uint8_t*) {
        return AtLeastThreshold(context, a);
      };
      request.MaxRecords = c.limit;
      file_->SortRecords(request);

      std::vector<std::pair<std::int32_t, std::int32_t>> output;
      const std::vector<Row> stored = StoredRows();
      for (std::size_t i = 0; i < stored.size(); ++i) {
        // A K that came back as NULL shows as -1, which no case expects.
        output.emplace_back(stored[i].k.value_or(-1), stored[i].v);
        // Plain records keep their IDs when they went through runs.
        if (c.distinct || c.group || !through_runs) {
          EXPECT_EQ(stored[i].id, i + 1);
        }
      }
      EXPECT_EQ(output, c.output);
      const auto count = static_cast<std::uint32_t>(c.output.size());
      EXPECT_EQ(file_->GetPhysicalRecordCount(), count);
      EXPECT_EQ(table_.GetActiveRecordCount(), count);
      // The file must end where the next record would begin, so space left over from the ten input
      // records has to be cut off.
      EXPECT_EQ(FileBytes().size(), static_cast<std::size_t>(RecordOffsetOf(count + 1)));
      if (c.group && c.limit < 0) {
        // Combine is called once per input record, whether it starts a group or joins one. Cases
        // with a limit are left out of this check because the sort may stop early.
        EXPECT_EQ(context.combines, 10);
      }
      EXPECT_TRUE(RunFilesLeft().empty());
    }
  }
}

TEST_F(RecordSortTest, DeletedRecordsAreLeftOutAndTheChainIsCleared) {
  for (const bool through_runs : {false, true}) {
    SCOPED_TRACE(through_runs ? "runs" : "memory");
    CreateRows({{1, 3, "x", 1}, {2, 1, "x", 2}, {3, 2, "x", 3}, {4, 0, "x", 4}});
    // Slots 2 and 4 hold the lowest K values, 1 and 0, so they would head the output if they were
    // not left out. K 2 and K 3 remain, giving V 3 and then 1.
    for (std::uint32_t n : {2u, 4u}) {
      TRecord* record = nullptr;
      ASSERT_TRUE(file_->GetRecord(nullptr, n, record, {.Forward = true}));
      file_->DeleteRecord(record);
      file_->ReleaseRecord(record);
    }
    UseRuns(3);
    if (through_runs) {
      // The deletions are written to the file first, then the cache is emptied, so that the sort
      // reads the table through runs.
      ASSERT_TRUE(file_->FlushRecords());
      file_->ReleaseAllRecords();
    } else {
      CacheAll();
    }
    file_->SortRecords(Request({{kK, false}}));
    std::vector<std::int32_t> values;
    for (const Row& row : StoredRows()) values.push_back(row.v);
    EXPECT_EQ(values, (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(file_->GetPhysicalRecordCount(), 2u);
    // The output has no deleted slots, so a chain still pointing at one would lead to a live
    // record or past the end.
    EXPECT_EQ(file_->Header().DeletedChainHead, 0u);
  }
}

TEST_F(RecordSortTest, NoRunFileIsLeftWhenARunCannotBeWritten) {
  // Thirty records need eight runs of at most 4. Failing the first leaves just the broken file to
  // remove; failing the third also leaves two complete runs.
  for (const int failing_run : {1, 3}) {
    SCOPED_TRACE(failing_run);
    CreateRows(RandomRows(30, 7));
    runs_made_ = 0;
    UseRuns(4, failing_run);
    EXPECT_EQ(RaisedCode([&] { file_->SortRecords(Request({{kK, false}})); }), KURA_WRITEERR);
    // The sort gives up at the failed run and makes no more.
    EXPECT_EQ(runs_made_, failing_run);
    EXPECT_TRUE(RunFilesLeft().empty());
    // The data file was not touched before the merge.
    EXPECT_EQ(StoredRecords().size(), 30u);
  }
}

TEST_F(RecordSortTest, MemoryTableSortsThroughMemoryRuns) {
  // Set before the file is created, so that the table is made in memory and not on disk.
  file_->InMemory = true;
  file_->FileName = "memsort.DAT";
  fields_ = SortFields();
  file_->CreateDataFile(0, 0, 0, 0, false, "", "", 0, fields_);
  const std::int32_t keys[] = {5, 3, 9, 1, 7, 3, 8, 2};
  for (std::int32_t key : keys) {
    TRecord* record = nullptr;
    ASSERT_TRUE(file_->AllocateRecord(nullptr, record));
    // The ID is assigned by hand after allocation, from the file's own counter.
    record->SetRecordID(file_->GetNextRecordID());
    PutInteger(record->GetBuffer(), fields_[kK], key);
    file_->ReleaseRecord(record);
  }
  ASSERT_TRUE(file_->FlushRecords());
  // With the cache emptied the table is no longer wholly cached, which sends the sort through
  // runs.
  file_->ReleaseAllRecords();
  UseRuns(3);
  file_->SortRecords(Request({{kK, true}}));
  // Eight records at 3 a run make runs of 3, 3 and 2.
  EXPECT_EQ(runs_made_, 3);

  std::vector<std::int32_t> sorted;
  for (std::uint32_t n = 1; n <= 8; ++n) {
    TRecord* record = nullptr;
    ASSERT_TRUE(file_->GetRecord(nullptr, n, record, {.Forward = true, .ReadAhead = true}));
    sorted.push_back(GetInteger(record->GetBuffer(), fields_[kK]));
    file_->ReleaseRecord(record);
  }
  EXPECT_EQ(sorted, (std::vector<std::int32_t>{9, 8, 7, 5, 3, 3, 2, 1}));
  const std::string prefix = Folder() + "SORT";
  for (int i = 0; i < 3; ++i) {
    // Runs of a memory table are memory files too, so they are looked up by name in the file list.
    EXPECT_FALSE(DefaultFileList().FileExists(prefix + std::to_string(i) + ".TMP", TFileKind::Memory));
  }
  file_->CloseFile();
  file_->DeleteFile();
}

TEST_F(RecordSortTest, KeyFieldsOutsideTheRecordAreRefused) {
  CreateRows({{1, 1, "x", 1}});
  struct Case {
    const char* name;
    // Spoils one property of the key descriptor in the request; the table's descriptors are not
    // touched.
    std::function<void(TFieldDescriptor&)> damage;
  };
  const Case cases[] = {
      {"offset past the record", [](TFieldDescriptor& f) { f.Offset = 200; }},
      {"offset inside the fixed bytes", [](TFieldDescriptor& f) { f.Offset = 2; }},
      {"size that is not the type's", [](TFieldDescriptor& f) { f.PhysicalSize = 2; }},
      {"calculated field", [](TFieldDescriptor& f) { f.Calculated = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that one damaged property does not carry over to the next. The
    // table is created once, before the loop, and has to survive all the refusals.
    TSortRequest request = Request({{kV, false}});
    c.damage(request.KeyFields[0]);
    EXPECT_EQ(RaisedCode([&] { file_->SortRecords(request); }), KURA_OUTOFRANGE);
  }
  // The file is as it was.
  EXPECT_EQ(StoredRows()[0].v, 1);
}

}  // namespace
}  // namespace kura
