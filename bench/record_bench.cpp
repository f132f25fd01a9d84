// The record cache and the record sort of a data file on disk: 200,000
// records of 61 bytes (an integer key, a string key of up to 40 characters
// and an integer value) with the session's default cache limits, which give
// a read-ahead of 8192 div 61 = 134 records and a cache of 16384 div 61 = 268
// records.
//
// Scans and random reads report the cache counters of one pass; physical
// reads per record show what read-ahead saves. Appending reports the write
// runs the cache needed to make room. The sorts run in memory (every record
// cached) and through run files of a small forced size.
//
// SQLite does the same work on the same records in the same folder right
// after ours in every iteration, in a table with the record number as rowid:
// the scans and reads step a prepared SELECT of every column from a fresh
// connection, appending inserts in one transaction, and a sort rewrites the
// table in key order (CREATE TABLE AS ... ORDER BY, then the copy replaces the
// table). SQLite has no read-ahead or forced runs of its own, so it does the
// same work in both rows of a pair. Each row reports both times per record and
// ours / SQLite.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/sqlite_peer.h"
#include "engine/foundation/file_handler.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/files/record_cursor.h"

namespace kura {
namespace {

constexpr std::uint32_t kRecordCount = 200000;
// Small against the default run of min(1 MB div 61, 8192) = 8192 records:
// 100 runs.
constexpr std::uint32_t kForcedRunRecords = 2000;
// Random reads mostly miss the 268-record cache; with read-ahead each miss
// loads 134 records, so fewer reads keep that case short.
constexpr std::uint32_t kRandomReads = 50000;
constexpr std::uint8_t kKeyStringSize = 40;

// Field positions (from 1) in the table.
constexpr std::uint16_t kIntegerKey = 1;
constexpr std::uint16_t kStringKey = 2;

using bench::PairedTimes;
using bench::Seconds;
using bench::SqliteStatement;
using bench::Stopwatch;
using bench::Thousands;

std::vector<TFieldDescriptor> BenchFields() {
  const auto field = [](std::uint16_t number, const char* name, std::uint8_t type,
                        std::uint8_t size) {
    TFieldDescriptor desc;
    desc.FieldNumber = number;
    desc.Name = name;
    desc.FieldType = type;
    desc.Size = size;
    return desc;
  };
  std::vector<TFieldDescriptor> fields = {field(1, "K", kFieldTypeInteger, 0),
                                          field(2, "S", kFieldTypeString, kKeyStringSize),
                                          field(3, "V", kFieldTypeInteger, 0)};
  LayOutRecord(fields, "bench");
  return fields;
}

// A cursor walking the table in physical order: it wants as many records as
// a read may bring, and no other program changes the table.
class ScanCursor : public TRecordCursor {
 public:
  bool BeginRead() override { return false; }
  std::uint32_t ReadAheadCount(std::uint32_t max, std::uint8_t) override { return max; }
};

// The record images to append, made once: record n has a random integer key,
// a random string key of 8 to 40 capital letters and the value n. The fixed
// bytes are left to the cache.
std::vector<std::uint8_t> MakeImages(const std::vector<TFieldDescriptor>& fields,
                                     std::uint16_t length) {
  std::vector<std::uint8_t> images(std::size_t{kRecordCount} * length, 0);
  std::mt19937 rng(42);
  for (std::uint32_t n = 1; n <= kRecordCount; ++n) {
    std::uint8_t* image = images.data() + std::size_t{n - 1} * length;
    const TFieldDescriptor& key = fields[kIntegerKey - 1];
    image[key.Offset] = 1;
    PutU32(image + key.Offset + 1, rng());
    const TFieldDescriptor& text = fields[kStringKey - 1];
    image[text.Offset] = 1;
    const std::uint32_t text_length = 8 + rng() % (kKeyStringSize - 7);
    for (std::uint32_t i = 0; i < text_length; ++i) {
      image[text.Offset + 1 + i] = static_cast<std::uint8_t>('A' + rng() % 26);
    }
    const TFieldDescriptor& value = fields[2];
    image[value.Offset] = 1;
    PutU32(image + value.Offset + 1, n);
  }
  return images;
}

// A session, a directory on a fresh temporary folder (also the private folder
// for sort runs) and the table "bench" with an empty data file. The folder is
// removed afterwards.
class BenchTable {
 public:
  BenchTable() : session_(false) {
    folder_ = bench::MakeBenchFolder("kura_record_bench");
    session_.SetPrivateDir(folder_);
    table_ = std::make_unique<TDataTable>(session_.OpenDataDirectory("bench", folder_));
    table_->SetName("bench");
    file_ = std::make_unique<TDataFile>(table_.get());
    file_->FileName = folder_ + "bench.DAT";
    const std::vector<TFieldDescriptor> fields = BenchFields();
    file_->CreateDataFile(0, 0, 1, 0, false, "", "", 0, fields);
    file_->WriteHeader(true);
    file_->WriteFieldDescriptors();
  }
  ~BenchTable() {
    file_.reset();
    table_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  BenchTable(const BenchTable&) = delete;
  BenchTable& operator=(const BenchTable&) = delete;

  TDataFile& File() { return *file_; }
  const std::string& Folder() const { return folder_; }

  // Appends every image through the record cache, as a cursor inserting
  // records does, and writes records and header.
  void Append(const std::vector<std::uint8_t>& images) {
    const std::uint16_t length = file_->GetRecordLength();
    for (std::uint32_t i = 0; i < kRecordCount; ++i) {
      TRecord* record = nullptr;
      file_->GetRecord(nullptr, file_->GetPhysicalRecordCount() + 1, record, {.Forward = true});
      record->SetRecordID(file_->GetNextRecordID());
      record->CopyFieldData(images.data() + std::size_t{i} * length);
      file_->ReleaseRecord(record);
    }
    file_->FlushRecords();
    file_->WriteHeader(false);
  }

  // Opens the file again: an empty cache and zeroed counters.
  void Reopen() {
    file_->CloseFile();
    file_->OpenFile();
  }

 private:
  TDataSession session_;
  std::unique_ptr<TDataTable> table_;
  std::unique_ptr<TDataFile> file_;
  std::string folder_;
};

const char* const kPeerSchema = "CREATE TABLE bench (k INTEGER, s TEXT, v INTEGER)";

// The same table in SQLite, in a database file in the given folder.
class PeerTable {
 public:
  explicit PeerTable(const std::string& folder) : path_(folder + "peer.db") {
    Reopen();
    db_->Exec(kPeerSchema);
  }

