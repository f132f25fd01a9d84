// The engine's main road beside SQLite: a journal-like table of twelve
// fields (about 120 bytes a record) with a primary index on the entry number
// and two secondary indexes (entry date, account code), worked through a
// cursor as a program works it:
// - a bulk insert of 100,000 records in one transaction;
// - 10,000 lookups of random entry numbers;
// - ranges of one entry date on the date index (about 150 records each);
// - a scan of every record in record order testing one field;
// - equality filters on the indexed account code, and filters on the
//   department, which no index serves;
// - 10,000 changes of the indexed account code, in one transaction;
// - 10,000 deletes, in one transaction;
// - changes and deletes in transactions of 1, 10, 100 and 10,000, with the
//   table opened shared (every changed record locked to the commit) and
//   exclusively (no record locks);
// - the keyed lookups again with SQLite's page cache lowered to the memory
//   our caches hold, so that neither side reads from a larger cache;
// - one transaction appending 1,000,000 records, for the private memory
//   each side peaks at and holds after the commit.
//
// SQLite works on the same records in a database file in the same folder,
// right after ours in every iteration, with prepared statements and the same
// transactions (our reading rows hold the table's read lock throughout, as
// SQLite holds its read transaction); the table keys the entry number as its
// rowid and has the two secondary indexes. Its reads step a SELECT of every
// column, as our cursor copies the whole record. Where our table is opened
// exclusively, SQLite runs with locking_mode=EXCLUSIVE.
//
// Durability is matched in two pairs, each printed with the settings read
// back: SQLite in WAL mode with synchronous OFF beside our engine without
// forced buffer flushes, and synchronous FULL beside our engine with them.
// Reading rows do not depend on it and run with the first pair only.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/journal_table.h"
#include "bench/sqlite_peer.h"
#include "engine/foundation/filter_literal.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/session/engine_startup.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/files/index_header.h"

