/*
 * Turns a list of cell formats into the text of the styles part. XlsxStylesXml takes the formats
 * in order, has FontXml, FillXml and BorderXml render each piece as finished XML, and looks that
 * text up in a table per kind. The position found there becomes the id written into the format's
 * xf entry, so the rendered text itself is the key that decides whether two formats share a piece.
 * Tables are written out after the last format, when their counts are known.
 */
#include "platform/xlsx/xlsx_styles.h"

#include <algorithm>
#include <charconv>

#include "platform/xlsx/xml_text.h"

namespace platform {

namespace {

// The first number format id free for a workbook's own formats.
constexpr int kFirstCustomNumberFormat = 164;

// Writes eight digits, the alpha FF first and then bits 23 to 0 from the top: 0xE0E0FF gives
// "FFE0E0FF". Bits above the lower 24 are dropped.
std::string Rgb(TXlsxRgb rgb) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "FF";
  for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(rgb >> shift) & 0xF];
  return text;
}

// std::to_chars gives the shortest text that reads back as the same double, with a point as
// decimal sign in any locale: 10 gives "10", 10.5 gives "10.5". It writes no terminating null,
// hence the string built from the end pointer.
std::string Points(double size) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, size);
  return std::string(text, result.ptr);
}

// A size of 0 or less becomes 11 and an empty name Calibri. A format that sets neither, and no
// colour or font style, therefore yields the same text as the standard font and lands on font 0.
std::string FontXml(const TXlsxCellFormat& format) {
  std::string xml = "<font>";
  if (format.Bold) xml += "<b/>";
  if (format.Italic) xml += "<i/>";
  if (format.StrikeOut) xml += "<strike/>";
  xml += "<sz val=\"" + Points(format.FontSize > 0 ? format.FontSize : 11) + "\"/>";
  xml += format.FontColor ? "<color rgb=\"" + Rgb(*format.FontColor) + "\"/>" : "<color theme=\"1\"/>";
  xml += "<name val=\"";
  AppendXmlAttribute(xml, format.FontName.empty() ? "Calibri" : format.FontName);
  xml += "\"/><family val=\"2\"/>";
  // The standard font is the theme's minor font.
  if (format.FontName.empty()) xml += "<scheme val=\"minor\"/>";
  return xml + "</font>";
}

std::string FillXml(const TXlsxCellFormat& format) {
  if (!format.Fill) return {};
  // Black is the pattern's automatic colour.
  if (*format.Fill == 0) return "<fill><patternFill patternType=\"solid\"/></fill>";
  return "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + Rgb(*format.Fill) +
         "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
}

// None returns before a style is chosen; the caller gives such formats border 0 without asking
// here. All four sides get the same style and colour.
std::string BorderXml(const TXlsxCellFormat& format) {
  const char* style = nullptr;
  switch (format.Border) {
    case TXlsxBorder::None: return {};
    case TXlsxBorder::Hair: style = "hair"; break;
    case TXlsxBorder::Thin: style = "thin"; break;
    case TXlsxBorder::Medium: style = "medium"; break;
    case TXlsxBorder::Thick: style = "thick"; break;
  }
  const std::string color =
      format.BorderColor ? "<color rgb=\"" + Rgb(*format.BorderColor) + "\"/>" : "<color auto=\"1\"/>";
  std::string xml = "<border>";
  for (const char* side : {"left", "right", "top", "bottom"})
    xml += std::string("<") + side + " style=\"" + style + "\">" + color + "</" + side + ">";
  return xml + "<diagonal/></border>";
}

// The index of `item` in `items`, added at the end when new.
std::size_t IndexOf(std::vector<std::string>& items, const std::string& item) {
  const auto found = std::find(items.begin(), items.end(), item);
  if (found != items.end()) return static_cast<std::size_t>(found - items.begin());
  items.push_back(item);
  return items.size() - 1;
}

std::string Count(const char* element, std::size_t count) {
  return std::string("<") + element + " count=\"" + std::to_string(count) + "\"";
}

}  // namespace

std::string XlsxStylesXml(const std::vector<TXlsxCellFormat>& formats) {
  const TXlsxCellFormat standard;
  std::vector<std::string> number_formats;
  std::vector<std::string> fonts{FontXml(standard)};
  // Spreadsheet readers expect fills 0 and 1 to be these two patterns whatever the file says, so
  // they are put in first and the first fill of a format gets id 2.
  std::vector<std::string> fills{"<fill><patternFill patternType=\"none\"/></fill>",
                                 "<fill><patternFill patternType=\"gray125\"/></fill>"};
  // Entry 0 of fonts, fills and borders is what the standard cell uses, so an id of 0 below means
  // that nothing was asked for.
  std::vector<std::string> borders{"<border><left/><right/><top/><bottom/><diagonal/></border>"};
  std::string cell_xfs = "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
  for (const TXlsxCellFormat& format : formats) {
    // Id 0 is General. The first distinct code gets 164 + 0, the second 164 + 1, and a repeated
    // code gets its earlier id again.
    const std::size_t number =
        format.NumberFormat.empty() ? 0 : kFirstCustomNumberFormat + IndexOf(number_formats, format.NumberFormat);
    const std::size_t font = IndexOf(fonts, FontXml(format));
    // The test is whether a fill is set, not its value: black, 0x000000, is a fill of its own and
    // not the same as none.
    const std::size_t fill = format.Fill ? IndexOf(fills, FillXml(format)) : 0;
    const std::size_t border = format.Border != TXlsxBorder::None ? IndexOf(borders, BorderXml(format)) : 0;
    cell_xfs += "<xf numFmtId=\"" + std::to_string(number) + "\" fontId=\"" + std::to_string(font) + "\" fillId=\"" +
                std::to_string(fill) + "\" borderId=\"" + std::to_string(border) + "\" xfId=\"0\"";
    // The apply flags tell the reader to use the piece named by the id. They are left out for id
    // 0, where the standard piece applies anyway.
    if (number != 0) cell_xfs += " applyNumberFormat=\"1\"";
    if (font != 0) cell_xfs += " applyFont=\"1\"";
    if (fill != 0) cell_xfs += " applyFill=\"1\"";
    if (border != 0) cell_xfs += " applyBorder=\"1\"";
    cell_xfs += "/>";
  }
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  // The schema fixes the order of the elements from here on: numFmts, fonts, fills, borders,
  // cellStyleXfs, cellXfs, cellStyles, dxfs, tableStyles. With no custom code, numFmts is left out
  // rather than written empty.
  if (!number_formats.empty()) {
    xml += Count("numFmts", number_formats.size()) + ">";
    for (std::size_t i = 0; i < number_formats.size(); ++i) {
      xml += "<numFmt numFmtId=\"" + std::to_string(kFirstCustomNumberFormat + i) + "\" formatCode=\"";
      AppendXmlAttribute(xml, number_formats[i]);
      xml += "\"/>";
    }
    xml += "</numFmts>";
  }
  auto list = [&xml](const char* element, const std::vector<std::string>& items) {
    xml += Count(element, items.size()) + ">";
    for (const std::string& item : items) xml += item;
    xml += std::string("</") + element + ">";
  };
  list("fonts", fonts);
  list("fills", fills);
  list("borders", borders);
  xml += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
  // One more than the formats, for the standard xf in front. Equal formats still get an xf each,
  // because the caller addresses styles by position in `formats`; merging them would shift every
  // later style.
  xml += Count("cellXfs", formats.size() + 1) + ">" + cell_xfs + "</cellXfs>";
  xml +=
      "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
      "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
      "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
  return xml;
}

}  // namespace platform
