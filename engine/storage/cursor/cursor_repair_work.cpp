// Verification and repair of a closed table: the three headers, then one pass
// over the records (record IDs, keys, BLOB references and chains, words),
// the index trees, a rebuild of the indexes when they do not match the
// records, and the auto-increment counter. Faults in the content are
// findings (one log line each), not errors; verifying changes nothing.

#include "engine/storage/cursor/cursor_repair_work.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/text_index_words.h"
#include "engine/storage/files/blob_file.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/programming_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_header.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/files/record.h"
#include "engine/storage/maintenance/record_blob_fields.h"
#include "engine/storage/maintenance/table_free_chains.h"

namespace kura {

namespace {

constexpr std::string_view kErrorFixed = ", error fixed";
constexpr std::uint32_t kHighestRecordId = 2147483647;

// The local date and time in the platform's default form.
std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace


std::string TTableRepair::RecordFinding(std::string_view text, std::uint32_t r) const {
  std::string line = std::string(text) + std::to_string(r);
  if (!verify_only_) line += kErrorFixed;
  return line;
}

void TTableRepair::BackupFiles() {
  TFileHandler* const files[] = {&table_.DataFile(), &table_.IndexFile(), &table_.BlobFile()};
  const bool exists[] = {true, true, table_.HasOpenBlobFile()};
  const std::string_view extensions[] = {".DBK", ".IBK", ".BBK"};
  std::array<TFileHandler, 3> copies;
  bool older = false;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    cursor_.PrepareTableFileHandler(copies[i], extensions[i]);
    older = older || copies[i].FileExists();
  }
  if (older) {
    // The backups of an earlier optimisation or repair are another state of
    // the table, perhaps the only good one: they are kept, under the first
    // number free for all three.
    const auto numbered = [](const TFileHandler& copy, std::uint32_t n) {
      return copy.FileName + "." + std::to_string(n);
    };
    const auto taken = [&](std::uint32_t n) {
      return std::any_of(copies.begin(), copies.end(), [&](const TFileHandler& copy) {
        TFileHandler file;
        file.FileName = numbered(copy, n);
        file.InMemory = copy.InMemory;
        return file.FileExists();
      });
    };
    std::uint32_t n = 1;
    while (taken(n)) ++n;
    for (TFileHandler& copy : copies) {
      if (!copy.FileExists()) continue;
      const std::string name = copy.FileName;
      copy.RenameFile(numbered(copy, n));
      copy.FileName = name;
    }
  }
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (exists[i]) files[i]->CopyToFile(copies[i].FileName, false, {}, 0);
  }
}

// Requires, to repair, a table that takes no lock: the cursor is exclusive
// and the files are changed in place.
bool TTableRepair::Run() {
  KURA_ASSERT(verify_only_ || table_.MayChangeFiles());
  const std::string name = cursor_.TableName();
  Log(std::string(Choose("Verification of table ", "Repair of table ")) + name + " started at " +
      NowText());
  const std::string_view headers = Choose("Verifying headers", "Repairing headers");
  Progress(headers, 0);
  if (!verify_only_ && table_.DataFile().LayoutUnknown()) {
    // Where the fields lie is unknown: every fix from here on (offsets,
    // record length, keys, BLOB references) would be made on a guess and
    // could destroy the values. The faults are told, nothing is changed.
    table_.DataFile().VerifyHeader([this](std::string_view line) { Log(std::string(line)); },
                                   true);
    Log("Invalid field layout in table header, error cannot be fixed, table " + name +
        " left as it is");
    Progress(headers, 100);
    Log("Repair of table " + name + " completed at " + NowText());
    return false;
  }
  // Taken before a repair's header step empties the chain.
  chain_head_ = table_.DataFile().Header().DeletedChainHead;
  cursor_.VerifyTableHeaders(verify_only_, data_sound_, index_sound_, blob_sound_);
  result_ = data_sound_ && index_sound_ && blob_sound_;
  CheckSetAsideJournal();
  LoadTextIndexParams();
  Progress(headers, 100);

  cursor_.LoadActiveIndexInfo();
  counter_ = table_.DataFile().GetLastRecordID();
  highest_id_ = 0;
  active_count_ = 0;
  last_percent_ = 0;
  RecordPass();
  CheckDeletedChain();
  if (table_.GetActiveRecordCount() != active_count_) index_sound_ = false;
  CheckIndexTrees();
  RebuildIndexes();
  CheckAutoIncCounter();
  Log(std::string(Choose("Verification of table ", "Repair of table ")) + name +
      " completed at " + NowText());
  return result_;
}

