/*
 * Runs the monthly totals screen as three queries, one per tab, over rows that MonthlyTotals
 * computes. Showing the screen and switching the mode follow the same path: close the queries, run
 * Calc and Calc2 in one mode, then open the queries again and set titles and formats on their
 * fields. The zero-row choice is a filter on the queries and needs no new computation. Printing
 * fills a request from the current mode, captions and tab, then opens the print window by name.
 */
#include "app/ledgers/monthly/monthly_totals_model.h"

#include "app/ledgers/monthly/monthly_totals_sql.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/modal_screens.h"

namespace app {

using platform::Cp932String;

namespace monthly_screen {

std::string Name(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

constexpr char kTotalTitle[] = "合　　計";

}  // namespace monthly_screen

// Each source points at the query of the same index. The sources are declared last and so are
// destroyed first, while their queries still exist.
struct MonthlyTotalsModel::TDataSets {
  std::array<kura::TKuraQuery, kTabCount> queries;
  std::array<platform::TDataSource, kTabCount> sources;
};

// Without a handover the request goes to own_request_; a given one must outlive this model, which
// keeps only the pointer. Just the first query gets its statement here, because the other two
// depend on the product code read in FormShow. FormShow therefore has to come before any other
// call that opens the queries.
MonthlyTotalsModel::MonthlyTotalsModel(TProgram& program, TMonthlyPrintRequest* handover)
    : program_(program), totals_(program), data_(std::make_unique<TDataSets>()),
      request_(handover ? handover : &own_request_) {
  for (int tab = 0; tab < kTabCount; ++tab) {
    kura::TKuraQuery& query = data_->queries[tab];
    query.SetName("Query" + std::to_string(tab + 1));
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
    data_->sources[tab].SetDataSet(&query);
  }
  data_->queries[0].SetSQL(monthly_totals_sql::kQuery1);
}

MonthlyTotalsModel::~MonthlyTotalsModel() {
  try {
    CloseQueries();
  } catch (...) {
    // Closing on the way out must not throw; the grids only read.
  }
}

// An index outside 0 to 2 throws std::out_of_range, here and in Source.
kura::TKuraQuery& MonthlyTotalsModel::Query(int tab) { return data_->queries.at(tab); }
platform::TDataSource& MonthlyTotalsModel::Source(int tab) { return data_->sources.at(tab); }

std::vector<TGridColumn> MonthlyTotalsModel::GridColumns() const {
  using monthly_screen::Name;
  std::vector<TGridColumn> columns = {{"code", Cp932String::FromUtf8("コード"), 56},
                                      {Name("科目名"), Cp932String::FromUtf8("科目名"), 180}};
  for (int n = 1; n <= 12; ++n)
    columns.push_back({"M" + std::to_string(n), totals_.MonthCaptions()[n - 1], 84, true});
  columns.push_back({Name("月合計"), Cp932String::FromUtf8(monthly_screen::kTotalTitle), 96, true});
  return columns;
}

std::string MonthlyTotalsModel::ModeText(int index) { return index == 1 ? "累　計" : "当月増減"; }

void MonthlyTotalsModel::FormShow() {
  // The rows these queries read are about to be rebuilt, so none may stay open over the
  // computation.
  CloseQueries();
  {
    // The menu no longer computes before the screen opens: the screen's own
    // run is the only one, under the busy cursor.
    platform::ScopedBusyCursor busy;
    totals_.Calc(kMonthlyMovements);
    totals_.Calc2(kMonthlyMovements);
  }
  // Matches the mode just computed. The zero-row choice and the active tab are not reset, so they
  // survive a second showing.
  mode_index_ = 0;
  caption_ = "データパス名【" + program_.Folders().DataPath + "】" + program_.Department().DeptName.ToUtf8();
  const bool key_order = program_.Settings().ProductCode.bytes() == monthly_totals_sql::kKeyOrderProduct;
  data_->queries[1].SetSQL(key_order ? monthly_totals_sql::kQuery2KeyOrder : monthly_totals_sql::kQuery2);
  data_->queries[2].SetSQL(key_order ? monthly_totals_sql::kQuery3KeyOrder : monthly_totals_sql::kQuery3);
  OpenQueries();
}

// Other indexes, such as the -1 of a group without a choice, leave both the mode and the rows
// alone.
void MonthlyTotalsModel::RadioGroup1Click(int index) {
  if (index != 0 && index != 1) return;
  mode_index_ = index;
  CloseQueries();
  {
    platform::ScopedBusyCursor busy;
    totals_.Calc(index);
    totals_.Calc2(index);
  }
  OpenQueries();
}

// Switching back to 0 only turns the filter off and leaves its text in place. The setting belongs
// to the query objects, so it still holds after RadioGroup1Click closes and reopens them.
void MonthlyTotalsModel::RadioGroup2Click(int index) {
  if (index != 0 && index != 1) return;
  zero_rows_index_ = index;
  for (kura::TKuraQuery& query : data_->queries) {
    if (index == 1) query.SetFilterText(Cp932String(monthly_totals_sql::kShownRows));
    query.SetFiltered(index == 1);
  }
}

// Ignoring other values keeps active_page_ within 0 to 2, which Button2Click passes on as the
// statement.
void MonthlyTotalsModel::PageControl1Change(int tab) {
  if (tab >= 0 && tab < kTabCount) active_page_ = tab;
}

// Starts from an empty request so that nothing remains from an earlier print. It must be complete
// before the window opens, because the window is found by name and gets no arguments from here.
void MonthlyTotalsModel::Button2Click(QWidget* owner) {
  *request_ = {};
  request_->ModeCaption = Cp932String::FromUtf8(ModeText(mode_index_));
  // The month headings as the balance sheet's grid titles them.
  kura::TKuraQuery& query1 = data_->queries[0];
  for (int n = 1; n <= 12; ++n) {
    // A closed query or an absent column falls back to the computed caption, the same text
    // OpenQueries gives the field.
    const platform::TField* field = query1.Active() ? query1.FindField("M" + std::to_string(n)) : nullptr;
    request_->MonthCaptions[n - 1] =
        field != nullptr ? Cp932String(field->DisplayLabel()) : totals_.MonthCaptions()[n - 1];
  }
  request_->Statement = active_page_;
  platform::ShowModalScreen(kMonthlyPrintScreen, owner);
}

void MonthlyTotalsModel::FormClose() { CloseQueries(); }

// Titles and formats are set again at each opening, after Open, when the fields can be looked up.
// M13 to M15 get the amount format but no month title, as there are only twelve captions.
void MonthlyTotalsModel::OpenQueries() {
  for (kura::TKuraQuery& query : data_->queries) {
    if (!query.Active()) query.Open();
    // The month columns' titles and the amounts' format.
    for (int n = 1; n <= 15; ++n) {
      platform::TField* field = query.FindField("M" + std::to_string(n));
      if (field == nullptr) continue;
      if (n <= 12) field->SetDisplayLabel(totals_.MonthCaptions()[n - 1].bytes());
      if (auto* number = dynamic_cast<platform::TNumericField*>(field)) number->DisplayFormat = Cp932String("#,#");
    }
    // Not every query needs to have these columns: an absent one gives null, and the dynamic_cast
    // of null is null again, so it is passed over.
    for (const char* name : {"予算", "前残高", "月合計", "予算差異"}) {
      platform::TField* field = query.FindField(monthly_screen::Name(name));
      if (auto* number = dynamic_cast<platform::TNumericField*>(field)) number->DisplayFormat = Cp932String("#,#");
    }
    if (platform::TField* total = query.FindField(monthly_screen::Name("月合計")))
      total->SetDisplayLabel(monthly_screen::Name(monthly_screen::kTotalTitle));
    query.First();
  }
}

// Also runs on queries that are not open, as at the first FormShow or in the destructor after
// FormClose.
void MonthlyTotalsModel::CloseQueries() {
  for (kura::TKuraQuery& query : data_->queries) query.Close();
}

}  // namespace app
