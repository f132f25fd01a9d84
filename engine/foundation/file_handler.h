#pragma once
// The base of the table files (data, index and BLOB): one named file reached
// through a file list, whose failed results and short transfers become
// engine errors (with the file name as the table), so that the table file
// classes read and write without checking results.
//
// The owner sets InMemory, FileName, Exclusive and Temporary before opening.
// The table files transfer with ReadAt and WriteAt, which need no seek and
// no section. Seek, Read and Write act at the position shared by all
// handles of a disk file: a seek and the transfer after it belong between
// BeginAccess and EndAccess.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/foundation/abstract_file.h"
#include "engine/foundation/file_list.h"

namespace kura {

class TFileHandler;

// Takes the writes of a table's files while a commit gathers them, so that
// they reach the files only after the bytes they overwrite are saved
// (table_journal.h). While Staging() answers true, the handler's positioned
// writes, size changes, flushes and reads go to the stage instead.
class TFileStage {
 public:
  virtual ~TFileStage() = default;
  virtual bool Staging() const = 0;
  virtual void StageWrite(TFileHandler& file, std::int64_t offset, const void* buffer,
                          std::int32_t count) = 0;
  // As StageWrite of the first `count` bytes of `buffer`, but the stage may
  // keep the buffer itself instead of a copy, leaving the caller another
  // buffer (of any size, maybe none) in its place.
  virtual void StageBufferWrite(TFileHandler& file, std::int64_t offset,
                                std::vector<std::uint8_t>& buffer, std::int32_t count) {
    StageWrite(file, offset, buffer.data(), count);
  }
  virtual void StageSize(TFileHandler& file, std::int64_t size) = 0;
  virtual void StageFlush(TFileHandler& file) = 0;
  // The file's size with the staged changes.
  virtual std::int64_t StagedSize(TFileHandler& file) = 0;
  // Reads as ReadAt would after the staged changes.
  virtual TFileTransfer StagedRead(TFileHandler& file, std::int64_t offset, void* buffer,
                                   std::int32_t count) = 0;
  // A write or size change is about to reach the file directly, while not
  // staging: what the stage knows of the file's bytes may no longer hold.
  virtual void UnstagedChange(TFileHandler& /*file*/) noexcept {}
};

class TFileHandler {
 public:
  // Uses `file_list`, or DefaultFileList() when none is given.
  explicit TFileHandler(TFileList* file_list = nullptr);
  // Closes the file when open. Descendants that override CloseFile close in
  // their own destructor: a base destructor cannot reach their override.
  virtual ~TFileHandler();
  TFileHandler(const TFileHandler&) = delete;
  TFileHandler& operator=(const TFileHandler&) = delete;

  // Does nothing when open; 11010 when the file does not exist, 11013 when
  // another holder blocks the open, or the mapped OS error.
  virtual void OpenFile();
  virtual void CloseFile();
  // Creates (or empties) the file and opens it exclusively; 11013 when any
  // handle, this one too, has it open.
  virtual void CreateFile();
  // Act on the closed file's name; 11013 when it is open anywhere.
  virtual void DeleteFile();
  virtual void RenameFile(const std::string& new_name);
  // This open file copied to a new file `name` / the file `name` copied over
  // this open file. Nothing when not open.
  virtual void CopyToFile(const std::string& name, bool compress,
                          const TCopyProgressEvent& progress, std::uint16_t step);
  virtual void CopyFromFile(const std::string& name, bool compress,
                            const TCopyProgressEvent& progress, std::uint16_t step);
  // Reads at the current position; 9217 without a file, when the read fails,
  // or when fewer than `count` bytes came and short reads are not allowed.
  virtual std::int32_t Read(void* buffer, std::int32_t count, bool allow_short_read);
  // Writes at the current position; 9218 without a file or when not all was
  // written. A count of 0 ends the file at the current position.
  virtual void Write(const void* buffer, std::int32_t count);
  // Reads `count` bytes at `offset` without moving the position; 9217 as
  // Read.
  virtual std::int32_t ReadAt(std::int64_t offset, void* buffer, std::int32_t count,
                              bool allow_short_read = false);
  // Writes `count` bytes at `offset` without moving the position; 9218 as
  // Write.
  virtual void WriteAt(std::int64_t offset, const void* buffer, std::int32_t count);
  // Writes the first `count` bytes of `buffer` at `offset` as WriteAt does.
  // While staging the stage may keep the buffer instead of copying it:
  // `buffer` then holds another buffer, of any size, whose bytes are
  // unspecified (a write buffer that is filled afresh for each write).
  void WriteBufferAt(std::int64_t offset, std::vector<std::uint8_t>& buffer, std::int32_t count);
  // Writes the pieces one after the other from `offset` as one write where
  // the file can (their counts add up to at most INT32_MAX); 9218 as Write.
  void WriteGatheredAt(std::int64_t offset, std::span<const TWritePiece> pieces);
  // Cuts or extends the file to `size` bytes; 9218 without a file or when
  // it cannot.
  void SetFileSize(std::int64_t size);
  // 9218 when the file's flush fails; nothing without a file.
  virtual void Flush();
  // Forces the folder holding the file to the disk (its entry for a file
  // just made); 9218 when that fails.
  void FlushFolder();

