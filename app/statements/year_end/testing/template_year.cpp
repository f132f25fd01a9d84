/*
 * Drives the program's own models to build a year of books for tests, then runs its totals. The
 * constructor goes through the department register, the chart screen, the opening balances and the
 * journal in that order, because the later stages need the rows the earlier ones stored, and it
 * ends in RunYear. Require turns a refused step into an exception, so a test does not go on with
 * half-made books.
 */
#include "app/statements/year_end/testing/template_year.h"

#include <stdexcept>

#include "app/masters/charts/chart_screen_model.h"
#include "app/masters/charts/template_charts.h"
#include "app/masters/register/department_register_model.h"
#include "app/program/program.h"
#include "app/totals/period_dialog_model.h"
#include "app/totals/calc1.h"
#include "app/totals/calc2.h"
#include "app/totals/testing/totals_fixture.h"
#include "platform/ui/testing/scripted_services.h"

namespace app::testing {

namespace {

using platform::Cp932String;

void Require(bool done, const std::string& step) {
  if (!done) throw std::runtime_error("the template year stopped at: " + step);
}

}  // namespace

TTemplateYear::TTemplateYear(const std::string& root, int template_number) : books_(root) {
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::ScriptedProgressGauge gauge;
  platform::testing::CountingBusyCursor busy;
  // Education keeps its default code 52010. With template 2 administration books on 53010; with
  // another number both codes are 52010, so vouchers 5 and 6 debit one account with 120,000 +
  // 30,000 = 150,000.
  administration_supplies_ = template_number == 2 ? "53010" : "52010";

  // An empty data folder: the fiscal year and departments 0 to 20, unnamed.
  TBook empty;
  empty.fiscal_start = "2024-04-01";
  books_.Write(empty);
  RunSql("AAA", "UPDATE BUMON SET Bumonmei = NULL WHERE code = 0");
  installed_ = InstallTemplateCharts(Program().Folders().ProgramDir);

  DepartmentRegisterModel register_model(Program());
  register_model.FormActivate();
  Require(register_model.TemplateChoiceEnabled(), "the template choice of an empty folder");
  Require(register_model.SetName(1, Cp932String::FromUtf8("高等学校")) && register_model.SetKind(1, 1) &&
              register_model.SetName(2, Cp932String::FromUtf8("中学校")) && register_model.SetKind(2, 1),
          "naming the departments");
  // The choice counts from 0, so template 1 is index 0. The answer below is queued before the
  // click, since nobody is there to give it while Button2Click runs.
  register_model.SetTemplateChoice(template_number - 1);
  boxes.Answer(platform::mrYes);
  register_model.Button2Click();
  Require(register_model.ChartScreenRequested(), "the register's 実　行");

  ChartScreenModel chart(Program());
  Require(chart.FormActivate(), "the chart screen's activation");
  Require(chart.FormClose() == TChartSyncResult::Done, "the chart screen's closing");

  // The assets, with accumulated depreciation as negative amounts, sum to 138,300,000, and so do
  // 10,000,000 + 110,000,000 + 18,300,000 on the other side. Changing one amount needs a matching
  // change to another.
  const struct {
    const char* code;
    long long amount;
  } openings[] = {{"13110", 300000},    {"13130", 20000000}, {"11010", 50000000},  {"11020", 80000000},
                  {"11021", -16000000}, {"11040", 6000000},  {"11041", -2000000},  {"21010", 10000000},
                  {"31010", 110000000}, {"32010", 18300000}};
  // UPDATE reaches existing rows only, so department 1 must have its chart by now; a code the
  // chart lacks would match no row.
  for (const auto& opening : openings)
    RunSql("AAA", "UPDATE Mkamoku SET 期首繰越 = " + std::to_string(opening.amount) + " WHERE B_ID = 1 AND code = '" +
                      opening.code + "'");

  // The debit code stands before the credit code. By year end 13110 holds 300,000 - 120,000 -
  // 30,000 + 200,000 = 350,000.
  WriteJournal({
      BalancedLine(1, "2024-04-10", "13130", "41010", 30000000, "授業料／前期分"),
      BalancedLine(2, "2024-04-10", "13130", "41020", 5000000, "入学金"),
      BalancedLine(3, "2024-04-25", "51010", "13130", 8000000, "教員給与"),
      BalancedLine(4, "2024-04-25", "51020", "13130", 3000000, "職員給与"),
      BalancedLine(5, "2024-05-15", education_supplies_, "13110", 120000, "教材用紙"),
      BalancedLine(6, "2024-05-20", administration_supplies_, "13110", 30000, "事務用品"),
      BalancedLine(7, "2024-06-01", "11040", "13130", 1500000, "実験機器"),
      BalancedLine(8, "2024-07-01", "13110", "13130", 200000, "預金引出"),
      BalancedLine(9, "2024-09-30", "52020", "13130", 400000, "電気料金"),
      BalancedLine(10, "2025-03-15", "13140", "13130", 5000000, "定期預金へ預入"),
  });
  RunYear();
}

void TTemplateYear::RunYear() {
  // RunYear needs its own scripted services, because those of the constructor are gone once the
  // constructor returns.
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::ScriptedProgressGauge gauge;
  platform::testing::CountingBusyCursor busy;
  Require(Program().ChooseDepartment(1, Cp932String::FromUtf8("高等学校")), "choosing department 1");
  TCalc1 calc1(DM());
  TCalc2 calc2(DM());
  PeriodDialogModel dialog(Program(), TPeriodDialogKind::Tkikan, calc1, calc2);
  dialog.FormActivate();
  dialog.Start = TDateBoxes{2024, 4, 1};
  dialog.End = TDateBoxes{2025, 3, 31};
  dialog.SetAdjustIndex(0);
  dialog.SetUnsettledIndex(0);
  // The result is kept until the dialog is closed, so that a failing Require does not skip
  // FormClose.
  const TPeriodRun run = dialog.Button1Click();
  dialog.FormClose();
  Require(run == TPeriodRun::Ok, "the year's totals");
}

}  // namespace app::testing
