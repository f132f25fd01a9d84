#pragma once
// Field, index and parameter names: compared without regard to ASCII case,
// and listed in texts separated by ";".

#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool SameName(std::string_view a, std::string_view b);

// The names of a ";"-separated list, blanks around each name removed, empty
// names left out.
std::vector<std::string> SplitFieldNames(std::string_view names);

}  // namespace platform
