// Groups that run over several pages (their heading again with its
// continued suffix, page numbers counted within the group, a new page for
// the next group) and pages of several master bands with their own headers
// and footers, a summary and a sub-report that breaks pages as its page does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/data/testing/sample_data_set.h"
#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using testing::PreparedPageTexts;
using testing::PreparedTextsNamed;

// One account line per group, restarting page numbers and starting a page;
// page numbers of the group in the page header and footer, those of the
// whole run beside them.
constexpr const char* kGroupLayout = R"json({
  "name": "groups",
  "pages": [{"name": "page1", "paper": "A4", "margins": [10, 10, 10, 10], "bands": [
    {"type": "pageHeader", "name": "PageHeader1", "height": 24, "objects": [
      {"type": "text", "name": "GroupPageText", "text": "[PAGE] / [TOTALPAGES]",
       "left": 0, "top": 0, "width": 200, "height": 20},
      {"type": "text", "name": "RunPageText", "text": "通し [PAGE#] / [TOTALPAGES#]",
       "left": 300, "top": 0, "width": 200, "height": 20}]},
    {"type": "groupHeader", "name": "GroupHeader1", "condition": "ledger.code", "height": 22,
     "startNewPage": true, "repeatOnNewPage": true, "resetPageNumbers": true, "objects": [
      {"type": "expr", "name": "AccountText", "expr": "ledger.code", "continuedSuffix": "（続き）",
       "left": 0, "top": 0, "width": 300, "height": 20}]},
    {"type": "masterData", "name": "masterData1", "dataset": "ledger", "height": 20, "objects": [
      {"type": "field", "name": "NoText", "dataset": "ledger", "field": "sno",
       "left": 0, "top": 0, "width": 100, "height": 20}]},
    {"type": "groupFooter", "name": "GroupFooter1", "height": 22, "objects": [
      {"type": "expr", "name": "GroupDebit", "expr": "SUM(ledger.debit)",
       "left": 0, "top": 0, "width": 100, "height": 20}]},
    {"type": "pageFooter", "name": "PageFooter1", "height": 22, "objects": [
      {"type": "expr", "name": "FooterPage", "expr": "GroupPage + \"/\" + GroupTotalPages + \" \" + Page + \"/\" + TotalPages",
       "left": 0, "top": 0, "width": 300, "height": 20}]}
  ]}]
})json";

class ReportGroupPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = LoadReportLayoutText(kGroupLayout, "groups.json", ".");
    // Account 01000 has rows 1-100 (three pages), account 01010 rows 101-110.
    data_ = testing::MakeLedgerDataSet(110, 100);
    report_->SetDataSet("ledger", data_.get());
  }
  std::unique_ptr<TReport> report_;
  std::unique_ptr<TDataSet> data_;
};

TEST_F(ReportGroupPagesTest, ThreePageGroupCarriesItsHeadingAndItsOwnPageNumbers) {
  TPreparedReport prepared = report_->Prepare();
  ASSERT_EQ(prepared.PageCount(), 4);
  // Each page of the long account starts with its line; the next account
  // starts a page of its own.
  const char* headings[] = {"01000", "01000（続き）", "01000（続き）", "01010"};
  for (int page = 0; page < 4; ++page) {
    std::vector<std::string> texts = PreparedPageTexts(prepared, page);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[2], headings[page]) << "page " << page + 1;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), headings[page]), 1) << "page " << page + 1;
  }
  EXPECT_THAT(PreparedTextsNamed(prepared, "GroupPageText"),
              ElementsAre("1 / 3", "2 / 3", "3 / 3", "1 / 1"));
  EXPECT_THAT(PreparedTextsNamed(prepared, "RunPageText"),
              ElementsAre("通し 1 / 4", "通し 2 / 4", "通し 3 / 4", "通し 4 / 4"));
  EXPECT_THAT(PreparedTextsNamed(prepared, "FooterPage"),
              ElementsAre("1/3 1/4", "2/3 2/4", "3/3 3/4", "1/1 4/4"));
  // The group's footer closes it on its last page: the debits of rows 1-100
  // but every third.
  std::vector<std::string> page3 = PreparedPageTexts(prepared, 2);
  EXPECT_NE(std::find(page3.begin(), page3.end(), "3367000"), page3.end());
}

