// The record sort of a data file: records are put in key order and written
// back from record 1 on. A table wholly in the record cache is sorted in
// memory; a larger one is cut into sorted runs in temporary files of the
// session's private folder, which are then merged.
//
// Every key ends with the record ID, so no two keys are equal and records
// with equal field keys keep the order of their IDs. DISTINCT and grouping
// compare the keys without it.

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>
#include <string>

#include "engine/foundation/collation.h"
#include "engine/foundation/key_encoding.h"
#include "engine/foundation/path_routines.h"
#include "engine/foundation/temp_files.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/files/table_file_owner.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"

namespace kura {
namespace {

// Runs, and every write of the sorted records, hold at most this many bytes.
constexpr std::size_t kRunBytes = 1048576;
// The merge reads each run ahead in pieces of at most this many bytes, and
// all runs' pieces together stay within kMergeReadBytes.
constexpr std::size_t kRunReadBytes = 262144;
constexpr std::size_t kMergeReadBytes = 4194304;
constexpr std::size_t kRecordIDKeySize = 4;
constexpr char kRunExtension[] = ".TMP";

// One sorted chunk of the table in its own temporary file.
struct TSortRun {
  std::unique_ptr<TFileHandler> File;
  bool Named = false;  // the file was created and must go
  std::uint32_t NextRecord = 1;
  std::uint32_t RecordCount = 0;
  // The run's records read ahead for the merge, from record BufferFirst.
  std::vector<std::uint8_t> Buffer;
  std::uint32_t BufferFirst = 0;
  std::uint32_t BufferCount = 0;
};

// The run files of one sort. They are closed and deleted whatever happens:
// explicitly at the end of a successful sort (where a failure to delete is
// reported), and by the destructor when the sort fails.
class TSortRuns {
 public:
  TSortRuns(TFileList& file_list, std::string directory, bool in_memory,
            const TSortRunSettings& settings)
      : file_list_(file_list),
        directory_(std::move(directory)),
        in_memory_(in_memory),
        settings_(settings) {}
  TSortRuns(const TSortRuns&) = delete;
  TSortRuns& operator=(const TSortRuns&) = delete;
  ~TSortRuns() {
    // The sort's own error is already on its way.
    DropFailure([&] {
      RemoveAll();
    });
  }

  std::vector<TSortRun>& Runs() { return runs_; }

  // A new run file, claimed exclusively and open.
  TSortRun& Create() {
    TSortRun& run = runs_.emplace_back();
    run.File = settings_.MakeRunFile ? settings_.MakeRunFile()
                                     : std::make_unique<TFileHandler>(&file_list_);
    run.File->InMemory = in_memory_;
    run.File->Exclusive = true;
    run.File->Temporary = true;
    if (in_memory_) {
      run.File->FileName = MemoryRunName();
      run.File->CreateFile();
    } else {
      // Gives the claimed name up itself when the create fails.
      CreateUniqueTempFile(*run.File, directory_, kRunExtension);
    }
    run.Named = true;
    return run;
  }

