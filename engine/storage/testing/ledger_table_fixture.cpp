/*
 * Generates repeatable random changes for a "ledger" table, runs them through a cursor and keeps a
 * model in memory of what the table should hold. A plan is made from the model, run inside a
 * transaction, and applied to the model after the commit, so the model stands for the last
 * committed state. Reading the table back and comparing it with one or more models shows whether a
 * commit took effect whole or not at all. The table's files can also be saved and put back as raw
 * bytes.
 */
#include "engine/storage/testing/ledger_table_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>

#include "engine/storage/session/data_directory.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/raw_file.h"

namespace kura::testing {

std::uint64_t LedgerEnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  // An unset or empty variable gives the fallback; text that doesn't start with a number gives 0.
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

std::vector<int> SpreadWritePositions(int writes) {
  const int positions = std::min<int>(static_cast<int>(LedgerEnvNumber("KURA_JOURNAL_KILLS", 8)), writes);
  std::vector<int> spread;
  // Positions count from 1 and rise evenly. With 20 writes and the default of 8 they are 1, 3, 6,
  // 8, 11, 13, 16, 18; with 3 writes they are 1, 2, 3, and with none the list is empty.
  for (int i = 0; i < positions; ++i) spread.push_back(1 + i * writes / positions);
  return spread;
}

std::vector<TLedgerOp> LedgerPlan(std::uint64_t t, const TLedger& ledger, std::int32_t& next_code) {
  // Seeded from t alone, so the same t, ledger and next_code bring the same plan back.
  std::mt19937_64 random(t * 7919u + 17u);
  std::vector<TLedgerOp> ops;
  // Follows the plan as it grows, so a later step can change a row appended earlier in it and
  // doesn't pick one already deleted.
  TLedger after = ledger;
  const int count = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < count; ++i) {
    const std::uint64_t roll = random() % 10;
    // The memo is one letter repeated 0 to 699 times, so it ranges from empty to well over the
    // table's 64-byte blob block size.
    TLedgerRow row{"n" + std::to_string(t) + "-" + std::to_string(i),
                   static_cast<std::int32_t>(random() % 1000),
                   std::string(random() % 700, static_cast<char>('a' + random() % 26))};
    // Rolls 0 to 4 append, 5 to 7 modify, 8 and 9 delete. Below four rows the roll is ignored:
    // with three rows a 9 appends, so deleting can't take the ledger under three.
    if (after.size() < 4 || roll < 5) {
      ops.push_back({TLedgerOpKind::Append, next_code, row});
      // The code is used up at planning time, so a plan that later fails doesn't give its codes
      // back.
      after[next_code++] = row;
      continue;
    }
    auto it = after.begin();
    std::advance(it, static_cast<long>(random() % after.size()));
    if (roll < 8) {
      ops.push_back({TLedgerOpKind::Modify, it->first, row});
      it->second = row;
    } else {
      ops.push_back({TLedgerOpKind::Delete, it->first, {}});
      after.erase(it);
    }
  }
  return ops;
}

void ApplyLedgerPlan(const std::vector<TLedgerOp>& ops, TLedger& ledger) {
  for (const TLedgerOp& op : ops) {
    if (op.Kind == TLedgerOpKind::Delete) {
      ledger.erase(op.Code);
    } else {
      // Covers both Append and Modify, since each plan step carries the full new row.
      ledger[op.Code] = op.Row;
    }
  }
}

namespace {

// Fills in all fields but the code, for new and existing records alike. The blob calls run in
// order and the first nonzero result skips the rest and raises, which leaves undoing the work to
// the caller's transaction.
void PutLedgerFields(TDataCursor& cursor, std::vector<std::uint8_t>& record, const TLedgerRow& row) {
  constexpr std::uint8_t kWriteBlob = 2;
  cursor.PutField(kLedgerName, record.data(), row.Name.c_str());
  cursor.PutField(kLedgerAmount, record.data(), &row.Amount);
  std::uint32_t size = 0;
  if (cursor.OpenBlob(kLedgerMemo, record.data(), kWriteBlob, {.TableDescriptors = true}, size) !=
          0 ||
      cursor.TruncateBlob(kLedgerMemo, record.data(), 0, true) != 0 ||
      (!row.Memo.empty() &&
       cursor.PutBlob(kLedgerMemo, record.data(), 0, row.Memo.data(),
                      static_cast<std::uint32_t>(row.Memo.size()), true) != 0)) {
    RaiseEngineError(KURA_WRITEERR, {.table = "ledger"});
  }
}

}  // namespace

