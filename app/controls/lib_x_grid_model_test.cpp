/*
 * Tests the grid's CSV and sheet exports by running them in a temporary folder and reading the
 * written files back, the CSV byte by byte and the .xlsx through its XML members. Scripted message
 * boxes, gauge, desktop launcher and beep counter stand in for the user and the desktop, so
 * cancels are set up and messages counted. Most tests build a small dataset, attach it with Show
 * and then export; the streamed exports are held against the same files and counts. The last
 * groups check the address and number helpers directly, and the display formats.
 */
#include "app/controls/lib_x_grid_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <sys/wait.h>

#include "app/testing/xlsx_member.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/numeric_field.h"
#include "platform/data/testing/sample_data_set.h"
#include "platform/os/testing/beep_counter.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// Binary mode keeps CR LF as written. A missing file reads as "", just like an empty one, so
// comparing with "" does not tell the two apart.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// The scripted services are not handed to the grid; they work by being alive as members. Being
// declared before grid_, they also outlive it.
class LibXGridModelTest : public platform::testing::TempFolderTest {
 protected:
  // Attaches the dataset without owning it, so the test must keep it alive while the grid uses it.
  // It also moves CsvFileName from the user's private folder into the temporary one. It may be
  // called again in the same test, since create_directory accepts a folder that exists.
  void Show(platform::TDataSet& data_set) {
    source_.SetDataSet(&data_set);
    grid_.Rows().SetDataSource(&source_);
    grid_.CsvFileName = File("CSV/TMP$$$.CSV");
    std::filesystem::create_directory(File("CSV"));
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::ScriptedProgressGauge gauge_;
  platform::testing::RecordingDesktopLauncher launcher_;
  platform::testing::ScopedBeepCounter beeps_;
  platform::TDataSource source_;
  TLibXGridModel grid_;
};

TEST_F(LibXGridModelTest, DefaultsOfTheExportSettings) {
  EXPECT_TRUE(grid_.ExportTitles);
  EXPECT_TRUE(grid_.ShowExportErrors);
  EXPECT_TRUE(grid_.AutoFitColumns);
  EXPECT_TRUE(grid_.SheetName.empty());
  EXPECT_EQ(grid_.BorderWeight, 2);
  EXPECT_EQ(grid_.BorderColor, clBlack);
  EXPECT_EQ(grid_.RangeColor, clNone);
  EXPECT_EQ(grid_.TitleColor, clNone);
  EXPECT_FALSE(grid_.Landscape);
  EXPECT_EQ(grid_.LastLineCount, 0);
  // Only the end of the path is compared, as the private folder differs from user to user. Show is
  // not called here, because it would replace this default.
  EXPECT_THAT(grid_.CsvFileName, ::testing::EndsWith("/CSV/TMP$$$.CSV"));
}

// The CSV bytes: CP932, CR LF, every field quoted with inner quotes doubled,
// width-0 columns left out, a hidden first column leaving a leading ",".
TEST_F(LibXGridModelTest, CsvGoldenBytes) {
  // The rows cover the quoting cases: inner quotes, a text with blanks around it that gets
  // trimmed, an empty text that still comes out as a quoted field, and amounts that are zero,
  // negative or large enough for a grouping comma.
  auto data_set = platform::testing::MakeSampleDataSet(
      {{1, "say \"hi\"", 1500}, {2, "  学校 ", -20}, {3, "", 0}});
  Show(*data_set);
  // csv is the whole expected file, so a stray separator or line end fails the case too.
  struct Case {
    const char* name;
    std::vector<TGridColumn> columns;
    bool titles;
    std::string csv;
  };
  const Case cases[] = {
      {"all columns",
       {{"code", Cp932String::FromUtf8("番号"), 40}, {"name", Cp932String(" Name\t"), 80},
        {"amount", Cp932String("Amount"), 60}},
       true,
       Sjis("\"番号\",\"Name\",\"Amount\"\r\n\"1\",\"say \"\"hi\"\"\",\"1,500\"\r\n\"2\",\"学校\",\"-20\"\r\n"
            "\"3\",\"\",\"0\"\r\n")},
      {"first column hidden",
       {{"code", Cp932String("No."), 0}, {"name", Cp932String("Name"), 80}, {"amount", Cp932String("Amount"), 60}},
       true,
       Sjis(",\"Name\",\"Amount\"\r\n,\"say \"\"hi\"\"\",\"1,500\"\r\n,\"学校\",\"-20\"\r\n,\"\",\"0\"\r\n")},
      {"middle column hidden, no titles",
       {{"code", Cp932String("No."), 40}, {"name", Cp932String("Name"), 0}, {"amount", Cp932String("Amount"), 60}},
       false,
       "\"1\",\"1,500\"\r\n\"2\",\"-20\"\r\n\"3\",\"0\"\r\n"},
      {"a column without a field is left out with its separator",
       {{"code", Cp932String("No."), 40}, {"nothing", Cp932String("X"), 40}, {"name", Cp932String("\"Q\""), 40}},
       true,
       "\"No.\",\"X\",\"\"\"Q\"\"\"\r\n\"1\",\"say \"\"hi\"\"\"\r\n\"2\",\"" + Sjis("学校") + "\"\r\n\"3\",\"\"\r\n"},
  };
  // One grid runs through the cases, so each sets both the columns and the title switch and leaves
  // nothing over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid_.Rows().SetColumns(c.columns);
    grid_.ExportTitles = c.titles;
    const int lines = grid_.CopyCsvFile();
    // Three records, plus one line when the titles are exported.
    EXPECT_EQ(lines, c.titles ? 4 : 3);
    EXPECT_EQ(ReadBytes(grid_.CsvFileName), c.csv);
  }
  EXPECT_TRUE(boxes_.boxes().empty());
  // The export leaves the dataset where it was.
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 1);
}

