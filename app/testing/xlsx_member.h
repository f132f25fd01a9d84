#pragma once

#include <string>

namespace app::testing {

// One member of an .xlsx file (a zip), read back with unzip; empty when the
// file or the member cannot be read.
std::string XlsxMember(const std::string& xlsx, const std::string& member);

// A sheet's XML with every cell's reference written out: a cell without one
// is placed, as a reader places it, right after the cell before it in its
// row (the first in column A).
std::string SheetXmlWithCellReferences(const std::string& sheet_xml);

}  // namespace app::testing
