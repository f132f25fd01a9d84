#pragma once
// A file held in the process's memory. Its bytes outlive its handles: they
// stay until the file list deletes the file or is itself destroyed.

#include <cstdint>
#include <vector>

#include "engine/foundation/abstract_file.h"

namespace kura {

class TMemoryFile : public TAbstractFile {
 public:
  using TAbstractFile::TAbstractFile;

  TFileKind Kind() const override { return TFileKind::Memory; }
  // Empties the file before handing out the first handle.
  TFileResult CreateHandle() override;
  TFileTransfer Read(std::uint32_t id, void* buffer, std::int32_t count) override;
  TFileTransfer Write(std::uint32_t id, const void* buffer, std::int32_t count) override;
  TFileTransfer ReadAt(std::int64_t offset, void* buffer, std::int32_t count) override;
  TFileTransfer WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) override;
  bool SetSize(std::int64_t size) override;

 private:
  // Grows the buffer in blocks of 4096 zeroed bytes; never shrinks it; frees
  // it for a size of 0 or less. Throws std::bad_alloc or std::length_error
  // when the size cannot be had.
  void ReallocBuffer(std::int64_t size);
  // Copies `count` bytes in at `offset` (valid, checked by the caller),
  // growing the file; a gap before them reads as zeros. False when the
  // memory cannot be had.
  bool Place(std::int64_t offset, const void* buffer, std::int32_t count);
  // Cuts or extends the file; new bytes read as zeros.
  bool Resize(std::int64_t size);

  std::vector<std::uint8_t> buffer_;
};

}  // namespace kura
