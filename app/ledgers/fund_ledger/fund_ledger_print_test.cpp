// The fund ledger on paper through the screen's print handler: Book A's
// lines read back from the PDF with pdftotext, the lines a range print
// leaves out, page numbers restarting for each line, lines run on without
// page breaks, and the month rows' shading. With KURA_REPORT_OUTPUT_DIR
// set the PDFs are kept there.

#include "app/ledgers/fund_ledger/fund_ledger_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/ledgers/fund_ledger/fund_ledger_model.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

class FundLedgerPrintTest : public platform::testing::TempFolderTest {
 protected:
  explicit FundLedgerPrintTest(const testing::TBook& book = testing::MakeBook(testing::TBookName::A))
      : books_(Folder(), book) {
    platform::testing::TestQtApplication();
    PickerModel::ClearJumpBuffers();
    EXPECT_TRUE(books_.RunPeriod({}));
    model_.SetPrintRequest(&request_);
    model_.ShowLedgerReport = [this](const TFundLedgerPrintJob& job) {
      pages_ = PrepareFundLedgerPrint(books_.Program(), job);
    };
    PickLine(1);
    model_.Button1Click();
  }

  void PickLine(int sno) {
    screens_.OnShow("Tkamoku2_SEL", [sno] {
      PickerInUse()->Table().FindKey({platform::TVariant(sno)});
      return platform::mrCancel;
    });
  }

  void Print(std::function<void(TFundLedgerPrintRequest&)> fill, const std::string& name) {
    screens_.OnShow("Tmotocyou2_P", [this, fill] {
      fill(request_);
      return platform::mrOk;
    });
    model_.Button7Click();
    platform::testing::KeepReportPdf(pages_, name + ".pdf");
  }

  // The code lines of the lines printed, in print order.
  std::vector<std::string> PrintedLines() const {
    std::vector<std::string> lines;
    for (const platform::TPreparedPage& page : pages_.Pages)
      for (const platform::TPreparedItem& item : page.Items)
        if (item.Object->Name == "MemokamokuCD" && !item.Repeated)
          lines.push_back(platform::Cp932ToUtf8(static_cast<const platform::TReportText&>(*item.Object).PrintedText().bytes()));
    return lines;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
  testing::TFixtureBooks books_;
  TFundLedgerPrintRequest request_;
  FundLedgerModel model_{books_.Program()};
  platform::TPreparedReport pages_;
};

TEST_F(FundLedgerPrintTest, AllLinesOfBookAToPdf) {
  Print([](TFundLedgerPrintRequest& r) { r.Mode = 2; }, "fund_ledger_all");
  const std::string pdf = File("fund_ledger_all.pdf");
  platform::ExportReportPdf(pages_, pdf);
  const std::string text = platform::testing::RunReportTool("pdftotext -layout '" + pdf + "' -");
  for (const char* expected : {"資金収支元帳", "【//授業料収入/】", "【//前年度繰越支払資金/】", "科目コード 11",
                               "日から", "日まで", "本部", "繰り越し", "授業料／4月分", "1-1", "3,000,000", "2,500,000",
                               "04 月", "1,200,000", "1 of 1"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // Every posting line with movements, and 前年度繰越支払資金, which has none
  // but a balance; one a page, each numbered on its own.
  EXPECT_EQ(PrintedLines(), (std::vector<std::string>{"科目コード　1", "科目コード　2", "科目コード　11",
                                                      "科目コード　12", "科目コード　13"}));
  EXPECT_EQ(pages_.PageCount(), 5);
  EXPECT_TRUE(platform::testing::PreparedTextsNamed(pages_, "MemoUnrouted").empty()) << "every amount found its line";
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "SysMemo1"),
            (std::vector<std::string>(5, "1 of 1")));
  // Afterwards the picker opens again and the grid shows one line.
  EXPECT_EQ(screens_.shown().back().Name, "Tkamoku2_SEL");
  EXPECT_EQ(model_.State().FundLineNo.bytes(), "1");
  EXPECT_EQ(model_.Grid().Rows().RowCount(), 4);
}

// Book A with a supply bought on account: the payable (`FlgH` 13) is routed
// to a pseudo line the fund chart lacks; and electricity owed, whose
// expense has no fund line either, so that both its sides are told.
testing::TBook BookWithAnUnroutedPayable() {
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
  line.SNo = 41;
  line.Lcode = "50220";
  line.Lkingaku = line.Rkingaku = 3000;
  line.tekiyou1 = "電気料金（未払）";
  book.lines.push_back(line);
  return book;
}

class UnroutedFundLedgerPrintTest : public FundLedgerPrintTest {
 protected:
  UnroutedFundLedgerPrintTest() : FundLedgerPrintTest(BookWithAnUnroutedPayable()) {}
};

TEST_F(UnroutedFundLedgerPrintTest, AmountsWithoutAFundLineArePrintedAfterTheLedger) {
  Print([](TFundLedgerPrintRequest& r) { r.Mode = 2; }, "fund_ledger_unrouted");
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "MemoUnrouted"),
            (std::vector<std::string>{"資金収支の行が見つからないため、次の金額は資金収支計算書と資金収支の元帳に入っていません。\n"
                                      "伝票 40-1 貸方 20300 8,000円\n"
                                      "伝票 41-1 借方 50220 3,000円\n"
                                      "伝票 41-1 貸方 20300 3,000円\n"
                                      "資金収支科目の設定を確かめてください。"}));
  const std::string pdf = File("fund_ledger_unrouted.pdf");
  platform::ExportReportPdf(pages_, pdf);
  const std::string text = platform::testing::RunReportTool("pdftotext -layout '" + pdf + "' -");
  for (const char* told : {"伝票 40-1 貸方 20300 8,000円", "伝票 41-1 借方 50220 3,000円"})
    EXPECT_NE(text.find(told), std::string::npos) << told << "\n" << text;
}

