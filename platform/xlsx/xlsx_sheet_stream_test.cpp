#include "platform/xlsx/xlsx_sheet_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>

#include "platform/os/testing/temp_folder.h"
#include "platform/xlsx/testing/zip_reader.h"
#include "platform/xlsx/xlsx_error.h"
#include "platform/xlsx/xml_text.h"

namespace platform {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class XlsxSheetStreamTest : public testing::TempFolderTest {};

TXlsxCellFormat BorderedFormat(const std::string& number_format) {
  TXlsxCellFormat format;
  format.FontName = "IPAGothic";
  format.FontSize = 10;
  format.Border = TXlsxBorder::Thin;
  format.Fill = 0xFFFFE0;
  format.NumberFormat = number_format;
  return format;
}

// Every member of the workbook, read back through zlib and checked as XML.
std::map<std::string, std::string> ReadWorkbook(const std::string& path) {
  std::map<std::string, std::string> members = testing::ReadZipMembers(path);
  for (const auto& [name, xml] : members) EXPECT_EQ(testing::XmlWellFormedError(xml), "") << name;
  return members;
}

// Strings with what XML must escape, Japanese text and blanks at the ends;
// numbers at the edges of what the books hold: each cell reads back from the
// zip as the XML the sheet needs, and every part is well-formed.
TEST_F(XlsxSheetStreamTest, CellsReadBackFromTheZip) {
  const std::string path = File("帳簿.xlsx");
  TXlsxSheetStream sheet(path, "総勘定元帳");
  const int text = sheet.AddFormat(BorderedFormat("@"));
  const int amount = sheet.AddFormat(BorderedFormat("#,##0;\"△\"#,##0"));
  struct Case {
    std::function<void(std::uint32_t)> write;
    const char* xml;
  };
  const Case cases[] = {
      {[&](std::uint32_t c) { sheet.String(c, "A&B <c> \"q\" 'x'", text); },
       "<c s=\"1\" t=\"inlineStr\"><is><t>A&amp;B &lt;c&gt; \"q\" 'x'</t></is></c>"},
      {[&](std::uint32_t c) { sheet.String(c, "学校法人　会計", text); },
       "<c s=\"1\" t=\"inlineStr\"><is><t>学校法人　会計</t></is></c>"},
      {[&](std::uint32_t c) { sheet.String(c, " 前後 ", 0); },
       "<c t=\"inlineStr\"><is><t xml:space=\"preserve\"> 前後 </t></is></c>"},
      {[&](std::uint32_t c) { sheet.String(c, std::string("a\x01" "b"), text); },
       "<c s=\"1\" t=\"inlineStr\"><is><t>a_x0001_b</t></is></c>"},
      {[&](std::uint32_t c) { sheet.Number(c, -1234, amount); }, "<c s=\"2\"><v>-1234</v></c>"},
      {[&](std::uint32_t c) { sheet.Number(c, 0, amount); }, "<c s=\"2\"><v>0</v></c>"},
      {[&](std::uint32_t c) { sheet.Number(c, 999999999999999, amount); },
       "<c s=\"2\"><v>999999999999999</v></c>"},
      {[&](std::uint32_t c) { sheet.Number(c, -999999999999999, amount); },
       "<c s=\"2\"><v>-999999999999999</v></c>"},
      {[&](std::uint32_t c) { sheet.Number(c, -12.5, amount); }, "<c s=\"2\"><v>-12.5</v></c>"},
      {[&](std::uint32_t c) { sheet.Blank(c, text); }, "<c s=\"1\"/>"},
  };
  sheet.NextRow();
  for (std::uint32_t c = 0; c < std::size(cases); ++c) cases[c].write(c);
  sheet.Blank(10, 0);  // no style: no cell
  // After a gap, a cell names its place; the one after it follows it.
  sheet.Blank(11, text);
  sheet.Number(12, 5, 0);
  sheet.NextRow();
  sheet.Number(27, 1, 0);
  sheet.SetColumnWidth(0, 5.4545);
  sheet.SetPageHeader("&C&A");
  sheet.SetLandscape(true);
  sheet.Close();

  const auto members = ReadWorkbook(path);
  std::vector<std::string> names;
  for (const auto& member : members) names.push_back(member.first);
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("[Content_Types].xml", "_rels/.rels",
                                                     "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
                                                     "xl/workbook.xml", "xl/theme/theme1.xml", "xl/styles.xml",
                                                     "docProps/core.xml", "docProps/app.xml"));
  const std::string& xml = members.at("xl/worksheets/sheet1.xml");
  // The cells of a row side by side from column A carry no reference.
  std::string first_row = "<row r=\"1\">";
  for (const Case& c : cases) first_row += c.xml;
  first_row += "<c r=\"L1\" s=\"1\"/><c><v>5</v></c></row>";
  EXPECT_THAT(xml, HasSubstr(first_row));
  for (const char* part : {"<dimension ref=\"A1:AB2\"/>", "<row r=\"2\"><c r=\"AB2\"><v>1</v></c></row>",
                           "<col min=\"1\" max=\"1\" width=\"6.140625\" customWidth=\"1\"/>",
                           "<pageSetup orientation=\"landscape\"/>", "<oddHeader>&amp;C&amp;A</oddHeader>"})
    EXPECT_THAT(xml, HasSubstr(part));
  EXPECT_THAT(members.at("xl/workbook.xml"), HasSubstr("<sheet name=\"総勘定元帳\" sheetId=\"1\" r:id=\"rId1\"/>"));
  EXPECT_THAT(members.at("docProps/app.xml"), HasSubstr("<vt:lpstr>総勘定元帳</vt:lpstr>"));
  EXPECT_THAT(members.at("xl/styles.xml"), HasSubstr("formatCode=\"#,##0;&quot;△&quot;#,##0\""));
  // A reader apart from ours takes the file as well.
  EXPECT_EQ(std::system(("unzip -tq '" + path + "' >/dev/null").c_str()), 0);
}

