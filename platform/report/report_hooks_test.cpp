// The program's own code while a report runs: per-row code before a band
// prints (colours, font sizes, a detail dataset moved to the master's row),
// code after a band printed that gives a child band a new page, and a report
// over no rows that still prints its page.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/data/field.h"
#include "platform/data/testing/sample_data_set.h"
#include "platform/report/report_layout.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using testing::PreparedPageTexts;
using testing::PreparedTextsNamed;

// Accounts with their sub-account rows from a second dataset in a sub-report
// below each account row.
constexpr const char* kMasterDetailLayout = R"json({
  "name": "master_detail",
  "pages": [
   {"name": "page1", "paper": "A4", "margins": [10, 10, 10, 10], "bands": [
    {"type": "pageHeader", "name": "PageHeader1", "height": 20, "objects": [
      {"type": "text", "name": "Caption", "text": "科目", "width": 100, "height": 20}]},
    {"type": "masterData", "name": "masterData1", "dataset": "accounts", "height": 20, "child": "Child1", "objects": [
      {"type": "shape", "name": "ShapeColor", "width": 300, "height": 20, "fill": "#ffffff"},
      {"type": "field", "name": "AccountName", "dataset": "accounts", "field": "name", "width": 100, "height": 20}]},
    {"type": "child", "name": "Child1", "height": 0, "objects": [
      {"type": "subreport", "name": "SubReport1", "page": "page2", "width": 10, "height": 0}]},
    {"type": "summary", "name": "Summary1", "height": 20, "objects": [
      {"type": "text", "name": "SummaryText", "text": "合計", "width": 100, "height": 20}]}
   ]},
   {"name": "page2", "bands": [
    {"type": "masterData", "name": "masterData2", "dataset": "subs", "height": 20, "objects": [
      {"type": "field", "name": "SubName", "dataset": "subs", "field": "name", "width": 100, "height": 20}]}
   ]}
  ]
})json";

class ReportHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = LoadReportLayoutText(kMasterDetailLayout, "master_detail.json", ".");
    accounts_ = testing::MakeSampleDataSet({{1, "cash", 0}, {2, "bank", 0}, {3, "fees", 0}});
    subs_[1] = testing::MakeSampleDataSet({{1, "cash-a", 0}, {1, "cash-b", 0}});
    subs_[2] = testing::MakeSampleDataSet({});
    subs_[3] = testing::MakeSampleDataSet({{3, "fees-a", 0}});
    report_->SetDataSet("accounts", accounts_.get());
    report_->SetDataSet("subs", subs_[1].get());
    // The detail follows the master's row, as a query with the master's code
    // as its parameter would.
    report_->BandByName("masterData1").OnBeforePrint = [this](TReportBand&, const TReportContext&) {
      report_->SetDataSet("subs", subs_[accounts_->FieldByName("code")->AsInteger()].get());
    };
  }
  std::unique_ptr<TReport> report_;
  std::unique_ptr<testing::TMemoryDataSet> accounts_;
  std::map<int, std::unique_ptr<testing::TMemoryDataSet>> subs_;
};

TEST_F(ReportHooksTest, DetailRowsFollowTheirMasterRow) {
  TPreparedReport prepared = report_->Prepare();
  EXPECT_THAT(PreparedPageTexts(prepared, 0),
              ElementsAre("科目", "cash", "cash-a", "cash-b", "bank", "fees", "fees-a", "合計"));
}

TEST_F(ReportHooksTest, HiddenChildLeavesOutTheDetail) {
  report_->SetVisible("Child1", false);
  TPreparedReport prepared = report_->Prepare();
  EXPECT_THAT(PreparedPageTexts(prepared, 0), ElementsAre("科目", "cash", "bank", "fees", "合計"));
}

