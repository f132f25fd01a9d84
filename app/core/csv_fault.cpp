/*
 * Words CSV faults for the user and reads CSV files so that their faults carry the file's name.
 * ReadCsvFileText loads the bytes, ReadCsvFileRecords parses them and rethrows a syntax error
 * through CsvReadFault. The functions that return an ECsvError only build it; throwing is left to
 * the caller.
 */
#include "app/core/csv_fault.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/os/cp932.h"

namespace app {

namespace {

constexpr char kMendAndRetry[] = "ファイルを直してから、もう一度実行してください。";
// Must equal the start of the messages CsvError builds in csv_text.cpp, or CsvReadFault leaves it
// standing after the file name.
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
  // "CSVの3行目: ..." becomes "「kamoku.CSV」の3行目: ...". The array size counts the closing NUL, hence
  // the - 1.
  if (text.rfind(kReadPrefix, 0) == 0) text.erase(0, sizeof kReadPrefix - 1);
  return ECsvError("「" + file + "」の" + text + kMendAndRetry);
}

std::string ReadCsvFileText(const std::string& path, const std::string& shown) {
  std::error_code error;
  if (!std::filesystem::exists(path, error))
    throw CsvFileFault(shown, "がありません。ファイルの場所を確かめてから、もう一度実行してください。");
  // Binary mode keeps CR LF as stored, which matters for line breaks inside quoted values; text
  // mode on Windows would turn it into LF.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CsvFileFault(shown, "を読めません。ファイルを開ける権限があるか確かめてください。");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<TCsvRecord> ReadCsvFileRecords(const std::string& shown, std::string_view text) {
  try {
    return ReadCsvRecords(text);
  } catch (const ECsvError& error) {
    throw CsvReadFault(shown, error);
  }
}

ECsvError CsvEmptyFileFault(const std::string& file, const std::string& names) {
  return CsvFileFault(file, "は空です。1行目に項目名（" + names + "）を書いたファイルにしてから、もう一度実行してください。");
}

ECsvError CsvMissingColumnFault(const std::string& file, const std::string& column, const std::string& names) {
  return CsvFileFault(file, "の1行目（項目名の行）に「" + column + "」の列がありません。ＣＳＶ出力で作るファイルのように、1行目に項目名（" +
                                names + "）を書いてから、もう一度実行してください。");
}

ECsvError CsvRepeatedKeyFault(const std::string& file, int line, const std::string& column, const std::string& value,
                              int first_line) {
  return CsvLineFault(file, line, column, CsvValueShown(value) + "は" + std::to_string(first_line) + "行目と重なっています。");
}

std::string CsvValueShown(const std::string& value) {
  // The value is CP932 while the rest of the message is UTF-8, so it is converted before the two
  // are joined.
  return value.empty() ? std::string("「（空欄）」") : "「" + platform::Cp932ToUtf8ForDisplay(value) + "」";
}

}  // namespace app