TEST_F(LibXGridModelTest, CancelKeepsTheLinesDoneAndCountsThemNegative) {
  auto data_set = platform::testing::MakeSampleDataSet(platform::testing::NumberedRows(100));
  // Moves off the first record, so that the check for code 2 below can tell a restored position
  // from a plain return to the start.
  data_set->Next();
  Show(*data_set);
  gauge_.CancelAfter(25);
  // The title and 25 records make 26 lines. The cancel is noticed when record 26 is offered, which
  // is why that record is missing from the file.
  EXPECT_EQ(grid_.CopyCsvFile(), -26);
  const std::string csv = ReadBytes(grid_.CsvFileName);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 26);
  EXPECT_THAT(csv, HasSubstr("\"25\",\"n25\",\"2,500\"\r\n"));
  EXPECT_THAT(csv, Not(HasSubstr("\"26\"")));
  EXPECT_FALSE(gauge_.visible());
  // The maximum is the dataset's record count, not the number of lines, so the title is not in it.
  EXPECT_EQ(gauge_.maximum(), 100);
  EXPECT_EQ(gauge_.captions().front(), "ＣＳＶ出力");
  EXPECT_THAT(gauge_.captions(), ::testing::Contains("20 / 100"));
  // 25 is no multiple of ten, so this caption can only come from the end of the feed.
  EXPECT_EQ(gauge_.captions().back(), "25 / 100");
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 2);

  // An Excel export stops there too: no sheet, nothing opened.
  gauge_.CancelAfter(gauge_.steps_made() + 5);
  EXPECT_FALSE(grid_.CopyExcel());
  // The title and five records. The gauge goes on counting steps from the export before, hence the
  // cancel point is set relative to steps_made().
  EXPECT_EQ(grid_.LastLineCount, -6);
  EXPECT_TRUE(grid_.SheetFileName().empty());
  EXPECT_TRUE(launcher_.opened().empty());
}

