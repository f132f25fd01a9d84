#pragma once
// Writing a whole file so that it is either as it was or the whole new text,
// never half-written: the bytes go to a new file beside it, are flushed, and
// the new file is renamed over the old one.

#include <string>

namespace app {

// Writes `bytes` as the file `path` (an operating-system path). Returns 0,
// or the errno of the failure; a failure leaves whatever file was there.
int ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace app
