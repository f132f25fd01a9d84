/*
 * Turns the text of a voucher CSV file into records under fixed limits, with the file and date
 * reading that go with it. An importer calls ReadFileText, hands the text to ReadLimitedCsvLines
 * and reads single dates with ReadCsvDate. The text is cut at its first empty line, parsed and
 * freed of its header before the lines are measured. Failures come back in Error, which callers
 * must look at before using the records.
 */
#include "app/journal/transfer/csv_lines.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/core/char_width.h"
#include "app/core/text_helpers.h"
#include "platform/os/file_path.h"

namespace app {
namespace {

constexpr std::size_t kLinesMaxLineChars = 500;
constexpr std::size_t kLinesMaxValues = 301;
constexpr std::size_t kLinesMaxValueChars = 100;

// The text before the first empty line outside quotes (reading stops there).
std::string_view LinesBeforeEmptyLine(std::string_view text) {
  bool quoted = false;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A doubled quote inside a value flips this twice and so changes nothing.
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '\r' && c != '\n')) continue;
    // For a, CR LF, CR LF, b the second CR stands at line_start, so the text up to and including
    // the first CR LF is returned.
    if (i == line_start) return text.substr(0, line_start);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    line_start = i + 1;
  }
  return text;
}

// A line whose first value is a whole number is a voucher line, not a
// header of field names.
bool StartsWithNumber(const TCsvRecord& record) {
  if (record.Values.empty()) return false;
  std::string_view value = record.Values.front();
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  // The test for empty is needed because all_of is true for an empty range; a blank first value
  // thus marks a header.
  return !value.empty() &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TCsvLines ReadLimitedCsvLines(std::string_view text) {
  TCsvLines result;
  try {
    result.records = ReadCsvRecords(LinesBeforeEmptyLine(text));
  } catch (const ECsvError& bad) {
    result.Error = bad.what();
    return result;
  }
  if (!result.records.empty() && !StartsWithNumber(result.records.front()))
    result.records.erase(result.records.begin());
  for (const TCsvRecord& r : result.records) {
    // Starts with the commas between the values: ab, cd and e make 2 + 5 = 7. Sizes are bytes, so
    // a full-width CP932 character counts two.
    std::size_t chars = r.Values.empty() ? 0 : r.Values.size() - 1;
    bool long_value = false;
    for (const std::string& v : r.Values) {
      chars += v.size();
      long_value = long_value || v.size() > kLinesMaxValueChars;
    }
    const std::string where = std::to_string(r.Line) + " 行目";
    if (r.Values.size() > kLinesMaxValues)
      result.Error = where + "の項目数が 301 を超えています。";
    else if (long_value)
      result.Error = where + "に 100 文字を超える項目があります。";
    else if (chars > kLinesMaxLineChars)
      result.Error = where + "が 500 文字を超えています。";
    // The first bad line ends the check, and clearing the records leaves nothing of the file to
    // import.
    if (!result.Error.empty()) {
      result.Error += "ファイルは読み込みませんでした。";
      result.records.clear();
      return result;
    }
  }
  return result;
}

bool ReadCsvDate(const std::string& value, platform::TDateTime& date) {
  const platform::Cp932String half = TrimSpaces(ToHalfWidth(platform::Cp932String(value), kAsciiChars));
  return platform::TryTextToDate(half.bytes(), date);
}

TFileText ReadFileText(const platform::Cp932String& file_name) {
  TFileText result;
  const std::optional<std::string> path = platform::ResolveFilePath(file_name.bytes());
  std::ifstream in;
  if (path) in.open(*path, std::ios::binary);
  if (!in) {
    result.Error = "ファイル '" + file_name.ToUtf8() + "' を開けません。";
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  result.text = text.str();
  return result;
}

}  // namespace app