// Runs each failure with the boxes on and off, through CopyCsvFile and through CopyExcel.
TEST_F(LibXGridModelTest, FailuresShowTheirBoxesUnlessSwitchedOff) {
  auto data_set = platform::testing::MakeSampleDataSet({{1, "a", 1}});
  Show(*data_set);
  struct Case {
    const char* name;
    bool open;
    bool writable;
    const char* message;
  };
  const Case cases[] = {
      {"closed dataset", false, true, "出力するデータがありません。"},
      {"file cannot be made", true, false, "ＣＳＶファイルが作成できません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_set->SetActive(c.open);
    // The folder no-such-folder is never created, so the CSV fails to open before a record is
    // read.
    grid_.CsvFileName = c.writable ? File("CSV/TMP$$$.CSV") : File("no-such-folder/TMP$$$.CSV");
    for (bool show : {true, false}) {
      grid_.ShowExportErrors = show;
      const std::size_t boxes_before = boxes_.boxes().size();
      beeps_.Reset();
      EXPECT_EQ(grid_.CopyCsvFile(), 0);
      EXPECT_FALSE(grid_.CopyExcel());
      // Two boxes come from two exports: CopyCsvFile shows one itself, and CopyExcel shows the one
      // of the CSV export it runs first, adding none of its own.
      EXPECT_EQ(boxes_.boxes().size() - boxes_before, show ? 2u : 0u);
      // The beep hangs on the same switch as the box.
      EXPECT_EQ(beeps_.count(), show ? 2 : 0);
      if (show) {
        EXPECT_EQ(boxes_.texts().back(), c.message);
        EXPECT_EQ(boxes_.boxes().back().Type, platform::TMsgDlgType::mtError);
      }
    }
  }
  EXPECT_TRUE(launcher_.opened().empty());
}

// A record that cannot be read ends the export with its message and no
// lines: nothing half-written is reported as written, and the dataset's
// controls hear of it again.
TEST_F(LibXGridModelTest, ReadFailureMidwayReportsNothingWritten) {
  auto data_set = platform::testing::MakeSampleDataSet(platform::testing::NumberedRows(10));
  Show(*data_set);
  // A good export first: the title and ten records. It leaves a full file behind, so the empty
  // file expected below must come from the failed run.
  ASSERT_EQ(grid_.CopyCsvFile(), 11);
  bool damaged = false;
  // The filter is the place where a record can be made to fail. The flag is captured by reference
  // and raised only after filtering is switched on, so the failure falls within the export.
  data_set->SetOnFilterRecord([&damaged](platform::TDataSet& sender, bool& accept) {
    if (damaged && sender.FieldByName("code")->AsInteger() == 5) platform::DatabaseError("unreadable record");
    accept = true;
  });
  data_set->SetFiltered(true);
  damaged = true;
  EXPECT_EQ(grid_.CopyCsvFile(), 0);
  // Exactly one box so far; the CopyExcel call below would add another.
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"ＣＳＶ出力中にエラーが発生しました。"});
  // The file is emptied before the first record is read and is not written again after a failure.
  EXPECT_EQ(ReadBytes(grid_.CsvFileName), "");
  // The scan has to enable the dataset's controls even when it is left by an exception.
  EXPECT_FALSE(data_set->ControlsDisabled());
  EXPECT_FALSE(gauge_.visible());
  EXPECT_FALSE(grid_.CopyExcel());
  EXPECT_TRUE(launcher_.opened().empty());
}

class GridSheetTest : public LibXGridModelTest {
 protected:
  // A dataset of `columns` text fields c0, c1, ... and the given rows.
  std::unique_ptr<platform::testing::TMemoryDataSet> TextDataSet(int columns,
                                                                  const std::vector<std::vector<const char*>>& rows) {
    // Every field is of string type, so a number in the sheet has been recognised from its text
    // and not taken from a numeric field. The caller owns the dataset and keeps it while the grid
    // shows it.
    auto data_set = std::make_unique<platform::testing::TMemoryDataSet>();
    for (int c = 0; c < columns; ++c) data_set->FieldDefs().Add("c" + std::to_string(c), platform::ftString, 20);
    data_set->Open();
    std::vector<std::vector<platform::TVariant>> values;
    for (const auto& row : rows) {
      std::vector<platform::TVariant> cells;
      for (const char* text : row) cells.emplace_back(Cp932String::FromUtf8(text));
      values.push_back(std::move(cells));
    }
    data_set->AddRows(values);
    return data_set;
  }
};

