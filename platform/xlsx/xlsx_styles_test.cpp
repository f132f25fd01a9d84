/*
 * Checks the styles XML for one set of five formats chosen to overlap, by looking for fragments of
 * the text rather than comparing it whole. The counts show that pieces are shared, and the xf
 * fragments show that the ids lead to the right ones.
 */
#include "platform/xlsx/xlsx_styles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace platform {
namespace {

using ::testing::HasSubstr;

// Formats that differ only in fill or number format share their font and
// border; each number format is stored once, numbered from 164; each cell
// style names what it uses.
TEST(XlsxStylesTest, SharedPiecesAreStoredOnce) {
  TXlsxCellFormat title;
  title.FontName = "IPAGothic";
  title.FontSize = 10;
  title.Border = TXlsxBorder::Thin;
  title.Fill = 0xE0E0FF;
  TXlsxCellFormat amount = title;
  amount.Fill = 0xFFFFE0;
  amount.NumberFormat = "#,##0;\"△\"#,##0";
  TXlsxCellFormat code = amount;
  code.NumberFormat = "@";
  TXlsxCellFormat bold;
  // Name and size stay unset, so the font must come out as Calibri 11 with the minor scheme. No
  // fill is set either, so its xf has fillId 0 and no applyFill.
  bold.Bold = true;
  bold.FontColor = 0xFF0000;
  bold.Border = TXlsxBorder::Hair;
  bold.BorderColor = 0x0000FF;
  bold.NumberFormat = "@";
  // `amount` comes twice: it adds no piece but does add an xf, which makes 5 + 1 = 6. Fills are
  // the two fixed ones plus two colours; fonts and borders are the standard one plus two each.
  const std::string xml = XlsxStylesXml({title, amount, code, amount, bold});
  for (const char* part :
       {"<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"#,##0;&quot;△&quot;#,##0\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"@\"/></numFmts>",
        "<fonts count=\"3\">",
        "<font><sz val=\"10\"/><color theme=\"1\"/><name val=\"IPAGothic\"/><family val=\"2\"/></font>",
        "<font><b/><sz val=\"11\"/><color rgb=\"FFFF0000\"/><name val=\"Calibri\"/><family val=\"2\"/>"
        "<scheme val=\"minor\"/></font>",
        "<fills count=\"4\">", "<fgColor rgb=\"FFE0E0FF\"/>", "<borders count=\"3\">",
        "<left style=\"hair\"><color rgb=\"FF0000FF\"/></left>", "<cellXfs count=\"6\">",
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyFill=\"1\" "
        "applyBorder=\"1\"/>",
        "<xf numFmtId=\"165\" fontId=\"1\" fillId=\"3\" borderId=\"1\" xfId=\"0\" applyNumberFormat=\"1\" "
        "applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"/>",
        "<xf numFmtId=\"165\" fontId=\"2\" fillId=\"0\" borderId=\"2\" xfId=\"0\" applyNumberFormat=\"1\" "
        "applyFont=\"1\" applyBorder=\"1\"/>"})
    EXPECT_THAT(xml, HasSubstr(part));
  // No format: only the standard pieces.
  EXPECT_THAT(XlsxStylesXml({}), HasSubstr("<fonts count=\"1\">"));
  EXPECT_THAT(XlsxStylesXml({}), ::testing::Not(HasSubstr("numFmts")));
}

}  // namespace
}  // namespace platform
