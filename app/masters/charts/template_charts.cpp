/*
 * Turns the CP932 CSV texts of a template into typed rows and writes those rows as tables into a
 * numbered folder. Reading comes whole before writing, so a text that does not read throws before
 * that template's folder or tables are made. Writing goes in two stages: a script creates the
 * tables, then the rows follow in one transaction on a temporary database name. The installer
 * takes the templates in list order, skips a folder that already holds one of the tables, and
 * after a failed write deletes the tables at hand before it passes the exception on.
 */
#include "app/masters/charts/template_charts.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <optional>

#include "app/core/csv_fault.h"
#include "app/core/csv_text.h"
#include "app/tables/data_folder_tables.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

using platform::Cp932String;

// The tables of a template folder, as the department register reads them.
constexpr const char* kTemplateTables[] = {"kamoku", "kamoku2", "Hojokamoku"};

// One CSV file bound by its header: the value of a field on a record.
class TTemplateCsv {
 public:
  // `file` serves the messages alone; the content comes from `text`.
  TTemplateCsv(std::string file, std::string_view text) : file_(std::move(file)) {
    try {
      records_ = ReadCsvRecords(text);
    } catch (const ECsvError& error) {
      throw CsvReadFault(file_, error);
    }
    if (records_.empty()) throw CsvFileFault(file_, "は空です。1行目に項目名の行が要ります。");
    // This must be a copy: the erase below destroys the front record that owns these values.
    const std::vector<std::string> header = records_.front().Values;
    records_.erase(records_.begin());
    // A field name that stands twice binds to its last column, as the later assignment overwrites
    // the earlier position.
    for (std::size_t i = 0; i < header.size(); ++i) columns_[header[i]] = i;
  }

  const std::vector<TCsvRecord>& Records() const { return records_; }

  // The value of `field` (UTF-8 name) on `record`; empty when the line
  // stops short. A field the header lacks is an error when `required`.
  std::string Text(const TCsvRecord& record, const char* field, bool required = false) const {
    const auto found = columns_.find(Cp932Name(field));
    if (found == columns_.end()) {
      if (required) throw CsvFileFault(file_, std::string("の1行目（項目名の行）に「") + field + "」の列がありません。");
      return {};
    }
    return found->second < record.Values.size() ? record.Values[found->second] : std::string();
  }

  // A missing column and an empty value both give an empty flag, since Text is asked without
  // `required`.
  TFlag Number(const TCsvRecord& record, const char* field) const {
    const std::string text = Text(record, field);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must take up the whole text: for "1.5" from_chars stops at the point, so `end`
    // falls short and the value is refused. A number too large for int comes back through `error`.
    if (error != std::errc() || end != text.data() + text.size())
      throw CsvLineFault(file_, record.Line, field, CsvValueShown(text) + "は整数ではありません。");
    return value;
  }

  TFlagsAJ Flags(const TCsvRecord& record) const {
    TFlagsAJ flags{};
    for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = Number(record, kFlagNamesAJ[i]);
    return flags;
  }

 private:
  std::string file_;
  std::vector<TCsvRecord> records_;
  std::map<std::string, std::size_t> columns_;  // CP932 field name -> position
};

// An empty flag is not assigned at all, which keeps it apart from a stored 0.
void SetFlag(kura::TKuraTable& table, const char* field, const TFlag& value) {
  if (value) table.FieldByName(field)->SetAsInteger(*value);
}

// Position i pairs with kFlagNamesAJ[i], the same pairing the reader's Flags uses; the two must
// change together.
void SetFlags(kura::TKuraTable& table, const TFlagsAJ& flags) {
  for (std::size_t i = 0; i < flags.size(); ++i) SetFlag(table, kFlagNamesAJ[i], flags[i]);
}

// The template folder as a database of its own for the length of one
// installation, so that its rows go in as one transaction.
constexpr char kTemplateDatabase[] = "TEMPLATECHART";

// Needs the database named kTemplateDatabase open with its transaction started, because the tables
// are addressed by that name and not by their directory.
void WriteTemplateRows(const TTemplateChart& chart) {
  const std::string folder = kTemplateDatabase;
  kura::TKuraTable table;
  PointTable(table, folder, "kamoku");
  table.Open();
  for (const TKamokuRow& row : chart.accounts) {
    table.Append();
    table.FieldByName("code")->SetAsString(row.code);
    table.FieldByName(Cp932Name("科目名"))->SetAsString(row.name);
    SetFlags(table, row.flags);
    table.Post();
  }
  table.Close();
  PointTable(table, folder, "kamoku2");
  table.Open();
  for (const TKamoku2Row& row : chart.fund_lines) {
    table.Append();
    SetFlag(table, "SNo", row.SNo);
    table.FieldByName("code")->SetAsString(row.code);
    table.FieldByName(Cp932Name("科目名"))->SetAsString(row.name);
    SetFlags(table, row.flags);
    table.Post();
  }
  table.Close();
  PointTable(table, folder, "Hojokamoku");
  table.Open();
  for (const THojokamokuRow& row : chart.sub_accounts) {
    table.Append();
    table.FieldByName("kamoku_CD")->SetAsString(row.kamoku_CD);
    table.FieldByName("hojo_CD")->SetAsString(row.hojo_CD);
    table.FieldByName(Cp932Name("補助科目名"))->SetAsString(row.name);
    table.Post();
  }
  table.Close();
}

