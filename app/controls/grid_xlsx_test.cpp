/*
 * Writes the same four lines through the held and the streamed writer under each of six styles and
 * requires the two workbooks to agree. The styles, workbook, properties and relations parts are
 * compared as they stand. The sheets keep their strings in different places, so the held one is
 * first rewritten with its shared strings inside the cells.
 */
#include "app/controls/grid_xlsx.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "app/testing/xlsx_member.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

// The sheet's XML with every shared string put back into its cell and the
// rows' span hints dropped: what a streamed sheet holds for the same cells.
std::string SheetWithStringsInline(const std::string& xlsx) {
  // A cell refers to its string by position in the table, so this vector must keep the table's
  // order and skip no item.
  std::vector<std::string> shared;
  const std::string strings = testing::XlsxMember(xlsx, "xl/sharedStrings.xml");
  const std::regex item("<si>(<t[^>]*>[^<]*</t>)</si>");
  for (auto i = std::sregex_iterator(strings.begin(), strings.end(), item); i != std::sregex_iterator(); ++i)
    shared.push_back((*i)[1]);
  std::string sheet = std::regex_replace(testing::XlsxMember(xlsx, "xl/worksheets/sheet1.xml"),
                                         std::regex("<row r=\"([0-9]+)\" spans=\"[0-9:]+\">"), "<row r=\"$1\">");
  std::string out;
  const std::regex shared_cell(" t=\"s\"><v>([0-9]+)</v></c>");
  // `last` marks the end of what has been copied from `sheet`; it and the matches point into that
  // string, which must not change until the loop is done.
  auto last = sheet.cbegin();
  for (auto i = std::sregex_iterator(sheet.begin(), sheet.end(), shared_cell); i != std::sregex_iterator(); ++i) {
    out.append(last, (*i)[0].first);
    // A cell holding `<v>3</v>` receives the fourth item, its `<t>` element included. at() throws
    // on an index past the table, so an item the pattern missed cannot go unnoticed there.
    out += " t=\"inlineStr\"><is>" + shared.at(std::stoul((*i)[1])) + "</is></c>";
    last = (*i)[0].second;
  }
  out.append(last, sheet.cend());
  return out;
}

std::vector<TExportLine> Lines() {
  auto line = [](bool leading, std::vector<const char*> fields, std::vector<bool> from_text = {}) {
    TExportLine l;
    l.LeadingSeparator = leading;
    for (const char* field : fields) l.Fields.push_back(Cp932String::FromUtf8(field));
    l.FromText = std::move(from_text);
    return l;
  };
  // "No." makes column 0 text, which keeps 00123 whole; 10110 stays text through its FromText
  // flag, while 1,234 becomes a grouped number. The leading separator moves "△12.50" to column 2,
  // where it is stored as -12.5.
  return {line(false, {"No.", "科目", "金額", "摘要"}),
          line(false, {"00123", "10110", "1,234", "学校 & <a> \"q\" ' x '"}, {false, true, false, false}),
          line(true, {"現金", "△12.50", ""}),
          line(false, {"", "-999,999,999,999", "0", "y", "1.5"})};
}

// The streamed sheet (the program's own writer) and the held one
// (libxlsxwriter) of the same lines in the same style: the same styles,
// workbook, document properties and cells, whatever the style sets.
TEST(GridSheetWriterTest, StreamedSheetIsTheHeldSheetInEveryStyle) {
  struct Case {
    const char* name;
    void (*set)(TGridSheetStyle&);
  };
  const Case cases[] = {
      {"as the grid has it", [](TGridSheetStyle&) {}},
      {"coloured range and title",
       [](TGridSheetStyle& s) {
         // Blue is the high byte here: 0xE0FFFF reaches the sheet as RGB FFFFE0.
         s.RangeColor = 0xE0FFFF;
         s.TitleColor = 0xFFE0E0;
         s.PageHeader = true;
       }},
      {"font set apart",
       [](TGridSheetStyle& s) {
         s.Font.Bold = s.Font.Italic = s.Font.StrikeOut = true;
         s.Font.Color = 0x0000FF;
         // Also widens the fitted columns, by 14/11.
         s.Font.Size = 14;
         s.BorderWeight = 1;
         s.BorderColor = 0xFF0000;
         s.Landscape = true;
       }},
      {"standard font, no widths",
       [](TGridSheetStyle& s) {
         s.Font.Name = Cp932String();
         s.Font.Size = 0;
         s.AutoFitColumns = false;
         s.BorderWeight = -4138;
       }},
      {"no border, system colour, black fill",
       [](TGridSheetStyle& s) {
         s.BorderWeight = 0;
         // The set high byte marks a colour that is not plain RGB, so the cells get no fill.
         s.RangeColor = 0x80000005;
         s.TitleColor = 0;
         s.TitleRow = false;
       }},
      {"thick border, name that cannot be a sheet's",
       [](TGridSheetStyle& s) {
         s.BorderWeight = 4;
         // Square brackets are not allowed in a sheet name, so the held writer falls back to its
         // default name and the streamed one has to match it.
         s.SheetName = Cp932String::FromUtf8("科目[一覧]");
       }},
  };
  platform::testing::TempFolder folder;
  const std::vector<TExportLine> lines = Lines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGridSheetStyle style;
    style.SheetName = Cp932String::FromUtf8("科目一覧");
    c.set(style);
    const std::string held = folder.File("held.xlsx");
    const std::string streamed = folder.File("streamed.xlsx");
    for (const auto& [path, keeping] : {std::pair{held, TSheetKeeping::Held}, {streamed, TSheetKeeping::Streamed}}) {
      // Five is the cell count of the widest line, the last; the shorter ones are filled up with
      // blanks.
      TGridSheetWriter writer(path, style, 5, keeping);
      for (const TExportLine& line : lines) writer.Add(line);
      writer.Close();
    }
    // (The held sheet's content types and workbook relations also name
    // its table of shared strings.)
    for (const char* part : {"xl/styles.xml", "xl/workbook.xml", "docProps/app.xml", "_rels/.rels"}) {
      // Two empty parts would compare equal, so the streamed one must have content first.
      EXPECT_FALSE(testing::XlsxMember(streamed, part).empty()) << part;
      EXPECT_EQ(testing::XlsxMember(streamed, part), testing::XlsxMember(held, part)) << part;
    }
    EXPECT_FALSE(testing::XlsxMember(streamed, "xl/worksheets/sheet1.xml").empty());
    EXPECT_EQ(testing::SheetXmlWithCellReferences(testing::XlsxMember(streamed, "xl/worksheets/sheet1.xml")),
              SheetWithStringsInline(held));
  }
}

}  // namespace
}  // namespace app
