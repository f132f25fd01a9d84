#pragma once
// A CSV file the user can mend is told as such: which file, which line and
// which column, and what is wrong there, in Japanese. A bad file is never a
// program fault to report to the maker.

#include <string>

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

// A value of the file (CP932 bytes) as the message shows it: 「10100」,
// 「（空欄）」 for an empty one.
std::string CsvValueShown(const std::string& value);

}  // namespace app
