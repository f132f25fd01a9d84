#pragma once
// Verification and repair of a closed table (cursor_repair_work.cpp): the
// worker of one RepairTable call, which the cursor's local side runs. It
// works through the cursor (keys, text words, BLOB chains, log), so it lives
// on the cursor side; the table-level chain checks stay in maintenance.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"

namespace kura {

class TDataTable;
class TRecord;

// One run of RepairTable over the open table.
class TTableRepair {
 public:
  TTableRepair(TDataCursor& cursor, const TRepairOptions& options)
      : cursor_(cursor),
        table_(*cursor.Table()),
        verify_only_(options.VerifyOnly),
        adopt_(options.AdoptBlobIds),
        forced_(options.ForceIndexRebuild) {}

  // The whole call on the local side: opens the table, backs its files up
  // unless only verifying, runs, and closes it again.
  static bool RunOn(TDataCursor& cursor, const TRepairOptions& options);

  // Copies the open table's files to their backup names before anything
  // is changed, so that a repair can be undone.
  void BackupFiles();
  bool Run();

 private:
  std::string_view Choose(std::string_view verifying, std::string_view repairing) const {
    return verify_only_ ? verifying : repairing;
  }
  std::string RecordFinding(std::string_view text, std::uint32_t r) const;
  void Log(const std::string& line) { cursor_.DoLog(line); }
  void Progress(std::string_view step, std::uint16_t percent) {
    cursor_.DoStepProgress(step, percent);
  }
  // Reports `done` of `total` when it moved by at least the session's
  // progress increment since the last report.
  void Step(std::string_view step, std::uint64_t done, std::uint64_t total);
  void FinishSteps(std::string_view step) {
    if (last_percent_ != 100) Progress(step, 100);
  }

  void LoadTextIndexParams();
  // The primary index (when the table has one) and the secondary ones.
  std::vector<std::uint8_t> IndexSlots() const;
  TRecord* ReadRecord(std::uint32_t r);

  void RecordPass();
  void CheckRecord(TRecord* record, std::uint32_t r);
  // Whether, in every index, the record's key names record r (`named`)
  // or does not; anything else, or an error, makes the indexes unsound.
  void CheckIndexKeys(TRecord* record, std::uint32_t r, bool named);
  void CheckActiveKeys(TRecord* record, std::uint32_t r);
  void CheckDeletedKeys(TRecord* record, std::uint32_t r);
  void CheckBlobFields(TRecord* record, std::uint32_t r);
  void ClearDeletedBlobFields(TRecord* record, std::uint32_t r);
  void LogRecordId(std::uint32_t r) {
    Log(std::string("Logical record ID for physical record # ") + std::to_string(r) + " is " +
        std::string(Choose("invalid", "invalid, error fixed")));
  }
  // Gives the record an ID no record seen so far has (verifying: in memory
  // only) and enters it into the sorted list.
  std::uint32_t GiveNewRecordId(TRecord* record);
  void EnterRecordId(std::uint32_t id);
  // Whether the record's key in the active index names record r; a damaged
  // index answers false.
  bool KeyNamesRecord(const std::uint8_t* record, std::uint32_t r);
  bool RecordIdKeyNamesRecord(const std::uint8_t* record, std::uint32_t r);

  // The BLOB free chain and the deleted-record chain against what the
  // records use (table_free_chains.cpp).
  void CheckFreeChains();
  void CheckIndexTrees();
  void RebuildIndexes();
  void IndexRecord(TRecord* record, std::uint32_t r);
  void DeleteDuplicateRecord(TRecord* record, std::uint32_t r);
  void InsertRecordIdKey(const std::uint8_t* record, std::uint32_t r);
  void FreeBlobFields(TRecord* record, std::uint32_t r);
  void CheckAutoIncCounter();
  void CheckDeletedChain();
  // A rollback journal an open kept aside: the table may be half-written,
  // which no check of its files can tell. A repair marks it seen.
  void CheckSetAsideJournal();

  // In deleted_next_: a record that is not deleted.
  static constexpr std::uint32_t kNotDeleted = 0xFFFFFFFF;

  TDataCursor& cursor_;
  TDataTable& table_;
  const bool verify_only_;
  const bool adopt_;
  const bool forced_;
  bool result_ = true;
  bool data_sound_ = true;
  bool index_sound_ = true;
  bool blob_sound_ = true;
  std::uint32_t counter_ = 0;
  std::uint32_t highest_id_ = 0;
  std::uint32_t active_count_ = 0;
  std::uint16_t last_percent_ = 0;
  std::array<std::uint8_t, kCursorKeyBufferSize> key_{};
  // The deleted-record chain as it was found: its head and, for each
  // deleted record, its link.
  std::uint32_t chain_head_ = 0;
  std::vector<std::uint32_t> deleted_next_;
};

}  // namespace kura
