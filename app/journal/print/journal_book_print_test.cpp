// The journal book on paper for department 2's April, read back from the
// PDF with pdftotext. With KURA_REPORT_OUTPUT_DIR set the PDF is kept there
// as journal_book.pdf.

#include "app/journal/print/journal_book_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "app/journal/print/journal_book_model.h"
#include "app/journal/print/voucher_print.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "app/testing/books.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

testing::TBookLine BookLine(int sno, int sub_no, const char* date, int dept, const char* debit, const char* credit,
                            testing::Yen amount) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = dept;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = "文具";
  return line;
}

class JournalBookPrintTest : public testing::MastersFolderTest {
 protected:
  JournalBookPrintTest() {
    platform::testing::TestQtApplication();
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}, {2, "中学"}};
    book.accounts = testing::SharedChart();
    book.sub_accounts = {{"10120", "001", "Ａ銀行"}};
    book.lines = {BookLine(20001, 1, "2024-04-05", 2, "50100", "10110", 1200),
                  BookLine(20001, 2, "2024-04-05", 2, "50210", "10110", 300),
                  BookLine(20002, 1, "2024-04-09", 2, "10110", "40100", 5000),
                  BookLine(10001, 1, "2024-04-09", 1, "50100", "10110", 7)};
    Write(book);
    Program().ReloadFiscalSettings(1, 1, Date("2024-04-01"));
    std::array<int, kDeptCount> kinds{};
    kinds[1] = kinds[2] = 1;
    Program().ReloadDepartments(kinds, {});
    Program().ChooseDepartment(2, Cp932String::FromUtf8("中学"));
  }
  platform::testing::ScriptedMessageBoxes boxes_;
};

TEST_F(JournalBookPrintTest, DayTotalsAndTheGrandTotalPrintUnderTheLines) {
  struct Case {
    const char* name;
    int page_break;
    const char* last_page;
  } cases[] = {
      {"continuous", 1, "1"},
      {"a page per day", 0, "3"},
  };
  // A taxed payment from a bank's sub-account.
  testing::RunSql("AAA", "Insert Into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, RHcode, Lkingaku, Rkingaku, LflgS, FlgT, "
                "tekiyou1) Values (20003, 1, '2024-04-10', '50210', '10120', '001', 800, 800, 1, 2, 'x')");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JournalBookModel model(Program());
    model.FormShow();
    model.From = {2024, 4, 1};
    model.To = {2024, 4, 30};
    model.PageBreak = c.page_break;
    ASSERT_TRUE(model.Button1Click());
    const std::string pdf = File("journal_book.pdf");
    const platform::TPreparedReport printed = PrepareJournalBook(model, Program());
    platform::ExportReportPdf(printed, pdf);
    platform::testing::KeepReportPdf(printed, "journal_book_" + std::to_string(c.page_break) + ".pdf");
    // Spaced-out captions come back from the PDF with spaces of their own.
    std::string text;
    for (char ch : platform::testing::PdfLayoutText(pdf))
      if (ch != ' ') text += ch;
    for (const char* expected : {"仕訳日記帳（仕訳伝票）", "中学", "2024-04-05", "20001-2", "人件費", "文具",
                                 // The column heads name each line's parts; a taxed amount shows its class.
                                 "伝票番号", "補助科目", "税1", "Ａ銀行",
                                 "1,500日合計1,500", "800日合計800", "5,000日合計5,000", "7,300合計7,300"})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("7\n"), std::string::npos) << "department 1's line stays out";
    EXPECT_NE(text.find(std::string("\f")), std::string::npos);
    const std::size_t pages = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\f'));
    EXPECT_EQ(std::to_string(pages), c.last_page);
    model.FormClose();
  }
}