void WriteTemplateChart(const std::string& folder, const TTemplateChart& chart) {
  // The engine makes no table inside a transaction: the tables first.
  RunScript(folder, MakeTableAScriptFor({"kamoku", "kamoku2", "hojokamoku"}));
  kura::TKuraDatabase database;
  database.SetSessionName("BBB");
  database.SetDatabaseName(kTemplateDatabase);
  database.SetDirectory(folder);
  database.Open();
  database.StartTransaction();
  try {
    WriteTemplateRows(chart);
    database.Commit();
  } catch (...) {
    // Commit stands inside the try as well, so Rollback is asked for only while a transaction is
    // still open.
    if (database.InTransaction()) database.Rollback();
    // Closed before the exception goes on, because the installer then deletes tables in this
    // folder.
    database.Close();
    throw;
  }
  database.Close();
}

bool HoldsAnyTemplateTable(const std::string& folder) {
  for (const char* table : kTemplateTables)
    if (TableExists(folder, table)) return true;
  return false;
}

}  // namespace

TTemplateChart ReadTemplateChart(const TShippedTemplateChart& shipped) {
  const std::string data = "Data" + std::to_string(shipped.number) + "/";
  TTemplateChart chart;
  const TTemplateCsv accounts(data + "kamoku.CSV", shipped.accounts);
  for (const TCsvRecord& record : accounts.Records()) {
    TKamokuRow row;
    row.code = Cp932String(accounts.Text(record, "code", true));
    row.name = Cp932String(accounts.Text(record, "科目名", true));
    row.flags = accounts.Flags(record);
    chart.accounts.push_back(row);
  }
  const TTemplateCsv fund_lines(data + "kamoku2.CSV", shipped.fund_lines);
  for (const TCsvRecord& record : fund_lines.Records()) {
    TKamoku2Row row;
    // The result is dropped on purpose: the call throws when the column is missing, which Number
    // alone would turn into an empty flag. An empty value on a line still passes.
    fund_lines.Text(record, "SNo", true);
    row.SNo = fund_lines.Number(record, "SNo");
    row.code = Cp932String(fund_lines.Text(record, "code", true));
    row.name = Cp932String(fund_lines.Text(record, "科目名", true));
    row.flags = fund_lines.Flags(record);
    chart.fund_lines.push_back(row);
  }
  const TTemplateCsv sub_accounts(data + "hojokamoku.CSV", shipped.sub_accounts);
  for (const TCsvRecord& record : sub_accounts.Records()) {
    THojokamokuRow row;
    row.kamoku_CD = Cp932String(sub_accounts.Text(record, "kamoku_CD", true));
    row.hojo_CD = Cp932String(sub_accounts.Text(record, "hojo_CD", true));
    row.name = Cp932String(sub_accounts.Text(record, "補助科目名", true));
    chart.sub_accounts.push_back(row);
  }
  return chart;
}

std::vector<int> InstallTemplateCharts(const std::string& program_dir) {
  std::vector<int> installed;
  for (const TShippedTemplateChart& shipped : ShippedTemplateCharts()) {
    const std::string folder = TemplateChartFolder(program_dir, shipped.number);
    std::error_code error;
    // Noted before anything is created, since it decides whether the cleanup may remove the whole
    // folder or just the tables.
    const bool made = !std::filesystem::exists(folder, error);
    if (!made && HoldsAnyTemplateTable(folder)) continue;
    const TTemplateChart chart = ReadTemplateChart(shipped);
    std::filesystem::create_directories(folder);
    try {
      WriteTemplateChart(folder, chart);
    } catch (...) {
      // The check above found none of these tables, so those present now come from this call.
      for (const char* table : kTemplateTables) {
        try {
          if (TableExists(folder, table)) DeleteTable(folder, table);
        } catch (...) {
          // The failure being raised says what went wrong; a table left
          // behind only keeps the next start from laying this template.
        }
      }
      // The error_code overload keeps a failed removal from throwing in place of the exception
      // raised below.
      if (made) std::filesystem::remove_all(folder, error);
      throw;
    }
    // Templates laid in earlier rounds stay when a later one throws, but their numbers are then
    // not returned.
    installed.push_back(shipped.number);
  }
  return installed;
}

}  // namespace app
