/*
 * Keeps one entry for each file in use, so that handles opened under the same name share one file
 * object and its open count. Creating, opening, renaming and deleting look the name up under the
 * list's lock and refuse when the open count or exclusive use forbids the step. A disk entry goes
 * with its last handle, while a closed memory entry stays, since it is the file itself. The copies
 * hold the lock while they call CreateFile, OpenFile and CloseFile, which take it again, so the
 * lock must let its own thread re-enter.
 */
#include "engine/foundation/file_list.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/foundation/compression.h"
#include "engine/foundation/memory_file.h"
#include "engine/foundation/physical_file.h"
#include "engine/foundation/engine_error.h"
#include "platform/os/cp932.h"
#include "platform/os/file_handle.h"
#include "platform/os/file_system.h"

namespace kura {
namespace {

// Serves as both the read size and the end test in CopyBlocks: a read shorter than this ends the
// copy. When compressing, each block of this size is packed on its own.
constexpr std::int32_t kCopyBlockSize = 65536;

// The result points into the caller's characters and is empty for a name of blanks only. The
// unsigned cast matters: where char is signed, a lead byte such as 0x89 would be negative and
// count as blank.
std::string_view TrimName(std::string_view name) {
  // Blanks and control characters are all below 0x21, where no CP932 trail
  // byte lies, so trimming cannot cut a double-byte character.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  return name;
}

// Windows compares file names ignoring case. Only single-byte ASCII letters
// fold: the trail byte of a double-byte character may look like a letter
// ("越" is 0x89 0x7A, "瓜" is 0x89 0x5A) and must stay as it is.
bool SameFileName(std::string_view a, std::string_view b) {
  a = TrimName(a);
  b = TrimName(b);
  // Folding never changes the length, so names of different length after trimming cannot match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // Testing one side is enough: the other must hold the same lead byte, so both names stay in
    // step over double-byte characters.
    if (platform::IsCp932LeadByte(x)) {
      if (x != y) return false;
      // A name may end in a lone lead byte, which then has no trail byte to compare.
      if (i + 1 < a.size()) {
        if (a[i + 1] != b[i + 1]) return false;
        ++i;
      }
      continue;
    }
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    if (fold(x) != fold(y)) return false;
  }
  return true;
}

// Closes a handle when the scope ends, also when an exception passes.
struct THandleCloser {
  // The closer must be declared after the guard that holds the list's lock: it is then destroyed
  // first, and the file closes before the lock is released. The result of the close is dropped, so
  // the copy's own result is what the caller gets.
  TFileList& list;
  TAbstractFile* file;
  TFileKind kind;
  std::uint32_t id;
  ~THandleCloser() { list.CloseFile(file, kind, id); }
};

// Null means that no list is installed and DefaultFileList uses its own. The pointer is not owned,
// and it is atomic because threads may read it while another swaps it.
std::atomic<TFileList*> installed_list{nullptr};

}  // namespace

TFileList::TFileList() = default;

// Destroys the file objects even when they are still open, so handlers that use this list must be
// gone before it.
TFileList::~TFileList() {
  TCriticalGuard guard(lock_);
  files_.clear();
}

// Callers hold the lock. The kind is part of the key, so a memory file and a disk file may have
// the same name. The list keeps ownership of the result, which is null when nothing matches.
TAbstractFile* TFileList::Find(std::string_view name, TFileKind kind) {
  for (const auto& file : files_) {
    if (file->Kind() == kind && SameFileName(file->Name(), name)) return file.get();
  }
  return nullptr;
}

// Destroys the file object, so the caller must not use its pointer afterwards.
void TFileList::Remove(TAbstractFile* file) {
  std::erase_if(files_, [&](const auto& f) { return f.get() == file; });
}

