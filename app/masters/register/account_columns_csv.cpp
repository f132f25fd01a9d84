/*
 * Carries the 21 numbered columns of the chart table to a CSV file and back. Export writes the
 * result of one query. Import first reads and checks the whole file into TCsvRow entries and only
 * then starts a transaction and edits the chart, so a bad value is found before the first write.
 * Skipped and unbalanced codes travel back in TAccountColumnsImport and become one message. The
 * two grid functions wrap this with the file choice and with closing and reopening the grid's
 * table.
 */
#include "app/masters/register/account_columns_csv.h"

#include <charconv>
#include <map>

#include "app/core/failure_message.h"
#include "app/core/csv_fault.h"
#include "app/core/csv_text.h"
#include "app/core/table_csv.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

constexpr int kColumnCount = 21;  // 00 to 20

// The whole text has to be the number: 12 passes, while 12a, 1.5, a leading space or plus sign and
// a number too large for int give nothing.
std::optional<int> WholeNumber(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Values has two layers of optional. An empty outer one leaves the field alone, an empty inner one
// clears it, and a number is stored. Line is kept for messages.
struct TCsvRow {
  int Line = 0;
  std::string Code;
  // By column number: nullopt when the file has no such column.
  std::vector<std::optional<std::optional<int>>> Values;
};

std::vector<TCsvRow> ReadRows(TAccountColumns kind, const std::string& path) {
  const std::string shown = Cp932String(path).ToUtf8();
  const std::vector<std::string> names = AccountColumnNames(kind);
  const std::vector<TCsvRecord> records = ReadCsvFileRecords(shown, ReadCsvFileText(path, shown));
  const std::string header_names = "code、科目名、" + names.front() + "～" + names.back();
  if (records.empty()) throw CsvEmptyFileFault(shown, header_names);
  const std::vector<std::string> header = records.front().Values;
  std::optional<std::size_t> code_at;
  std::map<int, std::size_t> column_at;
  // Columns are bound by name, so their order is free and other headers, such as the account name,
  // are ignored. A name that occurs twice binds to its last position.
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == "code") code_at = i;
    for (int k = 0; k < kColumnCount; ++k)
      if (header[i] == names[k]) column_at[k] = i;
  }
  // Only the code column is required; a numbered column that is absent stays untouched in the
  // chart.
  if (!code_at) throw CsvMissingColumnFault(shown, "code", header_names);
  const bool ratios = kind == TAccountColumns::AllocationRatios;
  std::vector<TCsvRow> rows;
  std::map<std::string, int> codes;  // code -> the line that holds it
  for (std::size_t r = 1; r < records.size(); ++r) {
    const TCsvRecord& record = records[r];
    const auto fault = [&](const std::string& column, const std::string& why) {
      return CsvLineFault(shown, record.Line, column, why);
    };
    TCsvRow row;
    row.Line = record.Line;
    // A record shorter than the header reads as if its missing cells were empty: that is a fault
    // for the code, but clears a numbered column.
    row.Code = *code_at < record.Values.size() ? record.Values[*code_at] : std::string();
    if (row.Code.empty()) throw fault("code", "値がありません。");
    // emplace keeps the first entry, so the message can name the line where the code already
    // stands.
    if (const auto [at, added] = codes.emplace(row.Code, record.Line); !added)
      throw CsvRepeatedKeyFault(shown, record.Line, "code", row.Code, at->second);
    row.Values.assign(kColumnCount, std::nullopt);
    for (const auto& [k, at] : column_at) {
      const std::string value_text = at < record.Values.size() ? record.Values[at] : std::string();
      if (value_text.empty()) {
        row.Values[k] = std::optional<int>();
        continue;
      }
      const std::optional<int> value = WholeNumber(value_text);
      // For ratios 100 passes and 101 does not; for marks 2 is already refused.
      const bool fits = value && (ratios ? *value >= 0 && *value <= 100 : *value == 0 || *value == 1);
      if (!fits)
        throw fault(names[k], CsvValueShown(value_text) +
                                  (ratios ? "は0から100までの整数ではありません。" : "は0か1ではありません。"));
      // A mark of 0 is no mark: stored empty, as the grid's toggle leaves it.
      row.Values[k] = !ratios && *value == 0 ? std::optional<int>() : value;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Expects rows already checked by ReadRows and runs inside the caller's transaction, so an
// exception midway is undone there.
void ApplyRows(TAccountColumns kind, const std::vector<TCsvRow>& rows, TAccountColumnsImport& result) {
  const bool ratios = kind == TAccountColumns::AllocationRatios;
  const std::vector<std::string> names = AccountColumnNames(kind);
  kura::TKuraTable chart;
  PointTable(chart, "AAA", "kamoku");
  // FindKey searches by the index fields, so the index has to be set to the code first.
  chart.SetIndexFieldNames("code");
  chart.Open();
  for (const TCsvRow& row : rows) {
    const bool found = chart.FindKey({platform::TVariant(Cp932String(row.Code))});
    platform::TField* flg_b = found ? chart.FieldByName("FlgB") : nullptr;
    // The test for found comes first, because flg_b is null when the account does not exist.
    if (!found || (ratios && (flg_b->IsNull() || flg_b->AsInteger() != 2))) {
      result.UnknownCodes.push_back(row.Code);
      continue;
    }
    chart.Edit();
    for (int k = 0; k < kColumnCount; ++k) {
      // A00 from a ratio file is ignored, since it is computed from the other columns below.
      if (!row.Values[k] || (ratios && k == 0)) continue;
      platform::TField* field = chart.FieldByName(names[k]);
      if (*row.Values[k])
        field->SetAsInteger(**row.Values[k]);
      else
        field->Clear();
    }
    if (ratios) {
      // Summed from the table's fields and not from the file, so columns the file lacks still
      // count: A01 read as 60 and a stored A02 of 40 give 100.
      int sum = 0;
      for (int k = 1; k < kColumnCount; ++k) {
        platform::TField* field = chart.FieldByName(names[k]);
        if (!field->IsNull()) sum += field->AsInteger();
      }
      chart.FieldByName("A00")->SetAsInteger(sum);
      // A sum of 90 is reported but posted all the same; a sum of 0 is not reported.
      if (sum != 0 && sum != 100) result.UnbalancedCodes.push_back(row.Code);
    }
    chart.Post();
  }
  chart.Close();
}

}  // namespace

// The position in the result is the column number, which ReadRows and ApplyRows rely on. Numbers
// below 10 get a zero: 7 becomes B07 or A07.
std::vector<std::string> AccountColumnNames(TAccountColumns kind) {
  const char letter = kind == TAccountColumns::DisplayMarks ? 'B' : 'A';
  std::vector<std::string> names;
  for (int k = 0; k < kColumnCount; ++k)
    names.push_back(std::string(1, letter) + (k < 10 ? "0" : "") + std::to_string(k));
  return names;
}

void ExportAccountColumnsCsv(TAccountColumns kind, const Cp932String& file_name) {
  std::string sql = "SELECT code, " + Cp932Name("科目名");
  for (const std::string& name : AccountColumnNames(kind)) sql += ", " + name;
  sql += " FROM kamoku";
  if (kind == TAccountColumns::AllocationRatios) sql += " WHERE FlgB = 2";
  sql += " ORDER BY code";
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL(sql);
  ExportTableCsv(query, file_name);
  query.Close();
}

TAccountColumnsImport ImportAccountColumnsCsv(kura::TKuraDatabase& data_folder, TAccountColumns kind,
                                              const Cp932String& file_name) {
  // Read before the transaction starts, so a fault in the file leaves nothing to roll back.
  const std::vector<TCsvRow> rows = ReadRows(kind, file_name.bytes());
  TAccountColumnsImport result;
  data_folder.StartTransaction();
  try {
    ApplyRows(kind, rows, result);
    data_folder.Commit();
  } catch (...) {
    data_folder.Rollback();
    throw;
  }
  return result;
}

// The text is put together as CP932 bytes: the captions are converted, while the codes are CP932
// already. Each list with entries gives its caption and then one code per line; an empty list adds
// nothing.
Cp932String AccountColumnsImportReport(const TAccountColumnsImport& result) {
  std::string text;
  const auto list = [&text](const char* caption, const std::vector<std::string>& codes) {
    if (codes.empty()) return;
    if (!text.empty()) text += "\r\n";
    text += Cp932String::FromUtf8(caption).bytes();
    for (const std::string& code : codes) text += "\r\n" + code;
  };
  list("科目表にない科目コードは読み込みませんでした。", result.UnknownCodes);
  list("合計が１００％にならない科目があります。", result.UnbalancedCodes);
  return Cp932String(text);
}

void ExportAccountColumnsFromGrid(TAccountColumns kind, const TCsvFileChooser& choose,
                                  const std::function<void()>& close, const std::function<void()>& reopen) {
  if (!choose) return;
  const std::optional<Cp932String> file = choose(true, Cp932String::FromUtf8(kAccountColumnsCsvName));
  if (!file) return;
  // The table is closed only after a file was chosen, so cancelling leaves the grid alone.
  close();
  try {
    ExportAccountColumnsCsv(kind, *file);
  } catch (...) {
    reopen();
    throw;
  }
  reopen();
}

void ImportAccountColumnsIntoGrid(kura::TKuraDatabase& data_folder, TAccountColumns kind,
                                  const TCsvFileChooser& choose, const std::function<void()>& close,
                                  const std::function<void()>& reopen) {
  if (!choose) return;
  const std::optional<Cp932String> file = choose(false, Cp932String::FromUtf8(kAccountColumnsCsvName));
  if (!file) return;
  close();
  TAccountColumnsImport result;
  try {
    result = ImportAccountColumnsCsv(data_folder, kind, *file);
  } catch (const std::exception& error) {
    // Reopened before the message, so the grid has its rows back while the user reads why the
    // import stopped.
    reopen();
    ShowFailure(error, Cp932String::FromUtf8("CSV入力を中断しました。"), platform::TMsgDlgType::mtInformation);
    return;
  }
  reopen();
  const Cp932String report = AccountColumnsImportReport(result);
  if (!report.empty()) platform::ShowMessage(report);
}

}  // namespace app
