#pragma once
// A sheet file that cannot be written. The message is Japanese, for the
// user: it names the file and what went wrong.

#include <stdexcept>
#include <string>

namespace platform {

class EXlsxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Excelファイル「<path>」を書き込めません（<why>）。", the reason taken from
// `error_number` (an errno) when it is not 0.
EXlsxError XlsxWriteError(const std::string& path, int error_number);

}  // namespace platform
