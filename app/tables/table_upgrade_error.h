#pragma once
// A failure while a folder's tables were created or upgraded, with the
// table it happened on. The start-up shows it with the folder's prefix:
// "AAA" for the data folder, "BBB" for the work folder.

#include <stdexcept>
#include <string>

#include "platform/os/cp932.h"

namespace app {

inline constexpr char kDataFolderPrefix[] = "AAA";
inline constexpr char kWorkFolderPrefix[] = "BBB";

class ETableUpgrade : public std::runtime_error {
 public:
  // `cause` is the failure's own text (the engine's message).
  ETableUpgrade(std::string prefix, std::string table, const std::string& cause);

  const std::string& Prefix() const { return prefix_; }
  const std::string& TableName() const { return table_; }

 private:
  std::string prefix_;
  std::string table_;
};

// What the user is shown: the prefix, "　トラブルがありますので、ヴェルミドまでご
// 連絡ください。　" and the table's name. CP932.
platform::Cp932String TableTroubleMessage(const ETableUpgrade& error);

}  // namespace app
