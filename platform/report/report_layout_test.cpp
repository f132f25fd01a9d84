// The sample ledger layout of reports/ run over 120 rows: pages, group
// footers, the summary, the PDF's texts and fonts; and the errors that name
// what a layout is missing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/data/testing/sample_data_set.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::FakeEraDate;
using testing::LedgerAccountCode;
using testing::LedgerAccountName;
using testing::MakeLedgerDataSet;
using testing::PreparedTextsNamed;
using testing::ReportLayoutPath;
using testing::RunReportTool;

// Runs layouts through the report engine from JSON to prepared pages, then to a PDF read back with
// command-line tools. The fixture loads the sample layout, registers a data set, a variable and a
// date formatter, and leaves Prepare to the tests, so a test can change the report before it runs.
// Faults in the layout itself are expected at load, while missing datasets, fields and variables
// are expected only from Prepare. The label sheet test uses its own layout and checks positions
// instead of a PDF.
class SampleLedgerTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    report_ = LoadReportLayout(ReportLayoutPath("sample_ledger.json"));
    // 120 rows at 30 per account give the four accounts that the expected totals rest on.
    data_ = MakeLedgerDataSet(120, 30);
    // The report gets a raw pointer; the fixture keeps ownership in data_, which has to stay alive
    // through every Prepare.
    report_->SetDataSet("ledger", data_.get());
    // The layout prints this variable, and Prepare throws when it is not set. The full-width blank
    // in the value comes back from PdfPageText as a half-width one.
    report_->SetVariable("corporation", TVariant(Cp932String::FromUtf8("学校法人　見本学園")));
    // Has to be set before Prepare; the era date expected on page 1 of the PDF depends on it.
    report_->DateFormatter = FakeEraDate;
  }

  // The page's text with every run of blanks (pdftotext lays a full-width
  // blank out as several) folded into one half-width blank.
  std::string PdfPageText(const std::string& pdf, int page) {
    // Passing the same number to -f and -l limits the output to one page; pages count from 1 here,
    // unlike the prepared pages, which are indexed from 0.
    std::string text = RunReportTool("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                     std::to_string(page) + " '" + pdf + "' -");
    std::string folded;
    for (std::size_t i = 0; i < text.size();) {
      // The full-width blank takes three bytes in UTF-8, so three bytes are compared. Near the end
      // of the text compare takes only what is left and finds no match, so it cannot read past the
      // end.
      bool wide_blank = text.compare(i, 3, "　") == 0;
      if (text[i] == ' ' || wide_blank) {
        // A blank is added only when the last one kept is not a blank, so a mixed run such as
        // half, full, half becomes one. Line breaks are not folded, so an expected text has to sit
        // on one line.
        if (folded.empty() || folded.back() != ' ') folded += ' ';
        i += wide_blank ? 3 : 1;
      } else {
        // Other characters are copied byte by byte, which keeps multi-byte ones whole because
        // their bytes stay in order.
        folded += text[i++];
      }
    }
    return folded;
  }

  std::unique_ptr<TReport> report_;
  std::unique_ptr<TDataSet> data_;
};

