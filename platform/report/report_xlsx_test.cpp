// The .xlsx export read back from its XML: numbers as numbers, texts as
// shared strings, nothing as a formula.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "platform/data/testing/sample_data_set.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/report/report_error.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_xlsx.h"
#include "platform/report/report_xlsx_formats.h"
#include "platform/report/testing/fake_era.h"
#include "platform/report/testing/ledger_data_set.h"
#include "platform/report/testing/prepared_texts.h"

namespace platform {
namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

class ReportXlsxTest : public testing::TempFolderTest {
 protected:
  std::string Unzip(const std::string& xlsx, const std::string& member) {
    int status = 0;
    std::string xml = testing::RunReportTool("unzip -p '" + xlsx + "' " + member, &status);
    EXPECT_EQ(status, 0) << member;
    return xml;
  }
};

TEST_F(ReportXlsxTest, LedgerDataBandsBecomeNumbersAndStrings) {
  auto report = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
  auto data = testing::MakeLedgerDataSet(120, 30);
  report->SetDataSet("ledger", data.get());
  report->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
  report->DateFormatter = testing::FakeEraDate;
  std::string file = File("ledger.xlsx");
  ExportReportXlsx(report->Prepare(), file);

  std::string strings = Unzip(file, "xl/sharedStrings.xml");
  // Dates are dates now, not their printed text (see FormatsWidthsDatesAndSheetName).
  EXPECT_THAT(strings, AllOf(HasSubstr("総勘定元帳"), HasSubstr("借方"), HasSubstr("01000　現金"),
                             HasSubstr("教材費の支払 第120号"), HasSubstr("科目計"), HasSubstr("合計")));
  // Page headers and footers are not data.
  EXPECT_THAT(strings, AllOf(Not(HasSubstr("見本学園")), Not(HasSubstr("1 / 3")),
                             Not(HasSubstr("試験用の様式"))));
  // The column header once, not once per page.
  EXPECT_THAT(strings, ContainsRegex("<si><t>借方</t></si>"));
  std::string sheet = Unzip(file, "xl/worksheets/sheet1.xml");
  EXPECT_THAT(sheet, Not(HasSubstr("<f>")));
  // Amounts and the summary's totals are numbers: a cell without t="s".
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"[A-Z]+[0-9]+\"( s=\"[0-9]+\")?><v>300000</v></c>"));
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"[A-Z]+[0-9]+\"( s=\"[0-9]+\")?><v>4800000</v></c>"));
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"[A-Z]+[0-9]+\"( s=\"[0-9]+\")?><v>-3570000</v></c>"));
  // Title, column header, 4 x (header + 30 rows + footer), the summary's two rows.
  EXPECT_THAT(sheet, HasSubstr("<row r=\"132\""));
  EXPECT_THAT(sheet, Not(HasSubstr("<row r=\"133\"")));
}

// The style index (cellXfs position) whose number format has `code`
// (as written in styles.xml, quotes as &quot;); -1 when there is none.
int XlsxStyleWithFormat(const std::string& styles, const std::string& code) {
  std::smatch id;
  if (!std::regex_search(styles, id, std::regex("<numFmt numFmtId=\"([0-9]+)\" formatCode=\"" +
                                                     std::regex_replace(code, std::regex("[\\[\\]$.*+?()|{}^]"), "\\$&") +
                                                     "\"/>")))
    return -1;
  const std::string xfs = styles.substr(styles.find("<cellXfs"));
  std::regex xf("<xf [^>]*numFmtId=\"([0-9]+)\"");
  int index = 0;
  for (auto it = std::sregex_iterator(xfs.begin(), xfs.end(), xf); it != std::sregex_iterator(); ++it, ++index) {
    if ((*it)[1] == id[1].str()) return index;
  }
  return -1;
}

