#pragma once
// Names for temporary files (sort runs, temporary indexes and tables).
// A name of the form thread-id digits + counter + extension is predictable,
// so a disk file's name is claimed by creating the empty file exclusively:
// no other process can slip a file or a link in between.

#include <string>
#include <string_view>

namespace kura {

class TFileHandler;

// True when a file of that name exists: for disk files one the operating
// system finds (not a folder); for memory files one the file list holds.
bool FileExists(std::string_view name, bool in_memory);

// The first free name IncludeTrailingPathDelimiter(directory) + the first
// five digits of the thread id + counter (0, 1, 2 ...) + extension. A disk
// file of that name is created empty (mode 0600) before the name is
// returned, never through a link. Raises 11010 KURA_OSENOENT when the folder
// does not exist, 11013 KURA_OSEACCES when it cannot be written or every
// name is taken, 11047 KURA_OSUNKNOWN for other failures.
std::string UniqueTempFileName(std::string_view directory, std::string_view extension,
                               bool in_memory);

// Names `file` (its InMemory flag set) with UniqueTempFileName in
// `directory` and creates it. When the create fails, the name claimed is
// given up (the empty file made to claim it is removed) and the error of the
// create passes on.
void CreateUniqueTempFile(TFileHandler& file, std::string_view directory,
                          std::string_view extension);

}  // namespace kura
