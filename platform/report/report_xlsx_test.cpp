// The .xlsx export read back from its XML: numbers as numbers, texts as
// shared strings, nothing as a formula.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/data/testing/sample_data_set.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_xlsx.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// Adds to the temporary folder a way to read one member of the .xlsx, which is a zip archive of
// XML files.
class ReportXlsxTest : public testing::TempFolderTest {
 protected:
  std::string Unzip(const std::string& xlsx, const std::string& member) {
    int status = 0;
    // The XML comes back through the command's standard output, so nothing is unpacked to disk. If
    // unzip fails, the check on the status names the member and the test goes on with whatever was
    // printed.
    std::string xml = testing::RunReportTool("unzip -p '" + xlsx + "' " + member, &status);
    EXPECT_EQ(status, 0) << member;
    return xml;
  }
};

TEST_F(ReportXlsxTest, LedgerDataBandsBecomeNumbersAndStrings) {
  auto report = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
  // 120 rows at 30 to an account give four accounts.
  auto data = testing::MakeLedgerDataSet(120, 30);
  // The report gets a bare pointer, so `data` has to stay alive until Prepare has read it.
  report->SetDataSet("ledger", data.get());
  report->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
  // Gives the first voucher's date, 2026-04-01, as the era text looked for in the strings below.
  report->DateFormatter = testing::FakeEraDate;
  std::string file = File("ledger.xlsx");
  ExportReportXlsx(report->Prepare(), file);

  std::string strings = Unzip(file, "xl/sharedStrings.xml");
  EXPECT_THAT(strings, AllOf(HasSubstr("総勘定元帳"), HasSubstr("借方"), HasSubstr("01000　現金"),
                             HasSubstr("教材費の支払 第120号"), HasSubstr("令和8年4月1日"),
                             HasSubstr("科目計"), HasSubstr("合計")));
  // Page headers and footers are not data.
  EXPECT_THAT(strings, AllOf(Not(HasSubstr("見本学園")), Not(HasSubstr("1 / 3")),
                             Not(HasSubstr("試験用の様式"))));
  // The column header once, not once per page.
  EXPECT_THAT(strings, ContainsRegex("<si><t>借方</t></si>"));
  std::string sheet = Unzip(file, "xl/worksheets/sheet1.xml");
  // A formula would be an <f> element inside its cell.
  EXPECT_THAT(sheet, Not(HasSubstr("<f>")));
  // Amounts and the summary's totals are numbers: a cell without t="s".
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"[A-Z]+[0-9]+\"( s=\"[0-9]+\")?><v>300000</v></c>"));
  // Debits are 1000 x row except in every third row: 1 to 120 add up to 7260, the multiples of
  // three to 2460, which leaves 4,800,000. The first account's 30 rows give 300,000 in the same
  // way (465 - 165).
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"[A-Z]+[0-9]+\"( s=\"[0-9]+\")?><v>4800000</v></c>"));
  // Credits are 500 x 2460 = 1,230,000, and that less the debits is -3,570,000. It is written with
  // a plain minus, as a number has no printed sign.
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"[A-Z]+[0-9]+\"( s=\"[0-9]+\")?><v>-3570000</v></c>"));
  // Title, column header, 4 x (header + 30 rows + footer), the summary's two rows.
  EXPECT_THAT(sheet, HasSubstr("<row r=\"132\""));
  // Together with the line above this fixes the sheet at 132 rows: 1 + 1 + 4 x 32 + 2.
  EXPECT_THAT(sheet, Not(HasSubstr("<row r=\"133\"")));
}

TEST_F(ReportXlsxTest, TextThatLooksLikeAFormulaStaysText) {
  TReport report;
  TReportBand& band = testing::AddMasterBand(report, "rows");
  testing::AddFieldText(band, "name", "rows", "name", {0, 0, 100, 20});
  // The left edge at 100 is the second distinct one, so the amounts land in column B.
  testing::AddFieldText(band, "amount", "rows", "amount", {100, 0, 100, 20});
  // Both names start with a character that a spreadsheet takes for the start of a formula when
  // typed in.
  auto data = testing::MakeSampleDataSet({{1, "=1+2", 1500}, {2, "@SUM(A1)", -20}});
  report.SetDataSet("rows", data.get());
  std::string file = File("rows.xlsx");
  ExportReportXlsx(report.Prepare(), file);
  EXPECT_THAT(Unzip(file, "xl/sharedStrings.xml"), AllOf(HasSubstr("=1+2"), HasSubstr("@SUM(A1)")));
  std::string sheet = Unzip(file, "xl/worksheets/sheet1.xml");
  EXPECT_THAT(sheet, Not(HasSubstr("<f>")));
  EXPECT_THAT(sheet, HasSubstr("<c r=\"B1\"><v>1500</v></c>"));
  EXPECT_THAT(sheet, HasSubstr("<c r=\"B2\"><v>-20</v></c>"));
}

TEST_F(ReportXlsxTest, UnwritableFileIsNamed) {
  TReport report;
  report.AddPage("page1");
  try {
    // workbook_new does not open the file yet; the failure comes when workbook_close writes it,
    // and the exporter turns that error code into the exception.
    ExportReportXlsx(report.Prepare(), "/nonexistent/folder/out.xlsx");
    FAIL() << "no error";
  } catch (const EReportError& error) {
    EXPECT_THAT(error.what(), HasSubstr("/nonexistent/folder/out.xlsx"));
  }
}

}  // namespace
}  // namespace platform
