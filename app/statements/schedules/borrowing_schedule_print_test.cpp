// 借入金明細表 on paper over the borrowing book with two lender classes
// that the schedule does not name and an account outside both terms: the
// rows that have an amount, the lender-class subtotals (none after an
// account row), the term totals, the total and the transfer marks, read
// from the prepared pages and from the PDF. With KURA_REPORT_OUTPUT_DIR set
// the PDF is kept there as borrowings_schedule.pdf.

#include "app/statements/schedules/borrowing_schedule_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/statements/schedules/borrowing_schedule_model.h"
#include "app/statements/schedules/testing/borrowing_books.h"
#include "app/testing/fixture_books.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/prepared_texts.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::testing::PreparedTextsNamed;
using Texts = std::vector<std::string>;

testing::TBook PrintBook() {
  testing::TBook book = testing::BorrowingBook();
  // A lender of class 4 (no caption) and an account outside 21000 to 22999.
  book.sub_accounts.push_back({"21000", "401", "Ｄ共済 会"});
  book.sub_openings[{"21000", "401"}] = 100000;
  testing::TBookAccount other;
  other.code = "23000";
  other.name = "その他借入金";
  other.FlgA = 0;
  other.FlgB = 1;
  other.FlgC = 1;
  other.FlgH = 210;
  book.accounts.push_back(other);
  book.sub_accounts.push_back({"23000", "101", "Ｅ財団"});
  book.sub_openings[{"23000", "101"}] = 50000;
  book.openings["21000"] = 2100000;
  book.openings["23000"] = 50000;
  return book;
}

class BorrowingSchedulePrintTest : public platform::testing::TempFolderTest {};

TEST_F(BorrowingSchedulePrintTest, SubtotalsTermTotalsAndTransferMarks) {
  platform::testing::TestQtApplication();
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), PrintBook());
  ASSERT_TRUE(books.RunPeriod({}));
  BorrowingScheduleModel model(books.Program());
  model.FormShow();
  model.Edit1 = "3";
  const platform::TPreparedReport pages = PrepareBorrowingSchedule(books.Program(), model.PrintOptions());
  ASSERT_EQ(pages.PageCount(), 1);
  // Ｃ商事 has no amount and stays off the paper; names lose their blanks.
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextName"),
            (Texts{"Ａ公庫", "Ｂ銀行", "Ｄ共済会", "一年以内返済予定長期借入金", "Ｅ財団"}));
  // A detail row prints a transfer only where there is one.
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextRkin2"), (Texts{"", "", "", "※        200,000", ""}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextLkin2"), (Texts{"", "※        200,000", "", "", ""}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextLkin"), (Texts{"109,000", "", "", "50,000", ""}));
  // Subtotals: public, private, class 4 without a caption; none after the
  // account row of 22010; class 1 of 23000.
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelClassCaption"),
            (Texts{"公的金融機関　小計", "市中金融機関　小計", "", "公的金融機関　小計"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelClassKisyukin"), (Texts{"1,200,000", "800,000", "100,000", "50,000"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelClassLkin2"), (Texts{"0", "※        200,000", "0", "0"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTermCaption"), (Texts{"長期借入金　　計", "短期借入金　　計", ""}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTermZankin"), (Texts{"2,291,000", "450,000", "50,000"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTermRkin2"), (Texts{"0", "※        200,000", "0"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTotalKisyukin"), Texts{"2,450,000"});
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTotalRkin2"), Texts{"※        200,000"});
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTotalLkin2"), Texts{"※        200,000"});
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTotalZankin"), Texts{"2,791,000"});
  EXPECT_EQ(PreparedTextsNamed(pages, "QRSysDataPage"), Texts{"- 3 -"});
  // No choice made: the corporation's name stays hidden.
  EXPECT_TRUE(PreparedTextsNamed(pages, "QRDBTextCorporation").empty());

  const std::string pdf = File("borrowings_schedule.pdf");
  platform::ExportReportPdf(pages, pdf);
  platform::testing::KeepReportPdf(pages, "borrowings_schedule.pdf");
  // The two-line cells overlap the one-line cells' rows in -layout mode,
  // which then drops texts: read in drawing order.
  const std::string text = platform::testing::RunReportTool("pdftotext -raw '" + pdf + "' -");
  for (const char* expected : {"借 入 金 明 細 表", "令和06年 4月 1日から 令和06年 6月30日まで", "借入先", "返済期限",
                               "Ａ公庫 1,200,000", "公的金融機関 小計 1,200,000", "※ 200,000",
                               "※は短期借入金への振替", "- 3 -"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  model.FormClose();
}

TEST_F(BorrowingSchedulePrintTest, TheTransferAccountsRowAndItsLendersAreCountedOnce) {
  platform::testing::TestQtApplication();
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  // 100,000 of the transfer account's opening 300,000 is with a lender: its
  // account row prints the other 200,000, so the rows add up to the account.
  testing::TBook book = PrintBook();
  book.sub_accounts.push_back({"22010", "101", "Ｆ公庫"});
  book.sub_openings[{"22010", "101"}] = 100000;
  testing::TFixtureBooks books(Folder(), book);
  ASSERT_TRUE(books.RunPeriod({}));
  BorrowingScheduleModel model(books.Program());
  model.FormShow();
  const platform::TPreparedReport pages = PrepareBorrowingSchedule(books.Program(), model.PrintOptions());
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextName"),
            (Texts{"Ａ公庫", "Ｂ銀行", "Ｄ共済会", "Ｆ公庫", "一年以内返済予定長期借入金", "Ｅ財団"}));
  // 短期: 22010 opens with 300,000 and closes with 300,000 + 200,000 transferred
  // in − 50,000 repaid.
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTermKisyukin"), (Texts{"2,100,000", "300,000", "50,000"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTermZankin"), (Texts{"2,291,000", "450,000", "50,000"}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTotalKisyukin"), Texts{"2,450,000"});
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelTotalZankin"), Texts{"2,791,000"});
  model.FormClose();
}

TEST_F(BorrowingSchedulePrintTest, PrintChoices) {
  platform::testing::TestQtApplication();
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TFixtureBooks books(Folder(), testing::BorrowingBook());
  ASSERT_TRUE(books.RunPeriod({}));
  BorrowingScheduleModel model(books.Program());
  model.FormShow();
  const struct {
    int corporation, page_numbers;
    const char* edit;
    bool shows_corporation;
    Texts page;
  } cases[] = {{-1, -1, "", false, {"- 1 -"}},
               {0, 0, "x", true, {"- 1 -"}},
               {1, 1, "5", false, {}},
               {-1, 0, "12", false, {"- 12 -"}}};
  for (const auto& c : cases) {
    model.RadioGroup1 = c.corporation;
    model.RadioGroup2 = c.page_numbers;
    model.Edit1 = c.edit;
    TBorrowingPrintOptions printed;
    model.Print = [&printed](const TBorrowingPrintOptions& options) { printed = options; };
    model.Button1Click();
    const platform::TPreparedReport pages = PrepareBorrowingSchedule(books.Program(), printed);
    EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextCorporation").size(), c.shows_corporation ? 1u : 0u) << c.edit;
    EXPECT_EQ(PreparedTextsNamed(pages, "QRSysDataPage"), c.page) << c.edit;
  }
  model.FormClose();
}

}  // namespace
}  // namespace app
