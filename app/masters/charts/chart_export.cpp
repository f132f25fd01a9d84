/*
 * Runs a fixed query for the chosen grid and hands its rows to the caller's exporter as a titled
 * sheet. SourceOf picks the sheet name, SQL and columns; ExportChartGrid opens the query, attaches
 * it to the exporter for the length of one CopyExcel call and detaches it again. The exporter
 * outlives the query, so it must not keep the link on any way out.
 */
#include "app/masters/charts/chart_export.h"

#include <vector>

#include "app/controls/lib_x_grid_model.h"
#include "engine/components/kura_query.h"
#include "platform/data/data_source.h"

namespace app {

namespace {

using platform::Cp932String;

struct TChartGridSource {
  const char* sheet;
  const char* sql;
  // Field and title of the columns exported, in order; the query may hold
  // more (the engine orders only by selected columns).
  std::vector<std::pair<const char*, const char*>> columns;
};

// Every column listed must also be in that grid's SELECT, under the same field name.
TChartGridSource SourceOf(TChartGrid grid) {
  switch (grid) {
    case TChartGrid::Accounts:
      return {"勘定科目",
              "Select code, 科目名, FlgA, FlgB, FlgC, FlgE, FlgD, FlgG, FlgH, FlgF From kamoku Order By code",
              {{"code", "科目ｺｰﾄﾞ"}, {"科目名", "科目名"}, {"FlgA", "FlgA"}, {"FlgB", "FlgB"}, {"FlgC", "FlgC"},
               {"FlgE", "小科目"}, {"FlgD", "補助科目"}, {"FlgG", "FlgG"}, {"FlgH", "FlgH"}, {"FlgF", "消費税"}}};
    case TChartGrid::FundLines:
      return {"資金収支の科目",
              "Select SNo, code, 科目名, FlgA, FlgB, FlgC, FlgE, FlgG, FlgH From kamoku2 Order By SNo",
              {{"SNo", "連番"}, {"code", "科目ｺｰﾄﾞ"}, {"科目名", "科目名"}, {"FlgA", "FlgA"}, {"FlgB", "FlgB"},
               {"FlgC", "FlgC"}, {"FlgE", "小科目"}, {"FlgG", "FlgG"}, {"FlgH", "FlgH"}}};
    case TChartGrid::SurveyAccounts:
      return {"基礎調査勘定科目",
              "Select code, 科目名, FlgA, FlgI From kamoku Order By code",
              {{"code", "科目ｺｰﾄﾞ"}, {"科目名", "科目名"}, {"FlgA", "FlgA"}, {"FlgI", "FlgI"}}};
    case TChartGrid::SurveyFundLines:
      break;
  }
  // Reached through the break, so the function returns on every path. SNo is selected for the
  // ordering alone and is not among the exported columns.
  return {"基礎調査資金科目",
          "Select code, 科目名, FlgA, FlgI, SNo From kamoku2 Order By SNo",
          {{"code", "科目ｺｰﾄﾞ"}, {"科目名", "科目名"}, {"FlgA", "FlgA"}, {"FlgI", "FlgI"}}};
}

}  // namespace

bool ExportChartGrid(const std::string& database, TChartGrid grid, TLibXGridModel& exporter) {
  const TChartGridSource source = SourceOf(grid);
  kura::TKuraQuery rows;
  rows.SetSessionName("BBB");
  rows.SetDatabaseName(database);
  rows.SetSQL(Cp932String::FromUtf8(source.sql).bytes());
  rows.Open();
  // Local to this call, like the query behind it: the exporter holds its address until
  // SetDataSource(nullptr).
  platform::TDataSource link(&rows);
  std::vector<TGridColumn> columns;
  for (const auto& [field, title] : source.columns)
    columns.push_back({Cp932String::FromUtf8(field).bytes(), Cp932String::FromUtf8(title), 64});
  exporter.Rows().SetDataSource(&link);
  exporter.Rows().SetColumns(std::move(columns));
  exporter.SheetName = Cp932String::FromUtf8(source.sheet);
  bool exported = false;
  try {
    exported = exporter.CopyExcel();
  } catch (...) {
    // Detaches before the exception leaves, because unwinding destroys link and rows while the
    // exporter lives on.
    exporter.Rows().SetDataSource(nullptr);
    throw;
  }
  exporter.Rows().SetDataSource(nullptr);
  rows.Close();
  return exported;
}

}  // namespace app
