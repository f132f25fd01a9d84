#include "app/testing/xlsx_member.h"

#include <cstdio>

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

}  // namespace app::testing
