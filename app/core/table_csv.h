#pragma once
// Tables to and from CSV files (csv_text.h): the header line holds the
// fields' display labels, then one line per record. Numbers are written
// without quotes, every other value in quotes with its inner quotes doubled,
// so that every file written here reads back to the same rows.
//
// File names are the program's CP932 paths ("\" or "/" between folders).

#include "engine/components/kura_table.h"
#include "platform/data/data_set.h"
#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// Asks "同名のファイルがあります。上書をしてもよいですか？" (warning; Yes, No,
// Cancel) when the file exists and writes nothing unless the answer is Yes;
// then as ExportTableCsvNoPrompt.
void ExportTableCsv(platform::TDataSet& data_set, const Cp932String& file_name);

// Opens the dataset (an open one stays on its record), writes the header and
// the records from the current one to the end, and closes it. The file is
// written beside its place and renamed into it, so a failed export leaves an
// existing file as it was; failures raise EDatabaseError.
void ExportTableCsvNoPrompt(platform::TDataSet& data_set, const Cp932String& file_name);

// Reads the records after the header line into `table`, each value to the
// field at its position as text (from the second field when the first is an
// auto-increment field); a line with fewer values leaves the remaining fields
// as they were, and so does a comma at the end of a line (it gives no value).
// `key_count` 0 replaces every row by the file's lines in one transaction
// (or the caller's), so that a line refused half-way leaves the table whole;
// 1 to 3: a line whose first key_count values are a key of the table's
// current index edits that record, any other line is appended, or skipped
// when the table is filtered. Number fields take "1,234" as 1234; text is
// kept byte for byte. A missing file does nothing. The whole file is read
// and every value tried on its field before the table changes: a bad line
// (ECsvError) or a value a field refuses raises naming the line, with the
// table as it was.
void ImportTableCsv(const Cp932String& file_name, kura::TKuraTable& table, int key_count);

}  // namespace app