TEST_F(SampleLedgerTest, HundredTwentyRowsMakeThreePagesWithGroupFootersAndSummary) {
  TPreparedReport prepared = report_->Prepare();
  ASSERT_EQ(prepared.PageCount(), 3);

  // Four accounts of 30 rows: each group footer sums its own rows. The
  // accounts that run onto pages 2 and 3 start them with their line again.
  auto account = [](int k) { return LedgerAccountCode(k) + "　" + LedgerAccountName(k); };
  // Accounts 1 and 2 each run over a page break, so they appear twice, the second time with the
  // continued suffix; accounts 0 and 3 fit on one page and appear once.
  EXPECT_THAT(PreparedTextsNamed(prepared, "AccountText"),
              ::testing::ElementsAre(account(0), account(1), account(1) + "（続き）", account(2),
                                     account(2) + "（続き）", account(3)));
  EXPECT_THAT(PreparedTextsNamed(prepared, "GroupDebit"),
              ::testing::ElementsAre("300,000", "900,000", "1,500,000", "2,100,000"));
  // These four add up to 1,230,000, the credit total looked for on page 3.
  EXPECT_THAT(PreparedTextsNamed(prepared, "GroupCredit"),
              ::testing::ElementsAre("82,500", "232,500", "382,500", "532,500"));
  // The sum of the four group footers: 300,000 + 900,000 + 1,500,000 + 2,100,000. A sum reset at
  // each group would show only the last account's 2,100,000.
  EXPECT_THAT(PreparedTextsNamed(prepared, "TotalDebit"), ::testing::ElementsAre("4,800,000"));
  // Credit minus debit: 1,230,000 - 4,800,000 = -3,570,000, with the minus sign printed as △.
  EXPECT_THAT(PreparedTextsNamed(prepared, "Balance"), ::testing::ElementsAre("△3,570,000"));
  // Page 1 already shows the total of 3, which is known only once all the rows are laid out.
  EXPECT_THAT(PreparedTextsNamed(prepared, "PageText"),
              ::testing::ElementsAre("1 / 3", "2 / 3", "3 / 3"));
  // The title prints once, the column header on every page.
  EXPECT_EQ(PreparedTextsNamed(prepared, "TitleText").size(), 1u);
  EXPECT_EQ(PreparedTextsNamed(prepared, "HeadDebit").size(), 3u);

  std::string pdf = File("ledger.pdf");
  ExportReportPdf(prepared, pdf);
  // To look at the pages: KURA_REPORT_OUTPUT_DIR=folder keeps a copy.
  if (const char* keep = std::getenv("KURA_REPORT_OUTPUT_DIR"))
    std::filesystem::copy_file(pdf, std::filesystem::path(keep) / "sample_ledger.pdf",
                               std::filesystem::copy_options::overwrite_existing);
  EXPECT_THAT(RunReportTool("pdfinfo '" + pdf + "'"), ::testing::ContainsRegex("Pages: +3"));
  std::string page1 = PdfPageText(pdf, 1);
  EXPECT_THAT(page1, AllOf(HasSubstr("総勘定元帳"), HasSubstr("学校法人 見本学園"),
                           HasSubstr("1 / 3"), HasSubstr("01000 現金"), HasSubstr("令和8年4月1日"),
                           HasSubstr("教材費の支払 第1号"), HasSubstr("科目計"), HasSubstr("300,000")));
  std::string page2 = PdfPageText(pdf, 2);
  // The column header repeats here but the title and summary do not. The group footer's 科目計 does
  // not contain 合計, so it cannot upset the last check.
  EXPECT_THAT(page2, AllOf(HasSubstr("2 / 3"), HasSubstr("借方"), Not(HasSubstr("総勘定元帳")),
                           Not(HasSubstr("合計"))));
  std::string page3 = PdfPageText(pdf, 3);
  EXPECT_THAT(page3, AllOf(HasSubstr("3 / 3"), HasSubstr("01030 人件費支出"), HasSubstr("合計"),
                           HasSubstr("4,800,000"), HasSubstr("1,230,000"), HasSubstr("△3,570,000"),
                           HasSubstr("差引（貸方－借方）"), HasSubstr("教材費の支払 第120号")));

  // Both Japanese faces the layout uses travel inside the file.
  std::string fonts = RunReportTool("pdffonts '" + pdf + "'");
  // Excluding line breaks keeps the match on the font's own line, so a "yes" belonging to another
  // font does not count.
  EXPECT_THAT(fonts, ::testing::ContainsRegex("IPAGothic[^\n]* yes "));
  EXPECT_THAT(fonts, ::testing::ContainsRegex("IPAMincho[^\n]* yes "));
  // Two "no" columns side by side, as for a font neither embedded nor subset, fail the test
  // whichever font it is.
  EXPECT_THAT(fonts, Not(::testing::ContainsRegex(" no +no ")));
}

// Sums, page numbers and the position in the data set must all start afresh on a second run. Only
// the texts are compared, not where they stand.
TEST_F(SampleLedgerTest, PreparingTwiceGivesTheSamePages) {
  TPreparedReport first = report_->Prepare();
  TPreparedReport second = report_->Prepare();
  // Stops the test on a mismatch, since the loop uses one index for both reports.
  ASSERT_EQ(first.PageCount(), second.PageCount());
  for (int i = 0; i < first.PageCount(); ++i)
    EXPECT_EQ(testing::PreparedPageTexts(first, i), testing::PreparedPageTexts(second, i));
}

TEST_F(SampleLedgerTest, EmptyDatasetPrintsHeadersAndAZeroSummaryOnOnePage) {
  auto empty = MakeLedgerDataSet(0, 30);
  // Registering under the same name replaces the fixture's 120 rows.
  report_->SetDataSet("ledger", empty.get());
  TPreparedReport prepared = report_->Prepare();
  EXPECT_EQ(prepared.PageCount(), 1);
  EXPECT_TRUE(PreparedTextsNamed(prepared, "AccountText").empty());
  // The summary still prints without records, and its sum shows as 0 instead of a blank.
  EXPECT_THAT(PreparedTextsNamed(prepared, "TotalDebit"), ::testing::ElementsAre("0"));
}

