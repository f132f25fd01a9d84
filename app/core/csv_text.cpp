/*
 * Splits CP932 CSV bytes into records, and quotes values for writing. Records calls Record until
 * the text is used up; Record takes value after value from Value, which hands over to QuotedValue
 * at an opening quote. They share one position and one line counter, and a value must leave the
 * position at a comma, a line break or the end, since Record decides by that byte how to go on.
 */
#include "app/core/csv_text.h"

#include "platform/os/cp932.h"

namespace app {
namespace {

// Quotes, commas, blanks and line breaks lie below 0x40, where no trail byte
// of a double-byte character does: a byte-wise scan cannot split one.
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

[[noreturn]] void CsvError(int line, const std::string& what) {
  throw ECsvError("CSVの" + std::to_string(line) + "行目: " + what);
}

// Good for one pass, as the position is not reset. It holds a view, so the text must outlive the
// reader.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  std::vector<TCsvRecord> Records() {
    std::vector<TCsvRecord> records;
    while (at_ < text_.size()) records.push_back(Record());
    return records;
  }

 private:
  TCsvRecord Record() {
    TCsvRecord record;
    record.Line = line_;
    while (true) {
      const std::size_t start = at_;
      record.Values.push_back(Value());
      CheckCp932(record.Values.back());
      // True when the value took no bytes and a comma came before it. In "a,,b" the second value
      // sets it and the third clears it again; a closing "" moves the position, so it counts as
      // given.
      record.EndsWithComma = start == at_ && record.Values.size() > 1;
      if (at_ >= text_.size()) break;
      if (text_[at_] == ',') {
        ++at_;
        continue;
      }
      SkipLineBreak();
      break;
    }
    return record;
  }

  std::string Value() {
    // Looks ahead without moving `at_`, so that an unquoted value keeps its leading blanks.
    std::size_t start = at_;
    while (start < text_.size() && text_[start] == ' ') ++start;
    if (start < text_.size() && text_[start] == '"') {
      at_ = start + 1;
      return QuotedValue();
    }
    const std::size_t end = text_.find_first_of(",\r\n", at_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    std::string value(text_.substr(at_, stop - at_));
    at_ = stop;
    return value;
  }

  std::string QuotedValue() {
    // Breaks inside the quotes move `line_` on, but an unclosed quote is reported on the line
    // where it opened.
    const int opened_on = line_;
    std::string value;
    while (true) {
      if (at_ >= text_.size()) CsvError(opened_on, "引用符が閉じていません。");
      const char c = text_[at_];
      if (c == '"') {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
          value += '"';
          at_ += 2;
          continue;
        }
        ++at_;
        break;
      }
      // For CR LF the CR is added here and the LF below, so the pair stays whole in the value and
      // counts as one line.
      if (IsLineBreak(c)) {
        // A line break inside quotes is the value's own, CR LF included.
        if (c == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') value += text_[at_++];
        ++line_;
      }
      value += text_[at_++];
    }
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    if (at_ < text_.size() && text_[at_] != ',' && !IsLineBreak(text_[at_]))
      CsvError(line_, "閉じた引用符の後に文字があります。");
    return value;
  }

  void SkipLineBreak() {
    if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
    ++at_;
    ++line_;
  }

  // Converts only to see whether it throws; the result is dropped. Called before the record's line
  // break is skipped, so `line_` is still the line the value ends on.
  void CheckCp932(const std::string& value) const {
    try {
      platform::Cp932ToUtf8(value);
    } catch (const platform::ECp932ConversionError&) {
      CsvError(line_, "CP932の文字でないバイトがあります。");
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

std::vector<TCsvRecord> ReadCsvRecords(std::string_view text) { return CsvReader(text).Records(); }

std::string CsvQuoted(std::string_view value) {
  std::string out;
  AppendCsvQuoted(out, value);
  return out;
}

// Copies up to and including a quote, adds a second one and goes on behind it: a"b gives "a""b".
// `value` must not view `out`, whose buffer may move as it grows.
void AppendCsvQuoted(std::string& out, std::string_view value) {
  out += '"';
  // A quote is never the trail byte of a double-byte character.
  for (std::size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
    out.append(value.data(), quote + 1);
    out += '"';
    value.remove_prefix(quote + 1);
  }
  out += value;
  out += '"';
}

}  // namespace app
