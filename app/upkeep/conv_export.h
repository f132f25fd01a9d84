#pragma once
// The conversion export: the books of the fiscal year, with the department
// data and the lasting user data of the work folder, as thirteen CSV files
// "Conv<table>.CSV" in the folder "Conv" of the program folder, for the
// newer generation's converter. Only the listed columns of each table are
// written, in the table's key order, through the table CSV writer; the
// descriptions of the journal and the templates are cleaned for the file
// while the stored rows keep their text.

#include <string>
#include <vector>

#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

struct TConvFile {
  const char* Table;     // the source table; the file is "Conv" + Table + ".CSV"
  const char* Database;  // "AAA" the data folder, "WWW" the work folder
  std::vector<const char*> Columns;  // UTF-8
  std::vector<const char*> Key;  // the table's primary key: the rows' order
  bool CleanDescriptions = false;  // tekiyou1 and tekiyou2
  bool FundChart = false;  // left out under the sibling products without fund statements
};

// The thirteen files in the order they are written.
extern const std::vector<TConvFile> kConvFiles;

// A description as the file holds it: half-width blanks and commas removed,
// the half-width middle dot "･" made the full-width "・", and cut to 40
// bytes on a character boundary (a 40th byte that starts a double-byte
// character goes). Walks from the start, so a trail byte is never taken for
// one of those characters.
Cp932String CleanConvDescription(const Cp932String& text);

// Writes the files into `program_dir` (an operating-system path ending in
// '/') + "Conv/", which is made when missing; files of an earlier run are
// replaced without a question. `product_code` decides whether the fund
// charts are written. Errors of a table or of the writer propagate; the
// files written before stay.
void ExportConversionFiles(const std::string& program_dir, const Cp932String& product_code);

}  // namespace app
