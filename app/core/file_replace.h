#pragma once
// Writing a whole file so that it is either as it was or the whole new text,
// never half-written: the bytes go to a new file beside it, are flushed, and
// the new file is renamed over the old one.

#include <string>

namespace app {

// Writes `bytes` as the file `path` (an operating-system path). Returns 0,
// or the errno of the failure; a failure leaves whatever file was there.
int ReplaceFileContents(const std::string& path, const std::string& bytes);

// The same replacement written piece by piece, for a text too large to hold
// whole: Append as the bytes come, then Commit. Dropped without a Commit,
// the new file is removed and the old one stays as it was.
class TFileReplacement {
 public:
  explicit TFileReplacement(const std::string& path);
  ~TFileReplacement();
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;

  // 0 while all is well, else the errno of the first failure (the new file
  // could not be made, or a write failed).
  int Error() const { return error_; }
  void Append(const std::string& bytes);
  // Flushes the new file and renames it over `path`: 0, or the errno of the
  // failure, which leaves whatever file was there.
  int Commit();

 private:
  void Flush();
  void Discard();

  std::string path_;
  std::string temporary_;
  std::string pending_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace app