TEST_F(ReportGroupPagesTest, WithoutRepeatOrRestartTheRunCountsAsOne) {
  report_->BandByName("GroupHeader1").RepeatOnNewPage = false;
  report_->BandByName("GroupHeader1").ResetPageNumbers = false;
  TPreparedReport prepared = report_->Prepare();
  ASSERT_EQ(prepared.PageCount(), 4);
  EXPECT_THAT(PreparedTextsNamed(prepared, "AccountText"), ElementsAre("01000", "01010"));
  EXPECT_THAT(PreparedTextsNamed(prepared, "GroupPageText"),
              ElementsAre("1 / 4", "2 / 4", "3 / 4", "4 / 4"));
}

TEST_F(ReportGroupPagesTest, FooterThatMovesToANewPageFindsItsHeadingThere) {
  // 48 rows fill page 1 to the last row: the footer moves on and its
  // account line comes with it.
  auto data = testing::MakeLedgerDataSet(48, 100);
  report_->SetDataSet("ledger", data.get());
  TPreparedReport prepared = report_->Prepare();
  ASSERT_EQ(prepared.PageCount(), 2);
  std::vector<std::string> page2 = PreparedPageTexts(prepared, 1);
  ASSERT_GE(page2.size(), 4u);
  EXPECT_EQ(page2[2], "01000（続き）");
  EXPECT_EQ(PreparedTextsNamed(prepared, "GroupDebit").size(), 1u);
  EXPECT_EQ(PreparedTextsNamed(prepared, "NoText").size(), 48u);
}

// Income and expenses as two master bands on one page, each between its own
// header and footer, the summary after both, and notes from another page of
// the layout run inside the summary.
constexpr const char* kStatementLayout = R"json({
  "name": "statement",
  "pages": [
    {"name": "page1", "paper": "A4", "margins": [10, 10, 10, 10], "bands": [
      {"type": "pageHeader", "name": "PageHeader1", "height": 20, "objects": [
        {"type": "text", "name": "PageText", "text": "[PAGE#]", "width": 100, "height": 20}]},
      {"type": "title", "name": "Title1", "height": 30, "objects": [
        {"type": "text", "name": "TitleText", "text": "収支計算書", "width": 300, "height": 30}]},
      {"type": "header", "name": "IncomeHeader", "height": 20, "objects": [
        {"type": "text", "name": "IncomeCaption", "text": "収入の部", "width": 300, "height": 20}]},
      {"type": "masterData", "name": "IncomeRows", "dataset": "income", "height": 20, "objects": [
        {"type": "field", "name": "IncomeName", "dataset": "income", "field": "name",
         "width": 100, "height": 20}]},
      {"type": "footer", "name": "IncomeFooter", "height": 20, "objects": [
        {"type": "expr", "name": "IncomeTotal", "expr": "SUM(income.amount)", "width": 100, "height": 20}]},
      {"type": "header", "name": "ExpenseHeader", "height": 20, "objects": [
        {"type": "text", "name": "ExpenseCaption", "text": "支出の部", "width": 300, "height": 20}]},
      {"type": "masterData", "name": "ExpenseRows", "dataset": "expense", "height": 20, "objects": [
        {"type": "field", "name": "ExpenseName", "dataset": "expense", "field": "name",
         "width": 100, "height": 20}]},
      {"type": "footer", "name": "ExpenseFooter", "height": 20, "objects": [
        {"type": "expr", "name": "ExpenseTotal", "expr": "SUM(expense.amount)", "width": 100, "height": 20}]},
      {"type": "summary", "name": "Summary1", "height": 20, "objects": [
        {"type": "text", "name": "NotesCaption", "text": "注記", "width": 100, "height": 20},
        {"type": "subreport", "name": "NotesReport", "page": "notes", "left": 20, "width": 400,
         "height": 20}]}
    ]},
    {"name": "notes", "bands": [
      {"type": "masterData", "name": "NoteRows", "dataset": "notes", "height": 20, "objects": [
        {"type": "field", "name": "NoteText", "dataset": "notes", "field": "name", "width": 100,
         "height": 20}]},
      {"type": "summary", "name": "NotesEnd", "height": 20, "objects": [
        {"type": "expr", "name": "NoteCount", "expr": "COUNT()", "width": 100, "height": 20}]}
    ]}
  ]
})json";

class ReportStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = LoadReportLayoutText(kStatementLayout, "statement.json", ".");
    income_ = testing::MakeSampleDataSet(testing::NumberedRows(3));
    expense_ = testing::MakeSampleDataSet({{1, "e1", 50}, {2, "e2", 70}});
    report_->SetDataSet("income", income_.get());
    report_->SetDataSet("expense", expense_.get());
  }
  void SetNotes(int rows) {
    notes_ = testing::MakeSampleDataSet(testing::NumberedRows(rows));
    report_->SetDataSet("notes", notes_.get());
  }
  std::unique_ptr<TReport> report_;
  std::unique_ptr<TDataSet> income_, expense_, notes_;
};

