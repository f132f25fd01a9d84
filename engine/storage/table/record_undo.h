#pragma once
// The data file's side of undoing an update that failed part-way (the index
// trees have their own, TIndexFile::TTreeChange), and the writes that put
// the files back when a flush had already written part of the update.

#include <cstdint>
#include <exception>
#include <vector>

#include "engine/storage/files/data_file_header.h"

namespace kura {

class TDataTable;
class TRecord;

// Put back when an exception leaves the scope: the data header as it was,
// each record kept as it was, and a record appended at the end dropped.
class TRecordUndo {
 public:
  explicit TRecordUndo(TDataTable& table);
  TRecordUndo(const TRecordUndo&) = delete;
  TRecordUndo& operator=(const TRecordUndo&) = delete;
  ~TRecordUndo();

  // Before the record changes.
  void Keep(const TRecord& record);
  // A record appended at `number` without a cached object (held apart).
  void KeepAppended(std::uint32_t number);

 private:
  struct TBefore {
    std::uint32_t Number;
    bool Appended;
    std::vector<std::uint8_t> Image;
  };
  TDataTable& table_;
  TDataFileHeader header_;
  // Appended records numbered one after another from the first (a run of
  // appends keeps hundreds) are kept as that span, not listed one by one.
  std::uint32_t appended_first_ = 0;
  std::uint32_t appended_count_ = 0;
  std::vector<TBefore> records_;
  int exceptions_;
};

// After an update of a shared table outside a transaction was undone in
// memory: the images put back in the caches are written over what its flush
// wrote, and the files are cut back to the ends their headers give. Raises
// nothing: what cannot be written stays modified for the next flush.
void RewriteAfterFailedUpdate(TDataTable& table);

}  // namespace kura
