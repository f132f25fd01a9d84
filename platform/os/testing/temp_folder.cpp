/*
 * Makes a uniquely named folder and deletes its whole tree on destruction, ignoring removal errors
 * because a destructor must not throw.
 */
#include "platform/os/testing/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace platform::testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kura-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in the pattern's own buffer.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary test folder");
  }
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace platform::testing
