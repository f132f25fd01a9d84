// The cash book's print on its layout: the prepared pages' texts (the render
// model) of a small book. KURA_REPORT_OUTPUT_DIR=folder keeps the PDF.

#include "app/journal/cash_book/cash_book_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/controls/report_grid_print.h"
#include "app/controls/report_layouts_print.h"
#include "app/journal/cash_book/cash_book_model.h"
#include "app/masters/testing/masters_fixture.h"
#include "app/program/program.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

// Both book tests share one small ledger and differ only in the period they choose, so the
// expected amounts all derive from the four vouchers written in the set-up.
class CashBookPrintTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    platform::testing::TestQtApplication();
    // The print stamps the current local time; fixing the clock makes the header's "2024/06/15
    // 09:30" predictable.
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 30, 0, 0});
    // Account 10110 opens with 100,000, and each voucher has it on one side: debited it is a
    // receipt (30,000 and 5,000), credited a payment (20,000 and 8,000). Two vouchers fall in
    // April and two in May, so a period starting in May has something to carry.
    testing::TBook book;
    book.fiscal_start = "2024-04-01";
    book.departments = {{1, "本部"}};
    book.accounts = testing::SharedChart();
    book.openings = {{"10110", 100000}};
    book.lines = {testing::BalancedLine(1, "2024-04-10", "10110", "40100", 30000, "授業料／4月分"),
                  testing::BalancedLine(2, "2024-04-20", "50100", "10110", 20000, "給与"),
                  testing::BalancedLine(3, "2024-05-01", "10110", "40100", 5000, "授業料／5月分"),
                  testing::BalancedLine(4, "2024-05-10", "50100", "10110", 8000, "アルバイト代")};
    Write(book);
    // The book has to be written before the settings and the department are loaded from it.
    Program().ReloadFiscalSettings(0, 1, Date("2024-04-01"));
    Program().ChooseDepartment(1, Cp932String::FromUtf8("本部"));
  }

  platform::testing::ScopedFakeClock clock_;
};

// For May the April vouchers appear only in the amount carried: 100,000 + 30,000 - 20,000 =
// 110,000. The May rows then give 110,000 + 5,000 - 8,000 = 107,000 as the balance.
TEST_F(CashBookPrintTest, ListsTheRowsAndRepeatsTheTotals) {
  CashBookModel model(Program());
  model.FormShow();
  ASSERT_TRUE(model.ChangePeriod(Date("2024-05-01"), Date("2024-05-31")));
  const platform::TPreparedReport pages =
      PrepareCashBookPrint(model, {QString::fromUtf8("本部"), QString::fromUtf8("現金"), QString()});
  platform::testing::KeepReportPdf(pages, "cash_book.pdf");
  const std::vector<std::string> texts = platform::testing::PreparedPageTexts(pages, 0);
  // Texts come in the order header, column headings, rows, summary. A row gives voucher number,
  // line number, date, counter account name, receipt, payment and two descriptions; the amount a
  // row lacks still takes its place as an empty text. The account label keeps four trailing spaces
  // because the sub-account joined after them is empty.
  const std::vector<std::string> expected = {
      "現預金入力", "本部", "現金    ", "2024/06/15 09:30", "1 頁", "2024/05/01", "～", "2024/05/31",
      "伝票番号", "日付", "相手科目", "入金　　　　　　　出金", "摘要名",
      "3", "1", "2024/05/01", "授業料", "5,000", "", "授業料／5月分", "",
      "4", "1", "2024/05/10", "人件費", "", "8,000", "アルバイト代", "",
      "繰越金   110,000", "収入合計     5,000", "支出合計     8,000", "残高   107,000"};
  EXPECT_EQ(texts, expected);
}

