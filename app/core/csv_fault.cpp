#include "app/core/csv_fault.h"

#include "platform/os/cp932.h"

namespace app {

namespace {

constexpr char kMendAndRetry[] = "ファイルを直してから、もう一度実行してください。";
constexpr char kReadPrefix[] = "CSVの";

}  // namespace

ECsvError CsvLineFault(const std::string& file, int line, const std::string& column, const std::string& why) {
  return ECsvError("「" + file + "」の" + std::to_string(line) + "行目、「" + column + "」の列：" + why + kMendAndRetry);
}

ECsvError CsvFileFault(const std::string& file, const std::string& why) {
  return ECsvError("「" + file + "」" + why);
}

ECsvError CsvReadFault(const std::string& file, const ECsvError& error) {
  std::string text = error.what();
  if (text.rfind(kReadPrefix, 0) == 0) text.erase(0, sizeof kReadPrefix - 1);
  return ECsvError("「" + file + "」の" + text + kMendAndRetry);
}

std::string CsvValueShown(const std::string& value) {
  return value.empty() ? std::string("「（空欄）」") : "「" + platform::Cp932ToUtf8ForDisplay(value) + "」";
}

}  // namespace app
