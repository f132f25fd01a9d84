#include "app/core/table_csv.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/csv_text.h"
#include "app/core/file_replace.h"
#include "app/core/field_text.h"
#include "engine/components/kura_database.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/os/file_path.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::TField;

// At most this many values of a line are used.
constexpr std::size_t kMaxCsvValues = 1001;

std::string FileMessageName(const Cp932String& file_name) {
  return "CSVファイル '" + MessageName(file_name.bytes()) + "'";
}

fs::path CsvPath(const Cp932String& file_name) {
  const std::optional<std::string> path = platform::ResolveFilePath(file_name.bytes());
  if (!path) platform::DatabaseError(FileMessageName(file_name) + " の名前が正しくありません");
  return fs::path(*path);
}

std::string CsvLine(platform::TDataSet& data_set, bool header) {
  std::string line;
  for (int i = 0; i < data_set.FieldCount(); ++i) {
    const TField& field = *data_set.Fields()[i];
    if (i > 0) line += ',';
    if (header) {
      line += CsvQuoted(field.DisplayLabel());
    } else if (IsCsvNumberField(field)) {
      line += field.AsString().bytes();
    } else {
      line += CsvQuoted(field.AsString().bytes());
    }
  }
  return line + "\r\n";
}

// Writes `text` beside `path` and renames it into place: the file is either
// as it was or the whole new text.
void WriteWhole(const fs::path& path, const std::string& text, const Cp932String& file_name) {
  if (const int error = ReplaceFileContents(path.string(), text); error != 0)
    platform::DatabaseError(FileMessageName(file_name) + " を書けません: " + std::generic_category().message(error));
}

std::string ReadWhole(const fs::path& path, const Cp932String& file_name) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad() || !in.eof()) platform::DatabaseError(FileMessageName(file_name) + " を読めません");
  return text;
}

// The first field a line's values go to: an auto-increment field numbers
// the records itself.
int FirstAssignedField(kura::TKuraTable& table) {
  return table.FieldCount() > 0 && table.Fields()[0]->DataType() == platform::ftAutoInc ? 1 : 0;
}

// A comma at the end of a line gives no value: the field it would reach is
// left as it is.
void AssignValues(kura::TKuraTable& table, const TCsvRecord& record) {
  const std::vector<std::string>& values = record.Values;
  const std::size_t given = values.size() - (record.EndsWithComma ? 1 : 0);
  const std::size_t count = std::min({given, kMaxCsvValues, static_cast<std::size_t>(table.FieldCount())});
  for (std::size_t j = static_cast<std::size_t>(FirstAssignedField(table)); j < count; ++j)
    AssignFieldText(*table.Fields()[static_cast<int>(j)], Cp932String(values[j]));
}

// The key of a line: its first `keys` values, read as the index's fields
// read them.
std::vector<platform::TVariant> LineKey(kura::TKuraTable& table, const std::vector<std::string>& values,
                                        int keys) {
  std::vector<platform::TVariant> key;
  for (int i = 0; i < keys && i < static_cast<int>(values.size()); ++i) {
    const Cp932String value(values[i]);
    TField* field = i < table.IndexFieldCount() ? table.GetIndexField(i) : nullptr;
    key.emplace_back(field != nullptr ? FieldInputText(*field, value) : value);
  }
  return key;
}

[[noreturn]] void LineError(const Cp932String& file_name, int line, const std::exception& cause) {
  platform::DatabaseError(FileMessageName(file_name) + " の " + std::to_string(line) + " 行目: " +
                          cause.what());
}

// Key count 0: the table's rows replaced by the file's in one transaction
// (or in the caller's), so that a line the table refuses half-way, such as
// a key given twice, leaves the table as it was.
void ReplaceAllRows(const Cp932String& file_name, kura::TKuraTable& table, const std::vector<TCsvRecord>& records) {
  kura::TKuraDatabase* database = table.Database();
  const bool own = database != nullptr && !database->InTransaction();
  if (own) database->StartTransaction();
  int line = 0;
  try {
    while (!table.IsEmpty()) {
      table.First();
      table.Delete();
    }
    for (const TCsvRecord& record : records) {
      line = record.Line;
      table.Append();
      AssignValues(table, record);
      table.Post();
    }
    if (own) database->Commit();
  } catch (const std::exception& bad) {
    CancelPendingChange(table);
    if (own && database->InTransaction()) database->Rollback();
    if (line == 0) throw;
    LineError(file_name, line, bad);
  }
}

}  // namespace

void ExportTableCsv(platform::TDataSet& data_set, const Cp932String& file_name) {
  std::error_code error;
  if (fs::exists(CsvPath(file_name), error)) {
    const platform::TModalResult answer =
        platform::MessageDlg(Cp932String::FromUtf8("同名のファイルがあります。上書をしてもよいですか？"),
                             platform::TMsgDlgType::mtWarning, platform::mbYesNoCancel);
    if (answer != platform::mrYes) return;
  }
  ExportTableCsvNoPrompt(data_set, file_name);
}

void ExportTableCsvNoPrompt(platform::TDataSet& data_set, const Cp932String& file_name) {
  const fs::path path = CsvPath(file_name);
  data_set.Open();
  std::string text = CsvLine(data_set, true);
  for (; !data_set.Eof(); data_set.Next()) text += CsvLine(data_set, false);
  WriteWhole(path, text, file_name);
  data_set.Close();
}

void ImportTableCsv(const Cp932String& file_name, kura::TKuraTable& table, int key_count) {
  const std::optional<std::string> resolved = platform::ResolveFilePath(file_name.bytes());
  std::error_code error;
  if (!resolved || !fs::is_regular_file(*resolved, error)) return;
  std::vector<TCsvRecord> records;
  try {
    records = ReadCsvRecords(ReadWhole(*resolved, file_name));
  } catch (const ECsvError& bad) {
    platform::DatabaseError(FileMessageName(file_name) + ": " + bad.what());
  }
  if (!records.empty()) records.erase(records.begin());  // the header

  table.Open();
  // Every value is tried on its field first, so that a value a field
  // refuses stops the import before the table is emptied or changed.
  for (const TCsvRecord& record : records) {
    try {
      table.Append();
      AssignValues(table, record);
      table.Cancel();
    } catch (const std::exception& bad) {
      CancelPendingChange(table);
      LineError(file_name, record.Line, bad);
    }
  }

  const int keys = std::clamp(key_count, 0, 3);
  if (keys == 0) {
    ReplaceAllRows(file_name, table, records);
    table.Close();
    return;
  }
  for (const TCsvRecord& record : records) {
    try {
      if (keys == 0) {
        table.Append();
      } else if (table.FindKey(LineKey(table, record.Values, keys))) {
        table.Edit();
      } else if (table.Filtered()) {
        continue;  // a filtered table takes only the records it shows
      } else {
        table.Append();
      }
      AssignValues(table, record);
      table.Post();
    } catch (const std::exception& bad) {
      CancelPendingChange(table);
      LineError(file_name, record.Line, bad);
    }
  }
  table.Close();
}

}  // namespace app
