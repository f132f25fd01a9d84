#pragma once
// A whole table's files: the check of a table file's name, the reading of a
// closed table's data header, and the emptying of an open table's files.
// The cursor's DeleteTable, RenameTable, EmptyTable and the like hold the
// cursor's checks and state around these.

#include <string_view>

#include "engine/storage/files/data_file_header.h"

namespace kura {

class TDataTable;
class TFileHandler;

// Refuses a name no table file can have (11010), before any file is
// touched. `folder` is where a name without a path goes.
void CheckTableFileName(std::string_view folder, std::string_view database,
                        std::string_view name);
// The data header of a closed table's file, as it is on disk.
void ReadClosedDataHeader(TFileHandler& file, TDataHeaderImage& header);
// The header of another version keeps only its version byte: true when
// `header` is of this version, with `decoded` read from it.
bool DecodeClosedDataHeader(TDataHeaderImage& header, TDataFileHeader& decoded);
// Empties the open table's files; `keep_size` keeps their room (a temporary
// result table is refilled at once), `force_flush` writes the headers
// through to the disk.
void EmptyOpenTableFiles(TDataTable& table, bool keep_size, bool force_flush);

}  // namespace kura
