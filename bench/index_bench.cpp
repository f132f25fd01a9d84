// Inserting and looking up 1,000,000 keys of 12 bytes in one index of an
// index file on disk, with the engine's default page cache: a unique index
// of random keys, and a non-unique index (8 key bytes with many repeats,
// then the record ID) with duplicate-byte compression.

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

#include "engine/foundation/collation.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_session.h"
#include "engine/storage/index_cursor.h"
#include "engine/storage/index_file.h"
#include "engine/storage/index_file_owner.h"

namespace kura {
namespace {

constexpr std::uint32_t kKeyCount = 1000000;
constexpr std::uint16_t kKeySize = 12;

class BenchTable : public TIndexFileOwner {
 public:
  explicit BenchTable(const std::string& folder) : session_(false) {
    session_.SetPrivateDir(folder);
    directory_ = session_.OpenDataDirectory("bench", folder);
  }
  TDataSession* Session() const override { return const_cast<TDataSession*>(&session_); }
  TDataDirectory* Directory() const override { return directory_; }
  const std::string& Name() const override { return name_; }
  bool Written() const override { return written_; }
  void SetWritten(bool written) override { written_ = written; }
  bool TransactionLockHeld() const override { return false; }
  bool Encrypted() const override { return false; }
  bool InMemory() const override { return false; }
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
  explicit BenchCursor(TIndexFile* file) : file_(file) {}
  std::uint8_t GetActiveIndexNumber() const override { return 1; }
  int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t length) override {
    return CompareBuffers(a, b, length, false);
  }
  bool BeginRead() override { return false; }
  void DoLog(const std::string&) override {}
  std::uint32_t GetPhysicalRecordCount() override { return kKeyCount; }
  TIndexFile* GetIndexFile() override { return file_; }

 private:
  TIndexFile* file_;
};

// The keys in insertion order: unique random keys, or 8 bytes drawn from
// 5,000 values followed by the record ID.
std::vector<std::uint8_t> MakeKeys(bool unique) {
  std::vector<std::uint8_t> keys(std::size_t{kKeyCount} * kKeySize);
  std::mt19937_64 rng(42);
  for (std::uint32_t i = 0; i < kKeyCount; ++i) {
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
  explicit BenchIndex(bool unique) {
    char pattern[] = "/tmp/kura_index_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    folder_ = std::string(made) + "/";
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
    cursor_ = std::make_unique<BenchCursor>(file_.get());
  }
  ~BenchIndex() {
    cursor_.reset();
    file_.reset();
    table_.reset();
    std::filesystem::remove_all(folder_);
  }

  void InsertAll(const std::vector<std::uint8_t>& keys) {
    for (std::uint32_t i = 0; i < kKeyCount; ++i) {
      cursor_->InsertKey(keys.data() + std::size_t{i} * kKeySize, i + 1);
    }
    file_->FlushPages(false);
    file_->WriteHeader(false);
  }
  BenchCursor& Cursor() { return *cursor_; }
  TIndexFile& File() { return *file_; }

 private:
  std::string folder_;
  std::unique_ptr<BenchTable> table_;
  std::unique_ptr<TIndexFile> file_;
  std::unique_ptr<BenchCursor> cursor_;
};

void BM_Insert(benchmark::State& state) {
  const bool unique = state.range(0) != 0;
  const std::vector<std::uint8_t> keys = MakeKeys(unique);
  for (auto _ : state) {
    state.PauseTiming();
    auto index = std::make_unique<BenchIndex>(unique);
    state.ResumeTiming();
    index->InsertAll(keys);
    state.PauseTiming();
    state.counters["pages"] = static_cast<double>(index->File().GetLastPageNumber(1));
    index.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kKeyCount);
}

void BM_Lookup(benchmark::State& state) {
  const bool unique = state.range(0) != 0;
  const std::vector<std::uint8_t> keys = MakeKeys(unique);
  BenchIndex index(unique);
  index.InsertAll(keys);
  // Looked up in another order than inserted.
  std::vector<std::uint32_t> order(kKeyCount);
  for (std::uint32_t i = 0; i < kKeyCount; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (auto _ : state) {
    std::uint32_t found = 0;
    for (std::uint32_t i : order) {
      found += index.Cursor().FindExactKey(keys.data() + std::size_t{i} * kKeySize) ? 1 : 0;
    }
    if (found != kKeyCount) state.SkipWithError("a key was not found");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kKeyCount);
}

BENCHMARK(BM_Insert)->ArgName("unique")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup)->ArgName("unique")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kura

BENCHMARK_MAIN();