TFileResult TFileList::CreateFile(std::string_view name, TFileKind kind, bool temporary,
                                  TAbstractFile*& file) {
  TCriticalGuard guard(lock_);
  if (TAbstractFile* existing = Find(name, kind)) {
    // Any open handle blocks the creation, whatever its mode, because creating would empty the
    // file under its holder.
    if (existing->OpenCount() > 0) return TFileResult::Failure(KURA_OSEACCES);
    existing->SetExclusive(true);
    existing->SetTemporary(temporary);
    // A closed entry, such as a memory file after its last close, is reused rather than doubled.
    file = existing;
    return existing->CreateHandle();
  }
  std::unique_ptr<TAbstractFile> created = NewFile(name, kind);
  created->SetExclusive(true);
  created->SetTemporary(temporary);
  const TFileResult result = created->CreateHandle();
  // The new object joins the list only after it has opened; on failure it is destroyed here and
  // the name leaves no entry. Moving the owner does not move the object, so the pointer handed out
  // stays valid.
  if (!result.Failed()) {
    file = created.get();
    files_.push_back(std::move(created));
  }
  return result;
}

TFileResult TFileList::OpenFile(std::string_view name, TFileKind kind, TOpenFileFlags flags,
                                TAbstractFile*& file, bool& opened_read_only,
                                bool& read_only_attribute) {
  const bool temporary = flags.Temporary;
  const bool exclusive = flags.Exclusive;
  TCriticalGuard guard(lock_);
  TAbstractFile* existing = Find(name, kind);
  std::unique_ptr<TAbstractFile> created;
  // An open file can be shared only when both its present mode and the requested one are shared.
  // The flags of the first open then stay in force, and a later Temporary is not applied.
  if (existing != nullptr && existing->OpenCount() > 0) {
    if (existing->Exclusive() || exclusive) return TFileResult::Failure(KURA_OSEACCES);
  } else if (existing != nullptr) {
    // Nobody has the file open, so this open decides its mode afresh.
    existing->SetExclusive(exclusive);
    existing->SetTemporary(temporary);
  } else {
    // A memory file exists only as a list entry, so without one there is nothing to open.
    if (kind == TFileKind::Memory) return TFileResult::Failure(KURA_OSENOENT);
    created = NewFile(name, kind);
    created->SetExclusive(exclusive);
    created->SetTemporary(temporary);
    existing = created.get();
  }
  // Only the first of several handles decides whether the file is kept; later opens leave the
  // setting as it is.
  if (existing->OpenCount() == 0) {
    // Files of other kinds (and the wrapped ones of test lists) close as
    // they always did.
    if (auto* physical = dynamic_cast<TPhysicalFile*>(existing)) {
      // A temporary file is not kept, even when the caller asks for it.
      physical->SetKeptWhenClosed(flags.KeptWhenClosed && !temporary);
    }
  }
  const TFileResult result = existing->OpenHandle();
  // Both answers are filled in before the result is tested, so they are set after a failed open
  // too. They must be read before the return, which destroys a newly made object.
  opened_read_only = existing->OpenedReadOnly();
  read_only_attribute = existing->ReadOnlyAttribute();
  if (result.Failed()) return result;
  if (created) files_.push_back(std::move(created));
  file = existing;
  return result;
}

TFileResult TFileList::CloseFile(TAbstractFile* file, TFileKind kind, std::uint32_t handle_id) {
  TCriticalGuard guard(lock_);
  // Finds the entry by address before using the pointer, so a file that has already left the list
  // gives an error instead of being touched.
  auto entry = std::find_if(files_.begin(), files_.end(),
                            [&](const auto& f) { return f.get() == file && f->Kind() == kind; });
  if (entry == files_.end() || (*entry)->OpenCount() == 0) {
    return TFileResult::Failure(KURA_OSENOENT);
  }
  file->CloseHandle(handle_id);
  // Erasing destroys the file object, so the caller's pointer ends with the last handle. A memory
  // entry stays because its contents would be lost with it.
  if (file->OpenCount() == 0 && kind == TFileKind::Disk) files_.erase(entry);
  return TFileResult::Done();
}

