#pragma once
// The CSV form of a grid export: CP932 text, one record a line, lines ended
// by CR LF, fields separated by "," and each enclosed in double quotes with
// inner quotes doubled.
// Quoting and the file's replacement are the program's shared CSV and file
// routines of app/core; what is here is the grid's own line form.

#include <string>
#include <vector>

#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// One exported line: its fields in order. A line whose first field does not
// come from the grid's first column starts with a lone "," (an empty first
// field without quotes), as the grid's first column is hidden.
struct TExportLine {
  bool LeadingSeparator = false;
  std::vector<Cp932String> Fields;
  // Beside Fields in a record line: whether the field is a text field of
  // the book (a code such as 10110 is one); the CSV form does not show it.
  std::vector<bool> FromText{};
};

// Drops blanks and control characters (bytes up to " ") at both ends. Such
// bytes are never the trail byte of a double-byte character.
Cp932String TrimCsvCell(const Cp932String& text);
// The same, keeping the text's own bytes where nothing is dropped.
Cp932String TrimCsvCell(Cp932String&& text);

// The field in double quotes, every inner double quote doubled.
std::string QuoteCsvField(const Cp932String& field);

// The line's bytes without its line end.
std::string CsvLineText(const TExportLine& line);
// The same, appended to `out`.
void AppendCsvLineText(std::string& out, const TExportLine& line);

// Writes the lines, each ended by CR LF, to `path`: into a new file beside
// it that then replaces it, so that a failed write leaves whatever was
// there. Returns 0 or the errno of the failure.
int WriteCsvLines(const std::string& path, const std::vector<TExportLine>& lines);

}  // namespace app