  // Lock or unlock a byte range; false without a file.
  bool LockRange(bool lock, std::int64_t offset, std::int64_t length);
  // Locks the `count` bytes from `offset` as one-byte locks of their own in
  // one step, all or none; false without a file or where the file cannot.
  bool LockBytes(std::int64_t offset, std::int64_t count);
  // Releases the one-byte locks at `offsets` (ascending) with as few calls
  // as the file allows; how many from the first went (none without a file).
  std::size_t UnlockBytes(std::span<const std::int64_t> offsets);
  // Releases the one-byte locks held in the span in one step (bytes not
  // held stay as they are); false without a file or where the file cannot.
  bool UnlockByteSpan(std::int64_t offset, std::int64_t count);
  // Origin 0 beginning, 1 current position, 2 end; the new position, 0
  // without a file.
  std::int64_t Seek(int origin, std::int64_t offset);
  // The size, leaving the position where it was; 0 without a file.
  std::int64_t GetFileSize();
  bool FileExists();
  void BeginAccess();
  void EndAccess();

  // Sends the writes to `stage` whenever it is staging (nullptr: never).
  void SetStage(TFileStage* stage) { stage_ = stage; }

  TFileKind Kind() const { return InMemory ? TFileKind::Memory : TFileKind::Disk; }
  TAbstractFile* File() const { return file_; }
  std::int32_t HandleId() const { return handle_id_; }
  bool IsOpen() const { return open_; }
  bool OpenedReadOnly() const { return opened_read_only_; }
  bool ReadOnlyAttribute() const { return read_only_attribute_; }

  // Set by the owner before opening.
  bool InMemory = false;
  std::string FileName;
  bool Exclusive = false;
  bool Temporary = false;
  // A disk file keeps its descriptor and map for the next open of it
  // in this process (TOpenFileFlags::KeptWhenClosed).
  bool KeptWhenClosed = false;

 protected:
  // Raises `code` with the file name as the table.
  [[noreturn]] void Raise(std::uint16_t code) const;
  // Raises the error of a failed file list call.
  void Check(const TFileResult& result) const;
  // The count of a read of `count` bytes; raises a failed or, unless
  // allowed, short read.
  std::int32_t Received(const TFileTransfer& read, std::int32_t count,
                        bool allow_short_read) const;
  // Raises a failed write or one that moved fewer than `count` bytes.
  void Sent(const TFileTransfer& written, std::int32_t count) const;

  TFileList& file_list_;
  TAbstractFile* file_ = nullptr;
  std::int32_t handle_id_ = 0;
  bool opened_read_only_ = false;
  bool read_only_attribute_ = false;
  bool open_ = false;

 private:
  bool Staged() const { return stage_ != nullptr && stage_->Staging(); }
  // Before a write or size change that goes to the file, not to the stage.
  void TellStageOfDirectChange() {
    if (stage_ != nullptr) stage_->UnstagedChange(*this);
  }

  TFileStage* stage_ = nullptr;
};

}  // namespace kura
