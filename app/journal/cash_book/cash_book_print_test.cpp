// The cash book's print on its layout: the prepared pages' texts (the render
// model) of a small book. KURA_REPORT_OUTPUT_DIR=folder keeps the PDF.

#include "app/journal/cash_book/cash_book_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/journal/cash_book/cash_book_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

testing::TBookLine CashPrintLine(int sno, const char* date, const char* debit, const char* credit, testing::Yen amount,
                                 const char* text) {
  testing::TBookLine line;
  line.SNo = sno;
  line.date = date;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  line.tekiyou1 = text;
  return line;
}

class CashBookPrintTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    platform::testing::TestQtApplication();
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 30, 0, 0});
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}};
    book.accounts = testing::SharedChart();
    book.openings = {{"10110", 100000}};
    book.lines = {CashPrintLine(1, "2024-04-10", "10110", "40100", 30000, "授業料／4月分"),
                  CashPrintLine(2, "2024-04-20", "50100", "10110", 20000, "給与"),
                  CashPrintLine(3, "2024-05-01", "10110", "40100", 5000, "授業料／5月分"),
                  CashPrintLine(4, "2024-05-10", "50100", "10110", 8000, "アルバイト代")};
    Write(book);
    Program().ReloadFiscalSettings(0, 1, Date("2024-04-01"));
    Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  }

  platform::testing::ScopedFakeClock clock_;
};

TEST_F(CashBookPrintTest, ListsTheRowsAndRepeatsTheTotals) {
  CashBookModel model(Program());
  model.FormShow();
  ASSERT_TRUE(model.ChangePeriod(Date("2024-05-01"), Date("2024-05-31")));
  const platform::TPreparedReport pages =
      PrepareCashBookPrint(model, {QString::fromUtf8("本部"), QString::fromUtf8("現金"), QString()});
  if (const char* keep = std::getenv("KURA_REPORT_OUTPUT_DIR"))
    platform::ExportReportPdf(pages, std::string(keep) + "/cash_book.pdf");
  const std::vector<std::string> texts = platform::testing::PreparedPageTexts(pages, 0);
  const std::vector<std::string> expected = {
      "現預金入力", "現金    ", "本部", "2024/05/01", "～", "2024/05/31", "2024/06/15 09:30", "1 頁",
      "伝票番号", "日付", "相手科目", "入金　　　　　　　出金", "摘要名",
      "3", "1", "2024/05/01", "授業料", "5,000", "", "授業料／5月分", "",
      "4", "1", "2024/05/10", "人件費", "", "8,000", "アルバイト代", "",
      "繰越金   110,000", "収入合計     5,000", "支出合計     8,000", "残高   107,000"};
  EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace app