TEST_F(ReportHooksTest, PerRowCodeColoursEachRowOnItsOwn) {
  auto* shape = dynamic_cast<TReportShape*>(&report_->ObjectByName("ShapeColor"));
  ASSERT_NE(shape, nullptr);
  auto before = report_->BandByName("masterData1").OnBeforePrint;
  report_->BandByName("masterData1").OnBeforePrint = [&, before](TReportBand& band, const TReportContext& context) {
    before(band, context);
    shape->FillColor = accounts_->FieldByName("code")->AsInteger() == 2 ? 0xE0E0E0 : 0xFFFFFF;
    report_->TextByName("AccountName").Font.Size = accounts_->FieldByName("code")->AsInteger() == 3 ? 7 : 9;
  };
  TPreparedReport prepared = report_->Prepare();
  std::vector<std::uint32_t> colours;
  std::vector<double> sizes;
  for (const TPreparedItem& item : prepared.Pages[0].Items) {
    if (const auto* printed = dynamic_cast<const TReportShape*>(item.Object.get())) colours.push_back(printed->FillColor);
    if (item.Object->Name == "AccountName")
      sizes.push_back(static_cast<const TReportText&>(*item.Object).Font.Size);
  }
  EXPECT_THAT(colours, ElementsAre(0xFFFFFFu, 0xE0E0E0u, 0xFFFFFFu));
  EXPECT_THAT(sizes, ElementsAre(9, 9, 7));
}

TEST_F(ReportHooksTest, EmptyReportStillPrintsItsPageAndSummary) {
  auto none = testing::MakeSampleDataSet({});
  report_->SetDataSet("accounts", none.get());
  TPreparedReport prepared = report_->Prepare();
  ASSERT_EQ(prepared.PageCount(), 1);
  EXPECT_THAT(PreparedPageTexts(prepared, 0), ElementsAre("科目", "合計"));
}

// One group per code, each ending with a footer whose code after printing
// decides whether the empty child band starts a page, so that every group
// begins on an odd page (two-sided printing).
constexpr const char* kDuplexLayout = R"json({
  "name": "duplex",
  "pages": [{"name": "page1", "paper": "A4", "margins": [10, 10, 10, 10], "bands": [
    {"type": "groupHeader", "name": "GroupHeader1", "condition": "rows.code", "height": 20, "startNewPage": true,
     "objects": [{"type": "expr", "name": "Head", "expr": "rows.code", "width": 100, "height": 20}]},
    {"type": "masterData", "name": "masterData1", "dataset": "rows", "height": 400, "objects": [
      {"type": "field", "name": "RowName", "dataset": "rows", "field": "name", "width": 100, "height": 20}]},
    {"type": "groupFooter", "name": "GroupFooter1", "height": 5, "child": "Child2"},
    {"type": "child", "name": "Child2", "height": 0},
    {"type": "pageFooter", "name": "PageFooter1", "height": 20, "objects": [
      {"type": "text", "name": "PageNo", "text": "[PAGE#]", "width": 100, "height": 20}]}
  ]}]
})json";

TEST(ReportAfterPrintTest, ChildBandNewPageKeepsEachGroupOnAnOddPage) {
  auto report = LoadReportLayoutText(kDuplexLayout, "duplex.json", ".");
  // Rows of 400 units, two to a page: group 1 takes pages 1-2, group 2 page
  // 3 (then a blank back page), group 3 page 5 (and a blank back).
  auto rows = testing::MakeSampleDataSet({{1, "a1", 0}, {1, "a2", 0}, {1, "a3", 0}, {2, "b1", 0},
                                          {3, "c1", 0}, {3, "c2", 0}});
  report->SetDataSet("rows", rows.get());
  TReportBand& child = report->BandByName("Child2");
  report->BandByName("GroupFooter1").OnAfterPrint = [&child](TReportBand&, const TReportContext& context) {
    child.StartNewPage = context.Page % 2 == 1;
  };
  TPreparedReport prepared = report->Prepare();
  std::vector<std::string> heads = PreparedTextsNamed(prepared, "Head");
  ASSERT_THAT(heads, ElementsAre("1", "2", "3"));
  std::vector<int> head_pages;
  for (int page = 0; page < prepared.PageCount(); ++page) {
    for (const TPreparedItem& item : prepared.Pages[page].Items) {
      if (item.Object->Name == "Head") head_pages.push_back(page + 1);
    }
  }
  EXPECT_THAT(head_pages, ElementsAre(1, 3, 5));
  EXPECT_EQ(prepared.PageCount(), 6);
}

}  // namespace
}  // namespace platform
