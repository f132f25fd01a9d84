// Crash harness: a second process appends, modifies and deletes records in
// transactions and is killed (SIGKILL) at a random moment; the table must
// then open, verify clean without a repair and hold every transaction
// committed before the killed one. The killed transaction itself is there
// whole or not at all: the commit's journal is rolled back by the next
// program that opens or locks the table.
//
// A few rounds run with the suite; scripts/crash_harness runs many more
// (KURA_CRASH_ROUNDS, KURA_CRASH_SEED).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/file_list.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"

namespace kura {
namespace {

using testing::Field;

// The table's content as the harness expects it: code -> name.
using TCrashModel = std::map<std::int32_t, std::string>;

enum class TOpKind : std::uint8_t { Append, Modify, Delete };
struct TOp {
  TOpKind Kind;
  std::int32_t Code;
  std::string Name;
};

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// The operations of transaction `t` on a table holding `model`; the child
// and the parent derive the same plan from the same inputs.
std::vector<TOp> Plan(std::uint64_t seed, std::uint64_t t, const TCrashModel& model,
                      std::int32_t& next_code) {
  std::mt19937_64 random(seed * 1000003u + t);
  std::vector<TOp> ops;
  TCrashModel after = model;
  const int count = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < count; ++i) {
    const std::uint64_t roll = random() % 10;
    std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
    if (after.size() < 5 || roll < 5) {
      ops.push_back({TOpKind::Append, next_code, name});
      after[next_code++] = name;
      continue;
    }
    auto it = after.begin();
    std::advance(it, static_cast<long>(random() % after.size()));
    if (roll < 8) {
      ops.push_back({TOpKind::Modify, it->first, name});
      it->second = name;
    } else {
      ops.push_back({TOpKind::Delete, it->first, {}});
      after.erase(it);
    }
  }
  return ops;
}

void Apply(const std::vector<TOp>& ops, TCrashModel& model) {
  for (const TOp& op : ops) {
    if (op.Kind == TOpKind::Delete) {
      model.erase(op.Code);
    } else {
      model[op.Code] = op.Name;
    }
  }
}

class CrashHarnessTest : public testing::CursorTableTest {
 protected:
  void MakeTable() {
    TDataCursor::TTableDefinition d;
    d.Fields = {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 20)};
    d.Fields[0].FieldNumber = 1;
    d.Fields[1].FieldNumber = 2;
    d.Indexes[kPrimaryIndexSlot].FieldNumbers[0] = 1;
    d.SecondaryIndexCount = 1;
    d.Indexes[1].Name = "ByName";
    d.Indexes[1].FieldNumbers[0] = 2;
    NewCursor("ledger", true)->CreateTable(d);
  }

  // The child's work: transactions from `first` on, each reported through
  // `report` once its commit returned. Never returns normally.
  [[noreturn]] void RunChild(int report, std::uint64_t seed, std::uint64_t first, TCrashModel model,
                             std::int32_t next_code) {
    int result = 0;
    try {
      TFileList own;
      SetDefaultFileList(&own);
      TDataSession session(false);
      TDataDirectory* directory = session.OpenDataDirectory("crash", Folder());
      TDataCursor cursor(directory);
      cursor.SetTableName("ledger");
      cursor.Open();
      std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
      std::vector<std::uint8_t> probe(cursor.GetRecordBufferSize());
      for (std::uint64_t t = first;; ++t) {
        const std::vector<TOp> ops = Plan(seed, t, model, next_code);
        directory->StartTransaction();
        for (const TOp& op : ops) {
          if (op.Kind == TOpKind::Append) {
            cursor.InitRecord(record.data());
            cursor.PutField(1, record.data(), &op.Code);
            cursor.PutField(2, record.data(), op.Name.c_str());
            cursor.AppendRecord(record.data(), false);
            continue;
          }
          cursor.ClearPosition();
          cursor.SetActiveIndexNumber(kPrimaryIndexSlot);
          cursor.ResetRange();
          cursor.InitRecord(probe.data());
          cursor.PutField(1, probe.data(), &op.Code);
          if (!cursor.FindKey(false, probe.data(), 0, false, 0, nullptr)) _exit(3);
          if (cursor.GetCurRecord(record.data(), false) != 0) _exit(3);
          if (op.Kind == TOpKind::Modify) {
            // As an edit begins: the record read again with its lock.
            if (cursor.GetCurRecord(record.data(), true) != 0) _exit(3);
            cursor.PutField(2, record.data(), op.Name.c_str());
            cursor.ModifyRecord(record.data(), {.ReleaseLock = true});
          } else {
            cursor.DeleteRecord(record.data(), false);
          }
        }
        directory->Commit();
        Apply(ops, model);
        const std::uint64_t done = t;
        if (write(report, &done, sizeof done) != sizeof done) _exit(4);
      }
    } catch (const std::exception& e) {
      std::cerr << "crash harness child: " << e.what() << "\n";
      result = 2;
    }
    _exit(result);
  }

