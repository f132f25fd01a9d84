#pragma once

#include <string>

namespace app::testing {

// One member of an .xlsx file (a zip), read back with unzip; empty when the
// file or the member cannot be read.
std::string XlsxMember(const std::string& xlsx, const std::string& member);

}  // namespace app::testing
