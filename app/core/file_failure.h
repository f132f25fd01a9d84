#pragma once
// A file or folder the system refused, told by its reason in Japanese: a
// full disk, a missing right, a missing folder. The system's own words
// ("No space left on device") are English; they go behind the box's 詳細.

#include <stdexcept>
#include <string>

namespace app {

// The reason of the system's error number `error` as the end of a sentence
// that names the place ("「…」" + cause): "のディスクに空きがありません",
// "に書き込む権限がありません", "がありません" … Never the system's text.
std::string FileErrorCause(int error);

// A file the program could not write or read. `Cause()` is the Japanese
// sentence for the user; what() is the path with the system's own text.
class EFileFailure : public std::runtime_error {
 public:
  // `lead` says what failed ("注記を保存できません。"); the cause names `path`
  // (its folder when that is missing) and the reason of `error`.
  EFileFailure(const std::string& lead, const std::string& path, int error);
  const std::string& Cause() const { return cause_; }
  int Error() const { return error_; }

 private:
  std::string cause_;
  int error_;
};

}  // namespace app
