// The sub-account totals on paper: the title, the period, the rows with the
// account names without blanks, and the sums, read back from the PDF with
// pdftotext. With KURA_REPORT_OUTPUT_DIR set the PDF is kept there as
// subaccount_totals.pdf.

#include "app/ledgers/trial_balance/subaccount_totals_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ledgers/trial_balance/description_totals_model.h"
#include "app/ledgers/trial_balance/description_totals_print.h"
#include "app/ledgers/trial_balance/subaccount_totals_model.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Each test prepares the pages from an open model, exports them to a PDF in the temporary folder
// and searches the text read back from it. Nothing here looks at positions or fonts.
class SubAccountTotalsPrintTest : public platform::testing::TempFolderTest {
 protected:
  // RunPeriod fills the work rows before a test builds its model. The check is an EXPECT because a
  // fatal ASSERT returns from its function, which a constructor does not allow.
  SubAccountTotalsPrintTest() : books_(Folder(), testing::TBookName::A) {
    platform::testing::TestQtApplication();
    EXPECT_TRUE(books_.RunPeriod({}));
  }
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

// The preset goes in before FormShow, which picks the account from it. The model stays open until
// the pages are prepared, because the report reads the model's own queries.
TEST_F(SubAccountTotalsPrintTest, TheRowsAndSumsOfTheChosenAccount) {
  SubAccountTotalsModel model(books_.Program());
  model.SetPreset(platform::Cp932String("10120"));
  model.FormShow();
  const std::string pdf = File("subaccount_totals.pdf");
  const platform::TPreparedReport printed = PrepareSubAccountTotals(model, books_.Program());
  platform::ExportReportPdf(printed, pdf);
  platform::testing::KeepReportPdf(printed, "subaccount_totals.pdf");
  const std::string text = platform::testing::PdfLayoutText(pdf);
  // The amounts are those of 10120 with separators: 2,000,000 brought forward + 3,000,000 debit -
  // 1,300,000 credit = 3,700,000. A missing text prints the whole page text with the failure.
  for (const char* expected : {"補助科目による金額集計", "日から", "日まで", "普通預金", "Ａ銀行", "Ｂ銀行", "2,000,000",
                               "3,000,000", "1,300,000", "3,700,000", "合", "1 / 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  model.FormClose();
}

// The account's name is handed over with its code, and the expected title is built from it: 消耗品費
// gives 消耗品費の摘要名による金額集計.
TEST_F(SubAccountTotalsPrintTest, DescriptionTotalsOfTheAccount) {
  DescriptionTotalsModel model(books_.Program());
  model.SetAccount(platform::Cp932String("50210"), platform::Cp932String::FromUtf8("消耗品費"));
  model.FormShow();
  const std::string pdf = File("description_totals.pdf");
  const platform::TPreparedReport printed = PrepareDescriptionTotals(model, books_.Program());
  platform::ExportReportPdf(printed, pdf);
  platform::testing::KeepReportPdf(printed, "description_totals.pdf");
  const std::string text = platform::testing::PdfLayoutText(pdf);
  for (const char* expected : {"消耗品費の摘要名による金額集計", "文具", "コピー用紙", "決算整理", "54,000", "11,000",
                               "70,000", "1 / 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  model.FormClose();
}

// Here the account is cash and the key is one description, so the expected line names the other
// account, 消耗品費, with its date and 5,000.
TEST_F(SubAccountTotalsPrintTest, DescriptionDetailOfOneKey) {
  DescriptionTotalsModel model(books_.Program());
  model.SetAccount(platform::Cp932String("10110"), platform::Cp932String::FromUtf8("現金"));
  model.FormShow();
  const std::string pdf = File("description_detail.pdf");
  const platform::Cp932String key = platform::Cp932String::FromUtf8("決算整理");
  const platform::TPreparedReport printed = PrepareDescriptionDetail(model, books_.Program(), key);
  platform::ExportReportPdf(printed, pdf);
  platform::testing::KeepReportPdf(printed, "description_detail.pdf");
  const std::string text = platform::testing::PdfLayoutText(pdf);
  for (const char* expected : {"決算整理の明細書印刷", "2024-06-30", "消耗品費", "決算整理／文具", "5,000", "1 / 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The wanted line itself contains 文具 after 決算整理／, so a plain search would always hit. With the
  // line break included, the check fails only on a line that ends in 文具.
  EXPECT_EQ(text.find("文具\n"), std::string::npos) << "only the key's lines";
  model.FormClose();
}

}  // namespace
}  // namespace app
