// The trial balance on paper, read back from the PDF with pdftotext: prints
// A, B1, B2 and C of Book A with their accounts, their "* " sub-account and
// description rows, the title and the page numbers; the page break option
// puts the credit side on a page of its own. With KURA_REPORT_OUTPUT_DIR set
// the PDFs are kept there as trial_balance_<print>.pdf.

#include "app/ledgers/trial_balance/trial_balance_print.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program/program.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Every test here starts from its own books in a temporary folder with the period already run, so
// the models find computed balances. A print is then made in the same steps: model for one
// statement, FormShow, options if needed, PrepareTrialBalancePrint.
class TrialBalancePrintTest : public platform::testing::TempFolderTest {
 protected:
  // The default argument lets TEST_F build the fixture without arguments, while a derived fixture
  // can hand in another book. The period run is checked with EXPECT because ASSERT returns from
  // its function and cannot be used in a constructor.
  explicit TrialBalancePrintTest(const testing::TBook& book = testing::MakeBook(testing::TBookName::A))
      : books_(Folder(), book) {
    platform::testing::TestQtApplication();
    EXPECT_TRUE(books_.RunPeriod({}));
  }

  // Prepares the pages once and uses the same report for the PDF that is read back and for the
  // kept copy. The model is read at the moment of the call, so options set just before it count.
  // The name becomes the file name of both PDFs, so each call in this file uses a different one.
  std::string PrintText(TrialBalancePrintModel& model, TTrialBalanceButton button, const std::string& name) {
    const platform::TPreparedReport pages = PrepareTrialBalancePrint(model, button);
    const std::string pdf = File(name + ".pdf");
    platform::ExportReportPdf(pages, pdf);
    platform::testing::KeepReportPdf(pages, name + ".pdf");
    return platform::testing::PdfLayoutText(pdf);
  }

