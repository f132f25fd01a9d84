// The run-time properties the print options set by name: hide zeros,
// visible, new page, font size, height and margin change the prepared pages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/data/testing/sample_data_set.h"
#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

using ::testing::HasSubstr;
using testing::PreparedTextsNamed;

// Loads the ledger layout and 120 rows but leaves Prepare to the tests, which change properties
// first and prepare again to see the effect. The data set is a member because SetDataSet is given
// a bare pointer to it and Prepare runs after SetUp.
class ReportPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
    data_ = testing::MakeLedgerDataSet(120, 30);
    report_->SetDataSet("ledger", data_.get());
    report_->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
    report_->DateFormatter = testing::FakeEraDate;
  }
  std::unique_ptr<TReport> report_;
  std::unique_ptr<TDataSet> data_;
};

TEST_F(ReportPropertiesTest, HideZerosByNameBlanksTheZeroAmounts) {
  // Row 3 has no debit: the layout hides its zero, the program can show it.
  EXPECT_EQ(PreparedTextsNamed(report_->Prepare(), "memoF1").at(2), "");
  report_->SetHideZeros("memoF1", false);
  EXPECT_EQ(PreparedTextsNamed(report_->Prepare(), "memoF1").at(2), "0");
  report_->SetHideZeros("memoF1", true);
  std::vector<std::string> debits = PreparedTextsNamed(report_->Prepare(), "memoF1");
  EXPECT_EQ(debits.at(2), "");
  EXPECT_EQ(debits.at(0), "1,000");
  // The expected amounts fit a debit of n x 1,000 in row n, and none where 3 divides n: 120 / 3
  // gives 40 blanks.
  EXPECT_EQ(std::count(debits.begin(), debits.end(), ""), 40);
}

TEST_F(ReportPropertiesTest, VisibleByNameDropsObjectsAndBands) {
  report_->SetVisible("memoF2", false);
  report_->SetVisible("GroupFooter1", false);
  TPreparedReport prepared = report_->Prepare();
  EXPECT_TRUE(PreparedTextsNamed(prepared, "memoF2").empty());
  // GroupDebit is not hidden by its own name; its texts go with the footer band.
  EXPECT_TRUE(PreparedTextsNamed(prepared, "GroupDebit").empty());
  EXPECT_EQ(PreparedTextsNamed(prepared, "memoF1").size(), 120u);
  // The summary still adds every row.
  EXPECT_THAT(PreparedTextsNamed(prepared, "TotalDebit"), ::testing::ElementsAre("4,800,000"));
}

TEST_F(ReportPropertiesTest, NewPageByNameStartsEachGroupOnItsOwnPage) {
  EXPECT_EQ(report_->Prepare().PageCount(), 3);
  // 120 rows in groups of 30 make 4 groups, so 4 pages where the unbroken rows took 3.
  report_->SetStartNewPage("GroupHeader1", true);
  TPreparedReport prepared = report_->Prepare();
  ASSERT_EQ(prepared.PageCount(), 4);
  for (int page = 0; page < 4; ++page) {
    std::vector<std::string> texts = testing::PreparedPageTexts(prepared, page);
    // find() counts bytes, so this picks texts whose first ideographic space comes after exactly 5
    // bytes, the group's heading line; one per page shows that no page holds two groups.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("　") == 5; }),
              1)
        << "page " << page;
  }
  EXPECT_THAT(PreparedTextsNamed(prepared, "PageText"),
              ::testing::ElementsAre("1 / 4", "2 / 4", "3 / 4", "4 / 4"));
}

TEST_F(ReportPropertiesTest, HeightFontSizeAndMarginByName) {
  // Rows of 19 units (5 mm) fit more to a page than rows of 20, rows of 30 fewer
  // (counted without the account line that continued accounts repeat).
  report_->BandByName("GroupHeader1").RepeatOnNewPage = false;
  // An A4 page is about 1,122.5 units high. Rows of 30 take 120 x 30 = 3,600 units, more than
  // three pages' 3,367.5; rows of 19 take 2,280, more than two pages' 2,245 and so still 3 pages.
  report_->SetHeight("masterData1", 30);
  EXPECT_EQ(report_->Prepare().PageCount(), 4);
  report_->SetHeight("masterData1", 19);
  EXPECT_EQ(report_->Prepare().PageCount(), 3);

  // Given a band's name, the size goes to the texts in it: memoF2 changes, while HeadDebit outside
  // it keeps 9. Given a text's name, as with TitleText below, it goes to that text.
  report_->SetFontSize("masterData1", 11);
  EXPECT_EQ(report_->TextByName("memoF2").Font.Size, 11);
  EXPECT_EQ(report_->TextByName("HeadDebit").Font.Size, 9);
  report_->SetFontSize("TitleText", 20);
  EXPECT_EQ(report_->TextByName("TitleText").Font.Size, 20);

  report_->SetLeftMargin("page1", 25);
  TPreparedReport prepared = report_->Prepare();
  // The margin is given in millimetres: 25 x 3.7795 is about 94.49 units, where the first item
  // starts.
  EXPECT_NEAR(prepared.Pages[0].Items[0].OffsetX, 25 * kReportUnitsPerMm, 1e-9);

  report_->SetHeight("TitleText", 30);
  EXPECT_EQ(report_->ObjectByName("TitleText").Size.Height, 30);
}

