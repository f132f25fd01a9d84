/*
 * Prepares the survey figures and hands them to three grids and to a preview callback. The
 * constructor only configures the queries; FormShow has to run before grids or prints are used,
 * because it rebuilds the totals, loads the name and titles, opens the queries and then enables
 * printing. Each print packs the loaded name and titles into a TSurveyPage for the callback.
 * FormClose closes the queries and the data module's heading tables, and the destructor calls it
 * as well.
 */
#include "app/statements/survey/survey_model.h"

#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/ledgers/departments/dept_columns_text.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"

namespace app {

using platform::Cp932String;

namespace {

// Selects the line's name, number and total, then the twenty department amounts and the flags.
// `table` and `condition` are pasted into the text unescaped, so pass constants only.
std::string SurveyGridSql(const char* table, const char* condition) {
  std::string sql = Cp932String::FromUtf8("SELECT 科目名, FlgI, 部門合計").bytes();
  for (int k = 1; k <= 20; ++k) sql += ", " + DeptAmountField("部門", k);
  return sql + ", FlgA, FlgB, FlgC FROM " + table + " WHERE " + condition + " ORDER BY FlgI";
}

}  // namespace

// Members are destroyed in reverse order, so the sources go first, while the queries they point to
// still exist. Keep `queries` declared above `sources`.
struct SurveyModel::TGrids {
  std::array<kura::TKuraQuery, kTabCount> queries;
  std::array<platform::TDataSource, kTabCount> sources;
};

const char* SurveyModel::TabCaption(int tab) {
  static const char* const captions[kTabCount] = {"貸借対照表", "消費収支計算書", "資金収支計算書"};
  return captions[tab];
}

SurveyModel::SurveyModel(TProgram& program, TPreview preview)
    : program_(program), preview_(std::move(preview)), grids_(std::make_unique<TGrids>()) {
  const char* names[kTabCount] = {"WTable1", "WTable2", "WTable3"};
  const std::string sql[kTabCount] = {SurveyGridSql("CBumonbetu", "FlgI>=28"),
                                      SurveyGridSql("CBumonbetu", "FlgI<=27"),
                                      SurveyGridSql("CBumonbetu2", "FlgI>=0")};
  for (int tab = 0; tab < kTabCount; ++tab) {
    kura::TKuraQuery& query = grids_->queries[tab];
    query.SetName(names[tab]);
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
    query.SetSQL(sql[tab]);
    grids_->sources[tab].SetDataSet(&query);
  }
}

// A negative tab turns into a huge index in the cast, so at() throws for it just as for a tab of 3
// or more.
kura::TKuraQuery& SurveyModel::Query(int tab) { return grids_->queries.at(static_cast<std::size_t>(tab)); }
platform::TDataSource& SurveyModel::Source(int tab) { return grids_->sources.at(static_cast<std::size_t>(tab)); }

SurveyModel::~SurveyModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing on the way out must not throw; nothing is left to write.
  }
}

void SurveyModel::FormShow() {
  TDM& dm = program_.DM();
  if (!dm.DispHead->Active()) dm.DispHead->Open();
  // The survey pages show the period in the era form whatever the display
  // mode; the program's own mode stays as it is.
  dm.SetHeadDateFormats(1, 0, program_.Settings().ProductCode);

  if (!dm.HeadM->Active()) dm.HeadM->Open();
  dm.HeadM->First();
  // With no heading record or no such field the name is built from an empty string, and the pages
  // still print.
  const platform::TField* name = dm.HeadM->IsEmpty() ? nullptr : dm.HeadM->FindField(Cp932String::FromUtf8("法人名").bytes());
  corporation_name_ = SurveyCorporationName(name != nullptr ? name->AsString() : Cp932String());

  // Clearing first matters on a second showing: with fewer departments, old titles would otherwise
  // remain in the unused columns.
  titles_.fill(Cp932String());
  BuildSurveyTotals(dm);
  const TDeptColumns& columns = program_.Department().Columns;
  // The count includes the total column, so a count of 4 fills titles 1 to 3. Index 0 stays empty,
  // and the cap of 20 keeps k inside the array of 21.
  for (int k = 1; k <= columns.DeptColumnCountWithTotal - 1 && k <= 20; ++k) titles_[k] = columns.DeptColumns[k][1];
  // Reopening after BuildSurveyTotals makes the grids read the new sums, even when they were
  // already open.
  for (kura::TKuraQuery& query : grids_->queries) {
    query.Close();
    query.Open();
  }
  print_enabled_ = true;
}

void SurveyModel::FormClose() {
  for (kura::TKuraQuery& query : grids_->queries) query.Close();
  TDM& dm = program_.DM();
  if (dm.HeadM->Active()) dm.HeadM->Close();
  if (dm.DispHead->Active()) dm.DispHead->Close();
}

int SurveyModel::PageCount() const { return SurveyPageCount(program_.Department().Columns.DeptColumnCountWithTotal); }

TSurveyPage SurveyModel::PageOf(TSurveyStatement statement, int page) const {
  TSurveyPage result;
  result.Statement = statement;
  result.Page = page;
  result.CorporationName = corporation_name_;
  result.ColumnTitles = titles_;
  return result;
}

void SurveyModel::PrintPages(TSurveyStatement statement, QWidget* owner) {
  if (!print_enabled_) return;
  for (int page = 0; page < PageCount(); ++page) preview_(PageOf(statement, page), owner);
}

// One page whatever the number of departments, since this statement prints totals only.
void SurveyModel::Button7Click(QWidget* owner) {
  if (!print_enabled_) return;
  preview_(PageOf(TSurveyStatement::BalanceSheet, 0), owner);
}

}  // namespace app
