#pragma once
// The table properties a cursor reports (from the shared table while open,
// from the data header on disk while closed) and the table's text-index
// parameters, which the cursor loads on first use and saves at close.

#include <cstdint>
#include <string>

#include "engine/storage/cursor/data_cursor.h"

namespace kura {

class TTableProperties {
 public:
  explicit TTableProperties(TDataCursor& cursor) : cursor_(cursor) {}

  // The data header of the closed table, as CheckTablePassword reads it.
  TDataFileHeader ReadClosedHeader();
  std::uint32_t AutoIncCounter();
  std::uint16_t BlobBlockSize();
  std::uint16_t LanguageId();
  std::uint16_t SortId();
  std::uint16_t UserMajorVersion();
  std::uint16_t UserMinorVersion();
  std::string Description();
  bool Encrypted();
  std::string Password();

  // The cursor's copy of the text-index parameters.
  void ResetTextIndexParams();
  void LoadTextIndexParams();
  void SetTextIndexParams(const TLanguageStringList* stop_words, const TCharSet& space_chars,
                          const TCharSet& include_chars);
  // The local side's reading and writing of them in the index file.
  bool LocalLoadTextIndexParams();
  void LocalSaveTextIndexParams();

 private:
  TDataCursor& cursor_;
};

}  // namespace kura