TEST_F(ReportPropertiesTest, NamesAreFoundWithoutRegardToCase) {
  EXPECT_EQ(report_->FindObject("MEMOF1"), report_->FindObject("memoF1"));
  EXPECT_EQ(report_->FindBand("groupheader1"), report_->FindBand("GroupHeader1"));
  EXPECT_NE(report_->FindPage("Page1"), nullptr);
}

TEST_F(ReportPropertiesTest, MissingOrWrongNameIsNamedInTheError) {
  const std::function<void(TReport&)> calls[] = {
      [](TReport& r) { r.SetHideZeros("memoF9", true); },
      [](TReport& r) { r.SetVisible("memoF9", false); },
      [](TReport& r) { r.SetStartNewPage("memoF9", true); },
      [](TReport& r) { r.SetFontSize("memoF9", 8); },
      [](TReport& r) { r.SetHeight("memoF9", 8); },
      [](TReport& r) { r.SetLeftMargin("memoF9", 8); },
  };
  for (const auto& call : calls) {
    try {
      call(*report_);
      // Reached when the setter did not throw. ADD_FAILURE does not end the test, so the remaining
      // setters are still tried.
      ADD_FAILURE() << "no error";
    } catch (const EReportError& error) {
      EXPECT_THAT(error.what(), HasSubstr("memoF9"));
    }
  }
  // A band where a text is wanted.
  try {
    // The name exists here, so the error comes from its kind: hiding zeros applies to texts.
    report_->SetHideZeros("masterData1", true);
    ADD_FAILURE() << "no error";
  } catch (const EReportError& error) {
    EXPECT_THAT(error.what(), HasSubstr("masterData1"));
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST_F(ReportPropertiesTest, SumInThePageFooterTotalsEachPage) {
  auto page_total = std::make_shared<TReportText>();
  page_total->Name = "PageDebit";
  page_total->Kind = TReportTextKind::Expression;
  page_total->Expression = "SUM(ledger.debit)";
  page_total->FormatKind = TReportFormatKind::Number;
  page_total->Format = Cp932String::FromUtf8("#,0;△#,#");
  page_total->Size = {430, 4, 144, 18};
  report_->BandByName("PageFooter1").AddObject(page_total);
  // A repeated account line would take room from rows and move the page breaks. With debits of n x
  // 1,000 except where 3 divides n, rows 1-43 give 946 - 315 = 631 thousand; the three totals add
  // up to the report's 4,800,000, so the sum starts again on each page.
  report_->BandByName("GroupHeader1").RepeatOnNewPage = false;
  // Page 1 holds rows 1-43, page 2 rows 44-89, page 3 rows 90-120.
  EXPECT_THAT(PreparedTextsNamed(report_->Prepare(), "PageDebit"),
              ::testing::ElementsAre("631,000", "2,069,000", "2,100,000"));
}

TEST(ReportChildBandTest, ChildPrintsRightAfterItsBandUnlessHidden) {
  TReport report;
  TReportBand& master = testing::AddMasterBand(report, "rows");
  TReportPage& page = *report.Pages.front();
  page.TopMargin = 0;
  // The child is tied to the master by name, before the band of that name is added.
  master.ChildName = "Child1";
  TReportBand& child = page.AddBand(TReportBandKind::Child, "Child1", 10);
  testing::AddFieldText(master, "name", "rows", "name");
  auto note = std::make_shared<TReportText>();
  note->Name = "note";
  note->Text = Cp932String::FromUtf8("注記");
  child.AddObject(note);
  auto data = testing::MakeSampleDataSet(testing::NumberedRows(2));
  report.SetDataSet("rows", data.get());

  TPreparedReport prepared = report.Prepare();
  EXPECT_THAT(testing::PreparedPageTexts(prepared, 0), ::testing::ElementsAre("n1", "注記", "n2", "注記"));
  std::vector<double> tops;
  for (const TPreparedItem& item : prepared.Pages[0].Items) tops.push_back(item.OffsetY);
  // The master is 20 units high and the child 10: 0, 0 + 20, 20 + 10, 30 + 20.
  EXPECT_THAT(tops, ::testing::ElementsAre(0, 20, 30, 50));

  report.SetVisible("Child1", false);
  EXPECT_THAT(testing::PreparedPageTexts(report.Prepare(), 0), ::testing::ElementsAre("n1", "n2"));
}

}  // namespace
}  // namespace platform
