/*
 * Damages stored tables in one precise way at a time, then checks what a verification reports,
 * what a repair reports and mends, and that a second verification finds nothing. The damage is
 * made either through an exclusive cursor that changes a record or block past the normal checks,
 * or by patching raw bytes while no cursor is open. Verification and repair then run on a fresh
 * unopened exclusive cursor, and the outcome carries the result, the log lines and the progress
 * steps that the tests compare word for word. Separate fixtures cover plain rows, BLOB chains and
 * text-index words. The last test plays a scripted server and checks the request that a remote
 * repair sends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/files/block.h"
#include "engine/storage/files/cache_core.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/data_file_header.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_descriptor.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/files/index_page.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/files/record.h"
#include "engine/storage/table/text_index.h"
#include "engine/storage/testing/blob_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/indexed_table_fixture.h"
#include "engine/storage/testing/loopback_server.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/raw_file.h"
#include "engine/storage/testing/record_file_fixture.h"
#include "engine/storage/testing/table_repair_run.h"

namespace kura {
namespace {

using testing::RepairRun;
using testing::TRepairOutcome;

// Fixture for tables without BLOB fields, and the base of the BLOB fixture. Each helper gets its
// own exclusive cursor, so a test must let go of its own cursor before it calls one of them.
class TableVerifyTest : public testing::IndexedTableTest {
 protected:
  // "rows" with codes 1 to 12 in records 1 to 12 (record IDs 1 to 12), in
  // groups by code mod 3, every key in every index.
  void MakeRows() {
    CreateRows();
    auto writer = OpenCursor("rows", true);
    std::vector<testing::TRow> rows;
    for (int code = 1; code <= 12; ++code) {
      // The name counts down while the code counts up: code 1 gets "n99" and code 12 gets "n88".
      // All the numbers have two digits, so text order equals number order and a walk by name
      // returns the codes in exactly the reverse order. Tests use this to see that a rebuilt
      // ByName index really sorts by name.
      rows.push_back({code, code % 3, "n" + std::to_string(100 - code), 0});
    }
    AddRows(*writer, rows);
    writer->Close();
  }

  // Result is true only for a run without a finding, so after damage the first verification is
  // expected to be false and the one after the repair true.
  TRepairOutcome Verify(const std::string& name) { return Run(name, {.VerifyOnly = true}); }
  TRepairOutcome Repair(const std::string& name, const TRepairOptions& options = {}) {
    return Run(name, options);
  }
  // The cursor is handed over unopened and exclusive because RepairTable refuses an open or a
  // shared one; TheGuardsAreCheckedBeforeAnything pins both refusals.
  TRepairOutcome Run(const std::string& name, const TRepairOptions& options) {
    auto cursor = NewCursor(name, true);
    return RepairRun(*cursor, options);
  }

  // Changes record r of the table as it is stored, past every check.
  void Damage(const std::string& name, std::uint32_t r,
              const std::function<void(TDataCursor&, TRecord&)>& change) {
    // The record is fetched by its physical number, so deleted records can be changed too. The
    // change goes straight into the record and not through the cursor's editing calls, which
    // leaves the index keys as they were.
    auto cursor = OpenCursor(name, true);
    TDataTable& table = *cursor->Table();
    TRecord* record = nullptr;
    // A fatal assertion here leaves only this helper. The calling test runs on with an undamaged
    // table and fails at its own expectations.
    ASSERT_TRUE(table.GetRecord(nullptr, r, record, {.Forward = true}));
    change(*cursor, *record);
    // The record is marked by hand since the callback may write to the buffer directly. The order
    // is mark, release, flush, close, so that the change is in the file before the next cursor
    // opens the table.
    record->SetModified(true);
    table.ReleaseRecord(record);
    table.Flush();
    cursor->Close();
  }

  // Returns the IDs in physical order, so element r - 1 belongs to record r. Deleted records are
  // included: the chain test counts 8 entries for 7 original records plus one by which the file
  // grew.
  std::vector<std::uint32_t> RecordIds(const std::string& name) {
    auto cursor = OpenCursor(name, true);
    TDataTable& table = *cursor->Table();
    std::vector<std::uint32_t> ids;
    for (std::uint32_t r = 1; r <= table.GetPhysicalRecordCount(); ++r) {
      TRecord* record = nullptr;
      EXPECT_TRUE(table.GetRecord(nullptr, r, record, {.Forward = true}));
      ids.push_back(record->GetRecordID());
      table.ReleaseRecord(record);
    }
    return ids;
  }
};

// Log holds the lines with the time replaced by <now>, which makes them comparable. RawLog keeps
// the real time.
const char* const kStarted = "Repair of table rows started at <now>";
const char* const kCompleted = "Repair of table rows completed at <now>";
const char* const kVerifyStarted = "Verification of table rows started at <now>";
const char* const kVerifyCompleted = "Verification of table rows completed at <now>";

TEST_F(TableVerifyTest, ASoundTableLogsOnlyItsStartAndEnd) {
  MakeRows();
  TRepairOutcome verified = Verify("rows");
  EXPECT_TRUE(verified.Result);
  EXPECT_EQ(verified.Log, (std::vector<std::string>{kVerifyStarted, kVerifyCompleted}));
  // The time is a local date and time.
  const std::string& first = verified.RawLog.front();
  // The parse starts 4 characters past the found " at ", at the first digit of the year. sscanf
  // must return 6, one for each number read; a different date order or separator stops it early.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  ASSERT_EQ(std::sscanf(first.c_str() + first.find(" at ") + 4, "%4d/%2d/%2d %2d:%2d:%2d", &year,
                        &month, &day, &hour, &minute, &second),
            6);
  EXPECT_GE(year, 2000);
  // Each step is a pair of the phase's text and its percentage; a run starts by reporting its
  // first phase at 0.
  EXPECT_EQ(verified.Steps.front(), (std::pair<std::string, std::uint16_t>{"Verifying headers", 0}));

  TRepairOutcome repaired = Repair("rows");
  EXPECT_TRUE(repaired.Result);
  EXPECT_EQ(repaired.Log, (std::vector<std::string>{kStarted, kCompleted}));
  // A repair of a sound table leaves the indexes alone. Rebuilding takes a finding or the force
  // option.
  EXPECT_FALSE(repaired.Reported("Rebuilding indexes"));
}

TEST_F(TableVerifyTest, AForcedRebuildRebuildsEveryIndexWithoutAFinding) {
  MakeRows();
  // The result stays true because a forced rebuild is not a finding. The step text tells the two
  // kinds of rebuild apart: "Rebuilding indexes" when forced, "Repairing indexes" when a finding
  // caused it.
  TRepairOutcome forced = Repair("rows", {.ForceIndexRebuild = true});
  EXPECT_TRUE(forced.Result);
  EXPECT_EQ(forced.Log, (std::vector<std::string>{kStarted, kCompleted}));
  EXPECT_TRUE(forced.Reported("Rebuilding indexes"));
  EXPECT_FALSE(forced.Reported("Repairing indexes"));
  EXPECT_TRUE(Verify("rows").Result);
  auto cursor = OpenCursor("rows");
  UseIndex(*cursor, testing::kByName);
  EXPECT_EQ(WalkForward(*cursor),
            (std::vector<std::int32_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

// One way of damaging record IDs, with the exact findings in log order. The lists for verifying
// and repairing differ because a repair adds what it did to each line.
struct TRecordIdCase {
  const char* name;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ids;  // record, ID given
  std::vector<std::string> verifying;
  std::vector<std::string> repairing;
};

TEST_F(TableVerifyTest, DuplicateAndZeroRecordIdsGetNewOnes) {
  // In the first case record 4 is met before record 9 and keeps ID 17, so only record 9 is
  // reported. ID 17 is also above the counter, which stands at 12 after twelve rows, and this
  // gives the extra finding about the next available ID. In the third case the next value would be
  // 13, which record 1 already holds.
  const std::vector<TRecordIdCase> cases = {
      {"the same ID 17 in records 4 and 9",
       {{4, 17}, {9, 17}},
       {"Logical record ID for physical record # 9 is invalid",
        "Indexes do not match record data and are invalid",
        "Invalid next available record ID (auto-increment)"},
       {"Logical record ID for physical record # 9 is invalid, error fixed",
        "Indexes do not match record data and are invalid, starting to fix indexes",
        "Invalid indexes fixed",
        "Invalid next available record ID (auto-increment), error fixed"}},
      {"ID 0 in record 3",
       {{3, 0}},
       {"Logical record ID for physical record # 3 is invalid",
        "Indexes do not match record data and are invalid"},
       {"Logical record ID for physical record # 3 is invalid, error fixed",
        "Indexes do not match record data and are invalid, starting to fix indexes",
        "Invalid indexes fixed"}},
      // Fault mend: the counter is behind record 1's ID 13, so the next
      // value is one seen already and is passed over.
      {"ID 0 in record 3 while the next counter value is taken",
       {{1, 13}, {3, 0}},
       {"Logical record ID for physical record # 3 is invalid",
        "Indexes do not match record data and are invalid"},
       {"Logical record ID for physical record # 3 is invalid, error fixed",
        "Indexes do not match record data and are invalid, starting to fix indexes",
        "Invalid indexes fixed"}},
  };
  for (const TRecordIdCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRows();
    for (const auto& [r, id] : c.ids) {
      Damage("rows", r, [id](TDataCursor&, TRecord& record) { record.SetRecordID(id); });
    }
    // The IDs are read after the damage and compared again after verifying. This shows that a
    // verification reports a bad ID without giving the record a new one.
    const std::vector<std::uint32_t> damaged = RecordIds("rows");

    TRepairOutcome verified = Verify("rows");
    EXPECT_FALSE(verified.Result);
    EXPECT_EQ(verified.Findings(), c.verifying);
    // Verifying wrote nothing.
    EXPECT_EQ(RecordIds("rows"), damaged);

    // Result is false although everything was mended: it says whether the table was found sound,
    // not whether the repair worked. Whether it worked is shown by the verification that follows.
    TRepairOutcome repaired = Repair("rows");
    EXPECT_FALSE(repaired.Result);
    EXPECT_EQ(repaired.Findings(), c.repairing);
    EXPECT_TRUE(Verify("rows").Result);
    std::vector<std::uint32_t> ids = RecordIds("rows");
    // Sorting brings equal IDs next to each other, so adjacent_find reaches the end only if all
    // are different. It also puts the smallest ID in front for the zero check and the greatest at
    // the back for the counter check.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.front() == 0, false);
    auto cursor = OpenCursor("rows");
    // The counter must not be behind the greatest ID in use, or a later append would be given an
    // ID that a record already has.
    EXPECT_GE(cursor->Table()->DataFile().GetLastRecordID(), ids.back());
    cursor->Close();
    // The table is deleted so that the next case can create "rows" again from nothing.
    ASSERT_NO_THROW(NewCursor("rows", true)->DeleteTable());
  }
}

TEST_F(TableVerifyTest, AMissingSecondaryKeyRebuildsEveryIndex) {
  MakeRows();
  {
    // The block ends the cursor's life before Verify makes its own exclusive cursor for the same
    // table.
    auto cursor = OpenCursor("rows", true);
    // The active index decides which key is built and removed below, so it has to be set first.
    // Record 5 itself stays untouched and is then missing from ByName alone.
    cursor->SetActiveIndexNumber(testing::kByName);
    std::array<std::uint8_t, kCursorKeyBufferSize> key{};
    TRecord* record = nullptr;
    ASSERT_TRUE(cursor->Table()->GetRecord(nullptr, 5, record, {.Forward = true}));
    cursor->BuildKeyFromRecord(record->GetBuffer(), key.data());
    cursor->Table()->ReleaseRecord(record);
    cursor->RemoveKey(key.data());
    cursor->Table()->Flush();
  }
  TRepairOutcome verified = Verify("rows");
  EXPECT_FALSE(verified.Result);
  EXPECT_EQ(verified.Findings(),
            (std::vector<std::string>{"Indexes do not match record data and are invalid"}));

  TRepairOutcome repaired = Repair("rows");
  // One missing key is enough to have the indexes rebuilt as a whole; the log names neither the
  // index nor the record.
  EXPECT_FALSE(repaired.Result);
  EXPECT_EQ(repaired.Findings(),
            (std::vector<std::string>{
                "Indexes do not match record data and are invalid, starting to fix indexes",
                "Invalid indexes fixed"}));
  EXPECT_TRUE(repaired.Reported("Repairing indexes"));
  EXPECT_TRUE(Verify("rows").Result);
  auto cursor = OpenCursor("rows");
  UseIndex(*cursor, testing::kByName);
  // Twelve entries show that record 5's key is back in ByName.
  EXPECT_EQ(WalkForward(*cursor).size(), 12u);
}

TEST_F(TableVerifyTest, TheLaterOfTwoRecordsWithOneUniqueKeyIsDeleted) {
  MakeRows();
  // Field numbers start at 1, and field 1 is Code. Record 7 now has code 2, the same as record 2,
  // while its old key 7 is still in the index.
  Damage("rows", 7, [](TDataCursor& cursor, TRecord& record) {
    testing::PutInteger(record.GetBuffer(), cursor.Table()->GetFieldDesc(1), 2);
  });
  TRepairOutcome repaired = Repair("rows");
  EXPECT_FALSE(repaired.Result);
  // The rebuild takes the records in physical order. Record 2 enters key 2 first, so record 7 is
  // the one whose key is refused. It is then deleted, as a unique index cannot hold both records,
  // and 12 rows become 11.
  EXPECT_EQ(repaired.Findings(),
            (std::vector<std::string>{
                "Indexes do not match record data and are invalid, starting to fix indexes",
                "Error rebuilding index keys for physical record # 7, error fixed but physical "
                "record deleted",
                "Invalid indexes fixed"}));
  EXPECT_TRUE(Verify("rows").Result);
  auto cursor = OpenCursor("rows");
  EXPECT_EQ(WalkForward(*cursor), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}));
  EXPECT_EQ(cursor->GetRecordCount(), 11u);
}

// With no records there is nothing to count a percentage from. Each phase still has to report 100,
// or a progress display would never see it end.
TEST_F(TableVerifyTest, AnEmptyTableReportsEveryStepAtItsEnd) {
  CreateTable("rows");
  TRepairOutcome verified = Verify("rows");
  EXPECT_TRUE(verified.Result);
  EXPECT_EQ(verified.Steps, (std::vector<std::pair<std::string, std::uint16_t>>{
                                {"Verifying headers", 0},
                                {"Verifying headers", 100},
                                {"Verifying record, index, and BLOB data", 100},
                                {"Verifying index data", 100}}));
  TRepairOutcome repaired = Repair("rows");
  EXPECT_EQ(repaired.Steps, (std::vector<std::pair<std::string, std::uint16_t>>{
                                {"Repairing headers", 0},
                                {"Repairing headers", 100},
                                {"Repairing record, index, and BLOB data", 100},
                                {"Repairing index data", 100}}));
}

TEST_F(TableVerifyTest, ProgressMovesInTheSessionsIncrements) {
  MakeRows();
  TRepairOutcome verified = Verify("rows");
  std::vector<std::uint16_t> record_steps;
  // Only the record phase is picked out, since the header and index phases report percentages of
  // their own.
  for (const auto& [step, percent] : verified.Steps) {
    if (step == "Verifying record, index, and BLOB data") record_steps.push_back(percent);
  }
  // 12 records, 20 steps: every record moves at least 5 percent except
  // where truncation keeps it below the next step.
  EXPECT_EQ(record_steps, (std::vector<std::uint16_t>{8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91,
                                                       100}));
}

TEST_F(TableVerifyTest, TheGuardsAreCheckedBeforeAnything) {
  MakeRows();
  // Code is the error that RepairTable has to raise; 0 means that it raises nothing.
  struct TGuardCase {
    const char* name;
    bool exclusive;
    bool read_only;
    bool open;
    bool verify_only;
    std::uint16_t code;
  };
  // Each of the first three rows breaks one rule and keeps the others, so the code shows which
  // guard refused. The last row differs from the third only in verify_only: a read-only cursor may
  // verify but not repair.
  const TGuardCase cases[] = {
      {"an open cursor", true, false, true, true, KURA_TABLEOPEN},
      {"a shared cursor", false, false, false, true, KURA_NEEDEXCLACCESS},
      {"repairing through a read-only cursor", true, true, false, false, KURA_OSEACCES},
      {"verifying through a read-only cursor", true, true, false, true, 0},
  };
  for (const TGuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto cursor = NewCursor("rows", c.exclusive);
    // The read-only state is set before any open, and the table is opened only for the case about
    // an open cursor.
    cursor->SetReadOnly(c.read_only);
    if (c.open) cursor->Open();
    EXPECT_EQ(RaisedCode([&] { cursor->RepairTable({.VerifyOnly = c.verify_only}); }),
              c.code);
    if (c.open) cursor->Close();
    // The mark that a repair is running must be off again after a refusal as well as after a
    // completed run. Otherwise the cursor would stay in its repairing state.
    EXPECT_FALSE(cursor->Repairing());
  }
}

TEST_F(TableVerifyTest, ARepairKeepsTheFilesAsTheyWereAndVerifyingChangesNoRecord) {
  // Fault mend: a repair can be undone from the backup copies.
  MakeRows();
  // ID 4 already belongs to record 4, so the repair has to give record 9 a new one and thereby
  // change the data file.
  Damage("rows", 9, [](TDataCursor&, TRecord& record) { record.SetRecordID(4); });
  // The bytes are taken after the damage. A backup has to hold the table as the repair found it,
  // damage included.
  const std::vector<std::uint8_t> data = testing::ReadRawFile(File("rows.DAT"));
  EXPECT_FALSE(Verify("rows").Result);
  EXPECT_EQ(testing::ReadRawFile(File("rows.DAT")), data);
  // Verifying may write the index header (its built-in slots), nothing else.
  const std::vector<std::uint8_t> index = testing::ReadRawFile(File("rows.IDX"));
  // An empty result stands for a file that is not there: verifying makes no backup, since it mends
  // nothing.
  EXPECT_TRUE(testing::ReadRawFile(File("rows.DBK")).empty());

  EXPECT_FALSE(Repair("rows").Result);
  // The data file must differ from its bytes before the repair while the .DBK copy equals them.
  // This shows that the copy was made before the first change to a record. The .IBK copy is
  // compared with the index as it stood after verifying.
  EXPECT_NE(testing::ReadRawFile(File("rows.DAT")), data);
  EXPECT_EQ(testing::ReadRawFile(File("rows.DBK")), data);
  EXPECT_EQ(testing::ReadRawFile(File("rows.IBK")), index);
  // Without a BLOB file there is no BLOB backup.
  EXPECT_TRUE(testing::ReadRawFile(File("rows.BBK")).empty());
}

TEST_F(TableVerifyTest, ARepairKeepsTheBackupsOfAnEarlierOptimisation) {
  // Fault mend: the backups an optimisation left may be the only copy of
  // the table before it; a repair's own backups must not replace them.
  MakeRows();
  {
    auto cursor = NewCursor("rows", true);
    // The optimisation leaves rows.DBK and rows.IBK, the same names that a repair uses for its own
    // backups.
    cursor->OptimizeTable("", {.NoBackup = false});
  }
  // These copies are read before the repair, as that is the last moment at which they are sure to
  // be under the plain names.
  const std::vector<std::uint8_t> optimised_data = testing::ReadRawFile(File("rows.DBK"));
  const std::vector<std::uint8_t> optimised_index = testing::ReadRawFile(File("rows.IBK"));
  ASSERT_FALSE(optimised_data.empty());
  // This is the table after the optimisation and before the first repair, so it is what that
  // repair has to back up. The table is sound, and the backup is made all the same.
  const std::vector<std::uint8_t> data = testing::ReadRawFile(File("rows.DAT"));
  Repair("rows");
  // The repair's own copy takes the plain name and the older one moves to the suffix .1.
  EXPECT_EQ(testing::ReadRawFile(File("rows.DBK")), data);
  EXPECT_EQ(testing::ReadRawFile(File("rows.DBK.1")), optimised_data);
  EXPECT_EQ(testing::ReadRawFile(File("rows.IBK.1")), optimised_index);
  // A second repair keeps the first one's backups too.
  Repair("rows");
  // The second repair moves the first one's backup to .2 and leaves .1 alone. A higher number is
  // therefore a newer copy, and the newest has no number.
  EXPECT_EQ(testing::ReadRawFile(File("rows.DBK.1")), optimised_data);
  EXPECT_EQ(testing::ReadRawFile(File("rows.DBK.2")), data);
  // The full listing also shows that no further copy and no temporary file is left in the folder.
  EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"rows.DAT", "rows.DBK", "rows.DBK.1",
                                                     "rows.DBK.2", "rows.IBK", "rows.IBK.1",
                                                     "rows.IBK.2", "rows.IDX"}));
}

TEST_F(TableVerifyTest, AKeyFieldLaidOutsideTheRecordIsAFindingNotARead) {
  // Found by damaging tables: verifying builds keys from the fields as the
  // damaged header lays them out, and Name's offset points past the record.
  MakeRows();
  // Name is the third field, so its descriptor follows the header and two others. The patch sets
  // the two bytes of its offset, low byte first, to 0xFFF0, which is 65520 and far beyond the
  // record.
  const std::size_t name_offset = kDataHeaderSize + 2 * kFieldDescriptorSize + 90;
  testing::PatchRawFile(File("rows.DAT"), name_offset, {0xF0, 0xFF});
  TRepairOutcome verified = Verify("rows");
  EXPECT_FALSE(verified.Result);
  // Calling front() or back() on an empty list is undefined, so the test stops here if there is no
  // finding.
  ASSERT_FALSE(verified.Findings().empty());
  // Only the first and last findings are fixed. The header is checked before the records, so the
  // cause comes first and the index mismatch that follows from it comes last.
  EXPECT_EQ(verified.Findings().front(), "Invalid field offset for field Name in table header");
  EXPECT_EQ(verified.Findings().back(), "Indexes do not match record data and are invalid");
  // Unlike a damaged type byte, a damaged offset can be mended, and the table then verifies
  // without a finding.
  EXPECT_FALSE(Repair("rows").Result);
  EXPECT_TRUE(Verify("rows").Result);
}

TEST_F(TableVerifyTest, ADamagedTypeByteLeavesTheTableAsItIs) {
  // Fault mend: Grp's type read as a type of no bytes moved Name and the
  // record length, and the repair then garbled or deleted most records.
  for (const std::uint8_t type : {84, 119, 16}) {
    // The value is widened to int so that the trace shows a number and not a character.
    SCOPED_TRACE(int{type});
    MakeRows();
    // Grp is the second field, so one descriptor lies before its own, and the patched byte is its
    // type.
    const std::size_t grp_type = kDataHeaderSize + kFieldDescriptorSize + 84;
    testing::PatchRawFile(File("rows.DAT"), grp_type, {type});

    TRepairOutcome verified = Verify("rows");
    EXPECT_FALSE(verified.Result);
    ASSERT_FALSE(verified.Findings().empty());
    EXPECT_EQ(verified.Findings().front(),
              "Invalid field data type (Unknown) for field Grp in table header");
    // Verifying may write the index header (its built-in slots), nothing else.
    const std::vector<std::uint8_t> data = testing::ReadRawFile(File("rows.DAT"));
    // Both files are read after verifying and before the repair, so the permitted write to the
    // index header does not count as a change made by the repair.
    const std::vector<std::uint8_t> index = testing::ReadRawFile(File("rows.IDX"));

    TRepairOutcome repaired = Repair("rows");
    EXPECT_FALSE(repaired.Result);
    ASSERT_FALSE(repaired.Findings().empty());
    // A repair that cannot tell the field layout gives up with this line as its last finding.
    // Every later step would read records at wrong places, so it must stop before it writes a
    // record or a key.
    EXPECT_EQ(repaired.Findings().back(),
              "Invalid field layout in table header, error cannot be fixed, table rows left as "
              "it is");
    EXPECT_EQ(testing::ReadRawFile(File("rows.DAT")), data);
    EXPECT_EQ(testing::ReadRawFile(File("rows.IDX")), index);

    // With the byte put back every record is there as it was.
    testing::PatchRawFile(File("rows.DAT"), grp_type, {kFieldTypeInteger});
    // This is why leaving the table alone matters: the records were never wrong, and one restored
    // byte makes all twelve readable again.
    EXPECT_TRUE(Verify("rows").Result);
    {
      // The block ends this cursor before the table is deleted through an exclusive one.
      auto cursor = OpenCursor("rows");
      EXPECT_EQ(WalkForward(*cursor),
                (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    }
    ASSERT_NO_THROW(NewCursor("rows", true)->DeleteTable());
  }
}

TEST_F(TableVerifyTest, ABrokenLinkInTheRecordIdIndexIsFoundAndMended) {
  // Fault mend: record order walks the record-ID index by its leaf links,
  // and a table without a primary index opens in record order; the record
  // pass searches keys from the root and never met the broken link.
  for (const bool primary : {true, false}) {
    // Without a primary index the walk at the end follows the damaged record-ID index itself. With
    // one it follows the primary index, and there the findings alone show that the broken link was
    // noticed.
    SCOPED_TRACE(primary ? "with a primary index" : "without a primary index");
    testing::TCursorTableShape shape;
    shape.PrimaryIndex = primary;
    CreateTable("loose", shape);
    AppendRecords("loose", {1, 2, 3, 4, 5});
    // The keys come from a forced rebuild.
    Run("loose", {.ForceIndexRebuild = true});
    // The table must be sound before the damage, or the findings below could come from something
    // else.
    ASSERT_TRUE(Verify("loose").Result);
    std::uint32_t root = 0;
    {
      auto cursor = OpenCursor("loose");
      root = cursor->GetIndexFile()->GetRootPageNumber(kRecordIdIndexSlot);
    }
    // Page 0 would put the patch at the very start of the index file and damage something other
    // than the page meant.
    ASSERT_NE(root, 0u);
    constexpr std::size_t kNextPageOffset = 7;
    // Page n starts at n times the page size, and the patch sets that page's link to the next page
    // to its own number. A walk along the leaves would come back to the same page again and again,
    // while a search from the root still finds every key.
    testing::PatchRawFile(File("loose.IDX"), root * kIndexPageSize + kNextPageOffset,
                          testing::U32Bytes(root));
    // The cursor is opened inside the lambda so that the walk sees the files as they are when it
    // is called, after the repair.
    const auto walk = [&] {
      // Without a primary index the cursor opens in record order.
      auto cursor = OpenCursor("loose");
      return WalkForward(*cursor);
    };
    TRepairOutcome verified = Verify("loose");
    EXPECT_FALSE(verified.Result);
    EXPECT_EQ(verified.Findings(),
              (std::vector<std::string>{"Indexes do not match record data and are invalid"}));
    TRepairOutcome repaired = Repair("loose");
    EXPECT_FALSE(repaired.Result);
    EXPECT_EQ(repaired.Findings(),
              (std::vector<std::string>{
                  "Indexes do not match record data and are invalid, starting to fix indexes",
                  "Invalid indexes fixed"}));
    EXPECT_TRUE(Verify("loose").Result);
    std::vector<std::int32_t> codes;
    // The walk runs through RaisedCode so that an engine error shows up as a code to compare and
    // does not end the test as an exception.
    ASSERT_EQ(RaisedCode([&] { codes = walk(); }), 0);
    EXPECT_EQ(codes, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    NewCursor("loose", true)->DeleteTable();
  }
}

TEST_F(TableVerifyTest, ABrokenDeletedRecordChainIsFoundAndRebuilt) {
  // Fault mend: an append takes the chain's head as a free record; a link
  // into a record in use made every append fail with 8962.
  const auto append = [&](std::int32_t code) {
    // Each append opens a cursor of its own and so reads the chain's head anew from the table.
    // Only field 1, the code, is filled in; InitRecord prepares the rest.
    auto cursor = OpenCursor("chain", true);
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    cursor->InitRecord(record.data());
    cursor->PutField(1, record.data(), &code);
    cursor->AppendRecord(record.data(), false);
  };
  // One broken link of the chain of free records, with the finding it has to cause.
  struct TChainCase {
    const char* what;
    std::uint32_t record;  // whose link is set; 0 for the header's head
    std::uint32_t link;
    const char* detail;  // what the check of the free chains says of it
  };
  // Records 2, 4 and 6 are deleted.
  const TChainCase cases[] = {
      {"the head naming a record in use", 0, 3,
       "Deleted record chain holds physical record in use # 3"},
      {"a link to a record in use", 6, 5, "Deleted record chain holds physical record in use # 5"},
      {"a link back into the chain", 2, 6, "Deleted record chain is broken at physical record # 6"},
  };
  for (const TChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    CreateTable("chain");
    // A negative code makes a record that is deleted after it is appended, so records 2, 4 and 6
    // become the free ones.
    AppendRecords("chain", {1, -2, 3, -4, 5, -6, 7});
    // The keys come from a forced rebuild.
    Run("chain", {.ForceIndexRebuild = true});
    ASSERT_TRUE(Verify("chain").Result);
    if (c.record == 0) {
      // The head lies in the file header and not in a record, so it is patched in the file. The
      // cursor first shows that there is a chain at all and is closed before the bytes are
      // changed.
      auto cursor = OpenCursor("chain", true);
      ASSERT_NE(cursor->Table()->DataFile().Header().DeletedChainHead, 0u);
      cursor->Close();
      constexpr std::size_t kChainHeadOffset = 9;
      testing::PatchRawFile(File("chain.DAT"), kChainHeadOffset, testing::U32Bytes(c.link));
    } else {
      Damage("chain", c.record, [&](TDataCursor&, TRecord& record) {
        // The link is only meaningful in a deleted record. If this fails, only the lambda is left,
        // and the link stays as it was.
        ASSERT_TRUE(record.IsDeleted());
        record.SetNextFree(c.link);
      });
    }
    TRepairOutcome verified = Verify("chain");
    EXPECT_FALSE(verified.Result);
    // Verifying names the exact place in the chain and then gives the general finding. The repair
    // logs just one line, since it builds the chain anew and does not mend a single link.
    EXPECT_EQ(verified.Findings(),
              (std::vector<std::string>{c.detail, "Invalid deleted record chain"}));
    TRepairOutcome repaired = Repair("chain");
    EXPECT_FALSE(repaired.Result);
    EXPECT_EQ(repaired.Findings(),
              (std::vector<std::string>{"Invalid deleted record chain, error fixed"}));
    EXPECT_TRUE(Verify("chain").Result);
    // Every free record is taken again, then the file grows.
    for (const std::int32_t code : {10, 11, 12, 13}) {
      // Codes 10, 11 and 12 fill the three free records. Code 13 finds the chain empty and adds a
      // record at the end, which makes the 7 records 8.
      EXPECT_EQ(RaisedCode([&] { append(code); }), 0) << code;
    }
    EXPECT_EQ(RecordIds("chain").size(), 8u);
    // The appends have to leave the rebuilt chain and the indexes consistent, not merely succeed.
    EXPECT_TRUE(Verify("chain").Result);
    NewCursor("chain", true)->DeleteTable();
  }
}

TEST_F(TableVerifyTest, ABlobFieldCountWithoutBlobFieldsIsReset) {
  // Fault mend: the count asked for a BLOB file the table never had, and
  // open, verification and repair all stopped with 11010.
  MakeRows();
  // The count is two bytes with the low byte first, so {1, 0} claims one BLOB field in a table
  // that has none.
  constexpr std::size_t kBlobFieldCountOffset = 25;
  testing::PatchRawFile(File("rows.DAT"), kBlobFieldCountOffset, {1, 0});
  TRepairOutcome verified = Verify("rows");
  EXPECT_FALSE(verified.Result);
  EXPECT_EQ(verified.Findings(),
            (std::vector<std::string>{"Invalid BLOB field count in table header"}));
  TRepairOutcome repaired = Repair("rows");
  EXPECT_EQ(repaired.Findings(),
            (std::vector<std::string>{"Invalid BLOB field count in table header, error fixed"}));
  // Reaching this point also shows that the repair can open a table whose header asks for a BLOB
  // file that does not exist.
  EXPECT_TRUE(Verify("rows").Result);
  auto cursor = OpenCursor("rows");
  EXPECT_EQ(cursor->GetBlobFieldCount(), 0);
  EXPECT_EQ(WalkForward(*cursor).size(), 12u);
}

TEST_F(TableVerifyTest, ARecordIdMissingFromItsIndexKeepsItsValue) {
  // Fault mend: the ID is the user's data (a voucher number); only the
  // record-ID index lost the key, and the rebuild gives it back.
  MakeRows();
  {
    auto cursor = OpenCursor("rows", true);
    // With the record-ID index active, the removal below takes the key from that index alone; the
    // ID stored in the record is not changed.
    cursor->SetActiveIndexNumber(kRecordIdIndexSlot);
    std::array<std::uint8_t, kCursorKeyBufferSize> key{};
    TRecord* record = nullptr;
    ASSERT_TRUE(cursor->Table()->GetRecord(nullptr, 5, record, {.Forward = true}));
    cursor->BuildRecordIdKey(record->GetBuffer(), record->GetBuffer(), key.data());
    cursor->Table()->ReleaseRecord(record);
    cursor->RemoveKey(key.data());
    cursor->Table()->Flush();
  }
  // The IDs are noted before the repair, because a repair that took the missing key for a bad ID
  // would give record 5 a new one.
  const std::vector<std::uint32_t> ids = RecordIds("rows");
  TRepairOutcome repaired = Repair("rows");
  EXPECT_FALSE(repaired.Result);
  // The findings hold no line about a logical record ID: an ID that is neither zero nor a
  // duplicate is accepted, even if its index does not know it.
  EXPECT_EQ(repaired.Findings(),
            (std::vector<std::string>{
                "Indexes do not match record data and are invalid, starting to fix indexes",
                "Invalid indexes fixed"}));
  EXPECT_EQ(RecordIds("rows"), ids);
  EXPECT_TRUE(Verify("rows").Result);
}

TEST_F(TableVerifyTest, AnUnknownKeyCompressionIsReplacedBeforeTheRebuild) {
  // Found by damaging tables: no page of ByName can be read or written
  // under compression 9, so the rebuild failed for every record.
  MakeRows();
  // The index slots start at byte 14 and take 120 bytes each, so the slot number times 120 leads
  // to ByName's slot, in which the compression is at byte 36.
  constexpr std::size_t kByNameCompression = 14 + 120 * testing::kByName + 36;
  testing::PatchRawFile(File("rows.IDX"), kByNameCompression, {9});
  TRepairOutcome verified = Verify("rows");
  EXPECT_FALSE(verified.Result);
  EXPECT_EQ(verified.Findings(),
            (std::vector<std::string>{"Indexes do not match record data and are invalid"}));
  // The pages were written uncompressed: with that compression back, the
  // index matches again.
  Repair("rows");
  // The repair's own findings are not pinned here. What counts is that the table verifies and that
  // ByName can be walked through all its pages.
  EXPECT_TRUE(Verify("rows").Result);
  auto cursor = OpenCursor("rows");
  UseIndex(*cursor, testing::kByName);
  EXPECT_EQ(WalkForward(*cursor).size(), 12u);
}

TEST_F(TableVerifyTest, DamagedTextIndexParametersAreReplacedByTheDefaults) {
  MakeRows();
  std::uint32_t page = 0;
  {
    // A list with the single word "alpha" is stored first, so that the table has parameters of its
    // own on a page that can be damaged.
    TLanguageStringList words;
    words.Add("alpha");
    auto cursor = OpenCursor("rows", true);
    cursor->SetTextIndexParams(&words, TCharSet{}, TCharSet{});
    // The table is closed and opened again before the page number is read, so the number is the
    // one stored in the file.
    cursor->Close();
    cursor->Open();
    page = cursor->GetIndexFile()->GetDataPageNumber(kTextIndexSlot);
  }
  // A page number of 0 would mean that no parameters were stored, and the patch below would hit
  // the start of the file.
  ASSERT_NE(page, 0u);
  // A negative stop-word count.
  testing::PatchRawFile(File("rows.IDX"), page * kIndexPageSize + kIndexPageHeaderSize,
                        testing::U32Bytes(0xFFFFFFFF));
  // As a signed number the patched count is -1. Verifying reports the parameters and nothing more,
  // while the repair also reports the indexes: once the parameters are replaced, the stored words
  // need not match them any longer.
  TRepairOutcome verified = Verify("rows");
  EXPECT_FALSE(verified.Result);
  EXPECT_EQ(verified.Findings(),
            (std::vector<std::string>{"Invalid or corrupt text indexing parameters in index"}));

  TRepairOutcome repaired = Repair("rows");
  EXPECT_FALSE(repaired.Result);
  EXPECT_EQ(repaired.Findings(),
            (std::vector<std::string>{
                "Invalid or corrupt text indexing parameters in index, error fixed",
                "Indexes do not match record data and are invalid, starting to fix indexes",
                "Invalid indexes fixed"}));
  EXPECT_TRUE(Verify("rows").Result);
  auto cursor = OpenCursor("rows");
  // The 22 default stop words have replaced the list that held only "alpha". The user's own list
  // is lost, as it cannot be read from the damaged page.
  EXPECT_EQ(cursor->GetStopWords().Count(), 22);
  UseIndex(*cursor, testing::kByGroup);
  EXPECT_EQ(WalkForward(*cursor).size(), 12u);
}

// ---------------------------------------------------------------------------
// BLOB references and chains

class TableVerifyBlobTest : public TableVerifyTest {
 protected:
  // "memos": Code (primary index) and Memo, records 1 to 14 with codes 1 to
  // 14; record 5 deleted. Every active record holds a memo of two blocks.
  void MakeMemos() {
    // The BLOB file gets small blocks of 512 bytes, so a memo of two blocks is still short.
    testing::TCursorTableShape shape;
    shape.Fields = {testing::Field("Code", kFieldTypeInteger),
                    testing::Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo)};
    shape.BlobBlockSize = 512;
    CreateTable("memos", shape);
    std::vector<std::int32_t> codes;
    for (int code = 1; code <= 14; ++code) codes.push_back(code == 5 ? -code : code);
    AppendRecords("memos", codes);
    // The indexes come from the rebuild, whose own tests are above.
    Repair("memos", {.ForceIndexRebuild = true});
    // The memos are stored after the rebuild and straight into the records. This changes no key,
    // as Memo is in no index.
    auto cursor = OpenCursor("memos", true);
    TDataTable& table = *cursor->Table();
    // Ten bytes less than two full blocks: each memo needs a second block, which gives every chain
    // one link to damage, and the last block is not quite full.
    memo_size_ = 2 * table.BlobFile().GetDataBytesPerBlock() - 10;
    for (std::uint32_t r = 1; r <= 14; ++r) {
      if (r == 5) continue;
      TRecord* record = nullptr;
      ASSERT_TRUE(table.GetRecord(nullptr, r, record, {.Forward = true}));
      std::vector<std::uint8_t> memo(memo_size_);
      // The bytes start at the record number and wrap round at 256, so neighbouring records hold
      // different contents.
      for (std::uint32_t i = 0; i < memo_size_; ++i) memo[i] = static_cast<std::uint8_t>(r + i);
      testing::StoreBlobValue(*cursor, *record, table.GetFieldDesc(2), memo);
      table.ReleaseRecord(record);
    }
    table.Flush();
    cursor->Close();
    // The tests rely on a sound starting point. The assertion only leaves this helper, so a
    // failure here is followed by failures in the test itself.
    ASSERT_TRUE(Verify("memos").Result);
  }

 public:
  // Reads the number of the memo's first block, which is stored behind the flag byte of the field.
  // The result refers to `out` and not to the record, so writing through it changes nothing in the
  // table. The helpers from here on are public because the test cases call them through a
  // TableVerifyBlobTest&, which C++ does not allow a derived test class for protected members.
  static std::uint32_t& Reference(TDataCursor& cursor, TRecord& record, std::uint32_t& out) {
    out = GetU32(record.GetBuffer() + cursor.Table()->GetFieldDesc(2).Offset + 1);
    return out;
  }
  // Goes through Damage only to reach the record by its physical number, deleted or not; the bytes
  // stay the same. A result of 0 means that the record refers to no block.
  std::uint32_t FirstBlock(std::uint32_t r) {
    std::uint32_t first = 0;
    Damage("memos", r, [&](TDataCursor& cursor, TRecord& record) { Reference(cursor, record, first); });
    return first;
  }
  // Writes the flag byte, 0 for NULL and 1 for a value, and the block number behind it. The two
  // are set separately so that a test can make them contradict each other.
  void SetReference(std::uint32_t r, std::uint32_t reference, std::uint8_t flag) {
    Damage("memos", r, [&](TDataCursor& cursor, TRecord& record) {
      std::uint8_t* bytes = record.GetBuffer() + cursor.Table()->GetFieldDesc(2).Offset;
      bytes[0] = flag;
      PutU32(bytes + 1, reference);
    });
  }
  // Points block `number`'s next link at `next`.
  void Link(std::uint32_t number, std::uint32_t next) {
    // Changes one link and nothing else: neither the record that owns the chain nor the block that
    // was linked before is touched.
    auto cursor = OpenCursor("memos", true);
    TBlobFile& file = cursor->Table()->BlobFile();
    TBlock* block = nullptr;
    ASSERT_TRUE(file.GetBlock(nullptr, number, 1, false, block));
    block->SetNext(next);
    file.ReleaseBlock(block);
    cursor->Table()->Flush();
  }
  // For the two-block memos of this fixture, the link of the first block is the number of the
  // second.
  std::uint32_t NextOf(std::uint32_t number) {
    auto cursor = OpenCursor("memos", true);
    TBlock* block = nullptr;
    EXPECT_TRUE(cursor->Table()->BlobFile().GetBlock(nullptr, number, 1, false, block));
    const std::uint32_t next = block->GetNext();
    cursor->Table()->BlobFile().ReleaseBlock(block);
    return next;
  }
  // Record r's memo as a chain walk reads it (its length).
  std::uint32_t MemoLength(std::uint32_t r) {
    auto cursor = OpenCursor("memos", true);
    TDataTable& table = *cursor->Table();
    TRecord* record = nullptr;
    EXPECT_TRUE(table.GetRecord(nullptr, r, record, {.Forward = true}));
    const TFieldDescriptor& memo = table.GetFieldDesc(2);
    // The buffer needs the BLOB ID of the record as well as the first block before it loads the
    // chain.
    TBlobBuffer buffer(&cursor->BlobHandles());
    buffer.SetFirstBlock(GetU32(record->GetBuffer() + memo.Offset + 1));
    buffer.SetBlobID(TDataCursor::GetBlobId(record->GetBuffer(), memo));
    table.ReleaseRecord(record);
    // Without a first block there is no chain to load. A cleared value therefore has length 0, the
    // same as an empty one.
    if (buffer.GetFirstBlock() == 0) return 0;
    buffer.Load();
    return buffer.GetSize();
  }

  std::uint32_t memo_size_ = 0;
};

TEST_F(TableVerifyBlobTest, BadReferencesAreLoggedAndCleared) {
  struct TReferenceCase {
    const char* name;
    std::uint32_t record;
    std::function<void(TableVerifyBlobTest&)> damage;
  };
  // The thirteen memos take 26 blocks, so 5000 is far past the end, and 0xFFFFFFF0 read as a
  // signed number is -16. In the third case the block is valid but the flag says NULL. In the
  // fourth a deleted record shares record 4's first block, so clearing the reference must leave
  // that block to record 4.
  const TReferenceCase cases[] = {
      {"a reference beyond the last block", 12,
       [](TableVerifyBlobTest& t) { t.SetReference(12, 5000, 1); }},
      {"a negative reference", 12,
       [](TableVerifyBlobTest& t) { t.SetReference(12, 0xFFFFFFF0u, 1); }},
      {"a NULL value with a reference", 3,
       [](TableVerifyBlobTest& t) { t.SetReference(3, t.FirstBlock(3), 0); }},
      {"a deleted record holding a reference", 5,
       [](TableVerifyBlobTest& t) { t.SetReference(5, t.FirstBlock(4), 1); }},
  };
  for (const TReferenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMemos();
    c.damage(*this);
    const std::string line =
        "Invalid BLOB offset into BLOB file for physical record # " + std::to_string(c.record);
    TRepairOutcome verified = Verify("memos");
    EXPECT_FALSE(verified.Result);
    // Exactly one finding is expected. A bad reference is reported once and must not lead to
    // further findings about chains or indexes.
    EXPECT_EQ(verified.Findings(), std::vector<std::string>{line});
    TRepairOutcome repaired = Repair("memos");
    EXPECT_FALSE(repaired.Result);
    EXPECT_EQ(repaired.Findings(), std::vector<std::string>{line + ", error fixed"});
    // Clearing means that the reference becomes 0; the value is given up, since its chain can no
    // longer be trusted.
    EXPECT_EQ(FirstBlock(c.record), 0u);
    EXPECT_TRUE(Verify("memos").Result);
    // The other records keep their values.
    EXPECT_EQ(MemoLength(c.record == 12 ? 11 : 12), memo_size_);
    NewCursor("memos", true)->DeleteTable();
  }
}

TEST_F(TableVerifyBlobTest, ADamagedBlockSizeIsTakenFromTheBlobFile) {
  // Fault mend: one byte of the data header's block size (512 -> 516) made
  // the repair cut the BLOB file as if its blocks did not fill it evenly,
  // and drop every BLOB reference.
  MakeMemos();
  // The size is two bytes with the low byte first: 0x04, 0x02 is 0x0204, which is 516 in place of
  // 512.
  constexpr std::size_t kBlockSizeOffset = 4;
  testing::PatchRawFile(File("memos.DAT"), kBlockSizeOffset, {0x04, 0x02});
  const std::vector<std::uint8_t> blobs = testing::ReadRawFile(File("memos.BLB"));
  TRepairOutcome verified = Verify("memos");
  EXPECT_FALSE(verified.Result);
  // The data header is the one reported, as the BLOB file's own block size is taken as the right
  // one.
  EXPECT_EQ(verified.Findings(),
            (std::vector<std::string>{"Invalid BLOB block size in table header"}));
  EXPECT_EQ(testing::ReadRawFile(File("memos.BLB")), blobs);

  TRepairOutcome repaired = Repair("memos");
  EXPECT_FALSE(repaired.Result);
  EXPECT_EQ(repaired.Findings(),
            (std::vector<std::string>{"Invalid BLOB block size in table header, error fixed"}));
  // Not a block cut: only the header's counters were written again.
  const std::vector<std::uint8_t> repaired_blobs = testing::ReadRawFile(File("memos.BLB"));
  // The sizes are compared first, and fatally, because the std::equal below takes no end for the
  // second range and would read past a shorter file.
  ASSERT_EQ(repaired_blobs.size(), blobs.size());
  // The comparison skips the first 512 bytes, where the BLOB file's header counters are, and
  // covers everything behind them.
  EXPECT_TRUE(std::equal(blobs.begin() + 512, blobs.end(), repaired_blobs.begin() + 512));
  EXPECT_TRUE(Verify("memos").Result);
  EXPECT_EQ(OpenCursor("memos")->GetBlobBlockSize(), 512);
  for (std::uint32_t r = 1; r <= 14; ++r) {
    // Reading each memo in full shows that no reference was dropped; record 5 is deleted and has
    // none.
    EXPECT_EQ(MemoLength(r), r == 5 ? 0u : memo_size_) << r;
  }
}

TEST_F(TableVerifyBlobTest, AMemoInAKeyIsRemovedSoThatTheTableOpensAgain) {
  // Found by damaging tables: the open refuses a key on a BLOB field, which
  // verification let pass, so a repaired table still could not be opened.
  MakeMemos();
  // The primary index has the first slot, which starts at byte 14. Its list of field numbers
  // starts 54 bytes into the slot with two bytes for each, so 2 more lead to the second key field.
  // The patch makes that field number 2, the Memo.
  constexpr std::size_t kPrimarySecondField = 14 + 54 + 2;
  testing::PatchRawFile(File("memos.IDX"), kPrimarySecondField, {2, 0});
  // A table in this state cannot be opened normally, so verification and repair must manage
  // without such an open.
  EXPECT_EQ(RaisedCode([&] { OpenCursor("memos"); }), KURA_HEADERCORRUPT);
  TRepairOutcome verified = Verify("memos");
  EXPECT_FALSE(verified.Result);
  EXPECT_EQ(verified.Findings(),
            (std::vector<std::string>{"Invalid field number 2 in index ",
                                      "Indexes do not match record data and are invalid"}));
  EXPECT_FALSE(Repair("memos").Result);
  EXPECT_TRUE(Verify("memos").Result);
  // Opening the table is checked besides verifying it, because the two apply checks of their own.
  EXPECT_EQ(RaisedCode([&] { OpenCursor("memos"); }), 0);
}

TEST_F(TableVerifyBlobTest, ChainsCrossLinkedBetweenTwoValuesAreCutEvenWhenAdopting) {
  // Record 4's chain runs into record 2's second block, or record 2's into
  // record 4's: with adopted BLOB IDs the block would be taken from the
  // value that holds it, and the other value then holds a foreign block.
  for (const bool later_into_earlier : {true, false}) {
    SCOPED_TRACE(later_into_earlier ? "later into earlier" : "earlier into later");
    MakeMemos();
    // Both chains have two blocks. The link leads either from record 4's first block to record 2's
    // second, or from record 2's first to record 4's second.
    const std::uint32_t two = FirstBlock(2);
    const std::uint32_t four = FirstBlock(4);
    if (later_into_earlier) Link(four, NextOf(two));
    else Link(two, NextOf(four));

    TRepairOutcome repaired = Repair("memos", {.AdoptBlobIds = true});
    EXPECT_FALSE(repaired.Result);
    // Record 4 is the one cut in both cases. Records are checked in physical order, so record 2
    // claims the shared block first, whichever value it was written for, and record 4 meets a
    // block that is taken.
    EXPECT_EQ(repaired.Findings(),
              (std::vector<std::string>{
                  "Invalid intra-block pointer in BLOB file for physical record # 4, error fixed",
                  "BLOB size mismatch in BLOB file for physical record # 4, error fixed"}));
    EXPECT_TRUE(Verify("memos").Result);
    // Record 2 still has its full length. Record 4 loses the part behind the cut, and its stored
    // size is lowered to match, which is the second finding.
    EXPECT_EQ(MemoLength(2), memo_size_);
    EXPECT_LT(MemoLength(4), memo_size_);
    NewCursor("memos", true)->DeleteTable();
  }
}

TEST_F(TableVerifyBlobTest, ADuplicateDeletedOnRebuildGivesItsBlocksBack) {
  MakeMemos();
  Damage("memos", 9, [](TDataCursor& cursor, TRecord& record) {
    // Record 9 now has the same code as record 8, so the rebuild refuses its key and deletes the
    // record.
    testing::PutInteger(record.GetBuffer(), cursor.Table()->GetFieldDesc(1), 8);
  });
  // Both block numbers are noted before the repair, since the reference is cleared along with the
  // record.
  const std::uint32_t first = FirstBlock(9);
  const std::uint32_t second = NextOf(first);
  EXPECT_FALSE(Repair("memos").Result);
  EXPECT_EQ(FirstBlock(9), 0u);
  EXPECT_TRUE(Verify("memos").Result);
  auto cursor = OpenCursor("memos", true);
  const std::uint32_t head = cursor->Table()->BlobFile().GetFreeChainHead();
  // The head of the free chain must be one of the two blocks. Which one depends on the order in
  // which they were freed, and that is left open.
  EXPECT_TRUE(head == first || head == second);
}

}  // namespace
}  // namespace kura

// ---------------------------------------------------------------------------
// Words of the text index

namespace kura {
namespace {

// Works on the table "notes" of the BLOB fixture, whose Title field is in the text index. AddNote
// leaves the words out of that index, so each test runs a forced rebuild before it damages
// anything.
class TableVerifyWordsTest : public testing::BlobTableTest {
 protected:
  TRepairOutcome Run(const TRepairOptions& options) {
    auto cursor = NewCursor("notes", true);
    return testing::RepairRun(*cursor, options);
  }
  // Whether record n's words are found through the text index.
  bool FindsWord(std::string_view word, std::uint32_t n) {
    // The record is read first because a text-index key ends in the record ID, while
    // KeyPointsToRecord is asked about the physical record n.
    auto cursor = OpenCursor("notes", true);
    TRecord* record = nullptr;
    EXPECT_TRUE(cursor->Table()->GetRecord(nullptr, n, record, {.Forward = true}));
    // The key joins the field number, the word and the record ID. Words are passed in capitals
    // although the notes are written in small letters, as that is how the index holds them.
    const TTextIndexKey key = BuildTextIndexKey(cursor->GetTextIndexParams(), testing::kNotesTitle,
                                                word, record->GetRecordID());
    cursor->Table()->ReleaseRecord(record);
    cursor->SetActiveIndexNumber(kTextIndexSlot);
    return cursor->KeyPointsToRecord(key.data(), n);
  }
};

TEST_F(TableVerifyWordsTest, ARecordWhoseWordsAreMissingHasTheIndexesRebuilt) {
  AddNote(1, "red apple");
  AddNote(2, "green pear");
  // The fixture's own cursor has to be closed first, or the exclusive cursor in Run could not have
  // the table.
  Notes().Close();
  // The words come from a forced rebuild; the table is then sound.
  EXPECT_FALSE(Run({.ForceIndexRebuild = true}).Result);
  ASSERT_TRUE(Run({.VerifyOnly = true}).Result);
  EXPECT_TRUE(FindsWord("PEAR", 2));
  {
    // Record 2's title changes past the text index.
    auto cursor = OpenCursor("notes", true);
    TRecord* record = nullptr;
    ASSERT_TRUE(cursor->Table()->GetRecord(nullptr, 2, record, {.Forward = true}));
    const TFieldDescriptor& title = cursor->Table()->GetFieldDesc(testing::kNotesTitle);
    // The text starts behind the flag byte. Five bytes are copied so that the terminating zero
    // goes along: "green pear" becomes "plum", a zero, and the unused rest " pear".
    std::memcpy(record->GetBuffer() + title.Offset + 1, "plum", 5);
    record->SetModified(true);
    cursor->Table()->ReleaseRecord(record);
    cursor->Table()->Flush();
  }
  TRepairOutcome verified = Run({.VerifyOnly = true});
  EXPECT_FALSE(verified.Result);
  EXPECT_EQ(verified.Findings(),
            (std::vector<std::string>{"Indexes do not match record data and are invalid"}));
  EXPECT_FALSE(Run({}).Result);
  EXPECT_TRUE(Run({.VerifyOnly = true}).Result);
  EXPECT_TRUE(FindsWord("PLUM", 2));
  // PEAR must be gone although its letters are still in the record's bytes, because the text ends
  // at the zero.
  EXPECT_FALSE(FindsWord("PEAR", 2));
}

TEST_F(TableVerifyWordsTest, ATemporaryFlagOnTheTextIndexIsClearedForGood) {
  // Fault mend: with the flag the rebuilt words went to the temporary
  // index file and vanished at close, so every repair reported the indexes
  // fixed and the table never verified clean.
  AddNote(1, "red apple");
  AddNote(2, "green pear");
  Notes().Close();
  Run({.ForceIndexRebuild = true});
  ASSERT_TRUE(Run({.VerifyOnly = true}).Result);
  // Slots start at byte 14 with 120 bytes each, and the temporary flag is at byte 101 of the text
  // index's slot.
  constexpr std::size_t kTextTemporary = 14 + 120 * kTextIndexSlot + 101;
  testing::PatchRawFile(File("notes.IDX"), kTextTemporary, {1});
  Run({});
  // Two verifications in a row show that the words outlast the closing of the table and are not
  // merely visible to the first cursor after the repair.
  EXPECT_TRUE(Run({.VerifyOnly = true}).Result);
  EXPECT_TRUE(Run({.VerifyOnly = true}).Result);
  EXPECT_TRUE(FindsWord("PEAR", 2));
  // The flag is also read from the file, as words found through a cursor would not prove that the
  // stored byte is 0.
  EXPECT_EQ(testing::ReadRawFile(File("notes.IDX"))[kTextTemporary], 0);
}

TEST_F(TableVerifyWordsTest, ATextFieldLaidOutsideTheRecordIsAFindingNotARead) {
  // Found by damaging tables, as for key fields: Title's offset points past
  // the record.
  AddNote(1, "red apple");
  Notes().Close();
  Run({.ForceIndexRebuild = true});
  // Title is the second field, so one descriptor lies before its own. The offset becomes 0xFFF0,
  // as in the test for key fields.
  const std::size_t title_offset = kDataHeaderSize + kFieldDescriptorSize + 90;
  testing::PatchRawFile(File("notes.DAT"), title_offset, {0xF0, 0xFF});
  TRepairOutcome verified = Run({.VerifyOnly = true});
  EXPECT_FALSE(verified.Result);
  ASSERT_FALSE(verified.Findings().empty());
  EXPECT_EQ(verified.Findings().front(), "Invalid field offset for field Title in table header");
  EXPECT_FALSE(Run({}).Result);
  EXPECT_TRUE(Run({.VerifyOnly = true}).Result);
  // APPLE can only be found if the repair put Title back to its true place before it collected the
  // words.
  EXPECT_TRUE(FindsWord("APPLE", 1));
}

}  // namespace
}  // namespace kura

// ---------------------------------------------------------------------------
// Through a server

namespace kura {
namespace {

using testing::TBytes;
using testing::TLoopbackServer;
using testing::TServerPeer;

// Needs no table files of its own: the server side is a script that answers over a loopback
// connection.
class RemoteRepairTest : public testing::CursorTableTest {};

TEST_F(RemoteRepairTest, TheServerRepairsAndAnswersWithTheResult) {
  // One server version with the option flags that must arrive and the answer that the server
  // gives.
  struct TRemoteCase {
    std::int64_t version;
    bool force;
    std::vector<TBytes> flags;  // after the name
    std::uint8_t reply;
  };
  // Both cases ask for a forced rebuild. The older server gets five flags and not six, with the
  // force flag left off the end, so it is never told of the wish. The replies 1 and 0 check that
  // both results come back to the caller.
  const TRemoteCase cases[] = {
      // From 30800 on the force flag goes too.
      {33000, true, {{0}, {1}, {0}, {1}, {1}, {1}}, 1},
      {30700, true, {{0}, {1}, {0}, {1}, {1}}, 0},
  };
  for (const TRemoteCase& c : cases) {
    SCOPED_TRACE(c.version);
    testing::TReceivedFrame repair;
    // The script answers in the fixed order in which the client asks: connect, database, cursor,
    // repair. A further request before the repair would be taken for the repair and fail the
    // comparison below.
    TLoopbackServer server({[&](TServerPeer& peer) {
      peer.AcceptConnect(77, c.version);
      peer.Receive();  // the database
      peer.Reply(0, {testing::U32(42)});
      peer.Receive();  // the cursor
      // 7 is the handle of the remote cursor. The client has to send it back as the first
      // parameter of the repair request.
      peer.Reply(0, {testing::U32(7)});
      repair = peer.Receive();
      peer.Reply(0, {testing::U8(c.reply)});
      // Answers until the client goes: its closed connection ends the loop.
      DropFailure<std::runtime_error>([&] {
        for (;;) {
          peer.Receive();
          peer.Reply(0);
        }
      });
    }});
    auto session = std::make_unique<TDataSession>(false);
    testing::UseLoopbackServer(*session, server);
    session->Connect();
    TDataDirectory* directory = session->OpenDataDirectory("Books", "");
    {
      // The inner block destroys the cursor while its directory and the connection are still
      // there; the loop in the script answers what it sends on closing.
      TDataCursor cursor(directory);
      cursor.SetTableName("parts");
      cursor.SetExclusive(true);
      // The four options that are set appear as the ones in the expected flags; the two zeros
      // belong to options left at their defaults.
      const TRepairOptions options = {
          .VerifyOnly = true, .ForceIndexRebuild = c.force, .Progress = true, .Log = true};
      EXPECT_EQ(cursor.RepairTable(options), c.reply != 0);
    }
    session->CloseDataDirectory(directory);
    // The session has to go before the join. Its closed connection is what ends the server's loop,
    // and Join would otherwise wait for ever.
    session.reset();
    server.Join();
    // The received frame is read only after the join, since the server's side of the script wrote
    // it.
    EXPECT_EQ(repair.Header.Code, REQUEST_REPAIRTABLE);
    std::vector<TBytes> expected = {testing::U32(7), testing::Text("parts")};
    expected.insert(expected.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(repair.Params, expected);
  }
}

}  // namespace
}  // namespace kura
