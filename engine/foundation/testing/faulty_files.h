#pragma once
// A file list whose files fail chosen calls, as a user's disk does: the k-th
// write fails (writing nothing, or half of its bytes first), the k-th flush
// (of a file or of a folder) or truncation fails, or from the k-th write on the disk is full (a write
// that grows the file stores what fits within the file's present size and
// fails) or every write fails. Calls are counted across every file of the list, so a test can
// run a workload once to count its writes and then once for each k.
//
//   TFileFaults faults;
//   TFaultyFileList files(faults);
//   TDefaultFileListScope use(files);   // the engine's files go through it
//   faults.FailWrite(3);                // the third write from now fails
//
// Memory and disk files both go through it; a memory file keeps its bytes
// after its handles close, so a test can reopen what a failure left behind.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/file_list.h"

namespace kura::testing {

// A call that changed what a disk would hold, as RecordCalls keeps them.
struct TFileCall {
  enum class TKind : std::uint8_t { Write, Size, Flush, FolderFlush };
  TKind Kind = TKind::Write;
  std::string Name;
  std::int64_t Offset = 0;  // the write's offset, or the new size
  std::string Bytes;        // what the write stored
};

enum class TFaultKind {
  None,
  FailWrite,     // the write stores nothing and fails
  ShortWrite,    // the write stores the first half of its bytes and fails
  OutOfSpace,    // this and every later write cannot grow a file
  FailFrom,      // this and every later write stores nothing and fails
  FailFlush,     // the flush reports failure (its data stays written)
  FailFolderFlush,  // the flush of a folder's entries reports failure
  FailTruncate,  // the truncation leaves the size as it was and fails
  Kill,          // the process is killed (SIGKILL) before the write
};

class TFileFaults {
 public:
  // Arms one fault for the k-th (1-based) call of its kind from now on;
  // counting restarts. A later arm replaces an earlier one.
  void FailWrite(int k) { Arm(TFaultKind::FailWrite, k); }
  void ShortWrite(int k) { Arm(TFaultKind::ShortWrite, k); }
  void OutOfSpace(int k) { Arm(TFaultKind::OutOfSpace, k); }
  void FailWritesFrom(int k) { Arm(TFaultKind::FailFrom, k); }
  void FailFlush(int k) { Arm(TFaultKind::FailFlush, k); }
  void FailFolderFlush(int k) { Arm(TFaultKind::FailFolderFlush, k); }
  void FailTruncate(int k) { Arm(TFaultKind::FailTruncate, k); }
  void KillAtWrite(int k) { Arm(TFaultKind::Kill, k); }
  void Arm(TFaultKind kind, int k);
  // No fault from now on; the counters restart.
  void Clear() { Arm(TFaultKind::None, 0); }
  // Only files whose names end with `ending` (ignoring case) fail and count
  // from now on; an empty ending: every file.
  void OnlyFilesEndingWith(std::string ending);

  // Calls seen since the last arm or clear.
  int Writes() const { return Count(writes_); }
  int Flushes() const { return Count(flushes_); }
  int Truncates() const { return Count(truncates_); }
  // Flushes of the folder of the files chosen.
  int FolderFlushes() const { return Count(folder_flushes_); }
  // The armed fault has happened (a full disk: at least once).
  bool Fired() const;

  // From now on every write, size change and flush of a file, and every
  // flush of a folder, that went through is kept in order (of every file,
  // chosen or not), so that a test can replay what a disk would hold had
  // the power gone at any point: the bytes flushed, or the bytes written.
  // Turning it on forgets the calls kept before.
  void RecordCalls(bool on);
  std::vector<TFileCall> RecordedCalls() const;
  void Recorded(TFileCall call);

  // For the files of a TFaultyFileList. The number of the first of `count`
  // bytes to refuse at `offset` in a file of `size` bytes: `count` when the
  // write goes through.
  std::int32_t BeforeWrite(std::string_view name, std::int64_t offset, std::int32_t count,
                           std::int64_t size);
  bool BeforeFlush(std::string_view name);
  bool BeforeTruncate(std::string_view name);
  bool BeforeFolderFlush(std::string_view name);

 private:
  int Count(const int& counter) const;
  bool Chosen(std::string_view name) const;

  mutable std::mutex lock_;
  TFaultKind kind_ = TFaultKind::None;
  int at_ = 0;
  int writes_ = 0;
  int flushes_ = 0;
  int truncates_ = 0;
  int folder_flushes_ = 0;
  bool fired_ = false;
  std::string only_;
  bool recording_ = false;
  std::vector<TFileCall> calls_;
};

class TFaultyFileList : public TFileList {
 public:
  explicit TFaultyFileList(TFileFaults& faults) : faults_(faults) {}
  TFileResult FlushFolder(std::string_view name, TFileKind kind) override;

 protected:
  std::unique_ptr<TAbstractFile> NewFile(std::string_view name, TFileKind kind) override;

 private:
  TFileFaults& faults_;
};

// Makes `list` the engine's default file list for a scope.
class TDefaultFileListScope {
 public:
  explicit TDefaultFileListScope(TFileList& list) : previous_(SetDefaultFileList(&list)) {}
  ~TDefaultFileListScope() { SetDefaultFileList(previous_); }
  TDefaultFileListScope(const TDefaultFileListScope&) = delete;
  TDefaultFileListScope& operator=(const TDefaultFileListScope&) = delete;

 private:
  TFileList* previous_;
};

// Runs `work` in a child process whose files go through a fault set of its
// own (handed to `work` to arm), as another program killed or failed part-way
// would. The child's result as platform::testing::RunInChildProcess gives it:
// -1 when the faults killed it; when `work` throws, its message goes to the
// error output under `what` and the result is 2.
int RunWithFaultyFilesInChild(const char* what, const std::function<int(TFileFaults&)>& work);

}  // namespace kura::testing
