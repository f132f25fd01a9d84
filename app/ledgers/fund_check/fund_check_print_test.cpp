// The check list on paper: the title, the captions and the rows with their
// differences, read back from the PDF with pdftotext, and the amounts
// without a fund line printed after the list. With
// KURA_REPORT_OUTPUT_DIR set the PDF is kept there as fund_check.pdf.

#include "app/ledgers/fund_check/fund_check_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/ledgers/fund_check/fund_check_model.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/report_objects.h"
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
  EXPECT_TRUE(platform::testing::PreparedTextsNamed(printed, "MemoUnrouted").empty()) << "every amount found its line";
  model.FormClose();
}

// Book A with a supply bought on account: the payable (`FlgH` 13) is routed
// to a pseudo line the fund chart lacks, so its 8,000 yen are in no fund
// figure of the list.
TEST_F(FundCheckPrintTest, AmountsWithoutAFundLineArePrintedAfterTheList) {
  platform::testing::TestQtApplication();
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TBook book = testing::MakeBook(testing::TBookName::A);
  testing::TBookAccount payable;
  payable.code = "20300";
  payable.name = "未払金";
  payable.FlgA = 0;
  payable.FlgB = 1;
  payable.FlgC = 1;
  payable.FlgH = 13;
  book.accounts.push_back(payable);
  testing::TBookLine line;
  line.SNo = 40;
  line.date = "2024-06-12";
  line.Lcode = "50210";
  line.Rcode = "20300";
  line.Lkingaku = line.Rkingaku = 8000;
  line.tekiyou1 = "コピー用紙（掛け）";
  book.lines.push_back(line);
  // Electricity owed: its expense has no fund line either, so both sides
  // are told.
  line.SNo = 41;
  line.Lcode = "50220";
  line.Lkingaku = line.Rkingaku = 3000;
  line.tekiyou1 = "電気料金（未払）";
  book.lines.push_back(line);
  testing::TFixtureBooks books(Folder(), book);
  ASSERT_TRUE(books.RunPeriod({}));
  FundCheckModel model(books.Program());
  model.FormShow();
  const platform::TPreparedReport printed = PrepareFundCheck(model);
  EXPECT_EQ(platform::testing::PreparedTextsNamed(printed, "MemoUnrouted"),
            (std::vector<std::string>{"資金収支の行が見つからないため、次の金額は資金収支計算書と資金収支の元帳に入っていません。\n"
                                      "伝票 40-1 貸方 20300 8,000円\n"
                                      "伝票 41-1 借方 50220 3,000円\n"
                                      "伝票 41-1 貸方 20300 3,000円\n"
                                      "資金収支科目の設定を確かめてください。"}));
  const std::string pdf = File("fund_check_unrouted.pdf");
  platform::ExportReportPdf(printed, pdf);
  platform::testing::KeepReportPdf(printed, "fund_check_unrouted.pdf");
  const std::string text = platform::testing::PdfLayoutText(pdf);
  for (const char* expected : {"40100", "授業料", "伝票 40-1 貸方 20300 8,000円", "伝票 41-1 借方 50220 3,000円"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  model.FormClose();
}

}  // namespace
}  // namespace app