void TTableRepair::CheckSetAsideJournal() {
  const std::string journal = table_.UnseenSetAsideJournal();
  if (journal.empty()) return;
  result_ = false;
  std::string line = "Rollback journal " + journal +
                     " was kept aside without being rolled back, the table may be half-written";
  if (!verify_only_) line += ", journal kept as " + table_.MarkSetAsideJournalSeen();
  Log(line);
}

void TTableRepair::Step(std::string_view step, std::uint64_t done, std::uint64_t total) {
  const auto percent = static_cast<std::uint16_t>(total == 0 ? 100 : done * 100 / total);
  const std::uint16_t increment = std::max<std::uint16_t>(cursor_.GetProgressIncrement(), 1);
  if (percent >= last_percent_ + increment) {
    Progress(step, percent);
    last_percent_ = percent;
  }
}

void TTableRepair::LoadTextIndexParams() {
  try {
    cursor_.LoadTextIndexParams();
  } catch (const EKuraEngineError&) {
    Log(std::string(Choose("Invalid or corrupt text indexing parameters in index",
                           "Invalid or corrupt text indexing parameters in index, error fixed")));
    result_ = false;
    if (verify_only_) return;
    TTextIndexParams& params = cursor_.text_params_;
    params.StopWords.Clear();
    params.StopWords.LanguageId = table_.GetLanguageId();
    params.StopWords.SortId = table_.GetSortId();
    GetDefaultTextIndexParams(params.StopWords, params.SpaceChars, params.IncludeChars);
    cursor_.text_params_loaded_ = true;
    cursor_.text_params_modified_ = true;
    index_sound_ = false;
  }
}

std::vector<std::uint8_t> TTableRepair::IndexSlots() const {
  std::vector<std::uint8_t> slots;
  if (!table_.GetNoPrimaryIndex()) slots.push_back(kPrimaryIndexSlot);
  const std::uint8_t count = std::min<std::uint8_t>(table_.GetIndexCount(), kRecordIdIndexSlot - 1);
  for (std::uint8_t slot = 1; slot <= count; ++slot) slots.push_back(slot);
  return slots;
}

TRecord* TTableRepair::ReadRecord(std::uint32_t r) {
  TRecord* record = nullptr;
  // The cursor is exclusive: no other program can report a change, so a
  // refused read is only tried again a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (table_.GetRecord(&cursor_, r, record, {.Forward = true, .ReadAhead = true})) return record;
  }
  RaiseEngineError(KURA_KEYORRECDELETED, {.table = table_.Name()});
}

// ---------------------------------------------------------------------------
// The record pass

