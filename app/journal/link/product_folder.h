#pragma once
// The social-welfare product's fiscal-year data folder, opened by its path as
// a database of its own in the shared session. A relative folder is taken
// from the program folder, never from the current folder, and the program's
// own data folder is refused (compared by canonical path), since reading
// and replacing the same department there would lose its vouchers.

#include <memory>
#include <string>

#include "platform/os/cp932.h"

namespace kura {
class TKuraDatabase;
}

namespace app {

class TProgram;

inline constexpr char kProductDatabase[] = "LINKSRC";

class TProductFolder {
 public:
  TProductFolder();
  ~TProductFolder();
  // Points the database "LINKSRC" at `folder`; false with `Error` (UTF-8)
  // when the folder is missing, is the data folder or lacks `needed_table`.
  bool Open(TProgram& program, const platform::Cp932String& folder, const char* needed_table);
  std::string Error;

 private:
  std::unique_ptr<kura::TKuraDatabase> database_;
};

// True when `a` and `b` name the same folder once links and dots are resolved.
bool SameFolder(const std::string& a, const std::string& b);

}  // namespace app