// Rows enough for the sheet's XML to be deflated in many runs and laid
// between its head and tail: the whole sheet reads back, row by row.
TEST_F(XlsxSheetStreamTest, ManyRowsReadBackWhole) {
  const std::string path = File("large.xlsx");
  constexpr int kRows = 30000;
  {
    TXlsxSheetStream sheet(path, "");
    const int style = sheet.AddFormat(BorderedFormat(""));
    for (int r = 0; r < kRows; ++r) {
      sheet.NextRow();
      sheet.String(0, "科目" + std::to_string(r), style);
      sheet.Number(1, r * -1000.0, style);
    }
    sheet.Close();
  }
  const auto members = ReadWorkbook(path);
  const std::string& xml = members.at("xl/worksheets/sheet1.xml");
  EXPECT_THAT(xml, HasSubstr("<dimension ref=\"A1:B30000\"/>"));
  const std::regex row("<row r=\"([0-9]+)\"><c s=\"1\" t=\"inlineStr\"><is><t>科目([0-9]+)</t></is></c>"
                       "<c s=\"1\"><v>(-?[0-9]+)</v></c></row>");
  int count = 0;
  for (auto i = std::sregex_iterator(xml.begin(), xml.end(), row); i != std::sregex_iterator(); ++i, ++count) {
    ASSERT_EQ(std::stoi((*i)[1]), count + 1);
    ASSERT_EQ(std::stoi((*i)[2]), count);
    ASSERT_EQ(std::stol((*i)[3]), count * -1000L);
  }
  EXPECT_EQ(count, kRows);
  EXPECT_THAT(members.at("xl/workbook.xml"), HasSubstr("<sheet name=\"Sheet1\""));
}

// A sheet without a cell is still a workbook the reader opens.
TEST_F(XlsxSheetStreamTest, EmptySheetIsAWorkbook) {
  const std::string path = File("empty.xlsx");
  TXlsxSheetStream sheet(path, "空");
  sheet.Close();
  const auto members = ReadWorkbook(path);
  EXPECT_THAT(members.at("xl/worksheets/sheet1.xml"), HasSubstr("<dimension ref=\"A1\"/>"));
  EXPECT_THAT(members.at("xl/worksheets/sheet1.xml"), HasSubstr("<sheetData/>"));
}