void TTableRepair::RecordPass() {
  const std::uint32_t n = table_.GetPhysicalRecordCount();
  const std::string_view step =
      Choose("Verifying record, index, and BLOB data", "Repairing record, index, and BLOB data");
  cursor_.repair_record_ids_.clear();
  cursor_.repair_record_ids_.reserve(n);
  cursor_.repair_blob_blocks_.clear();
  deleted_next_.assign(std::size_t{n} + 1, kNotDeleted);
  for (std::uint32_t r = 1; r <= n; ++r) {
    TRecord* record = ReadRecord(r);
    try {
      CheckRecord(record, r);
    } catch (const std::exception& e) {
      Log("Unexpected error " + std::to_string(GetExceptionErrorCode(e)) +
          std::string(Choose(" during verification for physical record # ",
                             " during repair for physical record # ")) +
          std::to_string(r) +
          std::string(Choose(", continuing with verification", ", continuing with repair")));
      result_ = false;
    }
    table_.ReleaseRecord(record);
    Step(step, r, n);
  }
  cursor_.repair_record_ids_.clear();
  cursor_.repair_record_ids_.shrink_to_fit();
  CheckFreeChains();
  cursor_.repair_blob_blocks_.clear();
  FinishSteps(step);
}

void TTableRepair::CheckRecord(TRecord* record, std::uint32_t r) {
  const std::uint32_t id = record->GetRecordID();
  std::uint32_t position = 0;
  if (id == 0 || cursor_.FindRecordID(id, position)) {
    LogRecordId(r);
    result_ = false;
    GiveNewRecordId(record);
  } else {
    EnterRecordId(id);
  }
  if (!record->IsDeleted()) {
    ++active_count_;
    CheckActiveKeys(record, r);
    if (table_.GetBlobFieldCount() > 0) CheckBlobFields(record, r);
    if (index_sound_) {
      try {
        if (!cursor_.CheckRecordTextWords(record->GetBuffer())) index_sound_ = false;
      } catch (const std::exception&) {
        index_sound_ = false;
      }
    }
  } else {
    deleted_next_[r] = record->GetNextFree();
    CheckDeletedKeys(record, r);
    if (!verify_only_) {
      // Pushed again: the header step emptied the chain.
      record->SetDeleted(false);
      table_.DeleteRecord(record);
    }
    if (table_.GetBlobFieldCount() > 0) ClearDeletedBlobFields(record, r);
  }
}

void TTableRepair::CheckDeletedChain() {
  // A head beyond the records is the header step's finding.
  const std::size_t n = deleted_next_.size() - 1;
  if (chain_head_ > n) return;
  // Every link must lead to a deleted record not met before, and the chain
  // end at 0: an append takes the head's record as a free one, and one that
  // is in use stops every append.
  std::vector<bool> seen(n + 1, false);
  for (std::uint32_t at = chain_head_; at != 0; at = deleted_next_[at]) {
    if (at > n || deleted_next_[at] == kNotDeleted || seen[at]) {
      // A repair has already pushed every deleted record on a new chain.
      Log(std::string("Invalid deleted record chain") + std::string(Choose("", kErrorFixed)));
      result_ = false;
      return;
    }
    seen[at] = true;
  }
}

std::uint32_t TTableRepair::GiveNewRecordId(TRecord* record) {
  // The next counter value can be one seen already when the counter was
  // behind; it is passed over, or the record would stay a duplicate.
  std::uint32_t id = 0;
  std::uint32_t position = 0;
  do {
    if (verify_only_) {
      counter_ = counter_ >= kHighestRecordId ? 1 : counter_ + 1;
      id = counter_;
    } else {
      id = table_.GetNextRecordID();
    }
  } while (cursor_.FindRecordID(id, position));
  if (verify_only_) {
    // Only in the record cache: the record is not written.
    const bool modified = record->Modified();
    record->SetRecordID(id);
    record->SetModified(modified);
  } else {
    record->SetRecordID(id);
    record->SetModified(true);
  }
  EnterRecordId(id);
  return id;
}

void TTableRepair::EnterRecordId(std::uint32_t id) {
  std::uint32_t position = 0;
  if (cursor_.FindRecordID(id, position)) return;
  auto& ids = cursor_.repair_record_ids_;
  ids.insert(ids.begin() + position, id);
  highest_id_ = std::max(highest_id_, id);
}

