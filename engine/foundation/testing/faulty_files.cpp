/*
 * Puts a fault decision in front of the writes, truncations and flushes of memory and disk files.
 * The list creates files derived from the real file classes; these ask a shared TFileFaults before
 * they call the base class, then report to it what went through. TFileFaults counts the calls of
 * the chosen files, fires the armed fault and keeps the call log under one mutex, which is free
 * again while the real file works. Files and list hold the faults by reference, so the faults must
 * outlive both.
 */
#include "engine/foundation/testing/faulty_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <string>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/memory_file.h"
#include "engine/foundation/physical_file.h"
#include "platform/os/testing/child_process.h"

namespace kura::testing {
namespace {

// A memory or disk file whose writes, flushes and truncations ask the
// faults first.
template <typename File>
class TFaultyFile : public File {
 public:
  TFaultyFile(std::string name, TFileFaults& faults) : File(std::move(name)), faults_(faults) {}

  TFileTransfer Write(std::uint32_t id, const void* buffer, std::int32_t count) override {
    // A count of zero is a truncation here: it counts with the truncates, not the writes, and the
    // size logged is read after the cut.
    if (count == 0) {
      if (!faults_.BeforeTruncate(this->Name())) return TFileTransfer::Failure(KURA_WRITEERR);
      const TFileTransfer cut = File::Write(id, buffer, 0);
      if (!cut.Failed()) faults_.Recorded({TFileCall::TKind::Size, this->Name(), this->GetSize(), {}});
      return cut;
    }
    const int index = this->FindHandle(id);
    // Calls with an unknown handle or a negative count go straight to the base class, uncounted,
    // and index -1 never reaches handles_.
    if (index < 0 || count < 0) return File::Write(id, buffer, count);
    // Taken before the write, so the log gets the offset where the bytes start even if writing
    // moves the handle.
    const std::int64_t position = this->handles_[index].Position;
    const std::int32_t allowed = faults_.BeforeWrite(this->Name(), position, count, this->GetSize());
    if (allowed == count) return Stored(position, buffer, File::Write(id, buffer, count));
    return Refused(position, buffer, allowed);
  }

  TFileTransfer WriteAt(std::int64_t offset, const void* buffer, std::int32_t count) override {
    // Unlike in Write, a count of zero is no truncation here; it passes through uncounted.
    if (count <= 0) return File::WriteAt(offset, buffer, count);
    const std::int32_t allowed = faults_.BeforeWrite(this->Name(), offset, count, this->GetSize());
    if (allowed == count) return Stored(offset, buffer, File::WriteAt(offset, buffer, count));
    return Refused(offset, buffer, allowed);
  }

  // Piece by piece through WriteAt: each piece is a write that may fail, as
  // the pieces of a gathered write can land in part.
  TFileTransfer WriteGatheredAt(std::int64_t offset, std::span<const TWritePiece> pieces) override {
    return TAbstractFile::WriteGatheredAt(offset, pieces);
  }

  bool SetSize(std::int64_t size) override {
    // The fault is asked first, so a refused truncation never touches the file. One that the file
    // itself refuses has been counted but is not logged.
    if (!faults_.BeforeTruncate(this->Name()) || !File::SetSize(size)) return false;
    faults_.Recorded({TFileCall::TKind::Size, this->Name(), size, {}});
    return true;
  }

  bool Flush() override {
    if (!faults_.BeforeFlush(this->Name()) || !File::Flush()) return false;
    faults_.Recorded({TFileCall::TKind::Flush, this->Name(), 0, {}});
    return true;
  }

 private:
  TFileTransfer Stored(std::int64_t offset, const void* buffer, TFileTransfer transfer) {
    // Only the transfer.Count bytes that landed are logged, and they are copied because the buffer
    // belongs to the caller.
    if (!transfer.Failed() && transfer.Count > 0) {
      const auto* bytes = static_cast<const char*>(buffer);
      faults_.Recorded({TFileCall::TKind::Write, this->Name(), offset,
                        std::string(bytes, bytes + transfer.Count)});
    }
    return transfer;
  }

  // A write the faults cut to its first `allowed` bytes: those land, as on
  // a disk that fails part-way, and the write fails.
  TFileTransfer Refused(std::int64_t offset, const void* buffer, std::int32_t allowed) {
    // The part that lands is the fault's own doing; its result says nothing.
    if (allowed > 0) File::WriteAt(offset, buffer, allowed);
    // The bytes of a cut write stay out of the call log, since the write as a whole did not go
    // through.
    return TFileTransfer::Failure(KURA_WRITEERR);
  }

