// The statements on paper over Book A, read back from the PDF with
// pdftotext (-layout) and from the prepared pages: the four statements of
// print A with their sections, names and amounts, the page number from the
// start page, the adjusting-voucher title, the notes band per department
// file, the reserve row at double height with the transfer in parentheses,
// the struck excess lines, and prints B and C. With KURA_REPORT_OUTPUT_DIR
// set the PDFs are kept there as statements_<name>.pdf.

#include "app/statements/year_end/statements_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/statements/year_end/statement_notes.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/totals_fixture.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_output.h"
#include "platform/report/report_xlsx.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

// Looks for each piece by itself anywhere in the text, so neither order nor number of occurrences
// is checked; PrintsBAndC compares positions where order matters. A missing piece does not stop
// the test, so one run reports them all.
void ExpectPieces(const std::string& text, std::initializer_list<const char*> pieces) {
  for (const char* piece : pieces) EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

// The prepared objects named `name`, in print order.
std::vector<const platform::TPreparedItem*> ItemsNamed(const platform::TPreparedReport& pages, const std::string& name) {
  // The pointers lead into the report passed in, so the caller must keep it in a variable while
  // using them. Objects that are not enabled are left out, so an empty result means that none is
  // shown.
  std::vector<const platform::TPreparedItem*> items;
  for (const platform::TPreparedPage& page : pages.Pages)
    for (const platform::TPreparedItem& item : page.Items)
      if (item.Object->Name == name && item.Object->Enabled) items.push_back(&item);
  return items;
}

// Opens Book A, runs its period and adds personnel lines before each test. The tests then make a
// model, set its options and look at the result in two ways: object by object in the prepared
// pages, or as text read back from an exported PDF.
class StatementsPrintTest : public platform::testing::TempFolderTest {
 protected:
  StatementsPrintTest() : books_(Folder(), testing::TBookName::A) {
    // Qt needs its application object before fonts and painting can be used, so it is made before
    // a page is prepared.
    platform::testing::TestQtApplication();
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(books_.RunPeriod({}));
    // The personnel breakdown's lines (Book A's fund chart has none).
    testing::RunSql("WWW", "INSERT INTO kamoku2 (SNo, code, 科目名, FlgA, FlgB, FlgC, FlgG, 残高合計) VALUES "
                           "(20, '', '人件費支出', 3, 2, 0, 500, 1200000)");
    // This line and the next, 800,000 and 400,000, add up to the 1,200,000 of the FlgG 500 row.
    // That total is a stored row, which PersonnelTotal looks up instead of summing.
    testing::RunSql("WWW", "INSERT INTO kamoku2 (SNo, code, 科目名, FlgA, FlgB, FlgC, FlgG, 残高合計) VALUES "
                           "(21, '', '教員人件費支出／本務教員支出', 0, 2, 0, 501, 800000)");
    testing::RunSql("WWW", "INSERT INTO kamoku2 (SNo, code, 科目名, FlgA, FlgB, FlgC, FlgG, 残高合計) VALUES "
                           "(22, '', '職員人件費支出', 0, 2, 0, 502, 400000)");
  }

  // Goes through the exported file, so the export is tested along with the pages. The name becomes
  // the file name; using one name twice in a test replaces the earlier PDF.
  std::string PdfText(const platform::TPreparedReport& pages, const std::string& name) {
    const std::string pdf = File(name + ".pdf");
    platform::ExportReportPdf(pages, pdf);
    platform::testing::KeepReportPdf(pages, "statements_" + name + ".pdf");
    return platform::testing::PdfLayoutText(pdf);
  }

  // A model shown as the form shows, every row and level printed.
  std::unique_ptr<StatementsPrintModel> Model(int statement) {
    // Range is set after FormShow, which would load the stored value over it. ZeroAccounts stays
    // as loaded, so a test that wants the zero accounts printed sets it to 0 itself. Rows a test
    // inserts must be in place before this call, because FormShow splits the excess lines and
    // reads the reserve transfers.
    auto model = std::make_unique<StatementsPrintModel>(books_.Program(), statement);
    model->FormShow();
    model->Options().Range = 0;
    return model;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

TEST_F(StatementsPrintTest, TheFourStatementsOfBookA) {
  // The amounts of the balance sheet tie together: cash 530,000 and deposits 3,700,000 make the
  // assets' 4,230,000, and so do the basic fund's 2,500,000 and the difference of 1,730,000.
  const struct {
    int statement;
    const char* file;
    std::initializer_list<const char*> pieces;
  } cases[] = {
      {kStatementBalanceSheet, "bs",
       {"貸 借 対 照 表", "資 産 の 部", "基 本 金 の 部", "本 年 度 末", "前 年 度 末", "現金", "530,000 ", "500,000 ",
        "普通預金", "3,700,000 ", "2,000,000 ", "第１号基本金", "2,500,000 ", "資 産 の 部 合 計", "4,230,000 ",
        // Each section's total holds its own rows: the basic fund alone, the
        // difference line alone (the year's income 3,000,000 less expenses
        // 1,270,000).
        "基本金の部合計", "消 費 収 支 差 額 の 部", "消費収支差額の部合計", "1,730,000 "}},
      {kStatementActivity, "pl",
       {"消 費 収 支 計 算 書", "消費収入の部", "消費支出の部", "授業料",
        "3,000,000 ", "人件費", "1,200,000 ", "消耗品費", "70,000 ", "日から", "日まで",
        // 授業料 alone; 人件費 1,200,000, 消耗品費 70,000 and 光熱水費 none.
        "帰属収入の部合計", "消費支出の部合計", "1,270,000 "}},
      {kStatementFund, "cf", {"資 金 収 支 計 算 書", "収入の部", "支出の部", "授業料収入", "3,000,000 ", "人件費支出"}},
      {kStatementPersonnel, "personnel",
       {"人 件 費 支 出 内 訳 表", "本務教員", "800,000", "職員人件費", "400,000", "計", "1,200,000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto model = Model(c.statement);
    // Zero accounts are printed here, so accounts without an amount have their rows as well.
    model->Options().ZeroAccounts = 0;
    const std::string text = PdfText(PrepareStatementsPrint(*model, TStatementsPrint::A), c.file);
    ExpectPieces(text, c.pieces);
    // Not printed: the asset level-4 total, the level-9 line, page numbers.
    EXPECT_EQ(text.find("資産の部合計"), std::string::npos);
    EXPECT_EQ(text.find("当年度消費収支差額"), std::string::npos);
    EXPECT_EQ(text.find("- 1 -"), std::string::npos);
  }
}

// A section longer than a page goes on under its own column heads.
TEST_F(StatementsPrintTest, ASectionLongerThanAPageRepeatsItsColumnHeads) {
  // Seventy posting accounts, codes 58100 to 58169, are more than one page holds. PageBreak stays
  // at 1, so no break is asked for between sections and the further page comes from the rows
  // running over.
  for (int k = 0; k < 70; ++k)
    testing::RunSql("WWW", "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC) VALUES ('" + std::to_string(58100 + k) +
                               "', '支出科目" + std::to_string(k) + "', 0, 2, 0)");
  auto model = Model(kStatementActivity);
  const platform::TPreparedReport pages = PrepareStatementsPrint(*model, TStatementsPrint::A);
  // The text is not needed; the call checks that the long print exports and keeps its PDF.
  PdfText(pages, "pl_long");
  ASSERT_GE(pages.PageCount(), 2);
  for (int page = 0; page < pages.PageCount(); ++page) {
    SCOPED_TRACE(page + 1);
    const std::vector<std::string> texts = platform::testing::PreparedPageTexts(pages, page);
    // The budget column's head stands for the column heads and is looked for on each page, not
    // just the first.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "予　　　算"), texts.end());
  }
}

// The FlgG 500 row must not appear as a line among the names, while its amount fills the total
// cell.
TEST_F(StatementsPrintTest, PersonnelTotalOnlyInTheTotalCell) {
  auto model = Model(kStatementPersonnel);
  const platform::TPreparedReport pages = PrepareStatementsPrint(*model, TStatementsPrint::A);
  const std::vector<std::string> names = platform::testing::PreparedTextsNamed(pages, "MemoName");
  EXPECT_EQ(std::find(names.begin(), names.end(), "人件費支出"), names.end());
  // The whole vector is compared, so there must be exactly one total cell, and its padding in
  // front and behind counts too.
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages, "MemoGokei"),
            std::vector<std::string>{"      1,200,000 "});
}

TEST_F(StatementsPrintTest, StartPageAndTheAdjustingTitle) {
  // Mode 1 is what puts 【整理伝票を除く】 after the title. It is set on the program, not among the model's
  // options.
  books_.Program().SetVoucherModes(1, 0);
  auto model = Model(kStatementBalanceSheet);
  // 0 turns page numbers on. The start page is held as text, and its 5 becomes the number of the
  // first page.
  model->Options().PageNumbers = 0;
  model->Options().StartPage = Cp932String(std::string("5"));
  const platform::TPreparedReport pages = PrepareStatementsPrint(*model, TStatementsPrint::A);
  ASSERT_GE(pages.PageCount(), 1);
  const std::vector<std::string> first = platform::testing::PreparedPageTexts(pages, 0);
  EXPECT_NE(std::find(first.begin(), first.end(), "- 5 -"), first.end());
  const std::string text = PdfText(pages, "bs_mode1");
  ExpectPieces(text, {"貸 借 対 照 表 【整理伝票を除く】", "- 5 -"});
}

// 0 asks for the break and 1 runs the sections on. The activity statement has two sections, income
// and expenses, hence two pages and then one.
TEST_F(StatementsPrintTest, PageBreakPutsEachSectionOnItsOwnPage) {
  auto model = Model(kStatementActivity);
  model->Options().PageBreak = 0;
  const platform::TPreparedReport pages = PrepareStatementsPrint(*model, TStatementsPrint::A);
  ASSERT_EQ(pages.PageCount(), 2);
  const std::vector<std::string> first = platform::testing::PreparedPageTexts(pages, 0);
  const std::vector<std::string> second = platform::testing::PreparedPageTexts(pages, 1);
  EXPECT_NE(std::find(first.begin(), first.end(), "消費収入の部"), first.end());
  EXPECT_NE(std::find(second.begin(), second.end(), "消費支出の部"), second.end());
  // The same model is prepared a second time, so a break set for the first print must not remain
  // in the layout.
  model->Options().PageBreak = 1;
  EXPECT_EQ(PrepareStatementsPrint(*model, TStatementsPrint::A).PageCount(), 1);
}

// A missing file and an empty one differ: without a file the band prints with blank text, while an
// empty file removes the band. The empty file comes again after the one with text, to show that
// nothing of the earlier notes stays behind.
TEST_F(StatementsPrintTest, NotesBandPerDepartmentFileAndEveryPrintFromTheLayout) {
  const std::string own = DeptNotesPath(books_.Program(), kStatementBalanceSheet);
  auto model = Model(kStatementBalanceSheet);
  const struct {
    const char* what;
    const char* file;  // nullptr: none
    bool notes_shown, band_shown;
  } cases[] = {
      {"no file: an empty notes area", nullptr, false, true},
      {"an empty file: no notes block", "", false, false},
      {"a file: 注記 and its text", "重要な会計方針\r\n２行目の注記\r\n", true, true},
      {"an empty file again", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The result is not looked at, since in the first round there may be no file to remove.
    std::remove(own.c_str());
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the print reads it. Binary mode keeps the CR LF pairs as written, and the text goes
    // out in CP932.
    if (c.file) std::ofstream(own, std::ios::binary) << Cp932String::FromUtf8(c.file).bytes();
    const platform::TPreparedReport pages = PrepareStatementsPrint(*model, TStatementsPrint::A);
    const std::vector<std::string> notes = platform::testing::PreparedTextsNamed(pages, "Memocyuki");
    EXPECT_EQ(notes.size(), c.band_shown ? 1u : 0u);
    if (c.notes_shown) {
      ASSERT_EQ(notes.size(), 1u);
      // The heading and its line breaks are put in front of the file's text, which follows
      // unchanged.
      EXPECT_EQ(notes[0], "注記\r\n\n重要な会計方針\r\n２行目の注記\r\n");
      ExpectPieces(PdfText(pages, "bs_notes"), {"注記", "重要な会計方針", "２行目の注記"});
    } else if (!notes.empty()) {
      EXPECT_EQ(notes[0], "");
    }
  }
}

TEST_F(StatementsPrintTest, ReserveRowAtDoubleHeightAndTheStruckExcessLines) {
  // The initial budget of 1,000,000 less the 600,000 left gives the transfer of 400,000 expected
  // in Memokin4.
  testing::RunSql("WWW", "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC, FlgG, 予算, 当初予算, 残高合計, 差異) "
                         "VALUES ('57000', '予備費', 0, 2, 0, 991, 600000, 1000000, 0, 600000)");
  testing::RunSql("WWW", "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC, FlgG, 予算, 残高合計) VALUES "
                         "('58400', '当年度消費収支差額', 0, 2, 0, 118, 500, -300)");
  auto model = Model(kStatementActivity);
  // With parentheses turned off for the other rows, the one Memok1 found below must belong to the
  // reserve row.
  model->Options().Parentheses = 1;  // 付けない: the reserve row keeps its own
  const platform::TPreparedReport pages = PrepareStatementsPrint(*model, TStatementsPrint::A);
  // The shading follows the row: 18 units (5 mm), 36 on the reserve row.
  std::vector<double> shade_heights;
  for (const auto* item : ItemsNamed(pages, "ShapeColor")) shade_heights.push_back(item->Object->Size.Height);
  ASSERT_FALSE(shade_heights.empty());
  // Just one shading shape has the double height; the next check requires the others to be 18, so
  // a third height would fail.
  EXPECT_EQ(std::count(shade_heights.begin(), shade_heights.end(), 36.0), 1);
  EXPECT_EQ(std::count(shade_heights.begin(), shade_heights.end(), 18.0),
            static_cast<long>(shade_heights.size()) - 1);
  // The transfer over the budget left; the settled cell struck.
  EXPECT_EQ(platform::testing::PreparedTextsNamed(pages, "Memokin4"), std::vector<std::string>{"400,000 "});
  const auto budget_parentheses = ItemsNamed(pages, "Memok1");
  ASSERT_EQ(budget_parentheses.size(), 1u);
  // The parentheses take one line of the double row, 18 of its 36 units, while the strike through
  // the settled cell below spans the full 36.
  EXPECT_EQ(budget_parentheses[0]->Object->Size.Height, 18.0);
  EXPECT_EQ(ItemsNamed(pages, "Shape3").size(), 1u);
  EXPECT_EQ(ItemsNamed(pages, "Shape3")[0]->Object->Size.Height, 36.0);
  // The split's two lines and Book A's line carried to the next year (FlgG
  // 120): their difference cells struck.
  EXPECT_EQ(ItemsNamed(pages, "Shape4").size(), 3u);
  const std::string text = PdfText(pages, "pl_reserve");
  ExpectPieces(text, {"予備費", "400,000", "600,000", "当年度消費収入超過額", "当年度消費支出超過額", "300", "500",
                      "翌年度繰越消費収入超過額"});
}

// Print B lists sub-accounts under their account and print C the totals by description; the
// asterisk marks such a detail line.
TEST_F(StatementsPrintTest, PrintsBAndC) {
  auto sheet = Model(kStatementBalanceSheet);
  const std::string b = PdfText(PrepareStatementsPrint(*sheet, TStatementsPrint::B), "b_bs");
  ExpectPieces(b, {"貸借対照表（補助科目集計）", "普通預金", "* Ａ銀行", "3,700,000"});
  // ExpectPieces does not look at order, so the account standing above its sub-account is checked
  // here.
  EXPECT_LT(b.find("普通預金"), b.find("* Ａ銀行"));
  auto activity = Model(kStatementActivity);
  const std::string c = PdfText(PrepareStatementsPrint(*activity, TStatementsPrint::C), "c_pl");
  ExpectPieces(c, {"消費収支計算書（摘要名集計）", "消耗品費", "* 文具", "件", "54,000"});
  // The headings by print and statement.
  const struct {
    int statement;
    TStatementsPrint print;
    // The activity headings of print C have one wide space fewer than those of print B, so the
    // texts must be matched exactly and not copied from one case to the other.
    std::vector<std::string> headings;
  } headings[] = {{kStatementBalanceSheet, TStatementsPrint::B, {"本　年　度", "前　年　度", "増　　　減"}},
                  {kStatementActivity, TStatementsPrint::B, {"予　　　算", "決　　　算", "差　　　異"}},
                  {kStatementBalanceSheet, TStatementsPrint::C, {"本　年　度", "前　年　度", "増　　　減"}},
                  {kStatementActivity, TStatementsPrint::C, {"予　　算", "決　　算", "差　　異"}}};
  for (const auto& h : headings) {
    auto model = Model(h.statement);
    const platform::TPreparedReport pages = PrepareStatementsPrint(*model, h.print);
    for (int i = 0; i < 3; ++i) {
      const std::vector<std::string> texts = platform::testing::PreparedTextsNamed(pages, "MemoH" + std::to_string(i + 1));
      // Must stop the test when the heading is missing, because the next line reads the first
      // element.
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts[0], h.headings[static_cast<std::size_t>(i)]);
    }
  }
  // The fund statement offers print A only.
  auto fund = Model(kStatementFund);
  // A print that is not offered gives a report without pages and raises nothing.
  EXPECT_EQ(PrepareStatementsPrint(*fund, TStatementsPrint::B).PageCount(), 0);
  EXPECT_EQ(PrepareStatementsPrint(*fund, TStatementsPrint::C).PageCount(), 0);
}

// By the direct method the asset and its depreciation become one net line: 1,000,000 - 400,000 =
// 600,000 this year, 1,000,000 - 300,000 = 700,000 last year, a change of -100,000. The indirect
// method keeps the two accounts as they are booked.
TEST_F(StatementsPrintTest, FixedAssetsNetByTheDirectMethodAndOnTwoLinesByTheIndirect) {
  testing::RunSql("WWW", "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC, 前残高, 残高合計, 差異) VALUES "
                         "('11100', '建物', 0, 1, 0, 1000000, 1000000, 0)");
  testing::RunSql("WWW", "INSERT INTO kamoku (code, 科目名, FlgA, FlgB, FlgC, 前残高, 残高合計, 差異) VALUES "
                         "('11110', '建物減価償却累計額', 0, 1, 0, -300000, -400000, -100000)");
  auto model = Model(kStatementBalanceSheet);
  const struct {
    int method;
    std::vector<std::string> names, amounts;
  } cases[] = {{0, {"建物"}, {"600,000 ", "700,000 ", "△100,000 "}},
               {1, {"建物", "建物減価償却累計額"}, {"1,000,000 ", "1,000,000 ", "0 ", "△400,000 ", "△300,000 ", "△100,000 "}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // The direct method runs first on the same model. The second case expects the gross amounts
    // again, so building the net table must leave the accounts themselves unchanged.
    model->Options().AssetMethod = c.method;
    const platform::TPreparedReport pages = PrepareStatementsPrint(*model, TStatementsPrint::A);
    std::vector<std::string> names, amounts;
    const std::vector<std::string> all = platform::testing::PreparedTextsNamed(pages, "MemoName");
    const std::vector<std::string> a = platform::testing::PreparedTextsNamed(pages, "MemokinA");
    const std::vector<std::string> b = platform::testing::PreparedTextsNamed(pages, "MemokinB");
    const std::vector<std::string> d = platform::testing::PreparedTextsNamed(pages, "MemokinC");
    // Names and amounts are paired by index below, which needs one amount cell for each name.
    ASSERT_EQ(all.size(), a.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      // rfind from position 0 tests whether the name begins with 建物, which picks out the asset and
      // its depreciation.
      if (all[i].rfind("建物", 0) != 0) continue;
      names.push_back(all[i]);
      // Three amounts per row in column order: this year, last year, change. The expected list is
      // flat in the same order.
      amounts.insert(amounts.end(), {a[i], b[i], d[i]});
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(amounts, c.amounts);
  }
}

// Both options use 0 for shown and 1 for hidden, so one loop value drives the two together.
TEST_F(StatementsPrintTest, DepartmentNameAndShadingByTheirOptions) {
  testing::RunSql("WWW", "UPDATE head SET 施設名 = '本部'");
  auto model = Model(kStatementBalanceSheet);
  for (int shown = 0; shown <= 1; ++shown) {
    SCOPED_TRACE(shown);
    model->Options().DeptNameShown = shown;
    model->Options().Shading = shown;
    const platform::TPreparedReport pages = PrepareStatementsPrint(*model, TStatementsPrint::A);
    EXPECT_EQ(platform::testing::PreparedTextsNamed(pages, "MemoBumon"),
              shown == 0 ? std::vector<std::string>{"本部"} : std::vector<std::string>{});
    // Shading that is switched off may be missing from the pages or merely disabled; ItemsNamed
    // gives an empty list in both cases.
    EXPECT_EQ(ItemsNamed(pages, "ShapeColor").empty(), shown == 1);
  }
  // The grey of a large account's row (流動資産, FlgA 3), white elsewhere.
  model->Options().Shading = 0;
  const platform::TPreparedReport pages = PrepareStatementsPrint(*model, TStatementsPrint::A);
  int grey = 0;
  for (const auto* item : ItemsNamed(pages, "ShapeColor")) {
    const auto* shape = dynamic_cast<const platform::TReportShape*>(item->Object.get());
    ASSERT_NE(shape, nullptr);
    // A shape that is not grey must be white, so a third colour fails.
    if (shape->FillColor == 0xE0E0E0) ++grey;
    else EXPECT_EQ(shape->FillColor, 0xFFFFFFu);
  }
  // Book A's balance sheet prints one large account; adding another to the book would change this
  // count.
  EXPECT_EQ(grey, 1);
}

// Texts and numbers are read from different parts of the workbook: texts from the shared strings,
// amounts from the sheet's cells. The amounts appear without commas or trailing space, which shows
// that they are stored as numbers and not as printed text.
TEST_F(StatementsPrintTest, ExcelHoldsTheStatementsRows) {
  auto model = Model(kStatementActivity);
  const std::string xlsx = File("pl.xlsx");
  platform::ExportReportXlsx(PrepareStatementsPrint(*model, TStatementsPrint::A), xlsx);
  // The path stands in single quotes for the shell, so the temporary folder's name must not
  // contain one.
  const std::string strings = platform::testing::RunReportTool("unzip -p '" + xlsx + "' xl/sharedStrings.xml");
  ExpectPieces(strings, {"消 費 収 支 計 算 書", "授業料", "消費支出の部"});
  const std::string sheet = platform::testing::RunReportTool("unzip -p '" + xlsx + "' xl/worksheets/sheet1.xml");
  ExpectPieces(sheet, {"<v>3000000</v>", "<v>1200000</v>"});
}

TEST_F(StatementsPrintTest, ARowSpacingThatIsNotANumberStopsThePrint) {
  auto model = Model(kStatementActivity);
  model->Options().RowSpacing = Cp932String(std::string("x"));
  EXPECT_THROW(PrepareStatementsPrint(*model, TStatementsPrint::A), std::runtime_error);
  // The height kept in the program's print settings is still 0, so the error came before the print
  // wrote to them.
  EXPECT_EQ(books_.Program().Print().PrintRowHeight, 0);
}

}  // namespace
}  // namespace app