TFileResult TFileList::RenameFile(std::string_view name, TFileKind kind,
                                  std::string_view new_name) {
  TCriticalGuard guard(lock_);
  if (TAbstractFile* existing = Find(name, kind)) {
    if (existing->OpenCount() > 0) return TFileResult::Failure(KURA_OSEACCES);
    // Two entries of one name would hide one another; the OS refuses an
    // existing target the same way for disk files.
    TAbstractFile* target = Find(new_name, kind);
    // Finding the entry itself is allowed, so a name can be changed in letter case only, as from
    // t.dat to T.DAT.
    if (target != nullptr && target != existing) return TFileResult::Failure(KURA_OSUNKNOWN);
    return existing->Rename(std::string(new_name));
  }
  if (kind == TFileKind::Memory) return TFileResult::Failure(KURA_OSENOENT);
  // A file without an entry is renamed through a passing object that never enters the list.
  return TPhysicalFile(std::string(name)).Rename(std::string(new_name));
}

TFileResult TFileList::DeleteFile(std::string_view name, TFileKind kind) {
  TCriticalGuard guard(lock_);
  if (TAbstractFile* existing = Find(name, kind)) {
    if (existing->OpenCount() > 0) return TFileResult::Failure(KURA_OSEACCES);
    const TFileResult result = existing->Delete();
    // The entry goes even when the deletion failed; the result was taken before the object is
    // destroyed.
    Remove(existing);
    return result;
  }
  if (kind == TFileKind::Memory) return TFileResult::Failure(KURA_OSENOENT);
  return TPhysicalFile(std::string(name)).Delete();
}

TFileResult TFileList::FlushFolder(std::string_view name, TFileKind kind) {
  // A memory file has no folder, so there is nothing to force out. No lock is taken because the
  // entries are not touched.
  if (kind == TFileKind::Memory || platform::FlushFolderOf(name)) return TFileResult::Done();
  return TFileResult::Failure(KURA_WRITEERR);
}

bool TFileList::FileExists(std::string_view name, TFileKind kind) {
  TCriticalGuard guard(lock_);
  // An entry is enough, open or closed, and the disk is not asked.
  if (Find(name, kind) != nullptr) return true;
  if (kind != TFileKind::Disk) return false;
  // Only files count, not folders. The attributes answer with the one look
  // a file's age takes, without working out its local time.
  const std::int32_t attributes = platform::GetFileAttributes(name);
  // A negative answer means that there are no attributes to test, so the sign is checked before
  // the folder bit.
  return attributes >= 0 && (attributes & platform::kAttributeDirectory) == 0;
}

// An empty name is ignored rather than passed on as a folder.
void TFileList::DropKeptFiles(std::string_view folder) {
  if (!folder.empty()) platform::DropKeptFilesIn(folder);
}

TFileResult TFileList::CopyBlocks(TAbstractFile& source, TAbstractFile& destination,
                                  bool compress, const TCopyProgressEvent& progress,
                                  std::uint16_t step, std::int64_t& written) {
  std::vector<std::uint8_t> buffer(kCopyBlockSize);
  // The total serves only the percentages. The loop ends at the first short read, so a source of
  // exactly 65536 bytes takes a second read, of 0 bytes, to finish.
  const std::int64_t total = source.GetSize();
  std::int64_t copied = 0;
  // Counts destination bytes while copied counts source bytes; the two differ as soon as blocks
  // are compressed.
  written = 0;
  int last_percent = 0;
  for (;;) {
    const TFileTransfer transfer = source.ReadAt(copied, buffer.data(), kCopyBlockSize);
    if (transfer.Failed()) return TFileResult::Failure(transfer.Error);
    const std::int32_t read = transfer.Count;
    if (read > 0) {
      // Declared outside the compress branch because data points into it until the write is done.
      std::vector<std::uint8_t> packed;
      const void* data = buffer.data();
      std::int32_t size = read;
      if (compress) {
        packed = CompressData(buffer.data(), static_cast<std::size_t>(read));
        data = packed.data();
        size = static_cast<std::int32_t>(packed.size());
      }
      const TFileTransfer sent = destination.WriteAt(written, data, size);
      if (sent.Failed()) return TFileResult::Failure(sent.Error);
      written += size;
    }
    copied += read;
    if (progress) {
      // An empty source is all done at once, not a division by zero.
      const double done = total > 0 ? static_cast<double>(copied) / total * 100.0 : 100.0;
      // Half-way values round to even, as the platform's Round does.
      const int percent = static_cast<int>(std::nearbyint(done));
      // With step 50 and a source of 150000 bytes, the blocks reach 44, 87 and 100 percent and
      // only 87 is reported, since 87 + 50 exceeds 100. The final 100 is therefore not certain to
      // arrive. With step 0 each block reports.
      if (last_percent + step <= percent) {
        progress(static_cast<std::uint16_t>(percent));
        last_percent = percent;
      }
    }
    if (read < kCopyBlockSize) break;
  }
  return TFileResult::Done();
}