bool TTableRepair::KeyNamesRecord(const std::uint8_t* record, std::uint32_t r) {
  cursor_.BuildKeyFromRecord(record, key_.data());
  return cursor_.KeyPointsToRecord(key_.data(), r);
}

bool TTableRepair::RecordIdKeyNamesRecord(const std::uint8_t* record, std::uint32_t r) {
  cursor_.SetActiveIndexNumber(kRecordIdIndexSlot);
  cursor_.BuildRecordIdKey(record, record, key_.data());
  return cursor_.KeyPointsToRecord(key_.data(), r);
}

void TTableRepair::CheckIndexKeys(TRecord* record, std::uint32_t r, bool named) {
  if (!index_sound_) return;
  try {
    for (const std::uint8_t slot : IndexSlots()) {
      cursor_.SetActiveIndexNumber(slot);
      if (KeyNamesRecord(record->GetBuffer(), r) != named) {
        index_sound_ = false;
        return;
      }
    }
  } catch (const std::exception&) {
    index_sound_ = false;
  }
}

void TTableRepair::CheckActiveKeys(TRecord* record, std::uint32_t r) {
  CheckIndexKeys(record, r, true);
  if (!index_sound_) return;
  try {
    // The record's ID passed the record ID check (unique, not 0): it is the
    // user's data (a voucher number) and stays; the index is rebuilt.
    if (!RecordIdKeyNamesRecord(record->GetBuffer(), r)) index_sound_ = false;
  } catch (const std::exception&) {
    index_sound_ = false;
  }
}

void TTableRepair::CheckDeletedKeys(TRecord* record, std::uint32_t r) {
  CheckIndexKeys(record, r, false);
  if (!index_sound_) return;
  try {
    if (!RecordIdKeyNamesRecord(record->GetBuffer(), r)) index_sound_ = false;
  } catch (const std::exception&) {
    index_sound_ = false;
  }
}

void TTableRepair::CheckBlobFields(TRecord* record, std::uint32_t r) {
  std::uint8_t* buffer = record->GetBuffer();
  const std::uint32_t last_block =
      table_.HasOpenBlobFile() ? table_.BlobFile().GetLastBlockNumber() : 0;
  for (std::uint16_t n = 1; n <= table_.GetFieldCount(); ++n) {
    const TFieldDescriptor& field = table_.GetFieldDesc(n);
    if (!BlobFieldFits(field, record->RecordLength())) continue;
    const std::int32_t reference = BlobReference(buffer, field);
    if (reference == 0) continue;
    if (BlobIsNull(buffer, field)) {
      Log(RecordFinding("Invalid BLOB offset into BLOB file for physical record # ", r));
      result_ = false;
      if (!verify_only_) {
        StoreBlobReference(buffer, field, 0);
        record->SetModified(true);
      }
      continue;
    }
    std::uint32_t first = static_cast<std::uint32_t>(reference);
    if (reference < 0 || first > last_block) {
      Log(RecordFinding("Invalid BLOB offset into BLOB file for physical record # ", r));
      result_ = false;
      first = 0;
    } else if (!cursor_.VerifyBlobChain(verify_only_, first, adopt_, r,
                                        TDataCursor::GetBlobId(buffer, field))) {
      result_ = false;
    }
    if (!verify_only_) {
      StoreBlobReference(buffer, field, first);
      record->SetModified(true);
    }
  }
}

void TTableRepair::ClearDeletedBlobFields(TRecord* record, std::uint32_t r) {
  std::uint8_t* buffer = record->GetBuffer();
  for (std::uint16_t n = 1; n <= table_.GetFieldCount(); ++n) {
    const TFieldDescriptor& field = table_.GetFieldDesc(n);
    if (!BlobFieldFits(field, record->RecordLength()) || BlobReference(buffer, field) == 0) {
      continue;
    }
    Log(RecordFinding("Invalid BLOB offset into BLOB file for physical record # ", r));
    result_ = false;
    if (!verify_only_) {
      StoreBlobReference(buffer, field, 0);
      record->SetModified(true);
    }
  }
}

