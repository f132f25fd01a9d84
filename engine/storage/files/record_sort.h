#pragma once
// What the record sort of a data file is asked to do: the key fields, and
// whether to drop duplicates, fold equal keys into groups through callbacks,
// filter the folded rows and keep only the first rows. The SQL engine builds
// a query's rows in a temporary table and sorts them with this in place
// (TDataFile::SortRecords).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/foundation/field_descriptor.h"

namespace kura {

class TFileHandler;

// Group callbacks get two record images (plain, as the cache holds them),
// which they may change in place; what they work with they capture.
//
// combine: a record that starts a group is passed as (true, the output
// record of the group just completed or, for the very first record, the
// record itself, the record); a record of the current group as (false, the
// record, the group's output record).
using TSortCombineCallback = std::function<void(bool new_group, std::uint8_t* a, std::uint8_t* b)>;
// finish: (false, output record, output record) once a group is complete.
using TSortFinishCallback = std::function<void(bool new_group, std::uint8_t* a, std::uint8_t* b)>;
// filter: as finish, after it; false drops the group's output record.
using TSortFilterCallback = std::function<bool(bool new_group, std::uint8_t* a, std::uint8_t* b)>;

struct TSortRequest {
  // Copies of the table's descriptors of the key fields, in key order; their
  // Descending byte marks a descending key field.
  std::vector<TFieldDescriptor> KeyFields;
  bool CaseInsensitive = false;
  // Drop a record whose key equals the previous one's.
  bool Distinct = false;
  // Fold records of equal keys into one output record through Combine.
  bool Group = false;
  TSortCombineCallback Combine;
  bool CallFinish = false;
  TSortFinishCallback Finish;
  bool CallFilter = false;
  TSortFilterCallback Filter;
  // Records to keep; negative keeps all.
  std::int64_t MaxRecords = -1;
};

// How the sort makes its runs when the table is not wholly in the record
// cache. The defaults are what the engine uses; tests shrink the runs and
// hand in run files that fail.
struct TSortRunSettings {
  // Records per run; 0 takes min(1 MB div record length, the session's data
  // buffer count).
  std::uint32_t RunRecords = 0;
  // Makes the handler of each run file before it is named and created;
  // empty makes a plain handler on the data file's file list.
  std::function<std::unique_ptr<TFileHandler>()> MakeRunFile;
};

// Compares the field parts of two sort keys built by the record sort's key
// building over `key_fields` (without the record ID that follows them): in
// byte order the descending parts were inverted when built; under a language
// each part is compared, texts by the language's collation, reversed when
// descending.
int CompareSortKeyFields(const std::vector<TFieldDescriptor>& key_fields, const std::uint8_t* a,
                         const std::uint8_t* b, std::size_t fields_length, std::uint16_t language_id,
                         std::uint16_t sort_id);

}  // namespace kura