  // Closes and deletes every run file; raises the first failure after trying
  // them all.
  void RemoveAll() {
    std::exception_ptr failure;
    for (TSortRun& run : runs_) {
      try {
        if (run.File && run.File->IsOpen()) run.File->CloseFile();
        if (run.File && run.Named) {
          run.Named = false;
          run.File->DeleteFile();
        }
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    runs_.clear();
    if (failure) std::rethrow_exception(failure);
  }

 private:
  // Memory files exist only in the file list, so the list decides which
  // names are free.
  std::string MemoryRunName() const {
    const std::string prefix = IncludeTrailingPathDelimiter(directory_) + "SORT";
    for (std::uint32_t counter = 0;; ++counter) {
      std::string name = prefix + std::to_string(counter) + kRunExtension;
      if (!file_list_.FileExists(name, TFileKind::Memory)) return name;
    }
  }

  TFileList& file_list_;
  std::string directory_;
  bool in_memory_;
  const TSortRunSettings& settings_;
  std::vector<TSortRun> runs_;
};

// Takes the records in key order and writes what the request keeps to the
// data file from record 1 on, a buffer at a time. The last output record
// stays in the buffer until the next one is added, so that a group can still
// be folded into it, finished and filtered.
class TSortOutput {
 public:
  using TSameKey = std::function<bool(const std::uint8_t*, const std::uint8_t*)>;

  TSortOutput(TDataFile& file, const TSortRequest& request, std::size_t buffer_records,
              std::uint16_t key_length, bool renumber_plain_ids, TSameKey same_key)
      : file_(file),
        request_(request),
        length_(file.GetRecordLength()),
        capacity_(std::max<std::size_t>(buffer_records, 1)),
        buffer_(capacity_ * length_),
        previous_key_(key_length),
        renumber_plain_ids_(renumber_plain_ids),
        same_key_(std::move(same_key)) {}

  // Takes the next record (its key built); false once the limit is reached.
  bool Add(TRecord& record) {
    const bool same_as_previous = has_previous_ && same_key_(previous_key_.data(), record.GetKeyBuffer());
    std::memcpy(previous_key_.data(), record.GetKeyBuffer(), previous_key_.size());
    has_previous_ = true;
    if (request_.Group) return AddToGroups(record, !same_as_previous);
    if (LimitReached()) return false;
    if (request_.Distinct) {
      if (!same_as_previous) Append(record, true);
    } else {
      Append(record, renumber_plain_ids_);
    }
    return true;
  }

  // Completes the last group and writes what is buffered.
  void Close() {
    if (group_open_) CompleteGroup();
    group_open_ = false;
    WriteBuffer();
  }

  std::uint32_t Count() const { return count_; }

 private:
  bool LimitReached() const {
    return request_.MaxRecords >= 0 && static_cast<std::int64_t>(count_) >= request_.MaxRecords;
  }

  // A group is folded whole before the limit is looked at, so the last group
  // kept carries all of its records.
  bool AddToGroups(TRecord& record, bool new_group) {
    if (!new_group) {
      if (request_.Combine) {
        request_.Combine(false, record.GetBuffer(), LastOutput());
      }
      return true;
    }
    std::uint8_t* completed = record.GetBuffer();
    if (group_open_) {
      completed = LastOutput();
      CompleteGroup();
      group_open_ = false;
    }
    if (LimitReached()) return false;
    if (request_.Combine) {
      request_.Combine(true, completed, record.GetBuffer());
    }
    Append(record, true);
    group_open_ = true;
    return true;
  }

  std::uint8_t* Slot(std::size_t index) { return buffer_.data() + index * length_; }
  std::uint8_t* LastOutput() { return Slot(fill_ - 1); }

  void CompleteGroup() {
    std::uint8_t* output = LastOutput();
    if (request_.CallFinish && request_.Finish) {
      request_.Finish(false, output, output);
    }
    if (request_.CallFilter && request_.Filter &&
        !request_.Filter(false, output, output)) {
      --fill_;
      --count_;
    }
  }

  void Append(const TRecord& record, bool renumber_id) {
    if (fill_ == capacity_) WriteBuffer();
    std::uint8_t* slot = Slot(fill_);
    std::memcpy(slot, record.GetBuffer(), length_);
    ++count_;
    PutU32(slot + kRecordLinkOffset, count_);
    if (renumber_id) PutU32(slot + kRecordIDOffset, count_);
    ++fill_;
  }

  void WriteBuffer() {
    if (fill_ == 0) return;
    for (std::size_t i = 0; i < fill_; ++i) file_.ScrambleRecord(Slot(i));
    file_.WriteAt(RecordOffset(file_.GetFieldCount(), length_, written_ + 1), buffer_.data(),
                  static_cast<std::int32_t>(fill_ * length_));
    file_.Owner()->SetWritten(true);
    written_ += static_cast<std::uint32_t>(fill_);
    fill_ = 0;
  }

  TDataFile& file_;
  const TSortRequest& request_;
  std::uint16_t length_;
  std::size_t capacity_;
  std::vector<std::uint8_t> buffer_;
  std::size_t fill_ = 0;
  std::uint32_t written_ = 0;
  std::uint32_t count_ = 0;
  bool group_open_ = false;
  std::vector<std::uint8_t> previous_key_;
  bool has_previous_ = false;
  bool renumber_plain_ids_;
  TSameKey same_key_;
};

// Records a run holds: 1 MB of them, at most the session's data buffer
// count (or fewer when the settings ask for it), at least one.
std::uint32_t RunRecords(std::uint16_t record_length, std::uint32_t data_buffer_count,
                         const TSortRunSettings& settings) {
  const std::uint32_t by_size =
      static_cast<std::uint32_t>(kRunBytes / std::max<std::uint16_t>(record_length, 1));
  std::uint32_t records = std::min(by_size, data_buffer_count);
  if (settings.RunRecords != 0) records = std::min(records, settings.RunRecords);
  return std::max<std::uint32_t>(records, 1);
}

// One call of the record sort: the key it sorts by and the records under way,
// which come from the data file's pool and go back to it whatever happens.
class TRecordSort {
 public:
  // KURA_OUTOFRANGE when a key field does not lie inside the record as its
  // type says.
  TRecordSort(TDataFile& file, const TSortRequest& request) : file_(file), request_(request) {
    PrepareKey();
  }
  TRecordSort(const TRecordSort&) = delete;
  TRecordSort& operator=(const TRecordSort&) = delete;
  ~TRecordSort() { ReleaseSortRecords(); }

  // Sorts the given records (all active records of the file, cached) and
  // writes them out; returns the count kept.
  std::uint32_t SortInMemory(std::vector<TRecord*> records);
  // Cuts the file's records into sorted runs of `run_records` records and
  // merges them into the file; returns the count kept.
  std::uint32_t SortThroughRuns(TSortRuns& runs, std::uint32_t run_records);

 private:
  void PrepareKey();
  void BuildSortKeys(std::span<TRecord* const> records) const;
  void BuildSortKey(TRecord& record) const;
  int CompareSortKeys(const std::uint8_t* a, const std::uint8_t* b, bool include_id) const;
  bool SameKey(const std::uint8_t* a, const std::uint8_t* b) const {
    return CompareSortKeys(a, b, false) == 0;
  }
  void ReleaseSortRecords();
  // Reads the next record of run `run_number` into a pool record, its key built.
  std::unique_ptr<TRecord> ReadRunRecord(std::vector<TSortRun>& runs, std::uint32_t run_number);
  // Sorts the `slots` records of a file that one run holds where they were
  // read, and writes them out; returns the count kept.
  std::uint32_t SortOneRun(std::uint32_t slots, std::uint32_t run_records);
  TSortOutput MakeOutput(std::size_t buffer_records, bool renumber_plain_ids) const {
    return TSortOutput(file_, request_, buffer_records, key_length_, renumber_plain_ids,
                       [this](const std::uint8_t* a, const std::uint8_t* b) { return SameKey(a, b); });
  }

  TDataFile& file_;
  const TSortRequest& request_;
  std::uint16_t key_length_ = 0;
  std::vector<std::unique_ptr<TRecord>> sort_records_;
};

void TRecordSort::PrepareKey() {
  const std::uint16_t record_length = file_.GetRecordLength();
  std::uint32_t key_length = kRecordIDKeySize;
  for (const TFieldDescriptor& field : request_.KeyFields) {
    // The key reads the field's value from the record and writes it at the
    // type's own width: a descriptor that disagrees with its type, or whose
    // bytes lie outside the record, would read or write past a buffer.
    const bool sized = field.PhysicalSize == PhysicalFieldSize(field.FieldType, field.Size);
    const bool inside =
        IsAutoIncField(field) ||
        (field.Calculated == 0 && field.Offset >= kRecordHeaderSize &&
         field.Offset + 1u + field.PhysicalSize <= record_length);
    key_length += 1u + GetKeyFieldSize(field);
    if (!sized || !inside || key_length > std::numeric_limits<std::uint16_t>::max()) {
      TTableFileOwner& table = *file_.Owner();
      RaiseEngineError(KURA_OUTOFRANGE, {.database = table.DatabaseName(),
                                         .table = table.Name(),
                                         .field = field.Name});
    }
  }
  key_length_ = static_cast<std::uint16_t>(key_length);
}

void TRecordSort::BuildSortKeys(std::span<TRecord* const> records) const {
  for (TRecord* record : records) BuildSortKey(*record);
}

void TRecordSort::BuildSortKey(TRecord& record) const {
  record.EnsureKeyBuffer(key_length_);
  const std::uint8_t* image = record.GetBuffer();
  std::uint8_t* key = record.GetKeyBuffer();
  std::fill(key, key + key_length_, 0);
  std::size_t position = 0;
  for (const TFieldDescriptor& field : request_.KeyFields) {
    std::uint8_t* part = key + position;
    const std::uint8_t* value;
    if (IsAutoIncField(field)) {
      // Never null: its value is the record ID.
      part[0] = 1;
      value = image + kAutoIncOffset;
    } else {
      part[0] = image[field.Offset];
      value = image + field.Offset + 1;
    }
    BuildFieldKey(
        field, value, part, file_.GetLanguageId(), file_.GetSortId(),
        {.Descending = field.Descending != 0, .CaseInsensitive = request_.CaseInsensitive});
    position += 1u + GetKeyFieldSize(field);
  }
  EncodeIntegerKey(static_cast<std::int32_t>(GetU32(image + kRecordIDOffset)), key + position);
}

int TRecordSort::CompareSortKeys(const std::uint8_t* a, const std::uint8_t* b,
                                 bool include_id) const {
  const std::size_t fields_length = key_length_ - kRecordIDKeySize;
  const int result = CompareSortKeyFields(request_.KeyFields, a, b, fields_length, file_.GetLanguageId(),
                                          file_.GetSortId());
  if (result != 0 || !include_id) return result;
  return CompareBuffers(a + fields_length, b + fields_length, kRecordIDKeySize, false);
}

void TRecordSort::ReleaseSortRecords() {
  for (auto& record : sort_records_) file_.PushRecord(record);
  sort_records_.clear();
}

std::uint32_t TRecordSort::SortInMemory(std::vector<TRecord*> records) {
  BuildSortKeys(records);
  std::stable_sort(records.begin(), records.end(), [this](const TRecord* a, const TRecord* b) {
    return CompareSortKeys(a->GetKeyBuffer(), b->GetKeyBuffer(), true) < 0;
  });

  const std::size_t most = std::max<std::size_t>(kRunBytes / file_.GetRecordLength(), 1);
  TSortOutput output = MakeOutput(std::min(records.size(), most), true);
  for (TRecord* record : records) {
    if (!output.Add(*record)) break;
  }
  output.Close();
  return output.Count();
}

std::unique_ptr<TRecord> TRecordSort::ReadRunRecord(std::vector<TSortRun>& runs,
                                                    std::uint32_t run_number) {
  TSortRun& run = runs[run_number];
  const std::uint16_t length = file_.GetRecordLength();
  if (run.NextRecord < run.BufferFirst || run.NextRecord >= run.BufferFirst + run.BufferCount) {
    // One read per piece of the run rather than one per record.
    const std::size_t piece = std::clamp<std::size_t>(kMergeReadBytes / runs.size(), length, kRunReadBytes);
    const std::uint32_t count = std::min<std::uint32_t>(
        run.RecordCount - run.NextRecord + 1, static_cast<std::uint32_t>(piece / length));
    run.Buffer.resize(static_cast<std::size_t>(count) * length);
    run.File->ReadAt(static_cast<std::int64_t>(run.NextRecord - 1) * length, run.Buffer.data(),
                     static_cast<std::int32_t>(run.Buffer.size()));
    run.BufferFirst = run.NextRecord;
    run.BufferCount = count;
  }
  std::uint8_t* image =
      run.Buffer.data() + static_cast<std::size_t>(run.NextRecord - run.BufferFirst) * length;
  ++run.NextRecord;
  std::unique_ptr<TRecord> record = file_.PopRecord();
  record->LoadFromBuffer(image);
  if (run.NextRecord > run.RecordCount) {
    // The run is done: its piece need not wait for the others'.
    run.Buffer = {};
    run.BufferCount = 0;
  }
  record->SetRunNumber(run_number);
  BuildSortKey(*record);
  return record;
}

std::uint32_t TRecordSort::SortThroughRuns(TSortRuns& runs, std::uint32_t run_records) {
  const std::uint16_t length = file_.GetRecordLength();
  const std::uint16_t field_count = file_.GetFieldCount();
  const std::uint32_t slots = file_.GetPhysicalRecordCount();
  const auto by_key = [this](const std::unique_ptr<TRecord>& a, const std::unique_ptr<TRecord>& b) {
    return CompareSortKeys(a->GetKeyBuffer(), b->GetKeyBuffer(), true) < 0;
  };

  if (slots <= run_records) return SortOneRun(slots, run_records);

  // Cut the table into sorted runs; deleted records stay behind.
  std::vector<std::uint8_t> buffer;
  for (std::uint32_t next = 1; next <= slots;) {
    const std::uint32_t count = std::min(run_records, slots - next + 1);
    const std::size_t bytes = static_cast<std::size_t>(count) * length;
    if (buffer.size() < bytes) buffer.resize(bytes);
    file_.ReadAt(RecordOffset(field_count, length, next), buffer.data(),
                 static_cast<std::int32_t>(bytes));
    for (std::uint32_t i = 0; i < count; ++i) {
      std::unique_ptr<TRecord> record = file_.PopRecord();
      record->SetRecordNumber(next + i);
      record->LoadFromBuffer(buffer.data() + static_cast<std::size_t>(i) * length);
      if (record->IsDeleted()) {
        file_.PushRecord(record);
      } else {
        sort_records_.push_back(std::move(record));
      }
    }
    next += count;
    if (sort_records_.empty()) continue;
    for (const auto& record : sort_records_) BuildSortKey(*record);
    std::stable_sort(sort_records_.begin(), sort_records_.end(), by_key);

    const std::size_t run_bytes = sort_records_.size() * length;
    for (std::size_t i = 0; i < sort_records_.size(); ++i) {
      sort_records_[i]->SaveToBuffer(buffer.data() + i * length);
    }
    TSortRun& run = runs.Create();
    run.RecordCount = static_cast<std::uint32_t>(sort_records_.size());
    run.File->WriteAt(0, buffer.data(), static_cast<std::int32_t>(run_bytes));
    ReleaseSortRecords();
  }

  // Merge: the head records of the runs form a heap ordered by key, the
  // earlier run first between equal keys.
  std::vector<TSortRun>& run_list = runs.Runs();
  const auto after = [this](const std::unique_ptr<TRecord>& a, const std::unique_ptr<TRecord>& b) {
    const int result = CompareSortKeys(a->GetKeyBuffer(), b->GetKeyBuffer(), true);
    return result != 0 ? result > 0 : a->RunNumber() > b->RunNumber();
  };
  for (std::uint32_t i = 0; i < run_list.size(); ++i) {
    sort_records_.push_back(ReadRunRecord(run_list, i));
    std::push_heap(sort_records_.begin(), sort_records_.end(), after);
  }

  TSortOutput output = MakeOutput(run_records, false);
  while (!sort_records_.empty()) {
    std::pop_heap(sort_records_.begin(), sort_records_.end(), after);
    std::unique_ptr<TRecord> record = std::move(sort_records_.back());
    sort_records_.pop_back();
    const bool more = output.Add(*record);
    const std::uint32_t run_number = record->RunNumber();
    file_.PushRecord(record);
    if (!more) break;
    if (run_list[run_number].NextRecord <= run_list[run_number].RecordCount) {
      sort_records_.push_back(ReadRunRecord(run_list, run_number));
      std::push_heap(sort_records_.begin(), sort_records_.end(), after);
    }
  }
  ReleaseSortRecords();
  output.Close();
  runs.RemoveAll();
  return output.Count();
}

// A run file written and read back would only add its own work to what
// one read, one sort and the output's writes do.
std::uint32_t TRecordSort::SortOneRun(std::uint32_t slots, std::uint32_t run_records) {
  const std::uint16_t length = file_.GetRecordLength();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(slots) * length);
  if (slots > 0) {
    file_.ReadAt(RecordOffset(file_.GetFieldCount(), length, 1), buffer.data(),
                 static_cast<std::int32_t>(buffer.size()));
  }
  for (std::uint32_t i = 0; i < slots; ++i) {
    std::unique_ptr<TRecord> record = file_.PopRecord();
    record->SetRecordNumber(i + 1);
    record->LoadFromBuffer(buffer.data() + static_cast<std::size_t>(i) * length);
    if (record->IsDeleted()) {
      file_.PushRecord(record);
    } else {
      BuildSortKey(*record);
      sort_records_.push_back(std::move(record));
    }
  }
  std::stable_sort(sort_records_.begin(), sort_records_.end(),
                   [this](const std::unique_ptr<TRecord>& a, const std::unique_ptr<TRecord>& b) {
                     return CompareSortKeys(a->GetKeyBuffer(), b->GetKeyBuffer(), true) < 0;
                   });
  TSortOutput output = MakeOutput(run_records, false);
  for (const std::unique_ptr<TRecord>& record : sort_records_) {
    if (!output.Add(*record)) break;
  }
  ReleaseSortRecords();
  output.Close();
  return output.Count();
}

}  // namespace

int CompareSortKeyFields(const std::vector<TFieldDescriptor>& key_fields, const std::uint8_t* a,
                         const std::uint8_t* b, std::size_t fields_length, std::uint16_t language_id,
                         std::uint16_t sort_id) {
  if (language_id == 0) {
    // Descending parts were inverted when the keys were built.
    return CompareBuffers(a, b, fields_length, false);
  }
  std::size_t position = 0;
  for (const TFieldDescriptor& field : key_fields) {
    const std::size_t size = 1u + GetKeyFieldSize(field);
    const bool descending = field.Descending != 0;
    int result;
    if (field.FieldType == kFieldTypeString) {
      result = CompareBuffers(a + position, b + position, 1, descending);
      if (result == 0) {
        // The key text always ends with a NUL inside its part.
        result = LocaleCompare(language_id, sort_id, reinterpret_cast<const char*>(a + position + 1),
                               reinterpret_cast<const char*>(b + position + 1), 0, false);
        if (descending) result = -result;
      }
    } else {
      result = CompareBuffers(a + position, b + position, size, descending);
    }
    if (result != 0) return result;
    position += size;
  }
  return 0;
}

void TDataFile::SortRecords(const TSortRequest& request) {
  CheckRecordLength();
  TRecordSort sort(*this, request);

  const std::uint32_t slots = GetPhysicalRecordCount();
  std::uint32_t count;
  if (slots == CachedRecordCount()) {
    MaterialiseAllPending();
    // The cached images no longer match the file once it is rewritten.
    struct TCacheReset {
      TDataFile& file;
      ~TCacheReset() { file.ReleaseAllRecords(); }
    } cache_reset{*this};
    std::vector<TRecord*> records;
    records.reserve(record_cache_.Count());
    for (TRecord* record : record_cache_.Sorted()) {
      if (!record->IsDeleted()) records.push_back(record);
    }
    count = sort.SortInMemory(std::move(records));
  } else {
    FlushRecords();
    ReleaseAllRecords();
    TSortRuns runs(file_list_, owner_->PrivateDir(), InMemory, sort_run_settings_);
    count = sort.SortThroughRuns(
        runs, RunRecords(header_.RecordLength, Settings().DataBufferCount, sort_run_settings_));
  }

  // Deleted records were left out too, so the file can only have shrunk.
  if (request.Distinct || request.Group || request.MaxRecords >= 0 || count != slots) {
    Truncate(RecordOffset(header_.FieldCount, header_.RecordLength, count + 1));
    header_.NextRecordNumber = count + 1;
    header_.HeaderModified = 1;
    owner_->SetActiveRecordCount(count);
  }
  // No slot of the rewritten file is a deleted record.
  SetDeletedChainHead(0);
}

}  // namespace kura