TEST_F(ReportStatementTest, TwoMasterBandsEachWithHeaderAndFooterThenTheSubReport) {
  SetNotes(2);
  TPreparedReport prepared = report_->Prepare();
  ASSERT_EQ(prepared.PageCount(), 1);
  EXPECT_THAT(PreparedPageTexts(prepared, 0),
              ElementsAre("収支計算書", "1", "収入の部", "n1", "n2", "n3", "600", "支出の部", "e1", "e2",
                          "120", "注記", "n1", "n2", "2"));
  // The notes stand below the summary band, from the sub-report's left edge.
  const TPreparedItem* caption = nullptr;
  const TPreparedItem* first_note = nullptr;
  for (const TPreparedItem& item : prepared.Pages[0].Items) {
    if (item.Object->Name == "NotesCaption") caption = &item;
    if (item.Object->Name == "NoteText" && !first_note) first_note = &item;
  }
  ASSERT_TRUE(caption && first_note);
  EXPECT_NEAR(first_note->OffsetY, caption->OffsetY + 20, 1e-6);
  EXPECT_NEAR(first_note->OffsetX, MmToReportUnits(10) + 20, 1e-6);
}

TEST_F(ReportStatementTest, SubReportRunsOntoTheNextPageUnderThePageHeader) {
  SetNotes(60);
  TPreparedReport prepared = report_->Prepare();
  ASSERT_EQ(prepared.PageCount(), 2);
  std::vector<std::string> page2 = PreparedPageTexts(prepared, 1);
  ASSERT_GE(page2.size(), 2u);
  EXPECT_EQ(page2.front(), "2");
  EXPECT_EQ(PreparedTextsNamed(prepared, "NoteText").size(), 60u);
  EXPECT_THAT(PreparedTextsNamed(prepared, "NoteCount"), ElementsAre("60"));
  EXPECT_THAT(PreparedTextsNamed(prepared, "PageText"), ElementsAre("1", "2"));
}

TEST_F(ReportStatementTest, EmptyMasterStillPrintsItsHeaderAndAZeroFooter) {
  SetNotes(0);
  auto none = testing::MakeSampleDataSet({});
  report_->SetDataSet("expense", none.get());
  TPreparedReport prepared = report_->Prepare();
  EXPECT_THAT(PreparedTextsNamed(prepared, "ExpenseCaption"), ElementsAre("支出の部"));
  EXPECT_THAT(PreparedTextsNamed(prepared, "ExpenseTotal"), ElementsAre("0"));
  EXPECT_THAT(PreparedTextsNamed(prepared, "IncomeTotal"), ElementsAre("600"));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A master band that starts a new page: one row per page, the first row on
// the first page, and the band's ordinary flow when the flag is off.
TEST(ReportMasterNewPageTest, EveryRowAfterTheFirstStartsAPage) {
  constexpr const char* kLayout = R"json({
    "name": "slips",
    "pages": [{"name": "page1", "paper": "A4", "margins": [10, 10, 10, 10], "bands": [
      {"type": "pageHeader", "name": "PageHeader1", "height": 20, "objects": [
        {"type": "text", "name": "HeadText", "text": "head", "left": 0, "top": 0, "width": 100, "height": 20}]},
      {"type": "masterData", "name": "masterData1", "dataset": "ledger", "height": 20, "startNewPage": true,
       "objects": [{"type": "field", "name": "NoText", "dataset": "ledger", "field": "sno",
                    "left": 0, "top": 0, "width": 100, "height": 20}]}
    ]}]
  })json";
  for (bool new_page : {true, false}) {
    std::unique_ptr<TReport> report = LoadReportLayoutText(kLayout, "slips.json", ".");
    std::unique_ptr<TDataSet> rows = testing::MakeLedgerDataSet(3, 3);
    report->SetDataSet("ledger", rows.get());
    report->SetStartNewPage("masterData1", new_page);
    const TPreparedReport pages = report->Prepare();
    ASSERT_EQ(pages.PageCount(), new_page ? 3 : 1);
    EXPECT_EQ(PreparedTextsNamed(pages, "NoText").size(), 3u);
    EXPECT_EQ(PreparedTextsNamed(pages, "HeadText").size(), new_page ? 3u : 1u);
  }
}

}  // namespace
}  // namespace platform
