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

#include "engine/foundation/file_handler.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_file.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/field_types.h"
#include "engine/storage/little_endian.h"
#include "engine/storage/record_cursor.h"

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
    char pattern[] = "/tmp/kura_record_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    folder_ = std::string(made) + "/";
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
      file_->GetRecord(nullptr, file_->GetPhysicalRecordCount() + 1, record, true, false, false);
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
// being optimised away.
template <typename NextNumber>
void ReadRecords(benchmark::State& state, std::uint32_t count, bool forward, bool read_ahead,
                 NextNumber next) {
  BenchTable& table = FilledTable();
  TDataFile& file = table.File();
  const std::uint16_t key_offset = file.GetFieldDesc(kIntegerKey).Offset;
  ScanCursor cursor;
  for (auto _ : state) {
    state.PauseTiming();
    table.Reopen();
    state.ResumeTiming();
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      TRecord* record = nullptr;
      if (!file.GetRecord(&cursor, next(i), record, forward, true, read_ahead)) {
        state.SkipWithError("record read abandoned");
        return;
      }
      sum += GetU32(record->GetBuffer() + key_offset + 1);
      file.ReleaseRecord(record);
    }
    benchmark::DoNotOptimize(sum);
  }
  ReportCacheCounters(state, file, count);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}

void BM_ForwardScan(benchmark::State& state) {
  ReadRecords(state, kRecordCount, true, state.range(0) != 0,
              [](std::uint32_t i) { return i + 1; });
}

void BM_BackwardScan(benchmark::State& state) {
  ReadRecords(state, kRecordCount, false, true, [](std::uint32_t i) { return kRecordCount - i; });
}

void BM_RandomReads(benchmark::State& state) {
  std::vector<std::uint32_t> numbers(kRandomReads);
  std::mt19937 rng(7);
  for (std::uint32_t& number : numbers) number = 1 + rng() % kRecordCount;
  ReadRecords(state, kRandomReads, true, state.range(0) != 0,
              [&numbers](std::uint32_t i) { return numbers[i]; });
}

void BM_Append(benchmark::State& state) {
  const std::vector<TFieldDescriptor> fields = BenchFields();
  std::unique_ptr<BenchTable> table;
  std::vector<std::uint8_t> images;
  for (auto _ : state) {
    state.PauseTiming();
    table.reset();
    table = std::make_unique<BenchTable>();
    if (images.empty()) images = MakeImages(fields, table->File().GetRecordLength());
    state.ResumeTiming();
    table->Append(images);
  }
  ReportCacheCounters(state, table->File(), kRecordCount);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecordCount);
}

// Whether the file holds every record, ordered by the key field.
bool SortedByKey(TDataFile& file, std::uint16_t key_field) {
  if (file.GetPhysicalRecordCount() != kRecordCount) return false;
  const TFieldDescriptor& key = file.GetFieldDesc(key_field);
  std::vector<std::uint8_t> previous;
  for (std::uint32_t n = 1; n <= kRecordCount; ++n) {
    TRecord* record = nullptr;
    file.GetRecord(nullptr, n, record, true, false, true);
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
    file.GetRecord(nullptr, n, pinned[n - 1], true, false, false);
  }
  for (TRecord* record : pinned) file.ReleaseRecord(record);
}

void SortBenchmark(benchmark::State& state, bool in_memory) {
  const std::uint16_t key_field = state.range(0) == 0 ? kIntegerKey : kStringKey;
  const std::vector<TFieldDescriptor> fields = BenchFields();
  std::vector<std::uint8_t> images;
  std::uint32_t runs_made = 0;
  std::size_t run_files_left = 0;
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

    table.File().SortRecords(request);

    state.PauseTiming();
    if (!SortedByKey(table.File(), key_field)) {
      state.SkipWithError("the file is not in key order");
      return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(table.Folder())) {
      if (entry.path().extension() == ".TMP") ++run_files_left;
    }
    state.ResumeTiming();
  }
  state.counters["runs"] = runs_made;
  state.counters["run_files_left"] = static_cast<double>(run_files_left);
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

BENCHMARK_MAIN();