// Only makes the object; the caller opens it and adds it to the list.
std::unique_ptr<TAbstractFile> TFileList::NewFile(std::string_view name, TFileKind kind) {
  if (kind == TFileKind::Memory) return std::make_unique<TMemoryFile>(std::string(name));
  return std::make_unique<TPhysicalFile>(std::string(name));
}

TFileResult TFileList::CopyToNewFile(TAbstractFile* source,
                                     [[maybe_unused]] std::uint32_t source_handle_id,
                                     TFileKind kind, std::string_view new_name, bool compress,
                                     const TCopyProgressEvent& progress, std::uint16_t step) {
  // Held for the whole copy, so other threads wait with their creates, opens and closes on this
  // list until it ends.
  TCriticalGuard guard(lock_);
  TAbstractFile* destination = nullptr;
  // Refuses a target that is open anywhere, which includes the source itself, before anything is
  // emptied.
  const TFileResult id = CreateFile(new_name, kind, false, destination);
  if (id.Failed()) return id;
  // Closes the new file however the copy ends. A copy that fails part-way leaves the file in place
  // with the blocks written so far.
  const THandleCloser close_destination{*this, destination, kind, id.Handle};
  std::int64_t written = 0;
  return CopyBlocks(*source, *destination, compress, progress, step, written);
}

TFileResult TFileList::CopyIntoFile(TAbstractFile* destination,
                                    [[maybe_unused]] std::uint32_t destination_handle_id,
                                    TFileKind kind,
                                    std::string_view source_name, bool compress,
                                    const TCopyProgressEvent& progress, std::uint16_t step) {
  TCriticalGuard guard(lock_);
  TAbstractFile* source = nullptr;
  bool opened_read_only = false;
  bool read_only_attribute = false;
  // The exclusive open refuses a source that anyone holds, the destination included. It comes
  // first, so a refused or missing source leaves the destination unchanged.
  const TFileResult id = OpenFile(source_name, kind, {.Temporary = false, .Exclusive = true},
                                  source, opened_read_only, read_only_attribute);
  if (id.Failed()) return id;
  const THandleCloser close_source{*this, source, kind, id.Handle};
  std::int64_t written = 0;
  TFileResult result = CopyBlocks(*source, *destination, compress, progress, step, written);
  // End the destination where the copy ends: a shorter source must not
  // leave the old contents' tail behind.
  if (!result.Failed() && !destination->SetSize(written)) {
    // Reached when the copy worked but the cut did not, so a destination with a wrong length is
    // not reported as done.
    result = TFileResult::Failure(KURA_WRITEERR);
  }
  return result;
}

// An installed list takes precedence. The process list is built on the first call that finds none
// installed, and the language makes that construction safe between threads.
TFileList& DefaultFileList() {
  if (TFileList* list = installed_list.load()) return *list;
  static TFileList process_list;
  return process_list;
}

// Returns the list installed before, or null, so the caller can put it back; passing null returns
// to the process list. A handler holds a reference to its list from construction, so existing
// handlers do not follow the change.
TFileList* SetDefaultFileList(TFileList* list) { return installed_list.exchange(list); }

}  // namespace kura