namespace kura {
namespace {

using bench::AddTimes;
using bench::PairedTimes;
using bench::RunPair;
using bench::Seconds;
using bench::SqliteStatement;
using bench::Thousands;

using bench::AccountCode;
using bench::JournalDefinition;
using bench::kAccount;
using bench::kAccounts;
using bench::kByAccount;
using bench::kByDate;
using bench::kByEntry;
using bench::kDays;
using bench::kDepartment;
using bench::kDescription;
using bench::kEnteredAt;
using bench::kEntryDate;
using bench::kEntryNo;
using bench::kFirstDay;
using bench::kPartner;
using bench::kPeerColumns;
using bench::kPeerSchema;
using bench::kPosted;
using bench::kRecordCount;
using bench::kSubAccount;
using bench::kTableName;
using bench::kTaxCode;
using bench::kVoucherNo;
using bench::Rows;
using bench::TJournalRow;

constexpr std::uint32_t kLookups = 10000;
constexpr std::uint32_t kUpdates = 10000;
constexpr std::uint32_t kDeletes = 10000;
// Changes of a row whose transactions hold 1, 10 or 100 each.
constexpr std::uint32_t kBatchedChanges = 1000;
constexpr std::uint32_t kRanges = 200;
// Account codes the indexed filter row filters on, one after the other.
constexpr std::uint32_t kFilteredValues = 20;
// The department the scan counts.
constexpr std::int16_t kScannedDepartment = 7;
// Durability pairs.
enum TDurability : std::int64_t { kUnflushed = 0, kFlushed = 1 };

// Our table and SQLite's in one fresh folder, removed afterwards, with the
// entry numbers still present.
class World {
 public:
  explicit World(TDurability durability) : durability_(durability) {
    folder_ = bench::MakeBenchFolder("kura_engine_bench");
    session_ = std::make_unique<TDataSession>(false);
    session_->SetPrivateDir(folder_);
    session_->SetForceBufferFlush(durability == kFlushed);
    directory_ = session_->OpenDataDirectory("bench", folder_);
    {
      TDataCursor creator(directory_);
      creator.SetTableName(kTableName);
      creator.SetExclusive(true);
      TDataCursor::TTableDefinition definition = JournalDefinition();
      creator.CreateTable(definition);
    }
    cursor_ = std::make_unique<TDataCursor>(directory_);
    cursor_->SetTableName(kTableName);
    cursor_->Open();
    buffer_.assign(cursor_->GetRecordBufferSize(), 0);

    peer_ = std::make_unique<bench::SqlitePeer>(folder_ + "peer.db");
    if (durability == kFlushed) peer_->Exec("PRAGMA synchronous=FULL");
    peer_->Exec(kPeerSchema);
  }
  ~World() {
    peer_.reset();
    cursor_.reset();
    session_->CloseDataDirectory(directory_);
    session_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Opens the cursor again, shared or exclusively; the active index and
  // range go back to the first.
  void Reopen(bool exclusive) {
    if (exclusive_ == exclusive) return;
    cursor_->Close();
    cursor_->SetExclusive(exclusive);
    cursor_->Open();
    exclusive_ = exclusive;
  }

  // The memory our caches of this table may hold: the record cache and
  // each index's page cache at the session's limits.
  std::size_t CacheBytes() {
    const TDataSession& session = *session_;
    const std::uint32_t record = cursor_->GetRecordSize();
    const std::uint32_t records =
        std::min<std::uint32_t>(session.DataBufferSize() / record, session.DataBufferCount());
    constexpr std::size_t kIndexes = 3;
    constexpr std::uint32_t kPagesPerBufferUnit = 8192;
    return static_cast<std::size_t>(records) * record +
           kIndexes * (session.IndexBufferSize() / kPagesPerBufferUnit) * kIndexPageSize;
  }

  TDataCursor& Cursor() { return *cursor_; }
  TDataDirectory& Directory() { return *directory_; }
  bench::SqlitePeer& Peer() { return *peer_; }
  std::uint8_t* Buffer() { return buffer_.data(); }
  bool Flushed() const { return durability_ == kFlushed; }
  std::vector<std::int32_t>& Live() { return live_; }
  bool Filled() const { return filled_; }

  // Every row through the cursor in one transaction.
  void InsertOurs() {
    directory_->StartTransaction();
    for (const TJournalRow& row : Rows()) {
      cursor_->InitRecord(Buffer());
      PutRow(row);
      cursor_->AppendRecord(Buffer(), false);
    }
    directory_->Commit({.ForceFlush = Flushed()});
    filled_ = true;
    live_.clear();
    for (const TJournalRow& row : Rows()) live_.push_back(row.EntryNo);
  }

  void InsertPeer() {
    SqliteStatement insert(peer_->Handle(), std::string("INSERT INTO journal (") + kPeerColumns +
                                                ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                                                "?10, ?11, ?12)");
    peer_->Exec("BEGIN");
    for (const TJournalRow& row : Rows()) bench::BindJournalRow(insert, row);
    peer_->Exec("COMMIT");
  }

  void UseIndex(std::uint8_t slot) {
    cursor_->SetActiveIndexNumber(slot);
    cursor_->ResetRange();
  }

  // The buffer holding only the entry number, as a search by the primary
  // key takes it.
  void PutEntryNo(std::int32_t entry) {
    cursor_->ClearRecordBuffer(Buffer());
    cursor_->PutField(kEntryNo, Buffer(), &entry);
  }

  std::int32_t GetInteger(std::uint16_t field) {
    std::int32_t value = 0;
    bool is_null = false;
    cursor_->GetField(field, Buffer(), is_null, &value);
    return is_null ? 0 : value;
  }

 private:
  void PutRow(const TJournalRow& row) { bench::PutJournalRow(*cursor_, Buffer(), row); }

  TDurability durability_;
  std::string folder_;
  std::unique_ptr<TDataSession> session_;
  TDataDirectory* directory_ = nullptr;
  std::unique_ptr<TDataCursor> cursor_;
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<bench::SqlitePeer> peer_;
  std::vector<std::int32_t> live_;
  bool filled_ = false;
  bool exclusive_ = false;
};

// The world of each durability pair, filled on first use by a row other
// than the insert.
std::map<TDurability, std::unique_ptr<World>>& Worlds() {
  static std::map<TDurability, std::unique_ptr<World>> worlds;
  return worlds;
}

World& FilledWorld(TDurability durability) {
  std::unique_ptr<World>& world = Worlds()[durability];
  if (!world || !world->Filled()) {
    world.reset();
    world = std::make_unique<World>(durability);
    world->InsertOurs();
    world->InsertPeer();
  }
  return *world;
}

TDurability DurabilityOf(const benchmark::State& state) {
  return state.range(0) == 0 ? kUnflushed : kFlushed;
}

std::string DurabilityLabel(TDurability durability) {
  return durability == kFlushed ? " (flushed)" : "";
}

// `count` distinct entry numbers drawn from those present.
std::vector<std::int32_t> DrawEntries(const std::vector<std::int32_t>& live, std::uint32_t count,
                                      std::uint32_t seed) {
  std::vector<std::int32_t> drawn = live;
  std::shuffle(drawn.begin(), drawn.end(), std::mt19937(seed));
  drawn.resize(std::min<std::size_t>(count, drawn.size()));
  return drawn;
}

// The filled world of a row, or none after reporting why the row cannot run.
World* WorldForRow(benchmark::State& state, TDurability durability) {
  try {
    return &FilledWorld(durability);
  } catch (const std::exception& error) {
    state.SkipWithError((std::string("our engine: ") + error.what()).c_str());
    return nullptr;
  }
}

// Our side of a reading row under the table's read lock, as an SQL
// statement reads (and as SQLite reads in one transaction): one lock for the
// whole loop instead of one per read.
template <typename Read>
std::uint64_t UnderReadLock(World& world, Read read) {
  world.Cursor().ReadLockTable();
  const std::uint64_t result = read();
  world.Cursor().ReadUnlockTable();
  return result;
}

// Finds each entry through the primary index and hands the cursor, on its
// record (in the world's buffer), to `change`, in transactions of
// `per_transaction` entries (all in one when 0); the number of entries
// found.
template <typename Change>
std::uint64_t ChangeEachOurs(World& world, const std::vector<std::int32_t>& entries,
                             Change change, std::size_t per_transaction = 0) {
  TDataCursor& cursor = world.Cursor();
  world.UseIndex(kByEntry);
  std::uint64_t found = 0;
  std::size_t in_transaction = 0;
  for (const std::int32_t entry : entries) {
    if (in_transaction == 0) world.Directory().StartTransaction();
    world.PutEntryNo(entry);
    if (cursor.FindKey(false, world.Buffer(), 1, false, 0, world.Buffer())) {
      change(cursor, entry);
      ++found;
    }
    if (++in_transaction == per_transaction) {
      world.Directory().Commit({.ForceFlush = world.Flushed()});
      in_transaction = 0;
    }
  }
  if (in_transaction != 0) world.Directory().Commit({.ForceFlush = world.Flushed()});
  return found;
}

// Runs `sql` once per entry, bound by `bind`, in transactions of
// `per_transaction` entries (all in one when 0); the number of rows it
// changed.
template <typename Bind>
std::uint64_t ChangeEachPeer(World& world, const char* sql,
                             const std::vector<std::int32_t>& entries, Bind bind,
                             std::size_t per_transaction = 0) {
  SqliteStatement statement(world.Peer().Handle(), sql);
  std::uint64_t changed = 0;
  std::size_t in_transaction = 0;
  for (const std::int32_t entry : entries) {
    if (in_transaction == 0) world.Peer().Exec("BEGIN");
    bind(statement, entry);
    statement.Run();
    changed += static_cast<std::uint64_t>(sqlite3_changes(world.Peer().Handle()));
    if (++in_transaction == per_transaction) {
      world.Peer().Exec("COMMIT");
      in_transaction = 0;
    }
  }
  if (in_transaction != 0) world.Peer().Exec("COMMIT");
  return changed;
}

void BM_BulkInsert(benchmark::State& state) {
  const TDurability durability = DurabilityOf(state);
  Rows();
  std::unique_ptr<World>& world = Worlds()[durability];
  world.reset();
  try {
    world = std::make_unique<World>(durability);
  } catch (const std::exception& error) {
    state.SkipWithError((std::string("our engine: ") + error.what()).c_str());
    return;
  }
  RunPair(
      state, kRecordCount,
      [&] {
        world->InsertOurs();
        // The whole primary index, counted anew.
        world->UseIndex(kByEntry);
        return static_cast<std::uint64_t>(world->Cursor().GetRecordCount());
      },
      [&] {
        world->InsertPeer();
        return static_cast<std::uint64_t>(world->Peer().QueryInt("SELECT count(*) FROM journal"));
      });
  state.SetLabel("bulk insert of " + Thousands(kRecordCount) + " records" +
                 DurabilityLabel(durability));
}

// Random lookups by entry number; with `equal_cache`, SQLite's page cache
// is lowered to the memory our caches hold for the row and restored after.
void RunLookups(benchmark::State& state, bool equal_cache) {
  World* world = WorldForRow(state, kUnflushed);
  if (world == nullptr) return;
  const std::string kept_cache = world->Peer().QueryText("PRAGMA cache_size");
  const std::size_t our_cache_kib = (world->CacheBytes() + 1023) / 1024;
  if (equal_cache) world->Peer().Exec("PRAGMA cache_size=-" + std::to_string(our_cache_kib));
  const std::vector<std::int32_t> entries = DrawEntries(world->Live(), kLookups, 7);
  // The sum of the vouchers of the entries found.
  RunPair(
      state, static_cast<std::int64_t>(entries.size()),
      [&] {
        world->UseIndex(kByEntry);
        return UnderReadLock(*world, [&] {
          std::uint64_t sum = 0;
          for (const std::int32_t entry : entries) {
            world->PutEntryNo(entry);
            if (world->Cursor().FindKey(false, world->Buffer(), 1, false, 0, world->Buffer())) {
              sum += static_cast<std::uint64_t>(world->GetInteger(kVoucherNo));
            }
          }
          return sum;
        });
      },
      [&] {
        SqliteStatement find(world->Peer().Handle(), std::string("SELECT ") + kPeerColumns +
                                                         " FROM journal WHERE entry_no = ?1");
        std::uint64_t sum = 0;
        world->Peer().Exec("BEGIN");
        for (const std::int32_t entry : entries) {
          find.BindInt(1, entry);
          if (find.Step()) sum += static_cast<std::uint64_t>(find.ColumnInt(9));
          find.Reset();
        }
        world->Peer().Exec("COMMIT");
        return sum;
      });
  world->Peer().Exec("PRAGMA cache_size=" + kept_cache);
  state.SetLabel(Thousands(entries.size()) + " random keyed lookups" +
                 (equal_cache ? ", equal cache memory (" + std::to_string(our_cache_kib) + " KiB)"
                              : std::string()));
}

void BM_Lookups(benchmark::State& state) { RunLookups(state, false); }
void BM_LookupsEqualCache(benchmark::State& state) { RunLookups(state, true); }

void BM_DateRanges(benchmark::State& state) {
  World* world = WorldForRow(state, kUnflushed);
  if (world == nullptr) return;
  std::vector<std::int32_t> days(kRanges);
  std::mt19937 rng(11);
  for (std::int32_t& day : days) day = kFirstDay + static_cast<std::int32_t>(rng() % kDays);
  // The records of every range, counted.
  RunPair(
      state, kRanges,
      [&] {
        TDataCursor& cursor = world->Cursor();
        world->UseIndex(kByDate);
        const std::uint64_t records = UnderReadLock(*world, [&] {
          std::uint64_t counted = 0;
          std::vector<std::uint8_t> low(cursor.GetRecordBufferSize());
          for (const std::int32_t day : days) {
            cursor.ClearRecordBuffer(low.data());
            cursor.PutField(kEntryDate, low.data(), &day);
            cursor.SetRange(false, low.data(), 1, low.data(), 1);
            cursor.SetToBegin();
            while (cursor.GetNextRecord(world->Buffer()) == 0) ++counted;
          }
          return counted;
        });
        cursor.ResetRange();
        return records;
      },
      [&] {
        SqliteStatement range(world->Peer().Handle(), std::string("SELECT ") + kPeerColumns +
                                                          " FROM journal WHERE entry_date = ?1");
        std::uint64_t records = 0;
        world->Peer().Exec("BEGIN");
        for (const std::int32_t day : days) {
          range.BindInt(1, day);
          while (range.Step()) ++records;
          range.Reset();
        }
        world->Peer().Exec("COMMIT");
        return records;
      });
  if (state.iterations() > 0) {
    state.counters["records_per_range"] = state.counters["check"] / kRanges;
  }
  state.SetLabel("range of one date on a secondary index (~150 records)");
}

void BM_Scan(benchmark::State& state) {
  World* world = WorldForRow(state, kUnflushed);
  if (world == nullptr) return;
  const auto records = static_cast<std::int64_t>(world->Live().size());
  // The records of the scanned department, counted.
  RunPair(
      state, records,
      [&] {
        TDataCursor& cursor = world->Cursor();
        // In record order, the order records lie in the file, as SQLite
        // scans its table in rowid order, the order of its table tree.
        cursor.SwitchToIndex(kRecordOrderIndex);
        return UnderReadLock(*world, [&] {
          std::uint64_t matches = 0;
          cursor.SetToBegin();
          while (cursor.GetNextRecord(world->Buffer()) == 0) {
            // The value is read into room for any field's value, which is
            // what the compiler sees GetField may write.
            std::uint8_t value[8] = {};
            bool is_null = false;
            cursor.GetField(kDepartment, world->Buffer(), is_null, value);
            std::int16_t department = 0;
            std::memcpy(&department, value, sizeof department);
            if (!is_null && department == kScannedDepartment) ++matches;
          }
          return matches;
        });
      },
      [&] {
        SqliteStatement scan(world->Peer().Handle(),
                             std::string("SELECT ") + kPeerColumns + " FROM journal");
        std::uint64_t matches = 0;
        world->Peer().Exec("BEGIN");
        while (scan.Step()) {
          if (scan.ColumnInt(4) == kScannedDepartment) ++matches;
        }
        world->Peer().Exec("COMMIT");
        return matches;
      });
  state.SetLabel("scan of " + Thousands(static_cast<std::uint64_t>(records)) +
                 " records testing one field");
}

// The records an active filter shows, walked in record order and counted:
// the filter is added, activated, walked and dropped for every value.
std::uint64_t CountFiltered(World& world, const std::vector<std::string>& texts) {
  TDataCursor& cursor = world.Cursor();
  world.UseIndex(kRecordOrderIndex);
  std::uint64_t records = 0;
  for (const std::string& text : texts) {
    TFilter* filter = nullptr;
    cursor.AddFilter({.Text = text.c_str()}, filter,
                     {.PartialMatch = true, .CostChecks = true, .EstimateCounts = true});
    cursor.ActivateFilter(filter);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(world.Buffer()) == 0) ++records;
    cursor.DropFilter(filter);
  }
  return records;
}

// The same through a SELECT with the value bound.
template <typename Bind>
std::uint64_t CountSelected(World& world, const char* where, std::size_t count, Bind bind) {
  SqliteStatement select(world.Peer().Handle(),
                         std::string("SELECT ") + kPeerColumns + " FROM journal WHERE " + where);
  std::uint64_t records = 0;
  world.Peer().Exec("BEGIN");
  for (std::size_t i = 0; i < count; ++i) {
    bind(select, i);
    while (select.Step()) ++records;
    select.Reset();
  }
  world.Peer().Exec("COMMIT");
  return records;
}

// The filled world of the first pair, or nullptr with the row skipped.
World* FilledOrSkipped(benchmark::State& state) {
  try {
    return &FilledWorld(kUnflushed);
  } catch (const std::exception& error) {
    state.SkipWithError((std::string("our engine: ") + error.what()).c_str());
    return nullptr;
  }
}

// An equality filter on the indexed account code (about 500 records each):
// the index range is collected, no record is tested.
void BM_IndexedFilter(benchmark::State& state) {
  World* world = FilledOrSkipped(state);
  if (world == nullptr) return;
  std::vector<std::string> accounts;
  for (std::uint32_t n = 0; n < kFilteredValues; ++n) accounts.push_back(AccountCode(n * 7));
  std::vector<std::string> texts;
  for (const std::string& account : accounts) texts.push_back("Account = " + FilterLiteral(account));
  RunPair(
      state, kFilteredValues,
      [&] { return UnderReadLock(*world, [&] { return CountFiltered(*world, texts); }); },
      [&] {
        return CountSelected(*world, "account = ?1", accounts.size(),
                             [&](SqliteStatement& select, std::size_t i) {
                               select.BindText(1, accounts[i].data(),
                                               static_cast<int>(accounts[i].size()));
                             });
      });
  state.SetLabel("equality filter on an indexed field over " + Thousands(kRecordCount) +
                 " records (~500 records each)");
}

// A filter on the department, which no index serves: every record is
// tested.
void BM_UnindexedFilter(benchmark::State& state) {
  World* world = FilledOrSkipped(state);
  if (world == nullptr) return;
  const std::vector<std::string> texts{"Department = 7", "Department = 12"};
  RunPair(
      state, static_cast<std::int64_t>(texts.size()),
      [&] { return UnderReadLock(*world, [&] { return CountFiltered(*world, texts); }); },
      [&] {
        return CountSelected(*world, "department = ?1", texts.size(),
                             [&](SqliteStatement& select, std::size_t i) {
                               select.BindInt(1, i == 0 ? 7 : 12);
                             });
      });
  state.SetLabel("filter on a field without index over " + Thousands(kRecordCount) +
                 " records (~5,000 records each)");
}

// Moves `count` drawn entries to another account in transactions of
// `per_transaction` (all in one when 0); the check is the count changed.
void RunUpdates(benchmark::State& state, World& world, std::uint32_t count,
                std::size_t per_transaction) {
  static std::uint32_t round = 0;
  ++round;
  const std::vector<std::int32_t> entries = DrawEntries(world.Live(), count, 100 + round);
  const auto new_account = [&](std::int32_t entry) {
    return AccountCode(static_cast<std::uint32_t>(entry) * 7 + round);
  };
  RunPair(
      state, static_cast<std::int64_t>(entries.size()),
      [&] {
        return ChangeEachOurs(
            world, entries,
            [&](TDataCursor& cursor, std::int32_t entry) {
              // An edit as a dataset makes one: the record read again with
              // its lock, changed and posted, the lock released.
              cursor.GetCurRecord(world.Buffer(), true);
              const std::string account = new_account(entry);
              cursor.PutField(kAccount, world.Buffer(), account.c_str());
              cursor.ModifyRecord(world.Buffer(), {.ReleaseLock = true});
            },
            per_transaction);
      },
      [&] {
        return ChangeEachPeer(
            world, "UPDATE journal SET account = ?1 WHERE entry_no = ?2", entries,
            [&](SqliteStatement& update, std::int32_t entry) {
              const std::string account = new_account(entry);
              update.BindText(1, account.data(), static_cast<int>(account.size()));
              update.BindInt(2, entry);
            },
            per_transaction);
      });
}

// Deletes `count` drawn entries in transactions of `per_transaction` (all in
// one when 0); they leave the world's live entries.
void RunDeletes(benchmark::State& state, World& world, std::uint32_t count,
                std::size_t per_transaction) {
  static std::uint32_t round = 0;
  const std::vector<std::int32_t> entries = DrawEntries(world.Live(), count, 500 + ++round);
  RunPair(
      state, static_cast<std::int64_t>(entries.size()),
      [&] {
        return ChangeEachOurs(
            world, entries,
            [&](TDataCursor& cursor, std::int32_t) { cursor.DeleteRecord(world.Buffer(), false); },
            per_transaction);
      },
      [&] {
        return ChangeEachPeer(
            world, "DELETE FROM journal WHERE entry_no = ?1", entries,
            [](SqliteStatement& remove, std::int32_t entry) { remove.BindInt(1, entry); },
            per_transaction);
      });
  if (!state.error_occurred()) {
    std::vector<std::int32_t> gone = entries;
    std::sort(gone.begin(), gone.end());
    std::vector<std::int32_t>& live = world.Live();
    std::erase_if(live, [&](std::int32_t entry) {
      return std::binary_search(gone.begin(), gone.end(), entry);
    });
  }
}

void BM_Updates(benchmark::State& state) {
  const TDurability durability = DurabilityOf(state);
  World* world = WorldForRow(state, durability);
  if (world == nullptr) return;
  RunUpdates(state, *world, kUpdates, 0);
  state.SetLabel(Thousands(kUpdates) + " updates of an indexed field" +
                 DurabilityLabel(durability));
}

void BM_Deletes(benchmark::State& state) {
  const TDurability durability = DurabilityOf(state);
  World* world = WorldForRow(state, durability);
  if (world == nullptr) return;
  RunDeletes(state, *world, kDeletes, 0);
  state.SetLabel(Thousands(kDeletes) + " deletes" + DurabilityLabel(durability));
}

// Changes in transactions of range(0) each, the table opened exclusively
// when range(1) is 1: 1,000 changes in all, or one transaction of 10,000.
std::uint32_t BatchChanges(const benchmark::State& state) {
  return state.range(0) >= static_cast<std::int64_t>(kUpdates) ? kUpdates : kBatchedChanges;
}

std::string BatchLabel(const benchmark::State& state, const char* what) {
  return Thousands(BatchChanges(state)) + " " + what + ", " +
         Thousands(static_cast<std::uint64_t>(state.range(0))) + " per transaction" +
         (state.range(1) != 0 ? ", exclusive" : ", shared");
}

// The filled world of the first pair with the cursor opened as range(1)
// asks; opened shared again afterwards by `Reshared`.
World* BatchWorld(benchmark::State& state) {
  World* world = WorldForRow(state, kUnflushed);
  if (world == nullptr) return nullptr;
  try {
    world->Reopen(state.range(1) != 0);
  } catch (const std::exception& error) {
    state.SkipWithError((std::string("our engine: ") + error.what()).c_str());
    return nullptr;
  }
  // SQLite keeps its database to itself as well: no lock taken and given
  // back per transaction.
  if (state.range(1) != 0) world->Peer().Exec("PRAGMA locking_mode=EXCLUSIVE");
  return world;
}

void Reshared(World& world) {
  world.Reopen(false);
  // The exclusive lock goes at the next access after the mode is back.
  world.Peer().Exec("PRAGMA locking_mode=NORMAL");
  world.Peer().QueryInt("SELECT count(*) FROM journal");
}

void BM_UpdateBatches(benchmark::State& state) {
  World* world = BatchWorld(state);
  if (world == nullptr) return;
  RunUpdates(state, *world, BatchChanges(state), static_cast<std::size_t>(state.range(0)));
  Reshared(*world);
  state.SetLabel(BatchLabel(state, "updates of an indexed field"));
}

void BM_DeleteBatches(benchmark::State& state) {
  World* world = BatchWorld(state);
  if (world == nullptr) return;
  RunDeletes(state, *world, BatchChanges(state), static_cast<std::size_t>(state.range(0)));
  Reshared(*world);
  state.SetLabel(BatchLabel(state, "deletes"));
}

// The process's resident anonymous memory (its private memory: heap and
// anonymous maps, not the mapped table files) in bytes, from the system.
std::int64_t PrivateBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  std::int64_t kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "RssAnon: %" SCNd64, &kib) == 1) break;
  }
  std::fclose(status);
  return kib * 1024;
}

