#pragma once
// The CSV lines the voucher imports read: the text up to its first empty
// line, the header dropped, every line held to the limits (500 characters
// without the quotes, 301 values, 100 characters a value) before anything
// is written, so that a longer line refuses the file naming its line.

#include <string>
#include <string_view>
#include <vector>

#include "app/core/csv_text.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

struct TCsvLines {
  std::vector<TCsvRecord> records;  // after the header, before the first empty line
  std::string Error;                // UTF-8, naming the line; empty when read
  bool Ok() const { return Error.empty(); }
};

// The first line is the header only when its first value is not a whole
// number: a file written without its header loses no line.
TCsvLines ReadLimitedCsvLines(std::string_view text);

// A date value of an import's CSV line ("yyyy/mm/dd", blanks around it),
// full-width digits and separators read as their half-width forms, as the
// date fields read them; false when it is no date.
bool ReadCsvDate(const std::string& value, platform::TDateTime& date);

// The whole file `file_name` (a CP932 path), or an error naming it.
struct TFileText {
  std::string text;
  std::string Error;
};
TFileText ReadFileText(const platform::Cp932String& file_name);

}  // namespace app