// Exports one sheet with most settings changed and looks for their traces in the sheet, strings,
// styles and workbook members.
TEST_F(GridSheetTest, SheetHoldsNumbersStringsAndTextColumnsAndOnlyItIsOpened) {
  auto data_set = TextDataSet(4, {{"00123", "=1+1", "1,234", "学校"}, {"7", "-5", "12.50", "x"}});
  Show(*data_set);
  grid_.Rows().SetColumns({{"c0", Cp932String("No."), 40},
                           {"c1", Cp932String("Formula"), 40},
                           {"c2", Cp932String("Amount"), 40},
                           {"c3", Cp932String::FromUtf8("名前"), 40}});
  grid_.SheetName = Cp932String::FromUtf8("科目一覧");
  grid_.Landscape = true;
  grid_.TitleColor = 0x00FFFF00;  // aqua, as BGR
  ASSERT_TRUE(grid_.CopyExcel());
  EXPECT_EQ(grid_.LastLineCount, 3);
  const std::string xlsx = grid_.SheetFileName();
  // The sheet name also names the file, which lies in the folder of the CSV.
  EXPECT_EQ(xlsx, File("CSV/科目一覧.xlsx"));
  // One launch in all: the CSV is written as well but not opened.
  ASSERT_EQ(launcher_.opened().size(), 1u);
  EXPECT_THAT(launcher_.opened()[0], ::testing::StartsWith("file://"));
  EXPECT_THAT(launcher_.opened()[0], ::testing::EndsWith(".xlsx"));

  const std::string sheet = testing::XlsxMember(xlsx, "xl/worksheets/sheet1.xml");
  const std::string strings = testing::XlsxMember(xlsx, "xl/sharedStrings.xml");
  const std::string styles = testing::XlsxMember(xlsx, "xl/styles.xml");
  const std::string workbook = testing::XlsxMember(xlsx, "xl/workbook.xml");
  // "=1+1" has to arrive as a string; an <f> element would make the spreadsheet program calculate
  // it.
  EXPECT_THAT(sheet, Not(HasSubstr("<f>")));
  EXPECT_THAT(strings, HasSubstr("=1+1"));
  // The No. column keeps its codes as text, leading zeros and all.
  EXPECT_THAT(strings, HasSubstr("<t>00123</t>"));
  // A3 holds "7", which could pass for a number, yet it is a shared string like the "00123" above
  // it.
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"A3\" s=\"[0-9]+\" t=\"s\">"));
  EXPECT_THAT(styles, HasSubstr("formatCode=\"@\""));
  // Amounts become numbers in their grouping.
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"C2\" s=\"[0-9]+\"><v>1234</v></c>"));
  // "12.50" is stored as 12.5; its second decimal lives on in the 0.00 format checked below.
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"C3\" s=\"[0-9]+\"><v>12.5</v></c>"));
  // B3 becomes a number although B2 above it stays a string.
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"B3\" s=\"[0-9]+\"><v>-5</v></c>"));
  EXPECT_THAT(styles, HasSubstr("formatCode=\"#,##0;&quot;△&quot;#,##0\""));
  EXPECT_THAT(styles, HasSubstr("formatCode=\"0.00;&quot;△&quot;0.00\""));
  EXPECT_THAT(styles, HasSubstr("FF00FFFF"));  // the title row's colour as RGB
  EXPECT_THAT(styles, HasSubstr("IPAGothic"));
  // The default BorderWeight of 2 comes out as thin lines.
  EXPECT_THAT(styles, HasSubstr("<left style=\"thin\">"));
  // Four columns by three rows, the title row included.
  EXPECT_THAT(sheet, HasSubstr("<dimension ref=\"A1:D3\"/>"));
  EXPECT_THAT(sheet, HasSubstr("orientation=\"landscape\""));
  // The page header code for the centred sheet name, present because SheetName is set.
  EXPECT_THAT(sheet, HasSubstr("<oddHeader>&amp;C&amp;A</oddHeader>"));
  EXPECT_THAT(sheet, HasSubstr("<col "));
  EXPECT_THAT(workbook, HasSubstr("name=\"科目一覧\""));
}

// Starts with a foreign List.xlsx in the folder and exports twice: the first sheet takes (2), the
// second finds both names used and takes (3).
TEST_F(GridSheetTest, NameClashGetsANumberAndNothingIsOverwritten) {
  auto data_set = TextDataSet(1, {{"a"}});
  Show(*data_set);
  grid_.SheetName = Cp932String("List");
  { std::ofstream(File("CSV/List.xlsx")) << "open elsewhere"; }
  ASSERT_TRUE(grid_.CopyExcel());
  EXPECT_EQ(grid_.SheetFileName(), File("CSV/List(2).xlsx"));
  // The file that was there first keeps its content.
  EXPECT_EQ(ReadBytes(File("CSV/List.xlsx")), "open elsewhere");
  ASSERT_TRUE(grid_.CopyExcel());
  EXPECT_EQ(grid_.SheetFileName(), File("CSV/List(3).xlsx"));
  EXPECT_EQ(launcher_.opened().size(), 2u);
}

// Thirty columns run past Z, so the last has a two-letter name: index 29 is AD.
TEST_F(GridSheetTest, ThirtyColumnsEndInColumnAdAndAHiddenFirstColumnLeavesColumnAEmpty) {
  std::vector<const char*> row(30, "v");
  auto data_set = TextDataSet(30, {row});
  Show(*data_set);
  ASSERT_TRUE(grid_.CopyExcel());
  EXPECT_THAT(testing::XlsxMember(grid_.SheetFileName(), "xl/worksheets/sheet1.xml"),
              HasSubstr("<dimension ref=\"A1:AD2\"/>"));
  // Without a sheet name the sheet takes the CSV file's and has no header.
  const std::string workbook = testing::XlsxMember(grid_.SheetFileName(), "xl/workbook.xml");
  // The name is the CSV file name without its extension.
  EXPECT_THAT(workbook, HasSubstr("name=\"TMP$$$\""));
  EXPECT_THAT(testing::XlsxMember(grid_.SheetFileName(), "xl/worksheets/sheet1.xml"), Not(HasSubstr("oddHeader")));

  // With column 0 hidden, 29 cells remain, and the empty leading cell brings the row back to 30.
  // The range therefore still ends in AD.
  grid_.Rows().SetColumnWidth(0, 0);
  ASSERT_TRUE(grid_.CopyExcel());
  const std::string sheet = testing::XlsxMember(grid_.SheetFileName(), "xl/worksheets/sheet1.xml");
  EXPECT_THAT(sheet, HasSubstr("<dimension ref=\"A1:AD2\"/>"));
  // A1 carries a style but no value.
  EXPECT_THAT(sheet, ContainsRegex("<c r=\"A1\" s=\"[0-9]+\"/>"));
}