// Starts no transaction itself; callers wrap it in one so that an error halfway can be rolled
// back.
void RunLedgerOps(TDataCursor& cursor, const std::vector<TLedgerOp>& ops) {
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  // The search key has a buffer of its own, apart from the record being read and edited.
  std::vector<std::uint8_t> probe(cursor.GetRecordBufferSize());
  for (const TLedgerOp& op : ops) {
    if (op.Kind == TLedgerOpKind::Append) {
      // The buffer is shared by all steps, so it is reset before a new record is built in it.
      cursor.InitRecord(record.data());
      cursor.PutField(kLedgerCode, record.data(), &op.Code);
      PutLedgerFields(cursor, record, op.Row);
      cursor.AppendRecord(record.data(), false);
      continue;
    }
    cursor.ClearPosition();
    // FindKey searches by the active index, which must be the primary one for a key holding just
    // the code; a range left over could hide the row.
    cursor.SetActiveIndexNumber(kPrimaryIndexSlot);
    cursor.ResetRange();
    cursor.InitRecord(probe.data());
    cursor.PutField(kLedgerCode, probe.data(), &op.Code);
    // Read, then read again with its lock, as an edit begins.
    if (!cursor.FindKey(false, probe.data(), 0, false, 0, nullptr)) {
      RaiseEngineError(KURA_RECNOTFOUND, {.table = "ledger", .message = std::to_string(op.Code)});
    }
    // The locked read fills the buffer again, so the edit starts from the record as it stands
    // under the lock.
    for (const bool lock : {false, true}) {
      const std::uint16_t code = cursor.GetCurRecord(record.data(), lock);
      if (code != 0) RaiseEngineError(code, {.table = "ledger"});
    }
    if (op.Kind == TLedgerOpKind::Modify) {
      PutLedgerFields(cursor, record, op.Row);
      cursor.ModifyRecord(record.data(), {.ReleaseLock = true});
    } else {
      cursor.DeleteRecord(record.data(), false);
    }
  }
}

TLedger ReadLedger(TDataCursor& cursor) {
  constexpr std::uint8_t kReadBlob = 0;
  TLedger found;
  // Position, index and range are reset because the cursor may come straight from other work; the
  // walk must cover the whole table.
  cursor.ClearPosition();
  cursor.SetActiveIndexNumber(kPrimaryIndexSlot);
  cursor.ResetRange();
  std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) {
    bool is_null = false;
    std::array<std::uint8_t, kValueBufferSize> code{};
    std::array<std::uint8_t, kValueBufferSize> amount{};
    std::array<char, kValueBufferSize> name{};
    cursor.GetField(kLedgerCode, record.data(), is_null, code.data());
    cursor.GetField(kLedgerName, record.data(), is_null, name.data());
    cursor.GetField(kLedgerAmount, record.data(), is_null, amount.data());
    TLedgerRow row{name.data(), static_cast<std::int32_t>(GetU32(amount.data())), {}};
    std::uint32_t size = 0;
    // If the memo can't be opened, Memo stays empty, which then differs from a model row that has
    // text.
    if (cursor.OpenBlob(kLedgerMemo, record.data(), kReadBlob, {.TableDescriptors = true}, size) ==
        0) {
      row.Memo.resize(size);
      std::uint32_t count = 0;
      cursor.GetBlob(kLedgerMemo, record.data(), 0, row.Memo.data(), size, count, true);
      // Released for each record, before the next one is read into the same buffer.
      cursor.FreeBlob(kLedgerMemo, record.data(), true);
    }
    found[static_cast<std::int32_t>(GetU32(code.data()))] = row;
  }
  // Rows sharing a code would merge in the map, and a walk that stops early would miss some;
  // either way the sizes differ.
  EXPECT_EQ(found.size(), cursor.GetRecordCount());
  return found;
}

void LedgerTableTest::MakeLedger() {
  TDataCursor::TTableDefinition d;
  d.Fields = {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 20),
              Field("Amount", kFieldTypeInteger),
              Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo)};
  for (std::size_t i = 0; i < d.Fields.size(); ++i) {
    // Numbers 1 to 4 follow the list order, which must therefore match the kLedger field
    // constants.
    d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
  d.BlobBlockSize = 64;
  d.Indexes[kPrimaryIndexSlot].FieldNumbers[0] = kLedgerCode;
  d.SecondaryIndexCount = 2;
  d.Indexes[1].Name = "ByName";
  d.Indexes[1].FieldNumbers[0] = kLedgerName;
  d.Indexes[2].Name = "ByAmount";
  d.Indexes[2].FieldNumbers[0] = kLedgerAmount;
  NewCursor("ledger", true)->CreateTable(d);
}