  // What a fresh program finds in the table; nullopt when it could not be
  // read in primary-key order.
  std::optional<TCrashModel> Read() {
    try {
      auto cursor = OpenCursor("ledger");
      TCrashModel found;
      std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
      cursor->SetToBegin();
      while (cursor->GetNextRecord(record.data()) == 0) {
        bool is_null = false;
        std::array<std::uint8_t, kValueBufferSize> code{};
        std::array<char, kValueBufferSize> name{};
        cursor->GetField(1, record.data(), is_null, code.data());
        cursor->GetField(2, record.data(), is_null, name.data());
        found[static_cast<std::int32_t>(GetU32(code.data()))] = name.data();
      }
      if (found.size() != cursor->GetRecordCount()) return std::nullopt;
      return found;
    } catch (const EKuraEngineError& e) {
      std::cerr << "crash harness: reading after a kill: " << e.what() << "\n";
      return std::nullopt;
    }
  }

  // Verifies the closed table; repairs it when the check finds faults, and
  // then it must verify clean. Whether a repair was needed; the findings are
  // shown.
  bool VerifyAndRepair() {
    std::vector<std::string> findings;
    const auto check = [&](bool verify_only) {
      auto cursor = NewCursor("ledger", true);
      cursor->SetRepairLogEvent(
          [&](TDataCursor&, std::string_view line) { findings.emplace_back(line); });
      return cursor->RepairTable({.VerifyOnly = verify_only, .Log = true});
    };
    if (check(true)) return false;
    for (const std::string& line : findings) std::cout << "  found: " << line << "\n";
    check(false);
    findings.clear();
    EXPECT_TRUE(check(true)) << "still faulty after the repair";
    for (const std::string& line : findings) std::cout << "  still: " << line << "\n";
    return true;
  }
};

TEST_F(CrashHarnessTest, EveryCommittedTransactionSurvivesAKill) {
  const std::uint64_t rounds = EnvNumber("KURA_CRASH_ROUNDS", 10);
  const std::uint64_t seed = EnvNumber("KURA_CRASH_SEED", 20261214);
  MakeTable();
  std::mt19937_64 random(seed);
  TCrashModel model;
  std::int32_t next_code = 1;
  std::uint64_t next_txn = 1;
  std::uint64_t repaired = 0;
  std::uint64_t refused = 0;
  std::uint64_t partial = 0;
  for (std::uint64_t round = 0; round < rounds; ++round) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipe_ends[0]);
      RunChild(pipe_ends[1], seed, next_txn, model, next_code);
    }
    close(pipe_ends[1]);
    // Let some commits through, then kill at a random moment.
    const std::uint64_t wait_commits = random() % 8;
    std::uint64_t last = next_txn - 1;
    bool ended = false;
    for (std::uint64_t seen = 0; seen < wait_commits; ++seen) {
      std::uint64_t done = 0;
      if (read(pipe_ends[0], &done, sizeof done) != sizeof done) {
        ended = true;
        break;
      }
      last = done;
    }
    if (!ended) usleep(static_cast<useconds_t>(random() % 3000));
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Commits reported after the ones waited for.
    std::uint64_t done = 0;
    while (read(pipe_ends[0], &done, sizeof done) == sizeof done) last = done;
    close(pipe_ends[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, round " << round;

    // The parent follows the child's plans: the state after the last
    // reported commit, and after the one the kill may have cut short.
    for (std::uint64_t t = next_txn; t <= last; ++t) {
      Apply(Plan(seed, t, model, next_code), model);
    }
    std::int32_t next_after = next_code;
    TCrashModel killed = model;
    Apply(Plan(seed, last + 1, model, next_after), killed);

    // The open never refuses a table a kill left, and it needs no repair.
    try {
      OpenCursor("ledger");
    } catch (const EKuraEngineError& e) {
      ++refused;
      ADD_FAILURE() << "round " << round << ": the open refused: " << e.what();
    }
    if (VerifyAndRepair()) {
      ++repaired;
      ADD_FAILURE() << "round " << round << ": the table needed a repair";
    }
    const std::optional<TCrashModel> found = Read();
    ASSERT_TRUE(found.has_value()) << "round " << round;
    // Record by record: as committed, or as the killed transaction made it.
    std::map<std::int32_t, bool> codes;
    for (const TCrashModel* m : std::array<const TCrashModel*, 3>{&model, &killed, &*found}) {
      for (const auto& [code, name] : *m) codes[code] = true;
    }
    for (const auto& [code, unused] : codes) {
      const auto value = [&](const TCrashModel& m) -> std::optional<std::string> {
        const auto it = m.find(code);
        return it == m.end() ? std::nullopt : std::optional<std::string>(it->second);
      };
      const auto actual = value(*found);
      EXPECT_TRUE(actual == value(model) || actual == value(killed))
          << "round " << round << ", record " << code << " after transaction " << last;
    }
    if (*found != model && *found != killed) {
      ++partial;
      ADD_FAILURE() << "round " << round << ": transaction " << last + 1 << " is partly there";
    }
    // The next child goes on from what is there, with codes never used.
    model = *found;
    next_code = next_after;
    next_txn = last + 2;
  }
  std::cout << "crash harness (seed " << seed << "): " << rounds << " kills, " << refused
            << " opens refused before a repair, " << repaired << " repairs, " << partial
            << " partly committed transactions\n";
}

}  // namespace
}  // namespace kura