// The user is told which file was written, whether or not the desktop has
// a program to open it; a desktop without one is no failure of the export.
TEST_F(GridSheetTest, TheWrittenFileIsNamedAndNoMissingProgramIsClaimed) {
  struct Case {
    bool desktop_opens;
    platform::TMsgDlgType type;
    const char* also_says;
  };
  // In both cases the export succeeds and the file is named; only the type of the box and the
  // extra sentence differ.
  const Case cases[] = {
      {true, platform::TMsgDlgType::mtInformation, ""},
      {false, platform::TMsgDlgType::mtWarning, "このファイルを開くプログラムが見つかりませんでした。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop_opens);
    auto data_set = TextDataSet(1, {{"a"}});
    Show(*data_set);
    // Stands in for the fixture's launcher during this round, so the opened files are read from
    // here and not from launcher_.
    platform::testing::RecordingDesktopLauncher desktop(c.desktop_opens);
    const std::size_t boxes_before = boxes_.boxes().size();
    EXPECT_TRUE(grid_.CopyExcel());
    const std::string xlsx = grid_.SheetFileName();
    ASSERT_TRUE(std::filesystem::is_regular_file(xlsx));
    // An attempt is recorded even when the desktop reports no program.
    EXPECT_EQ(desktop.opened().size(), 1u);
    ASSERT_EQ(boxes_.boxes().size(), boxes_before + 1);
    EXPECT_EQ(boxes_.boxes().back().Type, c.type);
    const std::string text = boxes_.texts().back();
    EXPECT_THAT(text, HasSubstr("Ｅｘｃｅｌファイルを書き出しました。"));
    EXPECT_THAT(text, HasSubstr(xlsx));
    // An empty also_says matches any text, so the first case checks nothing here.
    EXPECT_THAT(text, HasSubstr(c.also_says));
    EXPECT_THAT(text, Not(HasSubstr("Ｍｉｃｒｏｓｏｆｔ")));
  }
}

// Amounts shown after "△" become negative numbers shown the same way, and
// the book's codes, which are text, stay text with their digits.
TEST_F(GridSheetTest, NegativeAmountsKeepTheirTriangleAndCodesStayText) {
  // The code is a string field and the amount an integer one, so the two columns reach the sheet
  // from different field types.
  platform::testing::TMemoryDataSet data_set;
  data_set.FieldDefs().Add("code", platform::ftString, 5);
  data_set.FieldDefs().Add("amount", platform::ftInteger, 0);
  data_set.Open();
  data_set.AddRows({{platform::TVariant(Cp932String("10110")), platform::TVariant(-1500)},
                    {platform::TVariant(Cp932String("001")), platform::TVariant(2000)}});
  Show(data_set);
  grid_.Rows().SetColumns({{"code", Cp932String::FromUtf8("コード"), 50}, {"amount", Cp932String::FromUtf8("金額"), 80}});
  // The part after the semicolon is for negative values, so -1500 is shown as △1,500.
  grid_.UsingSet(data_set.FieldByName("amount"), Cp932String::FromUtf8("#,0;△#,#"));
  // Stops the test here if the display is wrong, since the sheet checks below rest on it.
  ASSERT_EQ(grid_.Rows().CellText(0, 1).ToUtf8(), "△1,500");
  ASSERT_TRUE(grid_.CopyExcel());
  const std::string sheet = testing::XlsxMember(grid_.SheetFileName(), "xl/worksheets/sheet1.xml");
  const std::string strings = testing::XlsxMember(grid_.SheetFileName(), "xl/sharedStrings.xml");
  const std::string styles = testing::XlsxMember(grid_.SheetFileName(), "xl/styles.xml");
  struct Cell {
    const char* address;
    const char* holds;  // the value of a number cell, the string of a text cell
    bool text;
  };
  // B2 must turn the shown △1,500 back into -1500, while A2 stays text although 10110 has only
  // digits.
  const Cell cells[] = {{"A2", "10110", true}, {"A3", "001", true}, {"B2", "-1500", false}, {"B3", "2000", false}};
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.address);
    if (cell.text) {
      // A text cell holds just an index marked t="s", so its string is looked for in the shared
      // strings; a number cell has its value in place.
      EXPECT_THAT(sheet, ContainsRegex(std::string("<c r=\"") + cell.address + "\" s=\"[0-9]+\" t=\"s\">"));
      EXPECT_THAT(strings, HasSubstr(std::string("<t>") + cell.holds + "</t>"));
    } else {
      EXPECT_THAT(sheet, ContainsRegex(std::string("<c r=\"") + cell.address + "\" s=\"[0-9]+\"><v>" + cell.holds +
                                       "</v></c>"));
    }
  }
  EXPECT_THAT(styles, HasSubstr("formatCode=\"#,##0;&quot;△&quot;#,##0\""));
  EXPECT_THAT(styles, HasSubstr("formatCode=\"@\""));
}

