// A whole table's files: the check of a table file's name, the reading of a
// closed table's data header, and the emptying of an open table's files.

#include "engine/storage/maintenance/table_files.h"

#include <algorithm>
#include <string>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/file_handler.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/path_routines.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/table/data_table.h"

namespace kura {

namespace {

// Names and paths are short strings.
constexpr std::size_t kTableFilesMaxNameLength = 255;
// ".DAT", ".IDX", ".BLB" and the backup extensions alike.
constexpr std::size_t kTableFilesExtensionLength = 4;
constexpr std::size_t kTableFilesVersionOffset = 8;

}  // namespace

void CheckTableFileName(std::string_view folder, std::string_view database,
                        std::string_view name) {
  // A NUL would end the name early at the operating system, and a longer
  // name cannot be handed on whole: either could reach another file than
  // the one named. A name of blanks (or a folder with no name after it) is
  // trimmed to nothing and would put the files beside the folder, not in it.
  const bool has_nul = name.find('\0') != std::string_view::npos;
  const bool blank = TrimBlanks(ExtractTableName(name, "")).empty();
  const std::string path =
      IsPathQualified(name) ? std::string(name) : std::string(folder) + std::string(name);
  if (!has_nul && !blank && name.size() <= kTableFilesMaxNameLength &&
      path.size() + kTableFilesExtensionLength <= kTableFilesMaxNameLength) {
    return;
  }
  const std::string shown(name.substr(0, std::min(name.find('\0'), kTableFilesMaxNameLength)));
  RaiseEngineError(KURA_OSENOENT, {.database = database, .table = shown});
}

void ReadClosedDataHeader(TFileHandler& file, TDataHeaderImage& header) {
  file.OpenFile();
  TFirstError first;
  first.Run([&] { file.ReadAt(0, header.data(), static_cast<std::int32_t>(header.size())); });
  first.Run([&] { file.CloseFile(); });
  first.Rethrow();
}

bool DecodeClosedDataHeader(TDataHeaderImage& header, TDataFileHeader& decoded) {
  decoded = DecodeDataFileHeader(header);
  if (decoded.Version == kDataFileVersion) return true;
  const std::uint8_t version = header[kTableFilesVersionOffset];
  header.fill(0);
  header[kTableFilesVersionOffset] = version;
  return false;
}

void EmptyOpenTableFiles(TDataTable& table, bool keep_size, bool force_flush) {
  table.EmptyFiles(keep_size);
  if (force_flush) {
    table.Flush({.ForceDataHeader = true,
                 .ForceIndexHeader = true,
                 .ForceBlobHeader = true,
                 .ForceOsFlush = true});
  }
}

}  // namespace kura
