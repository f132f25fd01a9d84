// The consumption-tax prints read back from their PDFs with pdftotext: the
// computation sheet under both methods (book T1) and across a rate change,
// the account and entry lists, and the simplified summary and entries
// (book S1). With KURA_REPORT_OUTPUT_DIR set the PDFs are kept there.

#include "app/statements/tax/standard_tax_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/statements/tax/simplified_tax_model.h"
#include "app/statements/tax/simplified_tax_print.h"
#include "app/statements/tax/standard_tax_model.h"
#include "app/statements/tax/tax_totals_model.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"
#include "platform/report/testing/prepared_texts.h"

namespace app {
namespace {

// Each test runs a fixture book's period, works the screen models through their click handlers and
// looks for literal texts in the exported PDF. Books and PDFs live in the test's own temporary
// folder.
class TaxPrintTest : public platform::testing::TempFolderTest {
 protected:
  // Requested here so that the Qt application exists before a test body lays out text, since Qt's
  // fonts need one.
  TaxPrintTest() { platform::testing::TestQtApplication(); }

  // Returns the text read back from the written file, so an expectation covers the whole path from
  // model to PDF. The PDF stays in the test folder under `name`, where a test can open it again.
  std::string Export(const platform::TPreparedReport& pages, const std::string& name) {
    const std::string pdf = File(name);
    platform::ExportReportPdf(pages, pdf);
    platform::testing::KeepReportPdf(pages, name);
    return platform::testing::PdfLayoutText(pdf);
  }