void TTableRepair::CheckFreeChains() {
  try {
    if (!VerifyDeletedRecordChain(&cursor_, cursor_.BlobHandles(), table_, verify_only_)) {
      result_ = false;
    }
    if (!VerifyBlobFreeChain(cursor_.BlobHandles(), table_, cursor_.repair_blob_blocks_,
                             verify_only_)) {
      result_ = false;
    }
  } catch (const std::exception& e) {
    Log("Unexpected error " + std::to_string(GetExceptionErrorCode(e)) +
        std::string(Choose(" during verification of the free chains",
                           " during repair of the free chains")));
    result_ = false;
  }
}

// ---------------------------------------------------------------------------
// Index trees and their rebuild

void TTableRepair::CheckIndexTrees() {
  if (!index_sound_) return;
  const std::string_view step = Choose("Verifying index data", "Repairing index data");
  last_percent_ = 0;
  const std::uint8_t count = table_.GetIndexCount();
  // The record-ID index first: record order (and so a table without a
  // primary index) walks it.
  try {
    const std::uint32_t root = table_.IndexFile().GetRootPageNumber(kRecordIdIndexSlot);
    if (root != 0) {
      cursor_.SetActiveIndexNumber(kRecordIdIndexSlot);
      if (!cursor_.VerifyIndexSubtree(root, nullptr)) index_sound_ = false;
    }
  } catch (const std::exception&) {
    index_sound_ = false;
  }
  for (const std::uint8_t slot : IndexSlots()) {
    if (!index_sound_) break;
    try {
      const std::uint32_t root = table_.IndexFile().GetRootPageNumber(slot);
      std::uint32_t keys = 0;
      if (root != 0) {
        cursor_.SetActiveIndexNumber(slot);
        if (!cursor_.VerifyIndexSubtree(root, nullptr, &keys)) index_sound_ = false;
      }
      // One key per record in use: a key more or fewer names a record
      // that is not there, or misses one that is.
      if (index_sound_ && keys != active_count_) index_sound_ = false;
    } catch (const std::exception&) {
      index_sound_ = false;
    }
    if (count != 0) Step(step, slot, count);
  }
  FinishSteps(step);
}

void TTableRepair::RebuildIndexes() {
  if (!forced_ && index_sound_) return;
  if (verify_only_) {
    if (!forced_) Log("Indexes do not match record data and are invalid");
  } else {
    cursor_.text_params_modified_ = true;
    if (!forced_) Log("Indexes do not match record data and are invalid, starting to fix indexes");
    cursor_.EmptyIndexFile();
    active_count_ = 0;
    last_percent_ = 0;
    const std::string_view step = forced_ ? "Rebuilding indexes" : "Repairing indexes";
    const std::uint32_t n = table_.GetPhysicalRecordCount();
    for (std::uint32_t r = 1; r <= n; ++r) {
      TRecord* record = ReadRecord(r);
      try {
        IndexRecord(record, r);
      } catch (const std::exception& e) {
        Log("Unexpected error " + std::to_string(GetExceptionErrorCode(e)) +
            " during rebuild of index keys for physical record # " + std::to_string(r) +
            ", continuing with repair");
        result_ = false;
      }
      table_.ReleaseRecord(record);
      Step(step, r, n);
    }
    FinishSteps(step);
    cursor_.SetActiveRecordCount(active_count_);
    if (!forced_) Log("Invalid indexes fixed");
  }
  if (!index_sound_) result_ = false;
}

