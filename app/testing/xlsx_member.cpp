/*
 * Reads a member out of a workbook through the unzip program, and rewrites sheet XML so that cells
 * with and without written references can be compared.
 */
#include "app/testing/xlsx_member.h"

#include <cstdint>
#include <cstdio>
#include <regex>

#include "platform/xlsx/xml_text.h"

namespace app::testing {

std::string XlsxMember(const std::string& xlsx, const std::string& member) {
  std::string output;
  FILE* pipe = popen(("unzip -p '" + xlsx + "' " + member + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string SheetXmlWithCellReferences(const std::string& sheet_xml) {
  // The lookahead keeps "<c" from matching "<cols>" or "<col ". Text between matches is copied
  // unchanged.
  const std::regex token("<row r=\"([0-9]+)\"[^>]*>|<c(?=[ />])(?: r=\"([A-Z]+)[0-9]+\")?");
  std::string out;
  std::string row;
  std::uint32_t next_column = 0;
  auto last = sheet_xml.cbegin();
  for (auto i = std::sregex_iterator(sheet_xml.begin(), sheet_xml.end(), token); i != std::sregex_iterator(); ++i) {
    const std::smatch& m = *i;
    out.append(last, m[0].first);
    last = m[0].second;
    if (m[1].matched) {
      row = m[1];
      next_column = 0;
      out += m.str();
      continue;
    }
    // A cell without a reference follows the one before it: after D5 comes E5.
    std::uint32_t column = next_column;
    if (m[2].matched) {
      column = 0;
      // Letters are digits 1 to 26 in base 26: "AB" gives 1 × 26 + 2 = 28, and the decrement makes
      // it the zero-based 27.
      for (const char letter : m[2].str()) column = column * 26 + static_cast<std::uint32_t>(letter - 'A' + 1);
      --column;
    }
    out += "<c r=\"" + platform::SheetColumnLetters(column) + row + "\"";
    next_column = column + 1;
  }
  out.append(last, sheet_xml.cend());
  return out;
}

}  // namespace app::testing
