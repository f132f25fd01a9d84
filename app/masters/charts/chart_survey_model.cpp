/*
 * Keeps two sides in step, each with the rows of a chart table and the lines of a survey table,
 * and writes a chosen line's number back into the chart. Open fills the vectors that the accessors
 * hand out. LineDblClick then changes a chart record and its row in memory together, so no reload
 * follows. ReadNames replaces the contents of both survey tables or puts the old ones back, and
 * calls Open in either case so that memory matches the tables again.
 */
#include "app/masters/charts/chart_survey_model.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "app/core/failure_message.h"
#include "app/core/table_csv.h"
#include "app/program/program.h"
#include "app/tables/make_table.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/file_path.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

using platform::Cp932String;

// Both arrays are indexed by TSurveySide and by the loops of ReadNames, so their order must match
// the enum: 0 accounts, 1 fund lines.
constexpr const char* kSurveyTables[] = {"CBumonbetu", "CBumonbetu2"};
constexpr const char* kSurveyFiles[] = {"CBumonbetu.CSV", "CBumonbetu2.CSV"};

// A null field stays empty instead of turning into 0, so an unset flag can be told from a stored
// 0.
TFlag SurveyFlagOf(const platform::TField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsInteger();
}

using TSavedRows = std::vector<std::vector<platform::TVariant>>;

// Takes each row's values by field position and leaves the table closed, ready for the import.
TSavedRows SaveRows(kura::TKuraTable& table) {
  TSavedRows rows;
  table.Open();
  for (table.First(); !table.Eof(); table.Next()) {
    std::vector<platform::TVariant> values;
    for (int i = 0; i < table.FieldCount(); ++i) values.push_back(table.Fields()[i]->Value());
    rows.push_back(std::move(values));
  }
  table.Close();
  return rows;
}

// Takes values back by position, so `rows` must come from SaveRows on the same table.
void RestoreRows(kura::TKuraTable& table, const TSavedRows& rows) {
  // An import that failed midway may leave a record half entered; it is dropped here so that it
  // cannot reach the table.
  if (table.State() == platform::dsEdit || table.State() == platform::dsInsert) table.Cancel();
  table.Close();
  table.EmptyTable();
  table.Open();
  for (const auto& values : rows) {
    table.Append();
    for (int i = 0; i < table.FieldCount() && i < static_cast<int>(values.size()); ++i)
      table.Fields()[i]->SetValue(values[i]);
    table.Post();
  }
  table.Close();
}

}  // namespace

bool ChartSurveyModel::Shown(const TProgram& program) {
  return program.Settings().ProductCode.bytes() == kProductCodeQ7K3;
}

void ChartSurveyModel::Open() {
  for (const TSurveySide side : {TSurveySide::Accounts, TSurveySide::FundLines}) {
    LoadAccounts(side);
    LoadLines(side);
  }
}

void ChartSurveyModel::LoadAccounts(TSurveySide side) {
  const bool fund = side == TSurveySide::FundLines;
  kura::TKuraTable chart;
  PointTable(chart, database_, fund ? "kamoku2" : "kamoku");
  chart.Open();
  std::vector<TSurveyAccount>& rows = accounts_[Index(side)];
  rows.clear();
  for (chart.First(); !chart.Eof(); chart.Next()) {
    TSurveyAccount row;
    // Only the fund chart is asked for `SNo`; an account's stays empty.
    if (fund) row.SNo = SurveyFlagOf(*chart.FieldByName("SNo"));
    row.code = chart.FieldByName("code")->AsString();
    row.name = chart.FieldByName(Cp932Name("科目名"))->AsString();
    row.FlgA = SurveyFlagOf(*chart.FieldByName("FlgA"));
    row.FlgI = SurveyFlagOf(*chart.FieldByName("FlgI"));
    rows.push_back(std::move(row));
  }
  chart.Close();
  // The grids' orders: accounts by code, fund lines by number.
  std::stable_sort(rows.begin(), rows.end(), [fund](const TSurveyAccount& a, const TSurveyAccount& b) {
    // Codes compare as bytes, not as numbers: "100" comes before "20". A fund line without a
    // number sorts as 0.
    return fund ? a.SNo.value_or(0) < b.SNo.value_or(0) : a.code.bytes() < b.code.bytes();
  });
  // The cursor survives a reload but is pulled back into range: with 3 rows, 5 becomes 2. An empty
  // list gives 0, which is then no valid row.
  int& row = account_rows_[Index(side)];
  row = std::clamp(row, 0, std::max(0, static_cast<int>(rows.size()) - 1));
}