  // A fresh connection: an empty page cache.
  void Reopen() {
    db_.reset();
    db_ = std::make_unique<bench::SqlitePeer>(path_);
  }

  // The field values of every image, in one transaction.
  void Append(const std::vector<TFieldDescriptor>& fields,
              const std::vector<std::uint8_t>& images) {
    const std::size_t length = images.size() / kRecordCount;
    const TFieldDescriptor& key = fields[kIntegerKey - 1];
    const TFieldDescriptor& text = fields[kStringKey - 1];
    const TFieldDescriptor& value = fields[2];
    SqliteStatement insert(db_->Handle(), "INSERT INTO bench (k, s, v) VALUES (?1, ?2, ?3)");
    db_->Exec("BEGIN");
    for (std::uint32_t i = 0; i < kRecordCount; ++i) {
      const std::uint8_t* image = images.data() + i * length;
      const char* chars = reinterpret_cast<const char*>(image + text.Offset + 1);
      insert.BindInt(1, static_cast<std::int32_t>(GetU32(image + key.Offset + 1)));
      insert.BindText(2, chars, static_cast<int>(strnlen(chars, text.Size)));
      insert.BindInt(3, static_cast<std::int32_t>(GetU32(image + value.Offset + 1)));
      insert.Run();
    }
    db_->Exec("COMMIT");
  }