// Errors that must name what is missing.
struct ReportMissingNameCase {
  const char* what;
  // Breaks one thing in a freshly loaded report, between the setup and Prepare.
  std::function<void(TReport&, TDataSet&)> change;
  // Every text here has to appear in the error message: the object or band at fault where there is
  // one, and the name it could not find.
  std::vector<std::string> named;
};

TEST_F(SampleLedgerTest, MissingDatasetFieldOrVariableIsNamedWhenTheReportRuns) {
  const ReportMissingNameCase cases[] = {
      {"field",
       [](TReport& report, TDataSet&) { report.TextByName("memoF1").FieldName = "kariKingaku"; },
       {"memoF1", "ledger", "kariKingaku"}},
      {"field in an expression",
       [](TReport& report, TDataSet&) {
         report.TextByName("GroupDebit").Expression = "SUM(ledger.zandaka)";
       },
       {"GroupDebit", "ledger", "zandaka"}},
      {"dataset of the master band",
       [](TReport& report, TDataSet&) { report.BandByName("masterData1").DataSetName = "kamoku"; },
       {"masterData1", "kamoku"}},
      {"dataset unregistered", [](TReport& report, TDataSet&) { report.SetDataSet("ledger", nullptr); },
       {"ledger"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Loaded anew for each case, so one case's change cannot cause the next one's error.
    auto report = LoadReportLayout(ReportLayoutPath("sample_ledger.json"));
    report->SetDataSet("ledger", data_.get());
    report->SetVariable("corporation", TVariant(Cp932String("x")));
    // Runs after the data set is registered, because the last case takes that registration away
    // again.
    c.change(*report, *data_);
    try {
      report->Prepare();
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EReportError& error) {
      for (const auto& name : c.named) EXPECT_THAT(error.what(), HasSubstr(name));
    }
  }
  auto without_variable = LoadReportLayout(ReportLayoutPath("sample_ledger.json"));
  without_variable->SetDataSet("ledger", data_.get());
  // EXPECT_THROW checks only the type, so the inner handler checks the message and then rethrows
  // for the outer check to see.
  EXPECT_THROW(
      {
        try {
          without_variable->Prepare();
        } catch (const EReportError& error) {
          EXPECT_THAT(error.what(), AllOf(HasSubstr("corporation"), HasSubstr("CorporationText")));
          throw;
        }
      },
      EReportError);
}

struct ReportBadLayoutCase {
  const char* json;
  std::vector<std::string> named;
};

// No data set is registered for "d", and none is needed: these faults have to show while loading.
// They include a key that another type accepts ("stretch" on a field), a padding of two numbers
// instead of four, and an expression with an unclosed bracket.
TEST(ReportLayoutErrorTest, BadLayoutIsRefusedNamingTheFault) {
  const ReportBadLayoutCase cases[] = {
      {R"({"pages": [{"name": "p", "bands": [{"type": "masterData", "name": "md", "dataset": "d",
          "child": "md2"}]}]})",
       {"md", "md2"}},
      {R"({"pages": [{"name": "p", "bands": [{"type": "groupFooter", "name": "gf",
          "group": "gh"}]}]})",
       {"gf", "gh"}},
      {R"({"pages": [{"name": "p", "bands": [{"type": "detail", "name": "b"}]}]})", {"detail"}},
      {R"({"pages": [{"name": "p", "bands": [{"type": "title", "name": "t", "objects": [
          {"type": "field", "name": "f1", "dataset": "d", "field": "x", "hideZero": true}]}]}]})",
       {"f1", "hideZero"}},
      {R"({"pages": [{"name": "p", "bands": [{"type": "title", "name": "t", "objects": [
          {"type": "expr", "name": "e1", "expr": "SUM(d.x"}]}]}]})",
       {"e1", "SUM(d.x"}},
      {R"({"pages": [{"name": "p", "bands": [{"type": "title", "name": "t", "objects": [
          {"type": "text", "name": "t1", "text": "x", "width": "12 inches"}]}]}]})",
       {"t1", "12 inches"}},
      {R"({"pages": [{"name": "p", "bands": [{"type": "title", "name": "t", "objects": [
          {"type": "picture", "name": "logo", "file": "no_such_logo.png"}]}]}]})",
       {"logo", "no_such_logo.png"}},
      {R"({"pages": [{"name": "p", "bands": [{"type": "summary", "name": "s", "objects": [
          {"type": "subreport", "name": "notesReport", "page": "notes"}]}]}]})",
       {"notesReport", "notes"}},
      {R"({"pages": [{"name": "p", "bands": [{"type": "title", "name": "t", "objects": [
          {"type": "field", "name": "memo1", "dataset": "d", "field": "x", "stretch": true}]}]}]})",
       {"memo1", "stretch"}},
      {R"({"pages": [{"name": "p", "bands": [{"type": "title", "name": "t", "objects": [
          {"type": "text", "name": "cell1", "text": "x", "padding": [1, 2]}]}]}]})",
       {"cell1", "padding"}},
      {R"({"pages": [{"name": "p" "bands": []}]})", {"JSON"}},
      {R"({"pages": []})", {"ページ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      // "broken.json" is only a label for messages, as the text is passed in directly. The folder
      // does not exist, so the picture case cannot find its file.
      LoadReportLayoutText(c.json, "broken.json", "/nonexistent");
      ADD_FAILURE() << "no error";
    } catch (const EReportError& error) {
      EXPECT_THAT(error.what(), HasSubstr("broken.json"));
      for (const auto& name : c.named) EXPECT_THAT(error.what(), HasSubstr(name));
    }
  }
}