TEST_F(JournalBookPrintTest, DepartmentTwosAprilVouchersPrintTwoToASheetTitledByKind) {
  struct Case {
    const char* name;
    int layout;
    const char* pages;
  } cases[] = {
      {"two vouchers to a sheet", 1, "1"},
      {"a sheet per voucher", 0, "2"},
      {"twenty rows", 2, "2"},
      {"A5", 3, "2"},
      {"B5", 4, "2"},
      {"a slip per line, three whole slips to a sheet", 5, "1"},
      {"with receipt, payment and transfer marks", 6, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoucherPrintModel model(Program());
    model.FormShow();
    model.From = {2024, 4, 1};
    model.To = {2024, 4, 30};
    model.Options.Layout = c.layout;
    model.Options.KindDisplay = 1;
    TVoucherPreview shown;
    model.OnPreview = [&shown](const TVoucherPreview& preview) { shown = preview; };
    ASSERT_TRUE(model.Button1Click());
    const std::string pdf = File("voucher.pdf");
    const platform::TPreparedReport printed = PrepareVoucherPrint(shown, Program());
    platform::ExportReportPdf(printed, pdf);
    platform::testing::KeepReportPdf(printed, "voucher_" + std::to_string(c.layout) + ".pdf");
    std::string text;
    for (char ch : platform::testing::PdfLayoutText(pdf))
      if (ch != ' ') text += ch;
    // 20001 pays out (expense against cash); 20002 takes in (cash against income).
    // 20001's lines are 1,200 and 300, so 1,500 is its sum: on the slip with
    // marks it comes from the sums by voucher.
    const bool marks = c.layout == 6;
    std::vector<std::string> expected = {"出金伝票", "入金伝票", "伝票番号20001", "伝票番号20002", "中学",
                                         "人件費", "1,500", "合計", "5,000"};
    // The slip with marks is titled 仕訳伝票 whatever its kind, its number
    // boxed under its caption, its sums after a yen sign.
    if (marks) expected = {"仕訳伝票", "伝票番号", "20001", "20002", "中学", "人件費", "¥1,500", "計", "¥5,000"};
    if (c.layout == 5)  // a slip per line, numbered by voucher and line, without a total
      expected = {"出金伝票", "入金伝票", "伝票番号20001-1", "伝票番号20001-2", "伝票番号20002-1", "中学", "人件費",
                  "1,200", "300", "5,000"};
    for (const std::string& want : expected)
      EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    if (marks) {
      // Each voucher's sheet totals its own lines: the sums are found by the
      // voucher the sheet prints, not read in order.
      const std::size_t second = text.find('\f');
      ASSERT_NE(second, std::string::npos);
      EXPECT_NE(text.substr(0, second).find("1,500"), std::string::npos);
      EXPECT_EQ(text.substr(second).find("1,500"), std::string::npos);
      EXPECT_NE(text.substr(second).find("5,000"), std::string::npos);
    }
    EXPECT_EQ(std::to_string(std::count(text.begin(), text.end(), '\f')), c.pages);
    model.FormClose();
  }
}

TEST_F(JournalBookPrintTest, ASlipThatNoLongerFitsOnTheSheetStartsTheNextSheetWhole) {
  // Four one-line vouchers in May: three slips fill an A4 sheet, the fourth
  // goes with its heading, its line and its space to the next sheet.
  testing::WriteJournal({BookLine(20003, 1, "2024-05-01", 2, "50100", "10110", 101),
                         BookLine(20004, 1, "2024-05-02", 2, "50100", "10110", 102),
                         BookLine(20005, 1, "2024-05-03", 2, "50100", "10110", 103),
                         BookLine(20006, 1, "2024-05-04", 2, "50210", "10110", 104)});
  VoucherPrintModel model(Program());
  model.FormShow();
  model.From = {2024, 5, 1};
  model.To = {2024, 5, 31};
  model.Options.Layout = 5;
  model.Options.KindDisplay = 1;
  TVoucherPreview shown;
  model.OnPreview = [&shown](const TVoucherPreview& preview) { shown = preview; };
  ASSERT_TRUE(model.Button1Click());
  const std::string pdf = File("slips.pdf");
  const platform::TPreparedReport printed = PrepareVoucherPrint(shown, Program());
  platform::ExportReportPdf(printed, pdf);
  platform::testing::KeepReportPdf(printed, "voucher_slips.pdf");
  std::vector<std::string> sheets(1);
  for (char ch : platform::testing::PdfLayoutText(pdf)) {
    if (ch == '\f') sheets.emplace_back();
    else if (ch != ' ') sheets.back() += ch;
  }
  // Every sheet's text ends with a form feed.
  if (sheets.back().find_first_not_of('\n') == std::string::npos) sheets.pop_back();
  ASSERT_EQ(sheets.size(), 2u);
  for (const char* on_first : {"伝票番号20003-1", "101", "伝票番号20004-1", "102", "伝票番号20005-1", "103"})
    EXPECT_NE(sheets[0].find(on_first), std::string::npos) << on_first << "\n" << sheets[0];
  for (const char* on_second : {"伝票番号20006-1", "借方科目", "104"})
    EXPECT_NE(sheets[1].find(on_second), std::string::npos) << on_second << "\n" << sheets[1];
  for (const char* not_on_first : {"20006", "104"})
    EXPECT_EQ(sheets[0].find(not_on_first), std::string::npos) << not_on_first << "\n" << sheets[0];
  model.FormClose();
}

}  // namespace
}  // namespace app