// Book A without the fund line of 消耗品費: its cash payments move the
// carried funds but reach no payments line.
testing::TBook BookWithoutTheSuppliesFundLine() {
  testing::TBook book = testing::MakeBook(testing::TBookName::A);
  std::erase_if(book.fund_lines, [](const testing::TBookFundLine& line) { return line.code == "50210"; });
  return book;
}

class UnlinedFundLedgerPrintTest : public FundLedgerPrintTest {
 protected:
  UnlinedFundLedgerPrintTest() : FundLedgerPrintTest(BookWithoutTheSuppliesFundLine()) {}
};

TEST_F(UnlinedFundLedgerPrintTest, CashPaidForAnAccountWithoutAFundLineIsPrintedAfterTheLedger) {
  Print([](TFundLedgerPrintRequest& r) { r.Mode = 2; }, "fund_ledger_unlined");
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "MemoUnrouted"),
            (std::vector<std::string>{"資金収支の行が見つからないため、次の金額は資金収支計算書と資金収支の元帳に入っていません。\n"
                                      "伝票 3-1 借方 50210 54,000円\n"
                                      "伝票 4-1 借方 50210 11,000円\n"
                                      "伝票 6-1 借方 50210 5,000円\n"
                                      "資金収支科目の設定を確かめてください。"}));
  const std::string pdf = File("fund_ledger_unlined.pdf");
  platform::ExportReportPdf(pages_, pdf);
  const std::string text = platform::testing::RunReportTool("pdftotext -layout '" + pdf + "' -");
  EXPECT_NE(text.find("伝票 6-1 借方 50210 5,000円"), std::string::npos) << text;
}

TEST_F(FundLedgerPrintTest, RangeLeavesOutLinesWithoutMovementsByTheOption) {
  Print([](TFundLedgerPrintRequest& r) {
    r.Mode = 1;
    r.Label1 = Cp932String("2");
    r.Label3 = Cp932String("12");
  }, "fund_ledger_range");
  EXPECT_EQ(PrintedLines(), (std::vector<std::string>{"科目コード　2", "科目コード　11", "科目コード　12"}));
  Print([](TFundLedgerPrintRequest& r) {
    r.Mode = 1;
    r.Label1 = Cp932String("2");
    r.Label3 = Cp932String("12");
    r.LinesOption = 1;
  }, "fund_ledger_range_moved");
  EXPECT_EQ(PrintedLines(), (std::vector<std::string>{"科目コード　11", "科目コード　12"}));
  // A range without an end selects nothing.
  Print([](TFundLedgerPrintRequest& r) { r.Mode = 1; }, "fund_ledger_no_end");
  EXPECT_TRUE(PrintedLines().empty());
}

TEST_F(FundLedgerPrintTest, RunOnWithoutBreaksAndWithoutPageNumbers) {
  Print([](TFundLedgerPrintRequest& r) {
    r.Mode = 2;
    r.NoBreak = true;
    r.PageNumbers = 1;
  }, "fund_ledger_run_on");
  // Each line keeps its own heading, on the same page as the one before.
  EXPECT_EQ(PrintedLines().size(), 5u);
  EXPECT_LT(pages_.PageCount(), 5);
  int first_page_titles = 0;
  for (const platform::TPreparedItem& item : pages_.Pages.at(0).Items)
    first_page_titles += item.Object->Name == "MemoTitle" && !item.Repeated ? 1 : 0;
  EXPECT_GE(first_page_titles, 2);
  EXPECT_TRUE(platform::testing::PreparedTextsNamed(pages_, "SysMemo1").empty());
}

