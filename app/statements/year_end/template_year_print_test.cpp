// The first year of a school on the split template chart (Data2) on paper:
// the trial balance of each statement and the four statements, read back
// from the PDF with pdftotext (-layout). The trial balance lists the chart
// as it is kept; the statements print the short names, the totals of the
// standard's forms and none of the lines kept only for the totals. With
// KURA_REPORT_OUTPUT_DIR set the PDFs are kept there as
// template_year_<name>.pdf.

#include <gtest/gtest.h>

#include <string>

#include "app/ledgers/trial_balance/trial_balance_print.h"
#include "app/ledgers/trial_balance/trial_balance_print_model.h"
#include "app/statements/year_end/statements_print.h"
#include "app/statements/year_end/statements_print_model.h"
#include "app/statements/year_end/testing/template_year.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

void ExpectYearPrinted(const std::string& text, std::initializer_list<const char*> pieces) {
  for (const char* piece : pieces) EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

void ExpectYearNotPrinted(const std::string& text, std::initializer_list<const char*> pieces) {
  for (const char* piece : pieces) EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
}

class TemplateYearPrintTest : public platform::testing::TempFolderTest {
 protected:
  TemplateYearPrintTest() : year_(Folder(), 2) { platform::testing::TestQtApplication(); }

  std::string PdfText(const platform::TPreparedReport& pages, const std::string& name) {
    const std::string pdf = File(name + ".pdf");
    platform::ExportReportPdf(pages, pdf);
    platform::testing::KeepReportPdf(pages, "template_year_" + name + ".pdf");
    return platform::testing::PdfLayoutText(pdf);
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TTemplateYear year_;
};

TEST_F(TemplateYearPrintTest, TheTrialBalanceListsTheChartAsKept) {
  const struct {
    int statement;
    const char* name;
    std::initializer_list<const char*> pieces;
  } cases[] = {
      {0, "trial_bs",
       {"試算表（貸借対照表）", "有形固定資産", "建物減価償却累計額", "-16,000,000", "現金預金", "42,250,000",
        "資産の部合計", "161,750,000", "翌年度繰越消費収入超過額", "41,750,000", "負債・基本金・消費収支差額の部合計"}},
      {1, "trial_pl",
       {"試算表（消費収支計算書）", "学生生徒等納付金", "35,000,000", "教育研究経費／消耗品費", "120,000",
        "管理経費／消耗品費", "30,000", "消費支出の部合計", "11,550,000", "当年度消費収入超過額", "23,450,000",
        "前年度繰越消費収入超過額", "18,300,000", "借方合計"}},
      {2, "trial_cf",
       {"試算表（資金収支計算書）", "授業料収入", "30,000,000", "教育研究用機器備品支出", "1,500,000",
        "前年度繰越支払資金", "20,300,000", "翌年度繰越支払資金", "42,250,000", "収入の部合計", "55,300,000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrialBalancePrintModel model(year_.Program(), c.statement);
    model.FormShow();
    ExpectYearPrinted(PdfText(PrepareTrialBalancePrint(model, TTrialBalanceButton::A), c.name), c.pieces);
  }
}

TEST_F(TemplateYearPrintTest, TheStatementsPrintTheStandardsForms) {
  const struct {
    int statement;
    const char* name;
    std::initializer_list<const char*> pieces;
  } cases[] = {
      {kStatementBalanceSheet, "bs",
       {"貸 借 対 照 表", "資 産 の 部", "固定資産", "有形固定資産", "建物", "64,000,000", "流動資産", "現金預金",
        "42,250,000", "資 産 の 部 合 計", "161,750,000", "負 債 の 部", "長期借入金", "基 本 金 の 部",
        "第１号基本金", "110,000,000", "消 費 収 支 差 額 の 部", "翌年度繰越消費収入超過額", "41,750,000"}},
      {kStatementActivity, "pl",
       {"消 費 収 支 計 算 書", "消費収入の部", "学生生徒等納付金", "35,000,000", "帰属収入合計", "消費収入の部合計",
        "消費支出の部", "人件費", "11,000,000", "教育研究経費", "520,000", "管理経費", "30,000", "〔予備費〕",
        "消費支出の部合計", "11,550,000", "当年度消費収入超過額", "23,450,000", "前年度繰越消費収入超過額",
        "18,300,000", "翌年度繰越消費収入超過額", "41,750,000"}},
      {kStatementFund, "cf",
       {"資 金 収 支 計 算 書", "収入の部", "学生生徒等納付金収入", "35,000,000", "前年度繰越支払資金", "20,300,000",
        "収入の部合計", "55,300,000", "支出の部", "人件費支出", "教育研究経費支出", "管理経費支出", "設備関係支出",
        "1,500,000", "翌年度繰越支払資金", "42,250,000", "支出の部合計"}},
      {kStatementPersonnel, "personnel", {"人 件 費 支 出 内 訳 表", "教員人件費", "8,000,000", "職員人件費", "11,000,000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatementsPrintModel model(year_.Program(), c.statement);
    model.FormShow();
    const std::string text = PdfText(PrepareStatementsPrint(model, TStatementsPrint::A), c.name);
    ExpectYearPrinted(text, c.pieces);
    // The prefixes that tell the split accounts apart in vouchers, and the
    // lines kept for the totals only, stay off the statements.
    ExpectYearNotPrinted(text, {"／", "資産の部計", "当年度消費収支差額", "借方合計"});
  }
}

}  // namespace
}  // namespace app
