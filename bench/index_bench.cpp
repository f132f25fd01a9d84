// Inserting and looking up 100,000 and 1,000,000 keys of 12 bytes (and
// 4,000,000 with KURA_BENCH_LARGE=1 in the environment, a few minutes more)
// in one index of an index file on disk, with the engine's default page
// cache: a unique index of random keys, and a non-unique index (8 key bytes
// with many repeats, then the record ID) with duplicate-byte compression.
//
// SQLite does the same work on the same keys in the same folder right after
// ours in every iteration, in a WITHOUT ROWID table keyed as the index is:
// the 12-byte key for the unique index, and the 8 key bytes with the record
// number for the non-unique one, as SQLite's own non-unique index stores
// them. Each row reports both times per key and ours / SQLite.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/sqlite_peer.h"
#include "engine/foundation/collation.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/table_file_owner.h"

namespace kura {
namespace {

constexpr std::uint16_t kKeySize = 12;
// The bytes of a non-unique key before the record ID.
constexpr int kNonUniquePrefix = 8;

using bench::PairedTimes;
using bench::Seconds;
using bench::SqliteStatement;

class BenchTable : public TIndexFileOwner {
 public:
  explicit BenchTable(const std::string& folder) : session_(false) {
    session_.SetPrivateDir(folder);
    directory_ = session_.OpenDataDirectory("bench", folder);
  }
  TDataSession* Session() const { return const_cast<TDataSession*>(&session_); }
  TDataDirectory* Directory() const { return directory_; }
  const TTableSettings& Settings() const override { return Session()->TableSettings(); }
  std::string DatabaseName() const override {
    return directory_ != nullptr ? directory_->GetDatabaseName() : std::string();
  }
  std::string PrivateDir() const override { return Session()->GetPrivateDir(); }
  const std::string& Name() const override { return name_; }
  bool Written() const override { return written_; }
  void SetWritten(bool written) override { written_ = written; }
  bool TransactionLockHeld() const override { return false; }
  bool Encrypted() const override { return false; }
  bool InMemory() const override { return false; }
  bool GetNoPrimaryIndex() const override { return false; }
  void SetActiveRecordCount(std::uint32_t) override {}
  std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t) const override {
    return std::nullopt;
  }

 private:
  TDataSession session_;
  TDataDirectory* directory_ = nullptr;
  std::string name_ = "bench";
  bool written_ = false;
};

// A byte-order table's cursor on index slot 1.
class BenchCursor : public TIndexCursor {
 public:
  BenchCursor(TIndexFile* file, std::uint32_t count) : file_(file), count_(count) {}
  std::uint8_t GetActiveIndexNumber() const override { return 1; }
  int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t length) override {
    return CompareBuffers(a, b, length, false);
  }
  TKeyOrder KeyOrder() const override { return TKeyOrder::Bytes; }
  bool BeginRead() override { return false; }
  void DoLog(const std::string&) override {}
  std::uint32_t GetPhysicalRecordCount() override { return count_; }
  TIndexFile* GetIndexFile() override { return file_; }

 private:
  TIndexFile* file_;
  std::uint32_t count_;
};

// The keys in insertion order: unique random keys, or 8 bytes drawn from
// 5,000 values followed by the record ID.
std::vector<std::uint8_t> MakeKeys(bool unique, std::uint32_t count) {
  std::vector<std::uint8_t> keys(std::size_t{count} * kKeySize);
  std::mt19937_64 rng(42);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* key = keys.data() + std::size_t{i} * kKeySize;
    if (unique) {
      // A random high part and the counter: unique and in random order.
      const std::uint64_t high = rng();
      for (int b = 0; b < 8; ++b) key[b] = static_cast<std::uint8_t>(high >> (56 - 8 * b));
    } else {
      const std::uint64_t value = rng() % 5000;
      for (int b = 0; b < 8; ++b) key[b] = static_cast<std::uint8_t>(value >> (56 - 8 * b));
    }
    const std::uint32_t id = i + 1;
    for (int b = 0; b < 4; ++b) key[8 + b] = static_cast<std::uint8_t>(id >> (24 - 8 * b));
  }
  return keys;
}

// One index file in a fresh folder, removed afterwards.
class BenchIndex {
 public:
  BenchIndex(bool unique, std::uint32_t count) : count_(count) {
    folder_ = bench::MakeBenchFolder("kura_index_bench");
    table_ = std::make_unique<BenchTable>(folder_);
    file_ = std::make_unique<TIndexFile>(table_.get());
    file_->FileName = folder_ + "bench.IDX";
    file_->CreateFile();
    TIndexDescriptor d;
    d.Name = "ix";
    d.KeySize = kKeySize;
    d.Unique = unique ? 1 : 0;
    d.Compression = unique ? kcNone : kcDuplicateByte;
    file_->DefineSecondaryIndex(d);
    cursor_ = std::make_unique<BenchCursor>(file_.get(), count);
  }
  ~BenchIndex() {
    cursor_.reset();
    file_.reset();
    table_.reset();
    std::filesystem::remove_all(folder_);
  }

