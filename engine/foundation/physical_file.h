#pragma once
// A disk file. All handles of the object share one OS handle, opened with
// the first handle and closed with the last, and so share one file pointer:
// a seek and the transfer after it belong between BeginAccess and EndAccess,
// while ReadAt and WriteAt need neither. The file reaches the system through
// platform/os itself: a failure the system reports becomes the engine code
// OSErrorToEngineError gives its errno.

#include <cstdint>
#include <string>

#include "engine/foundation/abstract_file.h"
#include "platform/os/file_handle.h"

namespace kura {

class TPhysicalFile : public TAbstractFile {
 public:
  using TAbstractFile::TAbstractFile;
  ~TPhysicalFile() override;

  TFileKind Kind() const override { return TFileKind::Disk; }
  // The end of the file, leaving the file pointer where it was: asked of
  // the OS, or, while the file is open exclusively, kept from this object's
  // own writes.
  std::int64_t GetSize() override;
  TFileResult CreateHandle() override;
  // The first handle opens the file: for writing unless the file carries the
  // read-only attribute or writing is refused, then for reading only.
  TFileResult OpenHandle() override;
  void CloseHandle(std::uint32_t id) override;
  TFileResult Rename(const std::string& new_name) override;
  TFileResult Delete() override;
  TFileTransfer Read(std::uint32_t id, void* buffer, std::int32_t count) override;
  // A Write of 0 bytes ends the file at the file pointer.
  TFileTransfer Write(std::uint32_t id, const void* buffer, std::int32_t count) override;
  // Positional transfers take neither the file pointer nor the object's
  // section: the OS handle stays open while the caller holds a handle.
  TFileTransfer ReadAt(std::int64_t offset, void* buffer, std::int32_t count) override;
  TFileTransfer WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) override;
  TFileTransfer WriteGatheredAt(std::int64_t offset, std::span<const TWritePiece> pieces) override;
  bool SetSize(std::int64_t size) override;
  bool Flush() override;
  std::int64_t Seek(std::uint32_t id, int origin, std::int64_t offset) override;
  bool Lock(std::int64_t offset, std::int64_t length) override;
  bool Unlock(std::int64_t offset, std::int64_t length) override;
  bool LockBytes(std::int64_t offset, std::int64_t count) override;
  std::size_t UnlockBytes(std::span<const std::int64_t> offsets) override;
  bool UnlockByteSpan(std::int64_t offset, std::int64_t count) override;

  // The last handle's close of the file, shared or exclusive, keeps the
  // system's descriptor and map for this process's next open of the file
  // (platform::CloseFileKeepingIt); to every other handle and program the
  // file is closed as before.
  void SetKeptWhenClosed(bool keep) { kept_when_closed_ = keep; }

 private:
  // Runs `write`, a positional write of `count` bytes at `offset`, and on a
  // file open exclusively follows it with the size it keeps.
  template <typename WriteStep>
  TFileTransfer WriteKeepingSize(std::int64_t offset, std::int64_t count, WriteStep write);

  platform::FileHandle os_handle_ = platform::kInvalidFileHandle;
  bool kept_when_closed_ = false;
  // The file's size while it is open exclusively and so only changed
  // through this object (a commit asks the size of each file it changes,
  // which would otherwise take a system call each time); -1 when not
  // known. Kept under the object's access section.
  std::int64_t known_size_ = -1;
};

}  // namespace kura