// The sheet's cells in order, each string in the cell whether the file
// keeps it there or in its table of shared strings.
std::vector<std::string> SheetCellsInline(const std::string& xlsx) {
  // Collected in the order of the file, because a cell refers to its string by position in this
  // table.
  std::vector<std::string> shared;
  const std::string strings = testing::XlsxMember(xlsx, "xl/sharedStrings.xml");
  const std::regex item("<si><t[^>]*>([^<]*)</t></si>");
  for (auto i = std::sregex_iterator(strings.begin(), strings.end(), item); i != std::sregex_iterator(); ++i)
    shared.push_back((*i)[1]);
  std::vector<std::string> cells;
  const std::string sheet =
      testing::SheetXmlWithCellReferences(testing::XlsxMember(xlsx, "xl/worksheets/sheet1.xml"));
  // Takes either a self-closed cell or one with content. The lazy .*? stops at the first </c>, so
  // neighbouring cells are not merged, and the blank after "<c" keeps <cols> and <col> out.
  const std::regex cell("<c [^>]*/>|<c [^>]*>.*?</c>");
  // Group 1 is the cell's opening up to its style, group 2 the index of its string.
  const std::regex shared_cell("^(<c [^>]*) t=\"s\"><v>([0-9]+)</v></c>$");
  for (auto i = std::sregex_iterator(sheet.begin(), sheet.end(), cell); i != std::sregex_iterator(); ++i) {
    const std::string text = i->str();
    std::smatch m;
    // A cell <c r="A1" s="3" t="s"><v>0</v></c> becomes the same opening with t="inlineStr" and
    // string 0 inside it. Cells of other kinds pass unchanged, and at() throws on an index beyond
    // the table.
    cells.push_back(std::regex_match(text, m, shared_cell)
                        ? m[1].str() + " t=\"inlineStr\"><is><t>" + shared.at(std::stoul(m[2])) + "</t></is></c>"
                        : text);
  }
  return cells;
}

// The folder must exist, as directory_iterator throws otherwise. The order of the names is
// unspecified.
std::vector<std::string> SheetFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".xlsx") names.push_back(entry.path().filename());
  return names;
}

// A dataset the grid does not show, streamed through the grid's columns:
// the same CSV bytes and the same cells, formats and columns as the held
// export of the grid's own rows.
TEST_F(GridSheetTest, StreamedExportWritesWhatTheHeldExportWrites) {
  // The rows mix codes, a formula-like text, a triangle amount, a zero and empty texts, and the
  // first column is hidden below, so the leading empty cell is compared too.
  auto data_set = TextDataSet(4, {{"00123", "=1+1", "1,234", "学校"}, {"7", "-5", "△12.50", ""}, {"", "x", "0", "y"}});
  Show(*data_set);
  grid_.Rows().SetColumns({{"c0", Cp932String("No."), 0},
                           {"c1", Cp932String("Formula"), 40},
                           {"c2", Cp932String("Amount"), 40},
                           {"c3", Cp932String::FromUtf8("名前"), 40}});
  grid_.SheetName = Cp932String::FromUtf8("科目一覧");
  ASSERT_TRUE(grid_.CopyExcel());
  // Read now, because the streamed export writes to the same CSV path.
  const std::string held_csv = ReadBytes(grid_.CsvFileName);
  const std::string held = grid_.SheetFileName();

  // Equal rows in a second dataset that is never passed to Show.
  auto other = TextDataSet(4, {{"00123", "=1+1", "1,234", "学校"}, {"7", "-5", "△12.50", ""}, {"", "x", "0", "y"}});
  ASSERT_TRUE(grid_.CopyExcelStreamed(*other));
  EXPECT_EQ(grid_.LastLineCount, 4);
  // The held sheet still has the plain name, so this one gets (2).
  EXPECT_EQ(grid_.SheetFileName(), File("CSV/科目一覧(2).xlsx"));
  EXPECT_EQ(ReadBytes(grid_.CsvFileName), held_csv);
  const std::string streamed = grid_.SheetFileName();
  // The streamed sheet keeps its strings in the cells, which is why the comparison below goes
  // through SheetCellsInline.
  EXPECT_THAT(testing::XlsxMember(streamed, "xl/worksheets/sheet1.xml"), HasSubstr("t=\"inlineStr\""));
  EXPECT_EQ(SheetCellsInline(streamed), SheetCellsInline(held));
  // Four rows, the title among them, of three cells and the empty leading one. The count also
  // guards against two empty lists comparing equal.
  EXPECT_EQ(SheetCellsInline(streamed).size(), 16u);
  EXPECT_EQ(testing::XlsxMember(streamed, "xl/styles.xml"), testing::XlsxMember(held, "xl/styles.xml"));
  EXPECT_EQ(testing::XlsxMember(streamed, "xl/workbook.xml"), testing::XlsxMember(held, "xl/workbook.xml"));
  for (const char* part : {"<dimension ref=\"A1:D4\"/>", "<cols>", "<oddHeader>&amp;C&amp;A</oddHeader>"})
    EXPECT_THAT(testing::XlsxMember(streamed, "xl/worksheets/sheet1.xml"), HasSubstr(part));
  EXPECT_EQ(launcher_.opened().size(), 2u);
  // The grid's rows were not read again for it.
  EXPECT_EQ(grid_.Rows().RowCount(), 3);
}

