#pragma once
// The registry of open table files: one shared file object per kind and
// name, numbered handles on it, the exclusive and shared rules between those
// handles, and whole-file copies.
//
// Functions return a TFileResult: the handle id (or 0) on success, the
// engine error code on failure, which the file handler raises; they do not
// raise themselves (except a failing compression of a compressed copy,
// which raises 15001).
//
// A TFileList is an ordinary object, so two engine instances can live side
// by side in one process as two programs would: their disk files then meet
// only in the operating system, which refuses what Windows would refuse.
// The engine itself uses DefaultFileList().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/abstract_file.h"
#include "engine/foundation/critical_section.h"

namespace kura {

// Called with the percentage of a copy done so far.
using TCopyProgressEvent = std::function<void(std::uint16_t percent)>;

// How TFileList::OpenFile opens a file.
struct TOpenFileFlags {
  // The file goes with its last handle.
  bool Temporary = false;
  // Refused while another handle has it open, and refuses others meanwhile.
  bool Exclusive = false;
  // A disk file keeps its system descriptor and map for the next open of
  // it in this process once its last handle closes (see
  // TPhysicalFile::SetKeptWhenClosed); set by the first open.
  bool KeptWhenClosed = false;
};

class TFileList {
 public:
  TFileList();
  // Frees every file object still registered.
  virtual ~TFileList();
  TFileList(const TFileList&) = delete;
  TFileList& operator=(const TFileList&) = delete;

  // Creates (or empties) a file and opens it exclusively. The handle id,
  // 11013 when the file has open handles, or the OS error.
  TFileResult CreateFile(std::string_view name, TFileKind kind, bool temporary,
                         TAbstractFile*& file);
  // Opens a file. The handle id, 11013 when either side asks for exclusive
  // access, 11010 for a memory file never created or a missing disk file,
  // or the OS error.
  TFileResult OpenFile(std::string_view name, TFileKind kind, TOpenFileFlags flags,
                       TAbstractFile*& file, bool& opened_read_only, bool& read_only_attribute);
  // 11010 when the object is not registered or has no open handle. A disk
  // file's object goes with its last handle; a memory file stays.
  TFileResult CloseFile(TAbstractFile* file, TFileKind kind, std::uint32_t handle_id);
  // 11013 while open, 11010 for a memory file never created, or the OS
  // error.
  TFileResult RenameFile(std::string_view name, TFileKind kind, std::string_view new_name);
  TFileResult DeleteFile(std::string_view name, TFileKind kind);
  // Registered, or (disk kind) a file, not a folder, that the OS finds.
  bool FileExists(std::string_view name, TFileKind kind);
  // Lets go of what the closes kept of the disk files in the folder
  // `folder` (a database folder that is closed).
  void DropKeptFiles(std::string_view folder);
  // Forces the folder holding the disk file `name` to the disk, so that a
  // file made there survives a power loss; nothing for a memory file.
  // 9218 when it cannot.
  virtual TFileResult FlushFolder(std::string_view name, TFileKind kind);

  // Copies the whole source (an open handle) into a new file of `new_name`,
  // each block of 65,536 bytes compressed as one zlib stream when asked.
  // Fails with the error of creating the destination, or 9217/9218 when a
  // block cannot be read or written.
  TFileResult CopyToNewFile(TAbstractFile* source, std::uint32_t source_handle_id,
                            TFileKind kind, std::string_view new_name, bool compress,
                            const TCopyProgressEvent& progress, std::uint16_t step);
  // Copies the file `source_name` (opened exclusively) over the open
  // destination from its start; the destination then ends where the copied
  // data ends. Fails with the error of opening the source, or 9217/9218.
  TFileResult CopyIntoFile(TAbstractFile* destination, std::uint32_t destination_handle_id,
                           TFileKind kind, std::string_view source_name, bool compress,
                           const TCopyProgressEvent& progress, std::uint16_t step);

 protected:
  // The object for a file registered now: a TMemoryFile or a TPhysicalFile.
  // Test file lists wrap them to fail chosen calls.
  virtual std::unique_ptr<TAbstractFile> NewFile(std::string_view name, TFileKind kind);

 private:
  TAbstractFile* Find(std::string_view name, TFileKind kind);
  void Remove(TAbstractFile* file);
  // Copies from the start of `source` over the start of `destination`;
  // `written` tells how far the destination was written.
  TFileResult CopyBlocks(TAbstractFile& source, TAbstractFile& destination, bool compress,
                         const TCopyProgressEvent& progress, std::uint16_t step,
                         std::int64_t& written);

  TOwnedCriticalSection lock_;
  std::vector<std::unique_ptr<TAbstractFile>> files_;
};

// The file list the engine uses: the one installed with SetDefaultFileList,
// else one that lives as long as the process.
TFileList& DefaultFileList();
// Installs `list` (nullptr restores the process's own); returns the list
// installed before, nullptr for the process's own. For the engine library's
// start and stop.
TFileList* SetDefaultFileList(TFileList* list);

}  // namespace kura
