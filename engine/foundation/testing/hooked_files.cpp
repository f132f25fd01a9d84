/*
 * Runs a test's callbacks around the reads, writes and refused locks of chosen disk files. Each
 * file refers to the Hooks of its list, so a hook set after the file was opened still takes
 * effect, and the list must outlive its files.
 */
#include "engine/foundation/testing/hooked_files.h"

#include <span>
#include <utility>

#include "engine/foundation/physical_file.h"

namespace kura::testing {
namespace {

class THookedFile : public TPhysicalFile {
 public:
  THookedFile(std::string name, const TFileHooks& hooks)
      : TPhysicalFile(std::move(name)), hooks_(hooks) {}

  TFileTransfer ReadAt(std::int64_t offset, void* buffer, std::int32_t count) override {
    // Calling an empty std::function throws, so unset hooks are skipped.
    if (hooks_.BeforeRead) hooks_.BeforeRead(offset, count);
    return TPhysicalFile::ReadAt(offset, buffer, count);
  }
  TFileTransfer WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) override {
    const TFileTransfer written = TPhysicalFile::WriteAt(offset, buffer, count);
    // Runs even when the write failed; the hook is told only the offset.
    if (hooks_.AfterWrite) hooks_.AfterWrite(offset);
    return written;
  }
  // Piece by piece, each through WriteAt.
  TFileTransfer WriteGatheredAt(std::int64_t offset, std::span<const TWritePiece> pieces) override {
    return TAbstractFile::WriteGatheredAt(offset, pieces);
  }
  bool Lock(std::int64_t offset, std::int64_t length) override {
    const bool locked = TPhysicalFile::Lock(offset, length);
    if (!locked && hooks_.LockRefused) hooks_.LockRefused();
    return locked;
  }

 private:
  const TFileHooks& hooks_;
};

}  // namespace

std::unique_ptr<TAbstractFile> THookedFileList::NewFile(std::string_view name, TFileKind kind) {
  // The ending is compared with case: ".IDX" does not match "a.idx", which then gets an ordinary
  // file.
  if (kind == TFileKind::Disk && name.ends_with(ending_)) {
    return std::make_unique<THookedFile>(std::string(name), Hooks);
  }
  return TFileList::NewFile(name, kind);
}

}  // namespace kura::testing
