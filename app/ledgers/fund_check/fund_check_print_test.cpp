// The check list on paper: the title, the captions and the rows with their
// differences, read back from the PDF with pdftotext. With
// KURA_REPORT_OUTPUT_DIR set the PDF is kept there as fund_check.pdf.

#include "app/ledgers/fund_check/fund_check_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/ledgers/fund_check/fund_check_model.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class FundCheckPrintTest : public platform::testing::TempFolderTest {};

TEST_F(FundCheckPrintTest, TheListOfBookA) {
  platform::testing::TestQtApplication();
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::TBookName::A);
  ASSERT_TRUE(books.RunPeriod({}));
  FundCheckModel model(books.Program());
  model.FormShow();
  const std::string pdf = File("fund_check.pdf");
  const platform::TPreparedReport printed = PrepareFundCheck(model);
  platform::ExportReportPdf(printed, pdf);
  platform::testing::KeepReportPdf(printed, "fund_check.pdf");
  const std::string text = platform::testing::PdfLayoutText(pdf);
  for (const char* expected : {"損益科目(PL)と資金科目(CF)の金額チェック表", "科目コード", "PL借方", "CF貸方", "40100",
                               "授業料", "3,000,000", "1,200,000", "70,000", "翌年度繰越消費支出超過額"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  model.FormClose();
}

}  // namespace
}  // namespace app