// A streamed export that stops leaves no sheet: cancelled, the CSV keeps the
// lines done; a record that cannot be read or a CSV that cannot be made
// leave the CSV as it was, with their messages.
TEST_F(GridSheetTest, StreamedExportThatStopsLeavesNoSheet) {
  struct Case {
    const char* name;
    int cancel_after;  // 0: not cancelled
    int unreadable;    // the code of a record that cannot be read, 0 none
    bool writable;
    int lines;
    const char* csv;  // "": as before the export
    const char* message;
  };
  // The cancelled case stops after three records, so the title brings the count to -4. Its csv
  // text is only the beginning of the file; the newline count below covers the rest.
  const Case cases[] = {
      {"cancelled", 3, 0, true, -4, "\"code\",\"name\",\"amount\"\r\n\"1\",\"n1\",\"100\"\r\n", ""},
      {"unreadable record", 0, 5, true, 0, "", "ＣＳＶ出力中にエラーが発生しました。"},
      {"CSV cannot be made", 0, 0, false, 0, "", "ＣＳＶファイルが作成できません。"},
  };
  // No dataset is attached to the grid in this test, so the export has only these columns and the
  // dataset handed to it.
  grid_.Rows().SetColumns(
      {{"code", Cp932String("code"), 40}, {"name", Cp932String("name"), 40}, {"amount", Cp932String("amount"), 40}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new folder, so a sheet or CSV left by one cannot affect the next.
    platform::testing::TempFolder folder;
    // Made even for the case that writes elsewhere, because SheetFilesIn needs the folder.
    std::filesystem::create_directory(folder.File("CSV"));
    grid_.CsvFileName = folder.File(c.writable ? "CSV/TMP$$$.CSV" : "missing/TMP$$$.CSV");
    // Earlier content shows whether a stopped export left the old CSV alone.
    if (c.writable) std::ofstream(grid_.CsvFileName, std::ios::binary) << "before";
    auto data_set = platform::testing::MakeSampleDataSet(platform::testing::NumberedRows(10));
    data_set->SetOnFilterRecord([&c](platform::TDataSet& sender, bool& accept) {
      if (sender.FieldByName("code")->AsInteger() == c.unreadable) platform::DatabaseError("unreadable record");
      accept = true;
    });
    // Filtering is on only for the unreadable case, so in the others the filter function plays no
    // part.
    data_set->SetFiltered(c.unreadable != 0);
    // A gauge of its own starts counting at zero, so cancel_after can be given as a plain number
    // of records.
    platform::testing::ScriptedProgressGauge gauge;
    if (c.cancel_after != 0) gauge.CancelAfter(c.cancel_after);
    const std::size_t boxes_before = boxes_.boxes().size();
    EXPECT_FALSE(grid_.CopyExcelStreamed(*data_set));
    EXPECT_EQ(grid_.LastLineCount, c.lines);
    EXPECT_TRUE(grid_.SheetFileName().empty());
    // The sheet file is claimed before the first record is read, so an empty folder proves that it
    // was removed again.
    EXPECT_TRUE(SheetFilesIn(folder.File("CSV")).empty());
    if (c.writable) {
      const std::string csv = ReadBytes(grid_.CsvFileName);
      if (*c.csv == '\0') {
        EXPECT_EQ(csv, "before");
      } else {
        EXPECT_THAT(csv, ::testing::StartsWith(c.csv));
        // The lines done are counted negative, so the sign is turned: -4 stands for four line
        // ends.
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), -c.lines);
      }
    }
    // A cancel is the user's own choice and shows no box; each failure shows exactly one.
    EXPECT_EQ(boxes_.boxes().size() - boxes_before, *c.message == '\0' ? 0u : 1u);
    if (*c.message != '\0') {
      EXPECT_EQ(boxes_.texts().back(), c.message);
    }
  }
  EXPECT_TRUE(launcher_.opened().empty());
}

