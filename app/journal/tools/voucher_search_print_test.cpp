// The search result on paper, read back from the PDF with pdftotext: the
// title, the corporation, each line with its voucher and line number, the
// names, the descriptions and the amounts, a date printed once for the lines
// of one day. With KURA_REPORT_OUTPUT_DIR set the PDF is kept there as
// voucher_search.pdf.

#include "app/journal/tools/voucher_search_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/journal/tools/voucher_search_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Counts matches that do not overlap, since each search resumes behind the last hit: "aa" in
// "aaaa" gives 2. The part must not be empty, or the position would never advance.
std::size_t SearchPdfOccurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Puts the one amount on both sides, so the line balances. Sub-account codes are left for the
// caller to set, as the deposit line does with LHcode.
testing::TBookLine PrintedLine(int sno, int sub_no, const char* date, const char* debit, const char* credit,
                               testing::Yen amount, const char* text) {
  testing::TBookLine line;
  line.SNo = sno;
  line.Sub_No = sub_no;
  line.date = date;
  line.FlgT = 1;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = text;
  return line;
}

class VoucherSearchPrintTest : public testing::MastersFolderTest {
 protected:
  VoucherSearchPrintTest() {
    platform::testing::TestQtApplication();
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}};
    book.accounts = testing::SharedChart();
    book.sub_accounts = {{"10120", "001", "Ａ銀行"}};
    testing::TBookLine deposit = PrintedLine(2, 1, "2024-05-01", "10120", "40100", 3000000, "授業料");
    deposit.LHcode = "001";
    book.lines = {PrintedLine(1, 1, "2024-04-10", "50210", "10110", 54000, "文具"), deposit,
                  PrintedLine(2, 2, "2024-05-01", "50100", "10110", 1200, "給与")};
    // Forty fillers, vouchers 10 to 49 with amounts 100 to 139, join the three lines above. At 8
    // mm each, 43 lines need 344 mm, more than the 297 mm length of an A4 sheet, which forces the
    // second page.
    for (int i = 0; i < 40; ++i)
      book.lines.push_back(PrintedLine(10 + i, 1, "2024-06-03", "50210", "10110", 100 + i, "消耗品"));
    Write(book);
    DM().LoadDeptChart(1);
    const char* name = "'学校法人 みどり学園'";
    // An UPDATE on an empty head table would change nothing and leave the heading without a name,
    // so a row is inserted in that case.
    if (Value("WWW", "SELECT COUNT(*) FROM head") == "0")
      testing::RunSql("WWW", std::string("INSERT INTO head (法人名) VALUES (") + name + ")");
    else
      testing::RunSql("WWW", std::string("UPDATE head SET 法人名 = ") + name);
  }
};

TEST_F(VoucherSearchPrintTest, TheResultPrintsEachLineUnderTheTitle) {
  TEntryScreenState state;
  state.VoucherDept = 1;
  state.VoucherDeptText = Cp932String("1");
  VoucherSearchModel model(Program(), state);
  // All departments and the whole fiscal year from 2024-04-01, so that the conditions shut out
  // none of the 43 lines the page count relies on.
  model.Conditions().all_departments = true;
  model.Conditions().from = Date("2024-04-01");
  model.Conditions().to = Date("2025-03-31");
  // The search has to run before printing, because PrepareVoucherSearch selects from wdenpyo and
  // takes only the sort order from the model.
  ASSERT_TRUE(model.Button15Click());
  model.SyncResultTable();
  const platform::TPreparedReport pages = PrepareVoucherSearch(model, Program());
  EXPECT_EQ(pages.PageCount(), 2) << "43 lines of 8 mm do not fit one A4 page";
  const std::string pdf = File("voucher_search.pdf");
  platform::ExportReportPdf(pages, pdf);
  platform::testing::KeepReportPdf(pages, "voucher_search.pdf");
  // The layout text pads its columns with spaces, so they are dropped before matching. The
  // expected strings are therefore written without them: the corporation's name, stored with a
  // space, is looked up as one word.
  std::string text;
  for (char ch : platform::testing::PdfLayoutText(pdf))
    if (ch != ' ') text += ch;
  for (const char* expected : {"仕訳検索一覧表", "学校法人みどり学園", "日付", "伝票番号", "借方科目", "摘要名", "貸方科目", "補助科目",
                               "2024-04-10", "1-1", "2-2", "54,000", "3,000,000", "1,200", "普通預金", "Ａ銀行",
                               "授業料", "消耗品費", "現金", "消耗品"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(SearchPdfOccurrences(text, "2024-05-01"), 1u) << "the second line of the day prints no date\n" << text;
}

}  // namespace
}  // namespace app