void ChartSurveyModel::LoadLines(TSurveySide side) {
  std::vector<TChartSurveyLine>& lines = lines_[Index(side)];
  lines.clear();
  const char* table_name = kSurveyTables[Index(side)];
  // Without the table the side simply has no lines, the old ones having been cleared above.
  if (!TableExists("WWW", table_name)) return;
  kura::TKuraTable table;
  PointTable(table, "WWW", table_name);
  table.Open();
  for (table.First(); !table.Eof(); table.Next())
    lines.push_back({table.FieldByName("FlgI")->AsInteger(), table.FieldByName(Cp932Name("科目名"))->AsString()});
  table.Close();
  std::stable_sort(lines.begin(), lines.end(), [](const TChartSurveyLine& a, const TChartSurveyLine& b) { return a.FlgI < b.FlgI; });
}

// A row out of range is ignored and the cursor stays; on an empty list that is every row.
void ChartSurveyModel::SetAccountRow(TSurveySide side, int row) {
  if (row >= 0 && row < static_cast<int>(Accounts(side).size())) account_rows_[Index(side)] = row;
}

bool ChartSurveyModel::ReadNames() {
  std::array<std::string, 2> paths;
  for (int i = 0; i < 2; ++i) {
    // The name is appended as it is, so `ProgramDir` has to end with its separator.
    paths[i] = program_.Folders().ProgramDir + kSurveyFiles[i];
    // Found as the import finds it, whatever the case of the letters.
    const std::optional<std::string> resolved = platform::ResolveFilePath(paths[i]);
    // With the error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code error;
    if (!resolved || !std::filesystem::is_regular_file(*resolved, error)) {
      platform::ShowMessage(Cp932String::FromUtf8(
          "CBumonbetu.CSVまたはCBumonbetu2.CSVのファイルがありませんので、この処理は中断します。"));
      return false;
    }
  }
  std::array<kura::TKuraTable, 2> tables;
  std::array<TSavedRows, 2> saved;
  for (int i = 0; i < 2; ++i) {
    PointTable(tables[i], "WWW", kSurveyTables[i]);
    // Both tables are saved before either import starts, since a failure in the second must also
    // undo the first.
    saved[i] = SaveRows(tables[i]);
  }
  // Declared outside the try so that the handler knows which import failed: 0 restores the first
  // table alone, 1 restores both.
  int done = 0;
  try {
    for (; done < 2; ++done) ImportTableCsv(Cp932String(paths[done]), tables[done], 0);
  } catch (const std::exception& error) {
    // The first table was already refilled when the second file fails:
    // both go back to their lines, so the two sides never disagree.
    try {
      for (int i = 0; i <= std::min(done, 1); ++i) RestoreRows(tables[i], saved[i]);
    } catch (...) {
      // The import's failure is the one the user needs to see.
    }
    ShowFailure(error, {}, platform::TMsgDlgType::mtInformation);
    Open();
    return false;
  }
  Open();
  return true;
}

void ChartSurveyModel::LineDblClick(TSurveySide side, int line_row) {
  const std::vector<TChartSurveyLine>& lines = Lines(side);
  std::vector<TSurveyAccount>& rows = accounts_[Index(side)];
  // The test for empty rows protects `rows[row]` below, because the cursor is 0 even when there
  // are no accounts.
  if (line_row < 0 || line_row >= static_cast<int>(lines.size()) || rows.empty()) return;
  // A reference, so the increment at the end moves the stored cursor.
  int& row = account_rows_[Index(side)];
  const int flg_i = lines[line_row].FlgI;
  const bool fund = side == TSurveySide::FundLines;
  kura::TKuraTable chart;
  PointTable(chart, database_, fund ? "kamoku2" : "kamoku");
  chart.Open();
  // The chart is searched by the side's own key, `SNo` or `code`. A fund line without a number has
  // no key and is not looked up.
  const bool found = fund ? rows[row].SNo && chart.FindKey({platform::TVariant(*rows[row].SNo)})
                          : chart.FindKey({platform::TVariant(rows[row].code)});
  if (found) {
    chart.Edit();
    chart.FieldByName("FlgI")->SetAsInteger(flg_i);
    chart.Post();
    // Set only after Post, so a write that throws leaves the row in memory as it was.
    rows[row].FlgI = flg_i;
  }
  chart.Close();
  if (row + 1 < static_cast<int>(rows.size())) ++row;
}

}  // namespace app
