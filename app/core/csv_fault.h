#pragma once
// A CSV file the user can mend is told as such: which file, which line and
// which column, and what is wrong there, in Japanese. A bad file is never a
// program fault to report to the maker.

#include <string>
#include <string_view>
#include <vector>

#include "app/core/csv_text.h"

namespace app {

// "「kamoku.CSV」の3行目、「code」の列：" + `why` + what to do. `file` is the
// name the user knows the file by (UTF-8), `why` a sentence (UTF-8).
ECsvError CsvLineFault(const std::string& file, int line, const std::string& column, const std::string& why);

// A fault of the whole file: "「kamoku.CSV」" + `why`, which says what to do.
ECsvError CsvFileFault(const std::string& file, const std::string& why);

// A text ReadCsvRecords refused ("CSVの3行目: 引用符が閉じていません。") told
// with the file's name.
ECsvError CsvReadFault(const std::string& file, const ECsvError& error);

// The whole text of the file at `path`, told as `shown` (UTF-8) when it is
// missing or cannot be read.
std::string ReadCsvFileText(const std::string& path, const std::string& shown);

// The records of `text` (ReadCsvRecords), a syntax fault told with the file's
// name (CsvReadFault).
std::vector<TCsvRecord> ReadCsvFileRecords(const std::string& shown, std::string_view text);

// An empty file, or a header line without the `column` the rows are keyed
// by: told with the header `names` the file needs, as the CSV export writes
// them ("code、科目名、A00～A20").
ECsvError CsvEmptyFileFault(const std::string& file, const std::string& names);
ECsvError CsvMissingColumnFault(const std::string& file, const std::string& column, const std::string& names);

// A key `value` of the `column` on `line` that line `first_line` holds
// already.
ECsvError CsvRepeatedKeyFault(const std::string& file, int line, const std::string& column, const std::string& value,
                              int first_line);

// A value of the file (CP932 bytes) as the message shows it: 「10100」,
// 「（空欄）」 for an empty one.
std::string CsvValueShown(const std::string& value);

}  // namespace app