TEST(ReportLayoutErrorTest, MissingFileIsNamed) {
  try {
    LoadReportLayout("/nonexistent/ledger.json");
    FAIL() << "no error";
  } catch (const EReportError& error) {
    EXPECT_THAT(error.what(), HasSubstr("/nonexistent/ledger.json"));
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A sheet of index labels: six columns 33 mm apart, bands 40 mm high, each
// label's name written vertically.
constexpr const char* kLabelSheetLayout = R"({
  "name": "labels",
  "pages": [{"name": "page1", "paper": "A4", "margins": [10, 11, 8, 5], "bands": [
    {"type": "masterData", "name": "masterData1", "dataset": "accounts", "height": "40mm",
     "columns": 6, "columnWidth": "33mm", "objects": [
      {"type": "field", "name": "Name1", "dataset": "accounts", "field": "name",
       "left": "1.5mm", "top": "6.5mm", "width": "24mm", "height": "12mm", "vertical": true,
       "align": "center", "font": {"name": "@ＭＳ Ｐ明朝", "size": 11, "bold": true}}
    ]}
  ]}]
})";

TEST(ReportColumnsTest, LabelSheetPrintsRecordsAcrossSixColumnsThenDown) {
  auto report = LoadReportLayoutText(kLabelSheetLayout, "labels.json", ".");
  // One record more than the 42 that fill a page, so the last one has to open a second page.
  auto accounts = testing::MakeSampleDataSet(testing::NumberedRows(43));
  report->SetDataSet("accounts", accounts.get());
  TPreparedReport prepared = report->Prepare();
  // Seven rows of six fit on a page (11 + 7 x 40 = 291 mm of 292).
  ASSERT_EQ(prepared.PageCount(), 2);
  // The band holds a single object, so items and labels match one to one; the assertion also keeps
  // the indexing below in range.
  ASSERT_EQ(prepared.Pages[0].Items.size(), 42u);
  ASSERT_EQ(prepared.Pages[1].Items.size(), 1u);
  // Records fill a row before moving down: k % 6 is the column and k / 6 the row. For k = 7 that
  // is column 1, row 1, at 10 + 33 = 43 mm and 11 + 40 = 51 mm. The offsets are those of the
  // band's cell, so the object's own left of 1.5 mm and top of 6.5 mm are not in them.
  for (int k = 0; k < 42; ++k) {
    const TPreparedItem& item = prepared.Pages[0].Items[static_cast<std::size_t>(k)];
    EXPECT_NEAR(item.OffsetX, MmToReportUnits(10 + 33 * (k % 6)), 1e-6) << k;
    EXPECT_NEAR(item.OffsetY, MmToReportUnits(11 + 40 * (k / 6)), 1e-6) << k;
  }
  // Record 43 starts again in the first column, at the left margin.
  EXPECT_NEAR(prepared.Pages[1].Items[0].OffsetX, MmToReportUnits(10), 1e-6);
  EXPECT_THAT(testing::PreparedPageTexts(prepared, 1), ::testing::ElementsAre("n43"));
  // Items hold their object by a base type, so the cast also proves that a field was prepared as a
  // text object.
  const auto* label = dynamic_cast<const TReportText*>(prepared.Pages[0].Items[0].Object.get());
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->Vertical);
  // The layout's "@ＭＳ Ｐ明朝" has to resolve to this family despite the leading @ and the full-width
  // letters.
  EXPECT_EQ(ReportFontFamily(label->Font.Name), "IPAPMincho");
}

}  // namespace
}  // namespace platform
