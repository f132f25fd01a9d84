/*
 * Gives one named file an open, read, write and close interface on top of a file list, and turns
 * failed results into engine errors that carry the file name. OpenFile or CreateFile fills in the
 * file pointer and handle id that the transfer calls depend on; CloseFile clears them. While
 * Staged() holds, reads and writes at an offset, size changes and flushes go to the stage instead
 * of the file. Otherwise the writing calls run TellStageOfDirectChange before they touch the file.
 * Transfer results pass through Received or Sent, which decide whether a short count is an error.
 */
#include "engine/foundation/file_handler.h"

#include "engine/foundation/engine_error.h"

namespace kura {

TFileHandler::TFileHandler(TFileList* file_list)
    : file_list_(file_list != nullptr ? *file_list : DefaultFileList()) {}

// Any derived part is already destroyed at this point, so the qualified call runs this class's own
// CloseFile.
TFileHandler::~TFileHandler() {
  if (open_) TFileHandler::CloseFile();
}

void TFileHandler::Raise(std::uint16_t code) const {
  RaiseEngineError(code, {.table = FileName});
}

void TFileHandler::Check(const TFileResult& result) const {
  if (result.Failed()) Raise(result.Error);
}

// Opening an open handler does nothing, so the present handle and its flags stay. A missing file
// raises KURA_OSENOENT before the list is asked to open it.
void TFileHandler::OpenFile() {
  if (open_) return;
  if (!file_list_.FileExists(FileName, Kind())) Raise(KURA_OSENOENT);
  read_only_attribute_ = false;
  // The list fills these locals, and the members are set only once Check has passed. A failed open
  // therefore leaves the handler closed, with no half-set file or handle.
  TAbstractFile* file = nullptr;
  bool opened_read_only = false;
  bool read_only_attribute = false;
  const TFileResult result =
      file_list_.OpenFile(FileName, Kind(),
                          {.Temporary = Temporary,
                           .Exclusive = Exclusive,
                           .KeptWhenClosed = KeptWhenClosed},
                          file, opened_read_only, read_only_attribute);
  Check(result);
  file_ = file;
  handle_id_ = static_cast<std::int32_t>(result.Handle);
  opened_read_only_ = opened_read_only;
  read_only_attribute_ = read_only_attribute;
  open_ = true;
}

// Can be called repeatedly: the list is told only while a handle of 1 or more and a file are held,
// and both are cleared afterwards.
void TFileHandler::CloseFile() {
  if (handle_id_ >= 1 && file_ != nullptr) {
    file_list_.CloseFile(file_, Kind(), static_cast<std::uint32_t>(handle_id_));
    file_ = nullptr;
    handle_id_ = 0;
  }
  open_ = false;
}

// Leaves the handler open on the new file, so no OpenFile is needed. The members change only after
// Check, as in OpenFile.
void TFileHandler::CreateFile() {
  TellStageOfDirectChange();
  TAbstractFile* file = nullptr;
  const TFileResult result = file_list_.CreateFile(FileName, Kind(), Temporary, file);
  Check(result);
  file_ = file;
  handle_id_ = static_cast<std::int32_t>(result.Handle);
  opened_read_only_ = false;
  read_only_attribute_ = false;
  open_ = true;
}

void TFileHandler::DeleteFile() { Check(file_list_.DeleteFile(FileName, Kind())); }

void TFileHandler::RenameFile(const std::string& new_name) {
  Check(file_list_.RenameFile(FileName, Kind(), new_name));
  // Changed only after the rename succeeded; on an error the handler still carries the old name,
  // which the raised error reports.
  FileName = new_name;
}

void TFileHandler::CopyToFile(const std::string& name, bool compress,
                              const TCopyProgressEvent& progress, std::uint16_t step) {
  // A closed handler copies nothing and raises nothing, so a caller that needs the copy must open
  // the file first.
  if (!open_) return;
  Check(file_list_.CopyToNewFile(file_, static_cast<std::uint32_t>(handle_id_), Kind(), name,
                                 compress, progress, step));
}

void TFileHandler::CopyFromFile(const std::string& name, bool compress,
                                const TCopyProgressEvent& progress, std::uint16_t step) {
  if (!open_) return;
  TellStageOfDirectChange();
  Check(file_list_.CopyIntoFile(file_, static_cast<std::uint32_t>(handle_id_), Kind(), name,
                                compress, progress, step));
}

// Read, Write and Seek work through the handle id and do not look at the stage; ReadAt and WriteAt
// take an explicit offset and do.
std::int32_t TFileHandler::Read(void* buffer, std::int32_t count, bool allow_short_read) {
  if (file_ == nullptr) Raise(KURA_READERR);
  return Received(file_->Read(static_cast<std::uint32_t>(handle_id_), buffer, count), count,
                  allow_short_read);
}

void TFileHandler::Write(const void* buffer, std::int32_t count) {
  if (file_ == nullptr) Raise(KURA_WRITEERR);
  TellStageOfDirectChange();
  Sent(file_->Write(static_cast<std::uint32_t>(handle_id_), buffer, count), count);
}

std::int32_t TFileHandler::ReadAt(std::int64_t offset, void* buffer, std::int32_t count,
                                  bool allow_short_read) {
  if (file_ == nullptr) Raise(KURA_READERR);
  // Both sources go through the same check, so a short staged read raises KURA_READERR just as a
  // short file read does, unless the caller allows it.
  return Received(Staged() ? stage_->StagedRead(*this, offset, buffer, count)
                           : file_->ReadAt(offset, buffer, count),
                  count, allow_short_read);
}

void TFileHandler::WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) {
  if (file_ == nullptr) Raise(KURA_WRITEERR);
  if (Staged()) return stage_->StageWrite(*this, offset, buffer, count);
  TellStageOfDirectChange();
  Sent(file_->WriteAt(offset, buffer, count), count);
}

