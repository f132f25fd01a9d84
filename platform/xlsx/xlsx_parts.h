#pragma once
// The parts of a one-sheet workbook besides the sheet and its styles: the
// package's content types and relationships, the workbook naming its sheet,
// the theme the standard font and colours refer to, and the document
// properties. Names are UTF-8.

#include <ctime>
#include <string>

namespace platform {

std::string XlsxContentTypesXml();
std::string XlsxPackageRelsXml();
std::string XlsxWorkbookRelsXml();
std::string XlsxWorkbookXml(const std::string& sheet_name);
std::string XlsxThemeXml();
// Created and modified at `now` (UTC).
std::string XlsxCoreXml(std::time_t now);
std::string XlsxAppXml(const std::string& sheet_name);

// Whether the sheet can carry `name`: 1 to 31 characters, none of
// [ ] : * ? / \, not starting or ending with an apostrophe.
bool XlsxSheetNameValid(const std::string& name);

}  // namespace platform
