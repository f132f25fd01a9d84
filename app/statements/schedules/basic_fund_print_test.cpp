// The two basic-fund schedules on paper over the basic-fund book: the "―"
// of the fund and total rows of 基本金明細表, and the fund filter, the
// dashes by `P1`, the period memo and the page footer of 基本金明細表2,
// read from the prepared pages and the PDFs. With KURA_REPORT_OUTPUT_DIR set
// the PDFs are kept there as basic_fund_schedule.pdf and
// basic_fund_journal.pdf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/statements/schedules/basic_fund_journal_model.h"
#include "app/statements/schedules/basic_fund_journal_print.h"
#include "app/statements/schedules/basic_fund_schedule_model.h"
#include "app/statements/schedules/basic_fund_schedule_print.h"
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

void KeepPdf(const platform::TPreparedReport& pages, const std::string& name) {
  platform::testing::KeepReportPdf(pages, name);
}

class BasicFundPrintTest : public platform::testing::TempFolderTest {
 protected:
  BasicFundPrintTest() { platform::testing::TestQtApplication(); }
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

TEST_F(BasicFundPrintTest, TheScheduleDashesTheRequiredAmountsOfTheFundAndTotalRows) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  ASSERT_TRUE(books.RunPeriod({}));
  BasicFundScheduleModel model(books.Program());
  model.FormShow();
  bool corporation = true;
  model.Print = [&corporation](bool shown) { corporation = shown; };
  model.Button1Click();
  EXPECT_FALSE(corporation);  // no choice made
  const platform::TPreparedReport pages = PrepareBasicFundSchedule(books.Program(), corporation);
  ASSERT_EQ(pages.PageCount(), 1);
  const Texts names = PreparedTextsNamed(pages, "QRDBTextKamoku");
  ASSERT_EQ(names.size(), 26u);
  // Below "30000" the amount prints; above it the headings ("100") keep
  // their (empty) amount and every other row shows "―".
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKumiireyou"),
            (Texts{"", "", "", "1,000,000", "△200,000", "800,000", "", "80,000", "", "80,000", "", "", "", ""}));
  EXPECT_EQ(PreparedTextsNamed(pages, "QRLabelDash").size(), 26u - 14u);
  // 当期末残高: 1,740,000 carried and 1,050,000 moved on the printed rows.
  EXPECT_EQ(PreparedTextsNamed(pages, "QRDBTextKumiire").back(), "2,790,000");
  EXPECT_TRUE(PreparedTextsNamed(pages, "QRDBTextCorporation").empty());
  const std::string pdf = File("basic_fund_schedule.pdf");
  platform::ExportReportPdf(pages, pdf);
  KeepPdf(pages, "basic_fund_schedule.pdf");
  // The dashes are checked on the prepared pages: the PDF's text maps the
  // glyph to another dash.
  const std::string text = platform::testing::RunReportTool("pdftotext -raw '" + pdf + "' -");
  for (const char* expected : {"基 本 金 明 細 表", "要組入高", "未組入高", "建物", "1,000,000 1,000,000", "△200,000",
                               "第２号基本金", "当期末残高", "2,790,000"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  model.FormClose();
}

TEST_F(BasicFundPrintTest, TheJournalScheduleByFundWithItsDashes) {
  testing::TFixtureBooks books(Folder(), testing::BasicFundBook());
  testing::WriteBasicFundRemarks();
  ASSERT_TRUE(books.RunPeriod({}));
  BasicFundJournalModel model(books.Program());
  model.FormCreate();
  const struct {
    std::array<bool, 4> funds;
    Texts first_rows;
    std::size_t rows;
  } cases[] = {
      {{true, true, true, true}, {"第１号基本金", "　前期繰越高"}, 44},
      // Only the second fund and the totals.
      {{false, true, false, false}, {"第２号基本金", "　前期繰越高"}, 9 + 5},
      {{false, false, false, false}, {"合　　計", "　前期繰越高"}, 5},
  };
  for (const auto& c : cases) {
    model.CheckBox = c.funds;
    TFundJournalPrintOptions options;
    model.Print = [&options](const TFundJournalPrintOptions& chosen) { options = chosen; };
    model.Button1Click();
    const platform::TPreparedReport pages = PrepareBasicFundJournal(books.Program(), options);
    const Texts names = PreparedTextsNamed(pages, "Memomeisyo");
    ASSERT_EQ(names.size(), c.rows);
    EXPECT_EQ(Texts(names.begin(), names.begin() + 2), c.first_rows);
    EXPECT_EQ(names.back(), "　当期末残高");
  }
  // Every fund: the second and third funds dash both columns but on their
  // headings, the totals by their marks.
  model.CheckBox = {true, true, true, true};
  model.RadioGroup1 = 0;
  model.RadioGroup2 = 0;
  model.Edit1 = "7";
  TFundJournalPrintOptions options;
  model.Print = [&options](const TFundJournalPrintOptions& chosen) { options = chosen; };
  model.Button1Click();
  const platform::TPreparedReport pages = PrepareBasicFundJournal(books.Program(), options);
  EXPECT_EQ(PreparedTextsNamed(pages, "MemoHi1").size(), 2u * 8u + 4u);
  EXPECT_EQ(PreparedTextsNamed(pages, "MemoHi2").size(), 2u * 8u + 2u);
  EXPECT_EQ(PreparedTextsNamed(pages, "memokijitu"), Texts{"令和06年 4月 1日から\n令和06年 6月30日まで"});
  const Texts footers = PreparedTextsNamed(pages, "SysMemo1");
  ASSERT_EQ(footers.size(), static_cast<std::size_t>(pages.PageCount()));
  EXPECT_TRUE(std::all_of(footers.begin(), footers.end(), [](const std::string& t) { return t == "- 7 -"; }));
  EXPECT_EQ(PreparedTextsNamed(pages, "Memotekiyou")[4], "第1期");
  const std::string pdf = File("basic_fund_journal.pdf");
  platform::ExportReportPdf(pages, pdf);
  KeepPdf(pages, "basic_fund_journal.pdf");
  const std::string text = platform::testing::RunReportTool("pdftotext -raw '" + pdf + "' -");
  for (const char* expected : {"基 本 金 明 細 表", "（単位：円）", "第１号基本金", "校舎増築 520,000", "第1期",
                               "過年度未組入の当期組入高", "合 計", "5,790,000", "- 7 -"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // No choice made: neither the corporation's name nor the page footer.
  model.RadioGroup1 = -1;
  model.RadioGroup2 = -1;
  model.Button1Click();
  const platform::TPreparedReport plain = PrepareBasicFundJournal(books.Program(), options);
  EXPECT_TRUE(PreparedTextsNamed(plain, "MemoHoujinmei").empty());
  EXPECT_TRUE(PreparedTextsNamed(plain, "SysMemo1").empty());
  model.FormClose();
}

}  // namespace
}  // namespace app