  // Steps `select` (k, s, v of one or more records) once per number in
  // `numbers`, or through to its end when there are none, and sums the
  // integer keys as the cache benchmarks do. Every column is fetched, as
  // ours copies the whole record.
  std::uint64_t Read(const char* select, const std::vector<std::uint32_t>* numbers) {
    SqliteStatement statement(db_->Handle(), select);
    std::uint64_t sum = 0;
    std::uint64_t others = 0;
    const auto take = [&] {
      sum += static_cast<std::uint32_t>(statement.ColumnInt(0));
      const unsigned char* text = statement.ColumnText(1);
      others += (text != nullptr ? text[0] : 0) + statement.ColumnBytes(1);
      others += static_cast<std::uint64_t>(statement.ColumnInt(2));
    };
    db_->Exec("BEGIN");
    if (numbers == nullptr) {
      while (statement.Step()) take();
    } else {
      for (std::uint32_t number : *numbers) {
        statement.BindInt(1, number);
        if (statement.Step()) take();
        statement.Reset();
      }
    }
    db_->Exec("COMMIT");
    benchmark::DoNotOptimize(others);
    return sum;
  }

  // Rewrites the table in the order of `column`.
  void Sort(const char* column) {
    db_->Exec("BEGIN");
    db_->Exec(std::string("CREATE TABLE sorted AS SELECT k, s, v FROM bench ORDER BY ") + column);
    db_->Exec("DROP TABLE bench");
    db_->Exec("ALTER TABLE sorted RENAME TO bench");
    db_->Exec("COMMIT");
  }

  // Whether the table holds every record in the order of `column`.
  bool SortedBy(const char* column) {
    SqliteStatement select(db_->Handle(), std::string("SELECT k, s FROM bench ORDER BY rowid"));
    const int at = std::string(column) == "k" ? 0 : 1;
    std::uint32_t rows = 0;
    std::int64_t previous_key = INT64_MIN;
    std::string previous_text;
    while (select.Step()) {
      ++rows;
      if (at == 0) {
        const std::int64_t key = select.ColumnInt(0);
        if (key < previous_key) return false;
        previous_key = key;
      } else {
        const char* chars = reinterpret_cast<const char*>(select.ColumnText(1));
        std::string text(chars, select.ColumnBytes(1));
        if (text < previous_text) return false;
        previous_text = std::move(text);
      }
    }
    return rows == kRecordCount;
  }