  void InsertAll(const std::vector<std::uint8_t>& keys) {
    for (std::uint32_t i = 0; i < count_; ++i) {
      cursor_->InsertKey(keys.data() + std::size_t{i} * kKeySize, i + 1);
    }
    file_->FlushPages(false);
    file_->WriteHeader(false);
  }
  BenchCursor& Cursor() { return *cursor_; }
  TIndexFile& File() { return *file_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::uint32_t count_;
  std::string folder_;
  std::unique_ptr<BenchTable> table_;
  std::unique_ptr<TIndexFile> file_;
  std::unique_ptr<BenchCursor> cursor_;
};

const char* const kPeerUniqueSchema =
    "CREATE TABLE ix (key BLOB PRIMARY KEY, record INTEGER NOT NULL) WITHOUT ROWID";
const char* const kPeerNonUniqueSchema =
    "CREATE TABLE ix (key BLOB NOT NULL, record INTEGER NOT NULL, PRIMARY KEY (key, record)) "
    "WITHOUT ROWID";

// The same index as a SQLite table in the given folder.
class PeerIndex {
 public:
  PeerIndex(const std::string& folder, bool unique) : unique_(unique), db_(folder + "peer.db") {
    db_.Exec(unique ? kPeerUniqueSchema : kPeerNonUniqueSchema);
  }

  // In one transaction, as ours inserts them.
  void InsertAll(const std::vector<std::uint8_t>& keys, std::uint32_t count) {
    SqliteStatement insert(db_.Handle(), "INSERT INTO ix (key, record) VALUES (?1, ?2)");
    db_.Exec("BEGIN");
    for (std::uint32_t i = 0; i < count; ++i) {
      insert.BindBlob(1, keys.data() + std::size_t{i} * kKeySize,
                      unique_ ? kKeySize : kNonUniquePrefix);
      insert.BindInt(2, i + 1);
      insert.Run();
    }
    db_.Exec("COMMIT");
  }

  // The number of keys in `order` found, looked up in one read transaction.
  std::uint32_t LookUp(const std::vector<std::uint8_t>& keys,
                       const std::vector<std::uint32_t>& order) {
    SqliteStatement find(db_.Handle(),
                         unique_ ? "SELECT record FROM ix WHERE key = ?1"
                                 : "SELECT record FROM ix WHERE key = ?1 AND record = ?2");
    std::uint32_t found = 0;
    db_.Exec("BEGIN");
    for (std::uint32_t i : order) {
      find.BindBlob(1, keys.data() + std::size_t{i} * kKeySize,
                    unique_ ? kKeySize : kNonUniquePrefix);
      if (!unique_) find.BindInt(2, i + 1);
      if (find.Step() && find.ColumnInt(0) == i + 1) ++found;
      find.Reset();
    }
    db_.Exec("COMMIT");
    return found;
  }

 private:
  bool unique_;
  bench::SqlitePeer db_;
};

void BM_Insert(benchmark::State& state) {
  const bool unique = state.range(0) != 0;
  const auto count = static_cast<std::uint32_t>(state.range(1));
  const std::vector<std::uint8_t> keys = MakeKeys(unique, count);
  PairedTimes times;
  for (auto _ : state) {
    state.PauseTiming();
    auto index = std::make_unique<BenchIndex>(unique, count);
    state.ResumeTiming();
    times.Ours += Seconds([&] { index->InsertAll(keys); });
    state.PauseTiming();
    state.counters["pages"] = static_cast<double>(index->File().GetLastPageNumber(1));
    {
      PeerIndex peer(index->Folder(), unique);
      times.Sqlite += Seconds([&] { peer.InsertAll(keys, count); });
    }
    index.reset();
    state.ResumeTiming();
  }
  times.Report(state, count);
  state.SetLabel("insert " + bench::Thousands(count) +
                 (unique ? " unique 12-byte keys" : " non-unique keys"));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

void BM_Lookup(benchmark::State& state) {
  const bool unique = state.range(0) != 0;
  const auto count = static_cast<std::uint32_t>(state.range(1));
  const std::vector<std::uint8_t> keys = MakeKeys(unique, count);
  BenchIndex index(unique, count);
  index.InsertAll(keys);
  PeerIndex peer(index.Folder(), unique);
  peer.InsertAll(keys, count);
  // Looked up in another order than inserted.
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  PairedTimes times;
  for (auto _ : state) {
    std::uint32_t found = 0;
    times.Ours += Seconds([&] {
      for (std::uint32_t i : order) {
        found += index.Cursor().FindExactKey(keys.data() + std::size_t{i} * kKeySize) ? 1 : 0;
      }
    });
    if (found != count) {
      state.SkipWithError("a key was not found");
      return;
    }
    state.PauseTiming();
    std::uint32_t peer_found = 0;
    times.Sqlite += Seconds([&] { peer_found = peer.LookUp(keys, order); });
    if (peer_found != count) {
      state.SkipWithError("SQLite did not find a key");
      return;
    }
    state.ResumeTiming();
  }
  times.Report(state, count);
  state.SetLabel(bench::Thousands(count) +
                 (unique ? " random lookups, unique" : " lookups, non-unique"));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

// Both workloads of each size, the unique index first; 4,000,000 keys only
// when asked for.
void KeyCounts(benchmark::internal::Benchmark* b) {
  std::vector<std::int64_t> counts = {100000, 1000000};
  const char* large = std::getenv("KURA_BENCH_LARGE");
  if (large != nullptr && std::string(large) == "1") counts.push_back(4000000);
  b->ArgNames({"unique", "keys"});
  for (std::int64_t count : counts) {
    b->Args({1, count});
    b->Args({0, count});
  }
}

BENCHMARK(BM_Insert)->Apply(KeyCounts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup)->Apply(KeyCounts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kura

int main(int argc, char** argv) {
  return kura::bench::RunWithPeer(argc, argv,
                                  {{"sqlite_unique_index", kura::kPeerUniqueSchema},
                                   {"sqlite_non_unique_index", kura::kPeerNonUniqueSchema}});
}