// The highest private memory seen while it lives, read every millisecond
// on a thread of its own, above what the process held when it was made.
class PeakPrivateMemory {
 public:
  PeakPrivateMemory() : base_(PrivateBytes()), peak_(base_) {
    sampler_ = std::thread([this] {
      while (!stop_.load()) {
        const std::int64_t now = PrivateBytes();
        if (now > peak_.load()) peak_.store(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~PeakPrivateMemory() { Stop(); }
  PeakPrivateMemory(const PeakPrivateMemory&) = delete;
  PeakPrivateMemory& operator=(const PeakPrivateMemory&) = delete;

  // The peak above the start, the sampling ended.
  std::int64_t Stop() {
    if (sampler_.joinable()) {
      stop_.store(true);
      sampler_.join();
      const std::int64_t now = PrivateBytes();
      if (now > peak_.load()) peak_.store(now);
    }
    return peak_.load() - base_;
  }
  // What the process holds now above the start.
  std::int64_t Held() const { return PrivateBytes() - base_; }

 private:
  std::int64_t base_;
  std::atomic<std::int64_t> peak_;
  std::atomic<bool> stop_{false};
  std::thread sampler_;
};

constexpr std::uint32_t kLargeTransactionRecords = 1000000;

// Row i of the large load: the journal's rows over again with entry
// numbers that keep rising.
TJournalRow LargeLoadRow(std::uint32_t i) {
  TJournalRow row = Rows()[i % kRecordCount];
  row.EntryNo = static_cast<std::int32_t>(i + 1);
  row.VoucherNo = static_cast<std::int32_t>(i / 3 + 1);
  return row;
}

// One transaction appending 1,000,000 records to the journal table, opened
// shared, on each side: the private memory it peaks at and what stays held
// after the commit (MB, above the process's before the load), beside the
// times. SQLite goes first: memory our side freed but the allocator kept
// would otherwise serve it without showing.
void BM_LargeTransactionMemory(benchmark::State& state) {
  std::unique_ptr<World> world;
  try {
    world = std::make_unique<World>(kUnflushed);
  } catch (const std::exception& error) {
    state.SkipWithError((std::string("our engine: ") + error.what()).c_str());
    return;
  }
  Rows();  // made before either side is measured
  constexpr double kMB = 1024.0 * 1024.0;
  double ours_peak = 0, ours_held = 0, peer_peak = 0, peer_held = 0;
  PairedTimes times;
  for (auto _ : state) {
    std::uint64_t peer_count = 0;
    AddTimes(times.Sqlite, times.SqliteCpu, [&] {
      PeakPrivateMemory memory;
      {
        SqliteStatement insert(world->Peer().Handle(),
                               std::string("INSERT INTO journal (") + kPeerColumns +
                                   ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        world->Peer().Exec("BEGIN");
        for (std::uint32_t i = 0; i < kLargeTransactionRecords; ++i) {
          bench::BindJournalRow(insert, LargeLoadRow(i));
        }
        world->Peer().Exec("COMMIT");
      }
      peer_peak = static_cast<double>(memory.Stop()) / kMB;
      peer_held = static_cast<double>(memory.Held()) / kMB;
      peer_count =
          static_cast<std::uint64_t>(world->Peer().QueryInt("SELECT count(*) FROM journal"));
    });
    std::uint64_t our_count = 0;
    try {
      AddTimes(times.Ours, times.OursCpu, [&] {
        PeakPrivateMemory memory;
        TDataCursor& cursor = world->Cursor();
        world->Directory().StartTransaction();
        for (std::uint32_t i = 0; i < kLargeTransactionRecords; ++i) {
          cursor.InitRecord(world->Buffer());
          bench::PutJournalRow(cursor, world->Buffer(), LargeLoadRow(i));
          cursor.AppendRecord(world->Buffer(), false);
        }
        world->Directory().Commit();
        ours_peak = static_cast<double>(memory.Stop()) / kMB;
        ours_held = static_cast<double>(memory.Held()) / kMB;
        world->UseIndex(kByEntry);
        our_count = static_cast<std::uint64_t>(cursor.GetRecordCount());
      });
    } catch (const std::exception& error) {
      state.SkipWithError((std::string("our engine: ") + error.what()).c_str());
      return;
    }
    if (our_count != peer_count) {
      state.SkipWithError("the engines disagree on the records loaded");
      return;
    }
    state.counters["check"] = static_cast<double>(our_count);
  }
  times.Report(state, kLargeTransactionRecords);
  state.counters["ours_peak_MB"] = ours_peak;
  state.counters["ours_held_MB"] = ours_held;
  state.counters["sqlite_peak_MB"] = peer_peak;
  state.counters["sqlite_held_MB"] = peer_held;
  char memory_text[160];
  std::snprintf(memory_text, sizeof memory_text,
                " (private MB, peak/held after: ours %.1f/%.1f, SQLite %.1f/%.1f)", ours_peak,
                ours_held, peer_peak, peer_held);
  state.SetLabel("one transaction appending " + Thousands(kLargeTransactionRecords) +
                 " records, shared" + memory_text);
}

void Batches(benchmark::internal::Benchmark* b) {
  b->ArgNames({"per_transaction", "exclusive"});
  for (const std::int64_t exclusive : {0, 1}) {
    for (const std::int64_t size : {1, 10, 100, static_cast<int>(kUpdates)}) {
      b->Args({size, exclusive});
    }
  }
}

void BothDurabilities(benchmark::internal::Benchmark* b) {
  b->ArgName("flushed")->Arg(kUnflushed)->Arg(kFlushed);
}

// Every row changes the tables the next ones work on, so each runs once per
// repetition, in this order.
BENCHMARK(BM_BulkInsert)->Apply(BothDurabilities)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookups)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupsEqualCache)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateRanges)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedFilter)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnindexedFilter)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Updates)->Apply(BothDurabilities)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deletes)->Apply(BothDurabilities)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateBatches)->Apply(Batches)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteBatches)->Apply(Batches)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeTransactionMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The record length and the durability of both pairs, as each engine
// reports them.
std::vector<std::pair<std::string, std::string>> Context() {
  std::vector<std::pair<std::string, std::string>> context;
  context.emplace_back("sqlite_table", kPeerSchema);
  try {
    for (const TDurability durability : {kUnflushed, kFlushed}) {
      World world(durability);
      const std::string sqlite_sync = world.Peer().QueryText("PRAGMA synchronous");
      const std::string journal = world.Peer().QueryText("PRAGMA journal_mode");
      context.emplace_back(
          durability == kFlushed ? "durability_flushed" : "durability_unflushed",
          std::string("ours: ForceBufferFlush=") +
              (world.Directory().Session()->ForceBufferFlush() ? "on" : "off") +
              "; SQLite: journal_mode=" + journal + ", synchronous=" + sqlite_sync +
              " (0 = OFF, 2 = FULL)");
      if (durability == kUnflushed) {
        context.emplace_back("our_table",
                             "record length " + std::to_string(world.Cursor().GetRecordSize()) +
                                 " bytes, 12 fields, primary index on EntryNo, secondary "
                                 "indexes ByDate and ByAccount; cursor opened shared");
      }
    }
  } catch (const std::exception& error) {
    context.emplace_back("our_table", std::string("not made: ") + error.what());
  }
  return context;
}

}  // namespace
}  // namespace kura

int main(int argc, char** argv) {
  kura::InitializeEngine();
  const int result = kura::bench::RunWithPeer(argc, argv, kura::Context());
  kura::Worlds().clear();
  kura::ShutdownEngine();
  return result;
}