void TTableRepair::IndexRecord(TRecord* record, std::uint32_t r) {
  std::uint8_t* buffer = record->GetBuffer();
  if (record->IsDeleted()) {
    InsertRecordIdKey(buffer, r);
    return;
  }
  // Every key is built and every unique one looked up before the first is
  // added, so that a refused record leaves no key behind.
  const std::vector<std::uint8_t> slots = IndexSlots();
  std::vector<std::array<std::uint8_t, kCursorKeyBufferSize>> keys(slots.size());
  try {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      cursor_.SetActiveIndexNumber(slots[i]);
      cursor_.BuildKeyFromRecord(buffer, keys[i].data());
      if (table_.GetIndexDescriptor(slots[i]).Unique != 0 &&
          cursor_.FindExactKey(keys[i].data())) {
        cursor_.RaiseKeyViolation();
      }
    }
  } catch (const EKuraEngineError& e) {
    if (e.ErrorCode != KURA_KEYVIOL) throw;
    DeleteDuplicateRecord(record, r);
    return;
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    cursor_.SetActiveIndexNumber(slots[i]);
    cursor_.InsertKey(keys[i].data(), r);
  }
  InsertRecordIdKey(buffer, r);
  cursor_.IndexRecordTextWords(buffer);
  ++active_count_;
}

void TTableRepair::DeleteDuplicateRecord(TRecord* record, std::uint32_t r) {
  Log("Error rebuilding index keys for physical record # " + std::to_string(r) +
      ", error fixed but physical record deleted");
  result_ = false;
  if (table_.GetBlobFieldCount() > 0) FreeBlobFields(record, r);
  table_.DeleteRecord(record);
  record->SetModified(true);
  InsertRecordIdKey(record->GetBuffer(), r);
}

void TTableRepair::InsertRecordIdKey(const std::uint8_t* record, std::uint32_t r) {
  cursor_.SetActiveIndexNumber(kRecordIdIndexSlot);
  cursor_.BuildRecordIdKey(record, record, key_.data());
  cursor_.InsertKey(key_.data(), r);
}

void TTableRepair::FreeBlobFields(TRecord* record, std::uint32_t r) {
  std::uint8_t* buffer = record->GetBuffer();
  for (std::uint16_t n = 1; n <= table_.GetFieldCount(); ++n) {
    const TFieldDescriptor& field = table_.GetFieldDesc(n);
    if (!BlobFieldFits(field, record->RecordLength())) continue;
    std::uint32_t first = static_cast<std::uint32_t>(BlobReference(buffer, field));
    if (first != 0) {
      // The chain was checked in the record pass; blocks that still cannot
      // be freed stay unused rather than stop the repair.
      DropFailure<EKuraEngineError>([&] {
        cursor_.FreeBlobChain(first, adopt_, r, TDataCursor::GetBlobId(buffer, field));
      });
    }
    StoreBlobReference(buffer, field, 0);
  }
  record->SetModified(true);
}

void TTableRepair::CheckAutoIncCounter() {
  if (verify_only_) {
    if (counter_ < highest_id_) {
      Log("Invalid next available record ID (auto-increment)");
      result_ = false;
    }
    return;
  }
  if (table_.DataFile().GetLastRecordID() < highest_id_) {
    Log("Invalid next available record ID (auto-increment), error fixed");
    table_.DataFile().SetLastRecordID(highest_id_);
    result_ = false;
  }
}

// ---------------------------------------------------------------------------
// The local side's run

bool TTableRepair::RunOn(TDataCursor& cursor, const TRepairOptions& options) {
  if (!options.Progress) cursor.repair_progress_event_ = nullptr;
  if (!options.Log) cursor.repair_log_event_ = nullptr;
  cursor.repairing_ = true;
  bool result = false;
  TFirstError first;
  first.Run([&] {
    cursor.Open();
    TTableRepair repair(cursor, options);
    if (!options.VerifyOnly) repair.BackupFiles();
    result = repair.Run();
  });
  cursor.repair_record_ids_.clear();
  cursor.repair_blob_blocks_.clear();
  first.Run([&] { cursor.Close(); });
  cursor.repairing_ = false;
  first.Rethrow();
  return result;
}

}  // namespace kura