  // Declared before books_, so the boxes and the cursor exist before the books are opened and are
  // destroyed after them.
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

// Looks for each piece anywhere in the text, without regard to order or row. EXPECT lets the loop
// go on, so one run names all the missing pieces.
void ExpectTrialBalanceText(const std::string& text, std::initializer_list<const char*> expected) {
  for (const char* piece : expected) EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

TEST_F(TrialBalancePrintTest, PrintAOfTheBalanceSheet) {
  TrialBalancePrintModel model(books_.Program(), 0);
  model.FormShow();
  const std::string text = PrintText(model, TTrialBalanceButton::A, "trial_balance_a");
  // "1 / 1" is the page number with the page count, so it also shows that the whole statement
  // fitted on one page.
  ExpectTrialBalanceText(text, {"試算表（貸借対照表）", "日から", "日まで", "現金",
                   "500,000", "530,000", "普通預金", "3,700,000", "第１号基本金", "2,500,000", "1 / 1"});
  // Accounts only: no sub-account rows.
  EXPECT_EQ(text.find("* "), std::string::npos) << text;
}

TEST_F(TrialBalancePrintTest, PrintB1ShowsTheSubAccountsUnderTheirAccount) {
  TrialBalancePrintModel model(books_.Program(), 0);
  model.FormShow();
  const std::string text = PrintText(model, TTrialBalanceButton::B1, "trial_balance_b1");
  ExpectTrialBalanceText(text, {"試算表（貸借対照表）", "普通預金", "* Ａ銀行", "* Ｂ銀行", "2,000,000"});
  // The sub-accounts follow their account and come before the next one.
  EXPECT_LT(text.find("普通預金"), text.find("* Ａ銀行"));
  // The offsets are those of the first occurrence in the text, which stands in for the order of
  // the rows on paper.
  EXPECT_LT(text.find("* Ｂ銀行"), text.find("未収入金"));
}

TEST_F(TrialBalancePrintTest, PrintB2OfTheActivityStatement) {
  // The second argument chooses the statement: 0 is the balance sheet, 1 the activity statement, 2
  // the fund statement.
  TrialBalancePrintModel model(books_.Program(), 1);
  model.FormShow();
  const std::string text = PrintText(model, TTrialBalanceButton::B2, "trial_balance_b2");
  ExpectTrialBalanceText(text, {"試算表（消費収支計算書）", "残高合計(B)", "(A)-(B)", "授業料", "3,000,000", "人件費",
                   "1,200,000", "消耗品費", "70,000"});
}

TEST_F(TrialBalancePrintTest, PrintCShowsTheDescriptionTotalsWithTheirCount) {
  TrialBalancePrintModel model(books_.Program(), 1);
  model.FormShow();
  const std::string text = PrintText(model, TTrialBalanceButton::C, "trial_balance_c");
  ExpectTrialBalanceText(text, {"試算表（消費収支計算書）", "消耗品費", "* 文具", "件", "54,000"});
}

// A button the statement does not offer is refused quietly: asking for B1 here gives a report with
// 0 pages, not an exception.
TEST_F(TrialBalancePrintTest, FundStatementAndTheAdjustingTitle) {
  books_.Program().SetVoucherModes(2, 0);
  TrialBalancePrintModel model(books_.Program(), 2);
  model.FormShow();
  const std::string text = PrintText(model, TTrialBalanceButton::A, "trial_balance_fund");
  // This heading has spaces around the minus sign, "(A) - (B)", where the activity statement's has
  // none, so the two texts cannot be exchanged.
  ExpectTrialBalanceText(text, {"試算表（資金収支計算書） 【整理伝票のみ】", "(A) - (B)", "率"});
  // The fund statement has no B buttons.
  EXPECT_EQ(PrepareTrialBalancePrint(model, TTrialBalanceButton::B1).PageCount(), 0);
}

TEST_F(TrialBalancePrintTest, PageBreakPutsTheCreditSideOnItsOwnPage) {
  TrialBalancePrintModel model(books_.Program(), 0);
  model.FormShow();
  // The options hold the index of the chosen radio button: 0 is する, which turns the page break on,
  // and 1 is しない.
  model.Options().PageBreak = 0;
  platform::TPreparedReport pages = PrepareTrialBalancePrint(model, TTrialBalanceButton::A);
  // ASSERT, because the next lines read the page with index 1, which must exist.
  ASSERT_EQ(pages.PageCount(), 2);
  const std::vector<std::string> second = platform::testing::PreparedPageTexts(pages, 1);
  // std::find compares whole texts, so a page passes only with a piece that is exactly the
  // account's name, not one that merely contains it.
  EXPECT_NE(std::find(second.begin(), second.end(), "第１号基本金"), second.end());
  const std::vector<std::string> first = platform::testing::PreparedPageTexts(pages, 0);
  EXPECT_EQ(std::find(first.begin(), first.end(), "第１号基本金"), first.end());
  EXPECT_NE(std::find(first.begin(), first.end(), "現金"), first.end());
  // The same model is printed again: options are not frozen by the first print, and without the
  // break both sides share one page.
  model.Options().PageBreak = 1;
  EXPECT_EQ(PrepareTrialBalancePrint(model, TTrialBalanceButton::A).PageCount(), 1);
}

TEST_F(TrialBalancePrintTest, ZeroOptionAtTheMomentOfPrinting) {
  TrialBalancePrintModel model(books_.Program(), 0);
  model.FormShow();
  // 1 is 空白にする and 0 is ０にする. Both prints come from one model, so the option must take effect
  // without another FormShow.
  model.Options().ZeroAmounts = 1;
  const std::string blank = PrintText(model, TTrialBalanceButton::A, "trial_balance_blank_zero");
  model.Options().ZeroAmounts = 0;
  const std::string zero = PrintText(model, TTrialBalanceButton::A, "trial_balance_zero");
  // 未収入金 has no amounts: its row prints 0s only when asked.
  auto row = [](const std::string& text) {
    // Cuts the text from the account's name to the end of its line. A last line without a newline
    // is still cut correctly, since substr limits the length to what is left. An absent row gives
    // an empty string, which fails the check on the zero print.
    const auto at = text.find("未収入金");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  EXPECT_NE(row(zero).find('0'), std::string::npos) << row(zero);
  EXPECT_EQ(row(blank).find('0'), std::string::npos) << row(blank);
}

TEST_F(TrialBalancePrintTest, ARowSpacingThatIsNotANumberStopsThePrint) {
  TrialBalancePrintModel model(books_.Program(), 0);
  model.FormShow();
  // The spacing is kept as the text typed in the options dialog, so a wrong entry shows up only
  // when the print is prepared.
  model.Options().RowSpacing = "x";
  EXPECT_THROW(PrepareTrialBalancePrint(model, TTrialBalanceButton::A), std::runtime_error);
  // The row height kept in the program is still 0 after the throw, so the stopped print leaves
  // nothing behind for the next one.
  EXPECT_EQ(books_.Program().Print().PrintRowHeight, 0);
}

// Book A with equipment of 10,000,001,000,000 yen paid from 現金, whose
// balance falls to -10,000,000,470,000.
class WideTrialBalancePrintTest : public TrialBalancePrintTest {
 protected:
  // WideBook must be static: it runs to make the base class's argument, before any part of this
  // object has been built.
  WideTrialBalancePrintTest() : TrialBalancePrintTest(WideBook()) {}
  static testing::TBook WideBook() {
    testing::TBook book = testing::WithClosingTotalLines(testing::MakeBook(testing::TBookName::A));
    // Debits 50210 and credits 10110, which is 現金. Its balance of 530,000 less 10,000,001,000,000
    // gives -10,000,000,470,000, fourteen digits and a minus sign, the widest figure in these
    // tests.
    book.lines.push_back(testing::BalancedLine(9, "2024-05-25", "50210", "10110", 10'000'001'000'000, "設備一括"));
    return book;
  }
};

TEST_F(WideTrialBalancePrintTest, FourteenDigitAmountsPrintWholeInsideTheirBoxes) {
  for (const auto& [button, name] : {std::pair{TTrialBalanceButton::A, "trial_balance_wide_a"},
                                     std::pair{TTrialBalanceButton::B2, "trial_balance_wide_b2"}}) {
    // Each button is tried on a statement that offers it: A on the balance sheet, B2 on the
    // activity statement.
    TrialBalancePrintModel model(books_.Program(), button == TTrialBalanceButton::A ? 0 : 1);
    model.FormShow();
    const platform::TPreparedReport pages = PrepareTrialBalancePrint(model, button);
    const std::string pdf = File(std::string(name) + ".pdf");
    platform::ExportReportPdf(pages, pdf);
    platform::testing::KeepReportPdf(pages, std::string(name) + ".pdf");
    // "10,000,0" begins both the payment of 10,000,001,000,000 and the cash balance of
    // -10,000,000,470,000, so one piece serves both prints.
    EXPECT_NE(platform::testing::PdfLayoutText(pdf).find("10,000,0"), std::string::npos) << name;
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // offending amounts.
    EXPECT_EQ(platform::testing::AmountsOutsideTheirBoxes(pages, pdf), std::vector<std::string>{}) << name;
  }
}

}  // namespace
}  // namespace app