// The stage receives the vector itself, not const, so callers should not count on its contents
// afterwards. The direct path reads `count` bytes from its start, so the vector must hold at least
// that many.
void TFileHandler::WriteBufferAt(std::int64_t offset, std::vector<std::uint8_t>& buffer,
                                 std::int32_t count) {
  if (file_ == nullptr) Raise(KURA_WRITEERR);
  if (Staged()) return stage_->StageBufferWrite(*this, offset, buffer, count);
  WriteAt(offset, buffer.data(), count);
}

// Writes the pieces one after another as a single run. Staged pieces go in singly: at offset 100,
// pieces of 10, 20 and 5 bytes land at 100, 110 and 130. Unstaged, the file gets them all in one
// call and the summed count, 35, must come back. The sum is 32 bits wide and has to fit.
void TFileHandler::WriteGatheredAt(std::int64_t offset, std::span<const TWritePiece> pieces) {
  if (file_ == nullptr) Raise(KURA_WRITEERR);
  if (pieces.size() == 1) return WriteAt(offset, pieces[0].Bytes, pieces[0].Count);
  std::int32_t count = 0;
  for (const TWritePiece& piece : pieces) {
    if (Staged()) stage_->StageWrite(*this, offset + count, piece.Bytes, piece.Count);
    count += piece.Count;
  }
  if (Staged()) return;
  TellStageOfDirectChange();
  Sent(file_->WriteGatheredAt(offset, pieces), count);
}

std::int32_t TFileHandler::Received(const TFileTransfer& read, std::int32_t count,
                                    bool allow_short_read) const {
  // A failed read is an error even where a short one is allowed.
  if (read.Failed()) Raise(read.Error);
  // With short reads allowed the caller must use the returned count, since the rest of the buffer
  // was not read.
  if (read.Count < count && !allow_short_read) Raise(KURA_READERR);
  return read.Count;
}

void TFileHandler::Sent(const TFileTransfer& written, std::int32_t count) const {
  if (written.Failed()) Raise(written.Error);
  // Fewer bytes than asked (a handle the file no longer knows) is a failure too.
  if (written.Count != count) Raise(KURA_WRITEERR);
}

// Without an open file this raises KURA_WRITEERR, whereas Flush simply does nothing.
void TFileHandler::SetFileSize(std::int64_t size) {
  if (file_ != nullptr && Staged()) return stage_->StageSize(*this, size);
  TellStageOfDirectChange();
  if (file_ == nullptr || !file_->SetSize(size)) Raise(KURA_WRITEERR);
}

void TFileHandler::Flush() {
  if (file_ != nullptr && Staged()) return stage_->StageFlush(*this);
  if (file_ != nullptr && !file_->Flush()) Raise(KURA_WRITEERR);
}

// False covers both a refused lock and a handler with no file; the lock calls do not raise errors
// of their own here.
bool TFileHandler::LockRange(bool lock, std::int64_t offset, std::int64_t length) {
  if (file_ == nullptr) return false;
  return lock ? file_->Lock(offset, length) : file_->Unlock(offset, length);
}

bool TFileHandler::LockBytes(std::int64_t offset, std::int64_t count) {
  if (file_ == nullptr) return false;
  return file_->LockBytes(offset, count);
}

std::size_t TFileHandler::UnlockBytes(std::span<const std::int64_t> offsets) {
  if (file_ == nullptr) return 0;
  return file_->UnlockBytes(offsets);
}

bool TFileHandler::UnlockByteSpan(std::int64_t offset, std::int64_t count) {
  if (file_ == nullptr) return false;
  return file_->UnlockByteSpan(offset, count);
}

std::int64_t TFileHandler::Seek(int origin, std::int64_t offset) {
  if (file_ == nullptr) return 0;
  return file_->Seek(static_cast<std::uint32_t>(handle_id_), origin, offset);
}

// A result of 0 may mean an empty file, no open file, or a handle the file no longer knows. While
// staged, the stage gives the size, so a size set through StageSize is its to report.
std::int64_t TFileHandler::GetFileSize() {
  if (file_ == nullptr) return 0;
  if (Staged()) return stage_->StagedSize(*this);
  // Asked of the file in one call: a seek to the end and back costs three,
  // and every open of a table asks it.
  if (file_->FindHandle(static_cast<std::uint32_t>(handle_id_)) < 0) return 0;
  return file_->GetSize();
}

void TFileHandler::FlushFolder() { Check(file_list_.FlushFolder(FileName, Kind())); }

bool TFileHandler::FileExists() { return file_list_.FileExists(FileName, Kind()); }

// The file is looked up afresh in BeginAccess and EndAccess, so opening or closing between the two
// would leave the pair unbalanced.
void TFileHandler::BeginAccess() {
  if (file_ != nullptr) file_->BeginAccess();
}

void TFileHandler::EndAccess() {
  if (file_ != nullptr) file_->EndAccess();
}

}  // namespace kura