  TFileFaults& faults_;
};

}  // namespace

// Counting restarts so that k is relative to this call: after five writes, FailWrite(2) hits the
// seventh. The name filter and the call log are left as they are.
void TFileFaults::Arm(TFaultKind kind, int k) {
  std::lock_guard<std::mutex> guard(lock_);
  kind_ = kind;
  at_ = k;
  writes_ = 0;
  flushes_ = 0;
  truncates_ = 0;
  folder_flushes_ = 0;
  fired_ = false;
}

// The counter comes by reference so that it is read only once the lock is held; passed by value,
// it would be read before that.
int TFileFaults::Count(const int& counter) const {
  std::lock_guard<std::mutex> guard(lock_);
  return counter;
}

bool TFileFaults::Fired() const {
  std::lock_guard<std::mutex> guard(lock_);
  return fired_;
}

void TFileFaults::OnlyFilesEndingWith(std::string ending) {
  std::lock_guard<std::mutex> guard(lock_);
  only_ = std::move(ending);
}

bool TFileFaults::Chosen(std::string_view name) const {
  if (only_.empty()) return true;
  if (name.size() < only_.size()) return false;
  // The length check above keeps this subtraction from wrapping. With the ending ".IDX",
  // "orders.idx" gives the tail ".idx", which matches without regard to case.
  const std::string_view tail = name.substr(name.size() - only_.size());
  return std::equal(tail.begin(), tail.end(), only_.begin(), only_.end(), [](char a, char b) {
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

std::int32_t TFileFaults::BeforeWrite(std::string_view name, std::int64_t offset,
                                      std::int32_t count, std::int64_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  // Files not chosen neither fail nor advance the counter, so k refers to chosen files alone.
  if (!Chosen(name)) return count;
  ++writes_;
  switch (kind_) {
    case TFaultKind::Kill:
      // SIGKILL cannot be caught: no destructor runs and no buffer is flushed, so the files stay
      // as the earlier writes left them.
      if (writes_ == at_) kill(getpid(), SIGKILL);
      return count;
    case TFaultKind::FailWrite:
    case TFaultKind::ShortWrite:
      if (writes_ != at_) return count;
      fired_ = true;
      // Integer division rounds down: a short write of 5 bytes stores 2, and one of 1 byte stores
      // none.
      return kind_ == TFaultKind::FailWrite ? 0 : count / 2;
    case TFaultKind::FailFrom:
      if (writes_ < at_) return count;
      fired_ = true;
      return 0;
    case TFaultKind::OutOfSpace: {
      // A write that stays within the present size still succeeds on the full disk. With size 100,
      // 20 bytes at offset 90 would end at 110, so 10 are allowed; at offset 120 the difference is
      // -20, which the clamp makes 0.
      if (writes_ < at_ || offset + count <= size) return count;
      fired_ = true;
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(size - offset, 0, count));
    }
    // With no fault armed, or one of another kind, writes pass but have been counted, which is how
    // a trial run learns the range of k.
    default: return count;
  }
}

bool TFileFaults::BeforeFlush(std::string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!Chosen(name)) return true;
  ++flushes_;
  // Equality makes this fault fire once; later flushes succeed again until the next arm.
  if (kind_ != TFaultKind::FailFlush || flushes_ != at_) return true;
  fired_ = true;
  return false;
}

bool TFileFaults::BeforeTruncate(std::string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!Chosen(name)) return true;
  ++truncates_;
  if (kind_ != TFaultKind::FailTruncate || truncates_ != at_) return true;
  fired_ = true;
  return false;
}

bool TFileFaults::BeforeFolderFlush(std::string_view name) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!Chosen(name)) return true;
  ++folder_flushes_;
  if (kind_ != TFaultKind::FailFolderFlush || folder_flushes_ != at_) return true;
  fired_ = true;
  return false;
}

void TFileFaults::RecordCalls(bool on) {
  std::lock_guard<std::mutex> guard(lock_);
  recording_ = on;
  // Switching off keeps the log readable; switching on empties it, even if recording was already
  // on.
  if (on) calls_.clear();
}

std::vector<TFileCall> TFileFaults::RecordedCalls() const {
  std::lock_guard<std::mutex> guard(lock_);
  // The copy is made under the lock, so the caller can walk it while files go on recording.
  return calls_;
}

void TFileFaults::Recorded(TFileCall call) {
  std::lock_guard<std::mutex> guard(lock_);
  if (recording_) calls_.push_back(std::move(call));
}

TFileResult TFaultyFileList::FlushFolder(std::string_view name, TFileKind kind) {
  if (!faults_.BeforeFolderFlush(name)) return TFileResult::Failure(KURA_WRITEERR);
  TFileResult result = TFileList::FlushFolder(name, kind);
  if (!result.Failed()) faults_.Recorded({TFileCall::TKind::FolderFlush, std::string(name), 0, {}});
  return result;
}

std::unique_ptr<TAbstractFile> TFaultyFileList::NewFile(std::string_view name, TFileKind kind) {
  // Every kind other than Memory becomes a faulty disk file.
  if (kind == TFileKind::Memory) {
    return std::make_unique<TFaultyFile<TMemoryFile>>(std::string(name), faults_);
  }
  return std::make_unique<TFaultyFile<TPhysicalFile>>(std::string(name), faults_);
}

int RunWithFaultyFilesInChild(const char* what, const std::function<int(TFileFaults&)>& work) {
  return platform::testing::RunInChildProcess([&] {
    try {
      // Declared before the list that refers to it, so it is destroyed after the list.
      TFileFaults faults;
      TFaultyFileList own(faults);
      SetDefaultFileList(&own);
      return work(faults);
    } catch (const std::exception& e) {
      std::cerr << what << " child: " << e.what() << "\n";
      return 2;
    }
  });
}

}  // namespace kura::testing