TEST(GridSheetAddressTest, ColumnLettersAndRanges) {
  struct Case {
    int column;
    const char* name;
  };
  // Column indexes start at 0. The cases lie on both sides of each change in length: 25 is Z and
  // 26 is AA, 701 is ZZ and 702 is AAA, since 26 + 26 * 26 = 702.
  const Case cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {29, "AD"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const Case& c : cases) EXPECT_EQ(ExcelColumnName(c.column), c.name);
  // Row and column are the last ones, both counted from 0: row 24 is shown as 25 and column 29 as
  // AD.
  EXPECT_EQ(ExcelRangeAddress(24, 29), "A1:AD25");
}

// The format follows the text: a grouping comma gives #,##0 and the decimals written set the zeros
// after the point.
TEST(GridSheetNumberTest, OnlyPlainNumbersBecomeNumbers) {
  struct Case {
    const char* text;
    bool number;
    double value;
    const char* format;
  };
  // Refused are leading zeros, commas not at every third digit, exponents, a bare sign or
  // triangle, a triangle with a minus, and 16 digits, while the 15 digits further down are
  // accepted. The triangle's bytes stand in a literal of their own, as a hex escape would
  // otherwise take in the digits after it.
  const Case cases[] = {
      {"1234", true, 1234, "0;\"△\"0"},
      {"1,234", true, 1234, "#,##0;\"△\"#,##0"},
      {"-1,234,567", true, -1234567, "#,##0;\"△\"#,##0"},
      {"\x81\xA2" "1,500", true, -1500, "#,##0;\"△\"#,##0"},  // △1,500
      {"\x81\xA2" "12.5", true, -12.5, "0.0;\"△\"0.0"},
      {"\x81\xA2", false, 0, ""},
      {"\x81\xA2-5", false, 0, ""},
      {"12.50", true, 12.5, "0.00;\"△\"0.00"},
      {"1,234.5", true, 1234.5, "#,##0.0;\"△\"#,##0.0"},
      {"0", true, 0, "0;\"△\"0"},
      {"0.25", true, 0.25, "0.00;\"△\"0.00"},            {"00123", false, 0, ""},
      {"12,34", false, 0, ""},                 {"1234,567", false, 0, ""},
      {"=1+1", false, 0, ""},                  {"1e5", false, 0, ""},
      {"", false, 0, ""},                      {"-", false, 0, ""},
      {"1.", false, 0, ""},                    {"2024/05/20", false, 0, ""},
      {"1234567890123456", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 0;
    std::string format;
    EXPECT_EQ(ReadSheetNumber(Cp932String(c.text), value, format), c.number);
    // Value and format are compared only for texts accepted as numbers.
    if (c.number) {
      EXPECT_DOUBLE_EQ(value, c.value);
      EXPECT_EQ(format, c.format);
    }
  }
  // The value is the double nearest the decimal text, to the last bit.
  for (const char* text : {"0.1", "0.3", "-2.675", "1,234.56", "99999999999999.9", "0.00000000000001",
                           "123456789012345", "7.000000000001"}) {
    SCOPED_TRACE(text);
    double value = 0;
    std::string format;
    ASSERT_TRUE(ReadSheetNumber(Cp932String(text), value, format));
    std::string plain;
    // strtod stops at a comma and would read "1,234.56" as 1, so the commas are taken out first.
    for (const char* c = text; *c != '\0'; ++c)
      if (*c != ',') plain += *c;
    // Compared exactly on purpose; EXPECT_DOUBLE_EQ would let a few last-place steps pass.
    EXPECT_EQ(value, std::strtod(plain.c_str(), nullptr));
  }
}

// Gives the same format to a number field and a text field; only the number may change its
// display.
TEST_F(LibXGridModelTest, UsingSetChangesTheDisplayOfNumbersAndDatesOnly) {
  auto data_set = platform::testing::MakeSampleDataSet({{1, "a", 1500}});
  Show(*data_set);
  grid_.UsingSet(data_set->FieldByName("amount"), Cp932String("#,0.00"));
  grid_.UsingSet(data_set->FieldByName("name"), Cp932String("#,0.00"));
  // Read through the grid's rows, so this also shows that UsingSet reloaded them: 1500 is now
  // 1,500.00.
  EXPECT_EQ(grid_.Rows().CellText(0, 2).bytes(), "1,500.00");
  EXPECT_EQ(grid_.Rows().CellText(0, 1).bytes(), "a");
}

}  // namespace
}  // namespace app