// A throw from any step leaves the model at the state before the transaction, though next_code has
// already moved on. Rolling back is then up to the caller.
void LedgerTableTest::CommitLedger(TDataCursor& cursor, std::uint64_t t, TLedger& ledger,
                                   std::int32_t& next_code) {
  const std::vector<TLedgerOp> ops = LedgerPlan(t, ledger, next_code);
  Directory().StartTransaction();
  RunLedgerOps(cursor, ops);
  Directory().Commit();
  ApplyLedgerPlan(ops, ledger);
}

// Goes on after a failed plan. If later plans were built on the failed one, they may look for rows
// that were never committed; those fail with KURA_RECNOTFOUND and are rolled back in turn.
TLedger LedgerTableTest::CommitLedgerPlans(TDataCursor& cursor,
                                           const std::vector<std::vector<TLedgerOp>>& plans, TLedger ledger,
                                           const std::function<void(const EKuraEngineError&)>& failed) {
  for (const std::vector<TLedgerOp>& ops : plans) {
    try {
      Directory().StartTransaction();
      RunLedgerOps(cursor, ops);
      Directory().Commit();
      ApplyLedgerPlan(ops, ledger);
    } catch (const EKuraEngineError& e) {
      // The error can also come from StartTransaction, or from a Commit that has already ended the
      // transaction, and then there is nothing to roll back. The callback runs after this, with
      // the rollback done.
      if (Directory().InTransaction()) Directory().Rollback();
      failed(e);
    }
  }
  return ledger;
}

bool LedgerTableTest::VerifiesClean(std::vector<std::string>* findings) {
  // Declared before the cursor, whose log callback refers to it, so it outlives the cursor.
  std::vector<std::string> lines;
  auto cursor = NewCursor("ledger", true);
  cursor->SetRepairLogEvent([&](TDataCursor&, std::string_view line) { lines.emplace_back(line); });
  const bool clean = cursor->RepairTable({.VerifyOnly = true, .Log = true});
  if (!clean) {
    for (const std::string& line : lines) std::cout << "  found: " << line << "\n";
  }
  // Replaces the caller's list, also when the check passes.
  if (findings != nullptr) *findings = lines;
  return clean;
}

// Takes several states because a commit that was cut off may rightly leave the table as it was
// before or after it; a mix of the two matches neither.
void LedgerTableTest::ExpectLedgerIsOneOf(const std::vector<const TLedger*>& states) {
  std::unique_ptr<TDataCursor> cursor;
  EXPECT_NO_THROW(cursor = OpenCursor("ledger"));
  if (cursor == nullptr) return;
  const TLedger found = ReadLedger(*cursor);
  // Closed before VerifiesClean opens the table through a cursor of its own.
  cursor.reset();
  EXPECT_TRUE(std::any_of(states.begin(), states.end(),
                          [&](const TLedger* state) { return found == *state; }))
      << "the table holds none of the states a commit or change left";
  EXPECT_TRUE(VerifiesClean());
}

bool LedgerTableTest::RepairLedger() {
  auto cursor = NewCursor("ledger", true);
  return cursor->RepairTable({});
}

std::string LedgerTableTest::TablePath(const char* extension) const {
  return Folder() + "/ledger" + extension;
}

std::array<std::string, 3> LedgerTableTest::TableBytes() const {
  std::array<std::string, 3> bytes;
  // Same order as in RestoreTableBytes, which matches contents to files by position.
  const char* extensions[3] = {".DAT", ".IDX", ".BLB"};
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::uint8_t> raw = ReadRawFile(TablePath(extensions[i]));
    bytes[i].assign(raw.begin(), raw.end());
  }
  return bytes;
}

void LedgerTableTest::RestoreTableBytes(const std::array<std::string, 3>& bytes) const {
  const char* extensions[3] = {".DAT", ".IDX", ".BLB"};
  for (int i = 0; i < 3; ++i) {
    // Truncating drops whatever a file gained since it was saved; without it the longer file would
    // keep its tail.
    std::ofstream out(TablePath(extensions[i]), std::ios::binary | std::ios::trunc);
    out.write(bytes[i].data(), static_cast<std::streamsize>(bytes[i].size()));
  }
}

}  // namespace kura::testing
