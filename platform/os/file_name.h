#pragma once
// File names proposed from titles (a report's page title, a grid's sheet
// name): a title may hold characters no file name can ("総勘定元帳【流動資産
// /現金預金/現金/】" separates folders), and a dialog offering such a name
// refuses to write it.

#include <string>
#include <string_view>

namespace platform {

// `utf8_title` as a file name without extension: "/", "\" and the other
// characters Windows refuses in a name (: * ? " < > |) become their
// full-width forms, which read the same; control characters become "_";
// leading and trailing blanks and dots go; cut on a character boundary to
// at most 200 bytes, so that an extension still fits the system's limit.
// `fallback` when nothing is left.
std::string FileNameFromTitle(std::string_view utf8_title, std::string_view fallback);

}  // namespace platform
