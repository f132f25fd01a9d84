#pragma once
// Keeps a seek and the transfer after it together: every handle of a disk
// file shares one file pointer, so the two must not be split by another
// access to the same file.

#include "engine/foundation/file_handler.h"

namespace kura {

class TAccessSection {
 public:
  explicit TAccessSection(TFileHandler& file) : file_(file) { file_.BeginAccess(); }
  ~TAccessSection() { file_.EndAccess(); }
  TAccessSection(const TAccessSection&) = delete;
  TAccessSection& operator=(const TAccessSection&) = delete;

 private:
  TFileHandler& file_;
};

}  // namespace kura