TEST_F(ReportXlsxTest, FormatsWidthsDatesAndSheetName) {
  auto report = LoadReportLayout(testing::ReportLayoutPath("sample_ledger.json"));
  auto data = testing::MakeLedgerDataSet(120, 30);
  report->SetDataSet("ledger", data.get());
  report->SetVariable("corporation", TVariant(Cp932String::FromUtf8("見本学園")));
  report->DateFormatter = testing::FakeEraDate;
  std::string file = File("ledger.xlsx");
  ExportReportXlsx(report->Prepare(), file);

  std::string styles = Unzip(file, "xl/styles.xml");
  std::string sheet = Unzip(file, "xl/worksheets/sheet1.xml");
  // Amounts carry the layout's "#,0;△#,#": separators, and △ before a negative.
  const int amount = XlsxStyleWithFormat(styles, "#,##0;&quot;△&quot;#,###");
  ASSERT_GE(amount, 0) << styles;
  EXPECT_THAT(sheet, HasSubstr(" s=\"" + std::to_string(amount) + "\"><v>-3570000</v></c>"));
  EXPECT_THAT(sheet, HasSubstr(" s=\"" + std::to_string(amount) + "\"><v>300000</v></c>"));
  // Dates are date serials (2026-04-01 is 46113) in the era format.
  const int date = XlsxStyleWithFormat(styles, "[$-411]ggge&quot;年&quot;m&quot;月&quot;d&quot;日&quot;");
  ASSERT_GE(date, 0) << styles;
  EXPECT_THAT(sheet, HasSubstr(" s=\"" + std::to_string(date) + "\"><v>46113</v></c>"));
  // Columns as wide as their data: the dates (about 15 characters), not the
  // title above them; the descriptions ("教材費の支払 第120号", 20).
  std::smatch width;
  ASSERT_TRUE(std::regex_search(sheet, width, std::regex("<col min=\"1\" max=\"1\" width=\"([0-9.]+)\"")));
  EXPECT_GT(std::stod(width[1]), 13);
  EXPECT_LT(std::stod(width[1]), 19);
  ASSERT_TRUE(std::regex_search(sheet, width, std::regex("<col min=\"3\" max=\"3\" width=\"([0-9.]+)\"")));
  EXPECT_GT(std::stod(width[1]), 20);
  EXPECT_LT(std::stod(width[1]), 24);
  // The sheet has the report's name.
  EXPECT_THAT(Unzip(file, "xl/workbook.xml"), HasSubstr("<sheet name=\"sample_ledger\""));
}

struct ExcelFormatCase {
  const char* layout;
  const char* excel;
};

TEST(ReportXlsxFormatTest, LayoutFormatsBecomeExcelFormats) {
  const ExcelFormatCase numbers[] = {
      {"#,0;△#,#", "#,##0;\"△\"#,###"},
      {"#,##0", "#,##0"},
      {"0.00", "0.00"},
      {"#,0円;△#,0円;ゼロ", "#,##0\"円\";\"△\"#,##0\"円\";\"ゼロ\""},
      {"\"計 \"#,0", "\"計 \"#,##0"},
      {"", ""},
      {"円", ""},
  };
  for (const auto& c : numbers) EXPECT_EQ(ExcelNumberFormat(c.layout), c.excel) << c.layout;
  const ExcelFormatCase dates[] = {
      {"ggge年m月d日", "[$-411]ggge\"年\"m\"月\"d\"日\""},
      {"yyyy/mm/dd", "yyyy/mm/dd"},
      {"yy-mm-dd", "yy-mm-dd"},
      {"", "yyyy/mm/dd"},
  };
  for (const auto& c : dates) EXPECT_EQ(ExcelDateFormat(c.layout), c.excel) << c.layout;
  const ExcelFormatCase sheets[] = {
      {"sample_ledger", "sample_ledger"},
      {"総勘定元帳[3/4]", "総勘定元帳34"},
      {"", "Sheet1"},
      {"'quoted'", "quoted"},
      {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"},
  };
  for (const auto& c : sheets) EXPECT_EQ(ExcelSheetName(c.layout), c.excel) << c.layout;
  EXPECT_EQ(ExcelTextWidth("1,000"), 5);
  EXPECT_EQ(ExcelTextWidth("△1,000"), 7);
  EXPECT_EQ(ExcelTextWidth("令和8年"), 7);
}

TEST_F(ReportXlsxTest, TextThatLooksLikeAFormulaStaysText) {
  TReport report;
  TReportBand& band = testing::AddMasterBand(report, "rows");
  testing::AddFieldText(band, "name", "rows", "name", {0, 0, 100, 20});
  testing::AddFieldText(band, "amount", "rows", "amount", {100, 0, 100, 20});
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
    ExportReportXlsx(report.Prepare(), "/nonexistent/folder/out.xlsx");
    FAIL() << "no error";
  } catch (const EReportError& error) {
    EXPECT_THAT(error.what(), HasSubstr("/nonexistent/folder/out.xlsx"));
  }
}

}  // namespace
}  // namespace platform
