#pragma once
// The CSV text the program exchanges: CP932, CR LF line ends, no byte-order
// mark. A value in double quotes runs to its closing quote and may hold
// commas, blanks, quotes (doubled) and line breaks; an unquoted value runs
// to the next comma or line end, blanks included.

#include <string>
#include <string_view>
#include <vector>

#include "platform/data/database_error.h"

namespace app {

// A CSV text that cannot be read: an unclosed quote, text after a closing
// quote, bytes that are not CP932. The message names the line.
class ECsvError : public platform::EDatabaseError {
 public:
  using platform::EDatabaseError::EDatabaseError;
};

struct TCsvRecord {
  int Line = 0;  // the line the record starts on, from 1
  std::vector<std::string> Values;  // CP932 bytes
  // The line ends with a comma: its last value is the empty one that comma
  // opened, not a value the file gave.
  bool EndsWithComma = false;
};

// The records of a CSV text, in order. A line break is CR, LF or CR LF; one
// inside quotes belongs to the value. Blanks before an opening quote and
// after a closing one are passed over; two commas in a row, and a comma at
// the end of a line, give an empty value. The final line break starts no
// record. Throws ECsvError.
std::vector<TCsvRecord> ReadCsvRecords(std::string_view text);

// `value` in double quotes, each double quote inside it doubled.
std::string CsvQuoted(std::string_view value);
// The same, appended to `out`.
void AppendCsvQuoted(std::string& out, std::string_view value);

}  // namespace app