TEST_F(FundLedgerPrintTest, TheShownLineWithOnlyMonthRowsShaded) {
  Print([](TFundLedgerPrintRequest& r) { r.Mode = 0; }, "fund_ledger_shown");
  int grey = 0, white = 0;
  for (const platform::TPreparedItem& item : pages_.Pages.at(0).Items) {
    if (item.Object->Name != "Shape1") continue;
    const auto& shape = static_cast<const platform::TReportShape&>(*item.Object);
    (shape.FillColor == 0xE0E0E0 ? grey : white) += 1;
  }
  // Opening, the April receipt, April's month row, May's and June's (no
  // movements, no rows), the total: one grey, three white.
  EXPECT_EQ(grey, 1);
  EXPECT_EQ(white, 3);
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "MemoTitle"),
            std::vector<std::string>{"資金収支元帳　【//授業料収入/】"});
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages_, "MemokamokuCD"), std::vector<std::string>{"科目コード　1"});
  // The shown line prints as it stands; no picker afterwards.
  EXPECT_EQ(screens_.shown().back().Name, "Tmotocyou2_P");
}

TEST_F(FundLedgerPrintTest, CancelledOptionsLeaveTheLedgerAsItWas) {
  screens_.Answer("Tmotocyou2_P", platform::mrCancel);
  pages_ = platform::TPreparedReport();
  model_.Button7Click();
  EXPECT_EQ(pages_.PageCount(), 0);
  EXPECT_EQ(model_.Grid().Rows().RowCount(), 4);
  EXPECT_EQ(screens_.shown().back().Name, "Tmotocyou2_P");
}

// Book A with 70 more cash receipts of tuition: the tuition line runs over
// several pages.
testing::TBook LongTuitionBook() {
  testing::TBook book = testing::MakeBook(testing::TBookName::A);
  for (int k = 0; k < 70; ++k) {
    testing::TBookLine line;
    line.SNo = 100 + k;
    line.date = k < 35 ? "2024-04-15" : "2024-06-10";
    line.Lcode = "10110";
    line.Rcode = "40100";
    line.Lkingaku = line.Rkingaku = 1000 + k;
    line.tekiyou1 = "授業料／追加" + std::to_string(k + 1);
    book.lines.push_back(line);
  }
  return book;
}

class LongFundLedgerPrintTest : public FundLedgerPrintTest {
 protected:
  LongFundLedgerPrintTest() : FundLedgerPrintTest(LongTuitionBook()) {}
};

TEST_F(LongFundLedgerPrintTest, PageNumbersRestartForEachLine) {
  Print([](TFundLedgerPrintRequest& r) { r.Mode = 2; }, "fund_ledger_long");
  const std::vector<std::string> numbers = platform::testing::PreparedTextsNamed(pages_, "SysMemo1");
  ASSERT_EQ(numbers.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(numbers.begin(), numbers.begin() + 4),
            (std::vector<std::string>{"1 of 3", "2 of 3", "3 of 3", "1 of 1"}));
  // The heading stands on every page of the long line.
  const std::vector<std::string> titles = platform::testing::PreparedTextsNamed(pages_, "MemoTitle");
  EXPECT_EQ(titles.at(0), titles.at(2));
  EXPECT_NE(titles.at(2), titles.at(3));
}

TEST_F(LongFundLedgerPrintTest, TwoSidedPrintingStartsEveryLineOnAFrontPage) {
  Print([](TFundLedgerPrintRequest& r) {
    r.Mode = 2;
    r.Duplex = true;
  }, "fund_ledger_duplex");
  std::vector<int> starts;
  for (int page = 0; page < pages_.PageCount(); ++page)
    for (const platform::TPreparedItem& item : pages_.Pages[page].Items)
      if (item.Object->Name == "MemoTitle" && !item.Repeated) starts.push_back(page + 1);
  EXPECT_EQ(starts, (std::vector<int>{1, 5, 7, 9, 11}));
}

// Book A with equipment of 10,000,001,000,000 yen paid from 現金: the
// fund line of 消耗品費支出 and its totals run to fourteen digits.
testing::TBook BookWithAFourteenDigitVoucher() {
  testing::TBook book = testing::WithClosingTotalLines(testing::MakeBook(testing::TBookName::A));
  book.lines.push_back(testing::BalancedLine(9, "2024-05-25", "50210", "10110", 10'000'001'000'000, "設備一括"));
  return book;
}

class WideFundLedgerPrintTest : public FundLedgerPrintTest {
 protected:
  WideFundLedgerPrintTest() : FundLedgerPrintTest(BookWithAFourteenDigitVoucher()) {}
};

TEST_F(WideFundLedgerPrintTest, FourteenDigitAmountsPrintWholeInsideTheirBoxes) {
  Print([](TFundLedgerPrintRequest& r) { r.Mode = 2; }, "fund_ledger_wide");
  const std::string pdf = File("fund_ledger_wide.pdf");
  platform::ExportReportPdf(pages_, pdf);
  EXPECT_NE(platform::testing::PdfLayoutText(pdf).find("10,000,001,000,000"), std::string::npos);
  EXPECT_EQ(platform::testing::AmountsOutsideTheirBoxes(pages_, pdf), std::vector<std::string>{});
}

}  // namespace
}  // namespace app
