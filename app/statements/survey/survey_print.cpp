/*
 * Turns one TSurveyPage into a prepared report and shows it. The statement picks the layout and
 * the query: columnar statements bind the report to the query, while the balance sheet has its
 * texts written straight from the line totals. The survey tables are read as they stand, so
 * SurveyModel::FormShow must have built them beforehand. The corporation's name and the later
 * pages' column titles arrive with the page, but the first page reads its department names from
 * `BUMON`.
 */
#include "app/statements/survey/survey_print.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/report_layouts_print.h"
#include "app/ledgers/departments/dept_columns_text.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "app/statements/survey/survey_totals.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

using platform::Cp932String;

namespace {

// `FirstLayout` serves page 0 and `NextLayout` every later page; an empty `Sql` marks the
// statement that is not bound to a query.
struct TSurveyForm {
  const char* FirstLayout;
  const char* NextLayout;
  const char* Sql;
};

TSurveyForm SurveyFormOf(TSurveyStatement statement) {
  switch (statement) {
    case TSurveyStatement::Activity:
      return {"statements/survey_activity.json", "statements/survey_activity_2.json",
              "Select * From CBumonbetu Where FlgI>=1 and FlgI<=27 Order By FlgI"};
    // Receipts and payments share `CBumonbetu2` and differ only in the line range, 1 to 29 against
    // 30 to 60.
    case TSurveyStatement::Receipts:
      return {"statements/survey_receipts.json", "statements/survey_receipts_2.json",
              "Select * From CBumonbetu2 Where FlgI>=1 and FlgI<=29 Order By FlgI"};
    case TSurveyStatement::Payments:
      return {"statements/survey_payments.json", "statements/survey_payments_2.json",
              "Select * From CBumonbetu2 Where FlgI>=30 and FlgI<=60 Order By FlgI"};
    case TSurveyStatement::BalanceSheet: break;
  }
  return {"statements/survey_bs.json", "statements/survey_bs.json", ""};
}

// The names of the departments whose `F1` is above 0, in code order (the
// whole corporation first, as the consolidation list marks it).
std::vector<Cp932String> SurveyCountedDeptNames() {
  kura::TKuraTable bumon;
  bumon.SetSessionName("BBB");
  bumon.SetDatabaseName("AAA");
  bumon.SetTableName("BUMON");
  bumon.Open();
  // The map puts the names in code order whatever order the table is read in; if a code occurs
  // twice, the row read last wins.
  std::map<int, Cp932String> names;
  for (bumon.First(); !bumon.Eof(); bumon.Next()) {
    const platform::TField* f1 = bumon.FieldByName("F1");
    if (f1->IsNull() || f1->AsInteger() <= 0) continue;
    names[bumon.FieldByName("code")->AsInteger()] = bumon.FieldByName("Bumonmei")->AsString();
  }
  bumon.Close();
  std::vector<Cp932String> result;
  for (const auto& [code, name] : names) result.push_back(name);
  return result;
}

void FillSurveyBalanceSheet(platform::TReport& report) {
  const TSurveyLines lines = ReadSurveyLines("CBumonbetu");
  // A missing line and an empty amount both count as 0, so the form prints a zero there. Position
  // 0 of the amounts is the total over the departments.
  auto total = [&lines](int line) {
    const auto found = lines.find(line);
    return found == lines.end() ? 0LL : found->second.Amounts[0].value_or(0);
  };
  auto text = [](long long yen) { return Cp932String::FromUtf8(SurveyAmountText(yen)); };
  for (int line = 28; line <= 56; ++line) report.TextByName("A" + std::to_string(line)).Text = text(total(line));
  const long long surplus = total(57);
  report.TextByName("A57").Text = surplus >= 0 ? text(surplus) : Cp932String();
  report.TextByName("A58").Text = surplus < 0 ? text(surplus) : Cp932String();
  report.TextByName("A59").Text = text(total(49) + total(50) + total(55));
}

}  // namespace

platform::TPreparedReport PrepareSurveyPage(TProgram& program, const TSurveyPage& page) {
  const TSurveyForm form = SurveyFormOf(page.Statement);
  const bool first = page.Page == 0;
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout(first ? form.FirstLayout : form.NextLayout));
  TDM& dm = program.DM();
  BindReportHeading(*report, dm);
  report->TextByName("houzinmei").Text = page.CorporationName;

  // The report and the band handler below both refer to this query, so it has to stay alive until
  // Prepare has returned.
  kura::TKuraQuery query;
  query.SetName("Query1");
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  if (page.Statement == TSurveyStatement::BalanceSheet) {
    FillSurveyBalanceSheet(*report);
  } else {
    query.SetSQL(form.Sql);
    report->SetDataSet("Query1", &query);
    const char* caption = page.Statement == TSurveyStatement::Activity ? "BUMON0" : "Bumon0";
    if (first) {
      const std::vector<Cp932String> names = SurveyCountedDeptNames();
      // Counting starts at 1 because names[0] is the whole corporation. With three names in the
      // list, captions 1 and 2 are filled and caption 3 is blank.
      for (std::size_t i = 1; i <= 3; ++i)
        report->TextByName(caption + std::to_string(i)).Text = i < names.size() ? names[i] : Cp932String();
    } else {
      for (int i = 0; i < 4; ++i) {
        // Page 0 holds departments 1 to 3 beside the total, so page 1 starts at 4 and covers 4 to
        // 7. Page 5 starts at 20, and its other three columns are past the limit and stay blank.
        const int column = 4 * page.Page + i;
        const std::string n = std::to_string(i + 1);
        report->TextByName("Bumon0" + n).Text =
            column <= 20 ? page.ColumnTitles[static_cast<std::size_t>(column)] : Cp932String();
        platform::TReportText& amount = report->TextByName("Amount" + n);
        if (column <= 20) {
          // The layout is reused for each later page, so its amount texts are pointed at this
          // page's departments: on page 2 the first one reads department 8.
          amount.FieldName = DeptAmountField("部門", column);
        } else {
          // Past the twentieth column: nothing to print.
          amount.Kind = platform::TReportTextKind::Text;
          amount.Text = Cp932String();
        }
      }
    }
    if (page.Statement == TSurveyStatement::Activity) {
      // The handler is stored inside the report, so it captures a plain pointer to it; the
      // unique_ptr keeps ownership and stays in scope through Prepare.
      platform::TReport* owner = report.get();
      report->BandByName("GroupHeader1").OnBeforePrint = [owner, &query](platform::TReportBand&,
                                                                           const platform::TReportContext&) {
        const platform::TField* line = query.FindField("FlgI");
        const bool expenditure = line != nullptr && !line->IsNull() && line->AsInteger() > 11;
        owner->TextByName("QRLabel3").Text = Cp932String::FromUtf8(expenditure ? "消費支出の部" : "消費収入の部");
        owner->TextByName("QRLabel2").Text = Cp932String::FromUtf8(expenditure ? "調査票区分　５" : "調査票区分　４");
        owner->SetVisible("QRLabelEx4", expenditure);
      };
    }
  }
  // The heading table is needed while the report is prepared. It is closed afterwards only if it
  // was opened here, so a screen that already had it open keeps it.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  platform::TPreparedReport pages = report->Prepare();
  if (!head_open) dm.DispHead->Close();
  query.Close();
  return pages;
}

// Each call prepares and shows a single page, so a statement of three pages takes three calls and
// opens three previews.
void PreviewSurveyPage(TProgram& program, const TSurveyPage& page, QWidget* owner) {
  platform::ShowReportPreview(PrepareSurveyPage(program, page), owner);
}

}  // namespace app