// A writer dropped before Close, as a cancelled export drops it, leaves no
// file behind.
TEST_F(XlsxSheetStreamTest, DroppedWriterLeavesNoFile) {
  const std::string path = File("cancelled.xlsx");
  {
    TXlsxSheetStream sheet(path, "x");
    sheet.NextRow();
    sheet.String(0, "途中", 0);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

// Writes that fail: a full device, a folder that is not there, a disk that
// fills while the rows are written. Each tells the user in Japanese which
// file and why, and leaves no half-written file.
TEST_F(XlsxSheetStreamTest, FailedWriteTellsWhyAndLeavesNoFile) {
  struct Case {
    const char* name;
    std::string path;
    int rows;
    std::uint64_t file_size_limit;  // 0: none
    const char* why;
  };
  const Case cases[] = {
      {"full device", "/dev/full", 10, 0, "ディスクの空きが足りません"},
      {"missing folder", File("gone/x.xlsx"), 10, 0, "フォルダがありません"},
      {"disk fills", File("full.xlsx"), 200000, 64 * 1024, "ディスクの空きが足りません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto* saved_signal = std::signal(SIGXFSZ, SIG_IGN);
    if (c.file_size_limit != 0) {
      rlimit limited = saved;
      limited.rlim_cur = c.file_size_limit;
      setrlimit(RLIMIT_FSIZE, &limited);
    }
    std::string message;
    try {
      TXlsxSheetStream sheet(c.path, "x");
      for (int r = 0; r < c.rows; ++r) {
        sheet.NextRow();
        sheet.String(0, "行" + std::to_string(r * 7919), 0);
        sheet.Number(1, r * 1234567.0, 0);
      }
      sheet.Close();
    } catch (const EXlsxError& error) {
      message = error.what();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, saved_signal);
    EXPECT_EQ(message, "Excelファイル「" + c.path + "」を書き込めません（" + c.why + "）。");
    if (c.path == "/dev/full") {
      struct stat status{};
      EXPECT_EQ(::stat("/dev/full", &status), 0);
      EXPECT_TRUE(S_ISCHR(status.st_mode));
    } else {
      EXPECT_FALSE(std::filesystem::exists(c.path));
    }
  }
}

// Sheet names the workbook cannot carry fall back to "Sheet1"; others are
// kept, escaped where XML needs it.
TEST_F(XlsxSheetStreamTest, SheetNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"科目一覧", "科目一覧"},
      {"a<&>\"'b", "a&lt;&amp;&gt;&quot;'b"},
      {"", "Sheet1"},
      {"bad[name", "Sheet1"},
      {"a/b", "Sheet1"},
      {"'quoted'", "Sheet1"},
      {std::string(31, 'x'), std::string(31, 'x')},
      {std::string(32, 'x'), "Sheet1"},
  };
  for (const auto& [name, stored] : cases) {
    SCOPED_TRACE(name);
    const std::string path = File("names.xlsx");
    TXlsxSheetStream sheet(path, name);
    sheet.Close();
    EXPECT_THAT(ReadWorkbook(path).at("xl/workbook.xml"), HasSubstr("<sheet name=\"" + stored + "\""));
  }
}

TEST(XlsxNumberTextTest, NumbersAsTheSheetStoresThem) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},         {-0.0, "0"},          {7, "7"},
      {-1234, "-1234"}, {12.5, "12.5"},       {-0.1, "-0.1"},
      {1e15, "1e+15"},  {123456789012.34, "123456789012.34"}, {999999999999999, "999999999999999"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    AppendSheetNumber(out, value);
    EXPECT_EQ(out, text) << value;
  }
}

TEST(XlsxNumberTextTest, ColumnLetters) {
  const std::pair<std::uint32_t, const char*> cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"},
                                                         {16383, "XFD"}};
  for (const auto& [column, letters] : cases) EXPECT_EQ(SheetColumnLetters(column), letters);
}

}  // namespace
}  // namespace platform
