/*
 * Trims cell text, builds quoted CSV records and writes them to a file. AppendCsvLineText forms
 * each record, both for CsvLineText and for WriteCsvLines, which gathers the whole export in
 * memory before a single call replaces the file.
 */
#include "app/controls/grid_csv.h"

#include <cerrno>
#include <string>

#include "app/core/csv_text.h"
#include "app/core/file_replace.h"

namespace app {

Cp932String TrimCsvCell(const Cp932String& text) {
  const std::string& bytes = text.bytes();
  // The casts matter where char is signed: a CP932 byte from 0x80 up would be negative there and
  // be cut as a blank.
  std::size_t begin = 0;
  std::size_t end = bytes.size();
  while (begin < end && static_cast<unsigned char>(bytes[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(bytes[end - 1]) <= ' ') --end;
  return Cp932String(bytes.substr(begin, end - begin));
}

Cp932String TrimCsvCell(Cp932String&& text) {
  const std::string& bytes = text.bytes();
  const bool trimmed = !bytes.empty() && (static_cast<unsigned char>(bytes.front()) <= ' ' ||
                                          static_cast<unsigned char>(bytes.back()) <= ' ');
  return trimmed ? TrimCsvCell(static_cast<const Cp932String&>(text)) : std::move(text);
}

std::string QuoteCsvField(const Cp932String& field) { return CsvQuoted(field.bytes()); }

std::string CsvLineText(const TExportLine& line) {
  std::string text;
  AppendCsvLineText(text, line);
  return text;
}

void AppendCsvLineText(std::string& out, const TExportLine& line) {
  // Fields a and b give ,"a","b" when this starts true and "a","b" when it starts false.
  bool separator = line.LeadingSeparator;
  for (const Cp932String& field : line.Fields) {
    if (separator) out += ',';
    AppendCsvQuoted(out, field.bytes());
    separator = true;
  }
  // Without fields the loop writes nothing, so the leading comma is added here.
  if (line.Fields.empty() && line.LeadingSeparator) out += ',';
}

int WriteCsvLines(const std::string& path, const std::vector<TExportLine>& lines) {
  if (path.empty()) return ENOENT;
  std::string bytes;
  for (const TExportLine& line : lines) {
    AppendCsvLineText(bytes, line);
    bytes += "\r\n";
  }
  return ReplaceFileContents(path, bytes);
}

}  // namespace app