  // Plain substring search: it proves that a text is present, not where or how often, and "8,000"
  // would also match inside "18,000". EXPECT keeps going after a miss, so one run lists every
  // absent text.
  void ExpectAll(const std::string& text, const std::vector<const char*>& expected) {
    for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  platform::testing::ScriptedModalScreens screens_;
};

TEST_F(TaxPrintTest, TheStandardSheetAndListsOfBookT1) {
  testing::TFixtureBooks books(Folder(), testing::TBookName::T1);
  // The period is run first because BitBtn1Click refuses the whole corporation while no department
  // columns exist.
  ASSERT_TRUE(books.RunPeriod({1, "2018-04-01", "2019-03-31", 0, 0}));
  TStandardTaxRequest request;
  TaxTotalsModel totals(books.Program(), request);
  totals.FormActivate();
  // This only registers the handler. It runs inside BitBtn1Click at the end of the test, once
  // `request` holds the period and segments the result model reads.
  screens_.OnShow("Tsyohizei_fm", [&] {
    StandardTaxModel model(books.Program(), request);
    model.FormShow();
    std::string text = Export(PrepareStandardTax(model, books.Program(), 2, StandardTaxModel::PrintTitle(2)), "tax_sheet_a.pdf");
    // 21,600,000 / 1.08 is 20,000,000, and 6.3% of that is 1,260,000. Less 115,228 it leaves
    // 1,144,772, cut to 1,144,700; 17/63 of this is 308,887, cut to 308,800; together 1,453,500.
    ExpectAll(text, {"消費税本則計算", "売上及び特定収入等", "21,600,000円", "20,000,000円(税抜)", "4.76 =", "一括比例配分方式A",
                     "1,260,000円", "115,228円", "1,144,700円", "308,800円", "1,453,500円", "1 / 1"});
    // The heading belongs to method B alone; the next sheet shows that it does print there.
    EXPECT_EQ(text.find("個別対応の部分"), std::string::npos);
    model.RadioGroup1Click(1);
    text = Export(PrepareStandardTax(model, books.Program(), 2, StandardTaxModel::PrintTitle(2)), "tax_sheet_b.pdf");
    // Here 276,080 is deducted: 1,260,000 - 276,080 = 983,920, cut to 983,900; 17/63 gives
    // 265,496, cut to 265,400; together 1,249,300.
    ExpectAll(text, {"個別対応方式B", "個別対応の部分", "課税割合での配分の部分", "149,940円", "189,000円", "276,080円",
                     "1,249,300円"});
    // The page change, the print and the title each take the page number, and the three must
    // agree.
    model.PageControl1Change(0);
    text = Export(PrepareStandardTax(model, books.Program(), 0, StandardTaxModel::PrintTitle(0)), "tax_accounts.pdf");
    ExpectAll(text, {"消費税計算", "コード", "使途不特定", "旧課税"});
    model.PageControl1Change(3);
    text = Export(PrepareStandardTax(model, books.Program(), 3, StandardTaxModel::PrintTitle(3)), "tax_entries1.pdf");
    ExpectAll(text, {"仕訳明細書（１）", "伝票番号", "摘要名"});
    model.PageControl1Change(4);
    text = Export(PrepareStandardTax(model, books.Program(), 4, StandardTaxModel::PrintTitle(4)), "tax_entries2.pdf");
    ExpectAll(text, {"仕訳明細書（２）", "仮払消費税", "仮受消費税"});
    return platform::mrCancel;
  });
  // Opens the result screen by name and so runs the handler above; the mrCancel it returns is
  // ignored.
  totals.BitBtn1Click();
}

TEST_F(TaxPrintTest, TheSimplifiedSummaryAndEntriesOfBookS1) {
  testing::TFixtureBooks books(Folder(), testing::TBookName::S1);
  ASSERT_TRUE(books.RunPeriod({1, "2018-04-01", "2019-03-31", 0, 0}));
  // The simplified model keeps its own results, so the prints follow its run directly, with no
  // modal screen or request between.
  SimplifiedTaxModel model(books.Program());
  model.FormActivate();
  model.BitBtn1Click();
  std::string text = Export(PrepareSimplifiedTax(model, books.Program(), 0, Cp932String::FromUtf8("簡易消費税計算（１）")),
                            "tax_simple_summary.pdf");
  // Net is the total / 1.08, the base is net x class / 10, and the tax is 8% of the base. Class 1:
  // 1,080,000, 1,000,000, 100,000, 8,000. Class 5: 5,400,000, 5,000,000, 2,500,000, 200,000.
  ExpectAll(text, {"簡易消費税計算（１）", "合計（税込）", "合計（税抜）", "課税対象額（税抜）", "消費税", "1,080,000",
                   "5,400,000", "1,000,000", "5,000,000", "100,000", "2,500,000", "8,000", "200,000"});
  text = Export(PrepareSimplifiedTax(model, books.Program(), 1, Cp932String::FromUtf8("簡易消費税計算（２）")),
                "tax_simple_entries.pdf");
  ExpectAll(text, {"簡易消費税計算（２）", "税込金額", "課税区分", "仕入率90％", "仕入率50％"});
}

TEST_F(TaxPrintTest, TheSimplifiedSummaryPrintsFourteenDigitAmountsWholeInsideTheirBoxes) {
  // Book S1 with the shop's sales at 10,000,001,620,000 yen.
  testing::TBook book = testing::MakeBook(testing::TBookName::S1);
  // Both sides change together so that the voucher still balances.
  book.lines[1].Lkingaku = book.lines[1].Rkingaku = 10'000'001'620'000;
  testing::TFixtureBooks books(Folder(), book);
  ASSERT_TRUE(books.RunPeriod({1, "2018-04-01", "2019-03-31", 0, 0}));
  SimplifiedTaxModel model(books.Program());
  model.FormActivate();
  model.BitBtn1Click();
  for (int page = 0; page < 2; ++page) {
    const platform::TPreparedReport pages = PrepareSimplifiedTax(
        model, books.Program(), page, Cp932String::FromUtf8(page == 0 ? "簡易消費税計算（１）" : "簡易消費税計算（２）"));
    const std::string name = "tax_simple_wide_" + std::to_string(page + 1) + ".pdf";
    // Export must come before the box check, which reads the PDF it writes. The leading digits
    // show that the large amount reached the page; the check below covers whether amounts fit.
    ExpectAll(Export(pages, name), {"10,000,001,"});
    EXPECT_EQ(platform::testing::AmountsOutsideTheirBoxes(pages, File(name)), std::vector<std::string>{}) << name;
  }
}

TEST_F(TaxPrintTest, TheSheetOfAYearAcrossTheRateChangeShowsEachRate) {
  testing::TBook book = testing::MakeBook(testing::TBookName::T3);
  book.fiscal_start = "2019-04-01";
  const testing::TBookLine tuition = book.lines[0], sale = book.lines[1], purchase = book.lines[2];
  // Takes its line by value, so one sale and one purchase can serve as patterns for both halves of
  // the year.
  auto line = [](testing::TBookLine l, int no, const char* date, testing::Yen yen) {
    l.SNo = no;
    l.date = date;
    l.Lkingaku = l.Rkingaku = yen;
    return l;
  };
  // The rate rose from 8% to 10% on 1 October 2019, so each rate gets one sale and one purchase,
  // each worth 10,000,000 or 5,000,000 net.
  book.lines = {line(tuition, 1, "2019-04-10", 500000), line(sale, 2, "2019-05-10", 10800000),
                line(purchase, 3, "2019-06-10", 5400000), line(sale, 4, "2019-11-10", 11000000),
                line(purchase, 5, "2019-12-10", 5500000)};
  testing::TFixtureBooks books(Folder(), book);
  ASSERT_TRUE(books.RunPeriod({1, "2019-04-01", "2020-03-31", 0, 0}));
  TStandardTaxRequest request;
  TaxTotalsModel totals(books.Program(), request);
  totals.FormActivate();
  screens_.OnShow("Tsyohizei_fm", [&] {
    StandardTaxModel model(books.Program(), request);
    model.FormShow();
    EXPECT_EQ(model.SegmentLines.size(), 2u);
    const std::string text =
        Export(PrepareStandardTax(model, books.Program(), 2, StandardTaxModel::PrintTitle(2)), "tax_sheet_2019.pdf");
    // Sales less purchases are 5,000,000 net at each rate. National tax is 6.3% = 315,000 and 7.8%
    // = 390,000; local tax is 17/63 = 85,000 and 22/78 = 110,000; the four add up to 900,000.
    ExpectAll(text, {"税率ごとの内訳", "税率8%", "税率10%", "315,000", "390,000", "85,000", "110,000", "900,000円"});
    return platform::mrCancel;
  });
  totals.BitBtn1Click();
}

}  // namespace
}  // namespace app