 private:
  std::string path_;
  std::unique_ptr<bench::SqlitePeer> db_;
};

// One table filled with the benchmark's records, shared by the read-only
// benchmarks and removed at exit.
BenchTable& FilledTable() {
  static BenchTable table;
  static const bool filled = [] {
    table.Append(MakeImages(BenchFields(), table.File().GetRecordLength()));
    return true;
  }();
  (void)filled;
  return table;
}

// Its SQLite copy, in the same folder.
PeerTable& FilledPeer() {
  static PeerTable peer(FilledTable().Folder());
  static const bool filled = [] {
    const std::vector<TFieldDescriptor> fields = BenchFields();
    peer.Append(fields, MakeImages(fields, FilledTable().File().GetRecordLength()));
    return true;
  }();
  (void)filled;
  return peer;
}

// The counters of the last pass over `records` records.
void ReportCacheCounters(benchmark::State& state, const TDataFile& file, std::uint32_t records) {
  const TDataFile::TRecordCacheStatistics& stats = file.RecordCacheStatistics();
  state.counters["hits"] = stats.CacheHits;
  state.counters["requests"] = stats.ReadRequests;
  state.counters["reads"] = stats.PhysicalReads;
  state.counters["write_runs"] = stats.WriteRuns;
  state.counters["reads_per_rec"] = static_cast<double>(stats.PhysicalReads) / records;
}

// Reads and releases `count` records in the given order, starting each pass
// with an empty cache; the sum of the integer keys keeps the reads from
// being optimised away. SQLite then reads the same records with `peer_read`
// on a fresh connection and must come to the same sum.
template <typename NextNumber, typename PeerRead>
void ReadRecords(benchmark::State& state, std::uint32_t count, TRecordRead read, NextNumber next,
                 PeerRead peer_read) {
  BenchTable& table = FilledTable();
  TDataFile& file = table.File();
  PeerTable& peer = FilledPeer();
  const std::uint16_t key_offset = file.GetFieldDesc(kIntegerKey).Offset;
  ScanCursor cursor;
  PairedTimes times;
  for (auto _ : state) {
    state.PauseTiming();
    table.Reopen();
    state.ResumeTiming();
    const Stopwatch ours;
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      TRecord* record = nullptr;
      if (!file.GetRecord(&cursor, next(i), record, read)) {
        state.SkipWithError("record read abandoned");
        return;
      }
      sum += GetU32(record->GetBuffer() + key_offset + 1);
      file.ReleaseRecord(record);
    }
    // Copied before DoNotOptimize: after its in-out asm, GCC 12 read `sum`
    // back from another stack slot here.
    const std::uint64_t ours_sum = sum;
    benchmark::DoNotOptimize(sum);
    times.Ours += ours.Seconds();
    state.PauseTiming();
    peer.Reopen();
    std::uint64_t peer_sum = 0;
    times.Sqlite += Seconds([&] { peer_sum = peer_read(peer); });
    if (peer_sum != ours_sum) {
      state.SkipWithError("SQLite read other records");
      return;
    }
    state.ResumeTiming();
  }
  ReportCacheCounters(state, file, count);
  times.Report(state, count);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

const char* const kPeerForward = "SELECT k, s, v FROM bench ORDER BY rowid";
const char* const kPeerBackward = "SELECT k, s, v FROM bench ORDER BY rowid DESC";
const char* const kPeerByNumber = "SELECT k, s, v FROM bench WHERE rowid = ?1";

void BM_ForwardScan(benchmark::State& state) {
  ReadRecords(
      state, kRecordCount,
      {.Forward = true, .CursorReadAhead = true, .ReadAhead = state.range(0) != 0},
      [](std::uint32_t i) { return i + 1; },
      [](PeerTable& peer) { return peer.Read(kPeerForward, nullptr); });
  state.SetLabel("scan of " + Thousands(kRecordCount) + " records" +
                 (state.range(0) != 0 ? " with read-ahead" : ""));
}

void BM_BackwardScan(benchmark::State& state) {
  ReadRecords(
      state, kRecordCount, {.Forward = false, .CursorReadAhead = true, .ReadAhead = true},
      [](std::uint32_t i) { return kRecordCount - i; },
      [](PeerTable& peer) { return peer.Read(kPeerBackward, nullptr); });
  state.SetLabel("backward scan of " + Thousands(kRecordCount) + " records with read-ahead");
}

void BM_RandomReads(benchmark::State& state) {
  std::vector<std::uint32_t> numbers(kRandomReads);
  std::mt19937 rng(7);
  for (std::uint32_t& number : numbers) number = 1 + rng() % kRecordCount;
  ReadRecords(
      state, kRandomReads,
      {.Forward = true, .CursorReadAhead = true, .ReadAhead = state.range(0) != 0},
      [&numbers](std::uint32_t i) { return numbers[i]; },
      [&numbers](PeerTable& peer) { return peer.Read(kPeerByNumber, &numbers); });
  state.SetLabel(Thousands(kRandomReads) + " random record reads" +
                 (state.range(0) != 0 ? " with read-ahead" : ""));
}

void BM_Append(benchmark::State& state) {
  const std::vector<TFieldDescriptor> fields = BenchFields();
  std::unique_ptr<BenchTable> table;
  std::vector<std::uint8_t> images;
  PairedTimes times;
  for (auto _ : state) {
    state.PauseTiming();
    table.reset();
    table = std::make_unique<BenchTable>();
    if (images.empty()) images = MakeImages(fields, table->File().GetRecordLength());
    state.ResumeTiming();
    times.Ours += Seconds([&] { table->Append(images); });
    state.PauseTiming();
    {
      PeerTable peer(table->Folder());
      times.Sqlite += Seconds([&] { peer.Append(fields, images); });
    }
    state.ResumeTiming();
  }
  ReportCacheCounters(state, table->File(), kRecordCount);
  times.Report(state, kRecordCount);
  state.SetLabel("append " + Thousands(kRecordCount) + " records");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecordCount);
}

// Whether the file holds every record, ordered by the key field.
bool SortedByKey(TDataFile& file, std::uint16_t key_field) {
  if (file.GetPhysicalRecordCount() != kRecordCount) return false;
  const TFieldDescriptor& key = file.GetFieldDesc(key_field);
  std::vector<std::uint8_t> previous;
  for (std::uint32_t n = 1; n <= kRecordCount; ++n) {
    TRecord* record = nullptr;
    file.GetRecord(nullptr, n, record, {.Forward = true, .ReadAhead = true});
    const std::uint8_t* value = record->GetBuffer() + key.Offset + 1;
    std::vector<std::uint8_t> current;
    if (key.FieldType == kFieldTypeInteger) {
      // Sign-flipped big-endian, so that bytes compare as the numbers do.
      const std::uint32_t bits = GetU32(value) ^ 0x80000000u;
      current = {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
                 static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
    } else {
      current.assign(value, value + strnlen(reinterpret_cast<const char*>(value), key.PhysicalSize));
    }
    file.ReleaseRecord(record);
    if (current < previous) return false;
    previous = std::move(current);
  }
  return true;
}

// Makes every record cached: the default cache holds 268 records, so each is
// pinned (the cache grows by 64 whenever nothing can be evicted) and then
// released. Read one at a time: with the cache full of pinned records a
// read-ahead would evict the records it has just read, walking the whole
// cache for each.
void CacheEveryRecord(TDataFile& file) {
  std::vector<TRecord*> pinned(kRecordCount);
  for (std::uint32_t n = 1; n <= kRecordCount; ++n) {
    file.GetRecord(nullptr, n, pinned[n - 1], {.Forward = true});
  }
  for (TRecord* record : pinned) file.ReleaseRecord(record);
}

void SortBenchmark(benchmark::State& state, bool in_memory) {
  const std::uint16_t key_field = state.range(0) == 0 ? kIntegerKey : kStringKey;
  const std::vector<TFieldDescriptor> fields = BenchFields();
  std::vector<std::uint8_t> images;
  const char* const peer_column = key_field == kIntegerKey ? "k" : "s";
  std::uint32_t runs_made = 0;
  std::size_t run_files_left = 0;
  PairedTimes times;
  for (auto _ : state) {
    state.PauseTiming();
    BenchTable table;
    if (images.empty()) images = MakeImages(fields, table.File().GetRecordLength());
    table.Append(images);
    table.Reopen();
    if (in_memory) CacheEveryRecord(table.File());
    // Plain run files, counted as they are made.
    TSortRunSettings settings;
    settings.RunRecords = in_memory ? 0 : kForcedRunRecords;
    runs_made = 0;
    settings.MakeRunFile = [&runs_made] {
      ++runs_made;
      return std::make_unique<TFileHandler>();
    };
    table.File().SetSortRunSettings(std::move(settings));
    TSortRequest request;
    request.KeyFields.push_back(table.File().GetFieldDesc(key_field));
    state.ResumeTiming();

    times.Ours += Seconds([&] { table.File().SortRecords(request); });

    state.PauseTiming();
    if (!SortedByKey(table.File(), key_field)) {
      state.SkipWithError("the file is not in key order");
      return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(table.Folder())) {
      if (entry.path().extension() == ".TMP") ++run_files_left;
    }
    {
      PeerTable peer(table.Folder());
      peer.Append(fields, images);
      peer.Reopen();
      times.Sqlite += Seconds([&] { peer.Sort(peer_column); });
      if (!peer.SortedBy(peer_column)) {
        state.SkipWithError("SQLite's table is not in key order");
        return;
      }
    }
    state.ResumeTiming();
  }
  state.counters["runs"] = runs_made;
  state.counters["run_files_left"] = static_cast<double>(run_files_left);
  times.Report(state, kRecordCount);
  state.SetLabel("sort " + Thousands(kRecordCount) + " records " +
                 (in_memory ? "in memory" : "through runs") + " by " +
                 (key_field == kIntegerKey ? "integer" : "string") + " key");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecordCount);
}

void BM_SortInMemory(benchmark::State& state) { SortBenchmark(state, true); }
void BM_SortThroughRuns(benchmark::State& state) { SortBenchmark(state, false); }

BENCHMARK(BM_ForwardScan)->ArgName("read_ahead")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackwardScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomReads)->ArgName("read_ahead")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);
// Each iteration rebuilds the unsorted table (and caching all of it takes
// seconds), so the sorts run a fixed few.
BENCHMARK(BM_SortInMemory)->ArgName("string_key")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortThroughRuns)->ArgName("string_key")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kura

int main(int argc, char** argv) {
  return kura::bench::RunWithPeer(argc, argv, {{"sqlite_table", kura::kPeerSchema}});
}
