/*
 * Builds the fixed XML parts of a one-sheet workbook as strings, with the sheet name and the time
 * stamp as the only outside values. The parts refer to each other by path and by relationship id:
 * the package relationships lead to the workbook, the workbook's own relationships lead to the
 * sheet, theme and styles, and the content types name the same paths. A path or id changed in one
 * place must therefore change in the others, and in the member names the zip is written with.
 */
#include "platform/xlsx/xlsx_parts.h"

#include <string_view>

#include "platform/xlsx/xml_text.h"

namespace platform {

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// These prefixes end in a slash or a dot, so that a suffix can be appended directly.
constexpr char kOfficeDocument[] = "http://schemas.openxmlformats.org/officeDocument/2006/";
constexpr char kPackage[] = "http://schemas.openxmlformats.org/package/2006/";
constexpr char kOfficeContent[] = "application/vnd.openxmlformats-officedocument.";

// Id 1 becomes "rId1". Type and target are inserted unescaped, so they must not hold characters
// that XML reserves.
std::string Relationship(int id, const std::string& type, const char* target) {
  return "<Relationship Id=\"rId" + std::to_string(id) + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

// Part names here start with a slash, counted from the package root, unlike the relative targets
// of Relationship.
std::string Override(const char* part, const std::string& type) {
  return std::string("<Override PartName=\"") + part + "\" ContentType=\"" + type + "\"/>";
}

}  // namespace

// The two defaults cover files by extension; each part with a more specific type needs an
// override, or it would count as plain application/xml.
std::string XlsxContentTypesXml() {
  const std::string office = kOfficeContent;
  return std::string(kDeclaration) + "<Types xmlns=\"" + kPackage +
         "content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/>" +
         Override("/docProps/app.xml", office + "extended-properties+xml") +
         Override("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml") +
         Override("/xl/styles.xml", office + "spreadsheetml.styles+xml") +
         Override("/xl/theme/theme1.xml", office + "theme+xml") +
         Override("/xl/workbook.xml", office + "spreadsheetml.sheet.main+xml") +
         Override("/xl/worksheets/sheet1.xml", office + "spreadsheetml.worksheet+xml") + "</Types>";
}

// Targets are relative to the package root, as this part is stored as _rels/.rels.
std::string XlsxPackageRelsXml() {
  const std::string office = std::string(kOfficeDocument) + "relationships/";
  return std::string(kDeclaration) + "<Relationships xmlns=\"" + kPackage + "relationships\">" +
         Relationship(1, office + "officeDocument", "xl/workbook.xml") +
         Relationship(2, std::string(kPackage) + "relationships/metadata/core-properties", "docProps/core.xml") +
         Relationship(3, office + "extended-properties", "docProps/app.xml") + "</Relationships>";
}

// Targets are relative to xl/, the workbook's folder, so "styles.xml" means xl/styles.xml. The
// sheet has to stay rId1, the id that XlsxWorkbookXml gives its only sheet.
std::string XlsxWorkbookRelsXml() {
  const std::string office = std::string(kOfficeDocument) + "relationships/";
  return std::string(kDeclaration) + "<Relationships xmlns=\"" + kPackage + "relationships\">" +
         Relationship(1, office + "worksheet", "worksheets/sheet1.xml") +
         Relationship(2, office + "theme", "theme/theme1.xml") + Relationship(3, office + "styles", "styles.xml") +
         "</Relationships>";
}

std::string XlsxWorkbookXml(const std::string& sheet_name) {
  std::string xml = std::string(kDeclaration) +
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                    kOfficeDocument +
                    "relationships\"><fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" "
                    "rupBuild=\"4505\"/><workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView "
                    "xWindow=\"240\" yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews>"
                    "<sheets><sheet name=\"";
  // The name lands inside a quoted attribute, hence the attribute form of escaping; XlsxAppXml
  // puts the same name into element text and uses the text form.
  AppendXmlAttribute(xml, sheet_name);
  // fullCalcOnLoad asks the reader to recalculate when it opens the workbook.
  xml += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
  return xml;
}

std::string XlsxThemeXml() {
  // The colours and fonts a workbook's standard styles refer to (the
  // standard font is the minor font, its colour the text colour dk1), in
  // the fewest elements a theme must have.
  std::string colours = "<a:clrScheme name=\"Kura\">"
                        "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
                        "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>";
  // The order is part of the format: the schema takes the colours as a sequence, with dk1 and lt1
  // (already written above) first and folHlink last.
  const std::pair<const char*, const char*> scheme[] = {
      {"dk2", "1F3864"},     {"lt2", "E7E6E6"},    {"accent1", "4472C4"}, {"accent2", "ED7D31"},
      {"accent3", "A5A5A5"}, {"accent4", "FFC000"}, {"accent5", "5B9BD5"}, {"accent6", "70AD47"},
      {"hlink", "0563C1"},   {"folHlink", "954F72"}};
  for (const auto& [name, rgb] : scheme)
    colours += std::string("<a:") + name + "><a:srgbClr val=\"" + rgb + "\"/></a:" + name + ">";
  colours += "</a:clrScheme>";
  auto font = [](const char* element, const char* latin) {
    return std::string("<a:") + element + "><a:latin typeface=\"" + latin +
           "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:" + element + ">";
  };
  const std::string fonts =
      "<a:fontScheme name=\"Kura\">" + font("majorFont", "Calibri") + font("minorFont", "Calibri") + "</a:fontScheme>";
  // phClr is a placeholder: it takes the colour of whatever refers to the style.
  const std::string solid = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  // Fills, lines, effects and background fills each get three entries, the least the schema allows
  // in each list.
  std::string formats = "<a:fmtScheme name=\"Kura\"><a:fillStyleLst>" + solid + solid + solid +
                        "</a:fillStyleLst><a:lnStyleLst>";
  // Line widths are in EMU, 12700 to a point: half a point, one point and one and a half.
  for (const char* width : {"6350", "12700", "19050"})
    formats += std::string("<a:ln w=\"") + width + "\">" + solid + "</a:ln>";
  formats += "</a:lnStyleLst><a:effectStyleLst>";
  for (int i = 0; i < 3; ++i) formats += "<a:effectStyle><a:effectLst/></a:effectStyle>";
  formats += "</a:effectStyleLst><a:bgFillStyleLst>" + solid + solid + solid + "</a:bgFillStyleLst></a:fmtScheme>";
  return std::string(kDeclaration) +
         "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Kura\"><a:themeElements>" +
         colours + fonts + formats + "</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
}

// The time is broken down as UTC, which the Z at the end of the stamp promises. With a four-digit
// year the stamp takes 20 characters, well within the buffer.
std::string XlsxCoreXml(std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // Holds the end of the opening tag as well as the time, so the created and modified elements
  // below are opened without their ">" and share one value.
  const std::string when = std::string("xsi:type=\"dcterms:W3CDTF\">") + stamp;
  return std::string(kDeclaration) + "<cp:coreProperties xmlns:cp=\"" + kPackage +
         "metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:dcterms=\"http://purl.org/dc/terms/\" xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator></dc:creator><cp:lastModifiedBy>"
         "</cp:lastModifiedBy><dcterms:created " +
         when + "</dcterms:created><dcterms:modified " + when + "</dcterms:modified></cp:coreProperties>";
}

// The heading count (one worksheet) and the title vector's size both state a single sheet and must
// agree with the one title written below.
std::string XlsxAppXml(const std::string& sheet_name) {
  std::string xml = std::string(kDeclaration) + "<Properties xmlns=\"" + kOfficeDocument +
                    "extended-properties\" xmlns:vt=\"" + kOfficeDocument +
                    "docPropsVTypes\"><Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity>"
                    "<ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"2\" baseType=\"variant\">"
                    "<vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant><vt:i4>1</vt:i4>"
                    "</vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"1\" "
                    "baseType=\"lpstr\"><vt:lpstr>";
  AppendXmlText(xml, sheet_name);
  xml += "</vt:lpstr></vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
         "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000"
         "</AppVersion></Properties>";
  return xml;
}

// The empty test comes first because front() and back() need at least one character. Length is
// counted in code points, not bytes: 31 kana take 93 bytes in UTF-8 and still pass.
bool XlsxSheetNameValid(const std::string& name) {
  if (name.empty() || name.front() == '\'' || name.back() == '\'') return false;
  std::size_t characters = 0;
  for (char c : name) {
    // Count UTF-8 lead bytes, not continuation bytes.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    // Searching byte by byte is sound in UTF-8, where no byte of a multibyte character equals an
    // ASCII one.
    if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) return false;
  }
  return characters <= 31;
}

}  // namespace platform