// July lies after all the vouchers, so no row is listed, yet everything before it is carried:
// 100,000 + 35,000 - 28,000 = 107,000, which is also the balance.
TEST_F(CashBookPrintTest, AnEmptyBookPrintsOnePageWithHeadingsAndSummary) {
  CashBookModel model(Program());
  model.FormShow();
  ASSERT_TRUE(model.ChangePeriod(Date("2024-07-01"), Date("2024-07-31")));
  const platform::TPreparedReport pages =
      PrepareCashBookPrint(model, {QString::fromUtf8("本部"), QString::fromUtf8("現金"), QString()});
  platform::testing::KeepReportPdf(pages, "cash_book_empty.pdf");
  ASSERT_EQ(pages.PageCount(), 1);
  const std::vector<std::string> texts = platform::testing::PreparedPageTexts(pages, 0);
  const std::vector<std::string> expected = {
      "現預金入力", "本部", "現金    ", "2024/06/15 09:30", "1 頁", "2024/07/01", "～", "2024/07/31",
      "伝票番号", "日付", "相手科目", "入金　　　　　　　出金", "摘要名",
      "繰越金   107,000", "収入合計         0", "支出合計         0", "残高   107,000"};
  EXPECT_EQ(texts, expected);
}

// The layout itself: a line with both a receipt and a payment shows both in
// the amount column, the receipt above at the left, the payment below at
// the right.
TEST(CashBookLayoutTest, ReceiptAndPaymentShareTheirCell) {
  platform::testing::TestQtApplication();
  // Registration comes before loading, as in the real print, because the layout uses the grid
  // components.
  RegisterReportGridObjects();
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout("journal/cash_book.json"));
  platform::testing::TMemoryDataSet rows;
  rows.FieldDefs().Add("SNo", platform::ftInteger);
  rows.FieldDefs().Add("Sub_No", platform::ftInteger);
  rows.FieldDefs().Add("hizuke", platform::ftString, 10);
  rows.FieldDefs().Add("kamokumei", platform::ftString, 40);
  rows.FieldDefs().Add("Ikingaku", platform::ftCurrency);
  rows.FieldDefs().Add("Okingaku", platform::ftCurrency);
  rows.FieldDefs().Add("tekiyou1", platform::ftString, 40);
  rows.FieldDefs().Add("tekiyou2", platform::ftString, 40);
  rows.Open();
  // The two amounts differ so that each printed text can be traced to its own field.
  // CheckRowForWrite would stop such a row, so the test feeds the layout directly instead of going
  // through the book.
  rows.AddRows({{platform::TVariant(7), platform::TVariant(2), platform::TVariant(Cp932String("2024/05/01")),
                 platform::TVariant(Cp932String::FromUtf8("普通預金")), platform::TVariant(platform::TCurrency(5000)),
                 platform::TVariant(platform::TCurrency(3000)), platform::TVariant(Cp932String::FromUtf8("振替")),
                 platform::TVariant(Cp932String::FromUtf8("口座間"))}});
  report->SetDataSet("frxDBDataset1", &rows);
  const platform::TPreparedReport pages = report->Prepare();
  const platform::TPreparedItem* receipt = nullptr;
  const platform::TPreparedItem* payment = nullptr;
  // The pointers refer to items inside `pages`, which therefore has to outlive them. An object
  // missing from the first page leaves its pointer null.
  for (const platform::TPreparedItem& item : pages.Pages.at(0).Items) {
    if (item.Object->Name == "QRDBTextEx5") receipt = &item;
    if (item.Object->Name == "QRDBTextEx6") payment = &item;
  }
  // These must be fatal assertions, since the pointers are dereferenced right after.
  ASSERT_NE(receipt, nullptr);
  ASSERT_NE(payment, nullptr);
  // The cast is unchecked and relies on both named objects being text objects in the layout.
  const auto& in = static_cast<const platform::TReportText&>(*receipt->Object);
  const auto& out = static_cast<const platform::TReportText&>(*payment->Object);
  EXPECT_EQ(in.PrintedText().ToUtf8(), "5,000");
  EXPECT_EQ(out.PrintedText().ToUtf8(), "3,000");
  // A smaller top lies higher on the page, so this places the receipt above the payment.
  EXPECT_LT(in.Size.Top, out.Size.Top);
  EXPECT_EQ(in.HAlign, platform::THAlignment::Left);
  EXPECT_EQ(out.HAlign, platform::THAlignment::Right);
}

}  // namespace
}  // namespace app
