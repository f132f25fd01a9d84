#pragma once
// A failure while a folder's tables were created or upgraded, with the
// table it happened on. The start-up shows it with the folder's prefix:
// "AAA" for the data folder, "BBB" for the work folder.

#include <stdexcept>
#include <string>

#include "app/core/failure_message.h"
#include "platform/os/cp932.h"

namespace app {

inline constexpr char kDataFolderPrefix[] = "AAA";
inline constexpr char kWorkFolderPrefix[] = "BBB";

class ETableUpgrade : public std::runtime_error {
 public:
  // `cause` is the failure's own text (the engine's message).
  ETableUpgrade(std::string prefix, std::string table, const std::string& cause);
  // The failure that stopped the step, told by its cause (a damaged file
  // names the table the engine found damaged).
  ETableUpgrade(std::string prefix, std::string table, const std::exception& cause);

  const std::string& Prefix() const { return prefix_; }
  const std::string& TableName() const { return table_; }
  const TFailureMessage& Failure() const { return failure_; }

 private:
  std::string prefix_;
  std::string table_;
  TFailureMessage failure_;
};

// What the user is shown: the prefix, "　トラブルがありますので、ヴェルミドまでご
// 連絡ください。　" and the table's name, then on a new line what happened
// and what to do. CP932.
platform::Cp932String TableTroubleMessage(const ETableUpgrade& error);

// Shows TableTroubleMessage with the failure's own text behind 詳細.
void ShowTableTrouble(const ETableUpgrade& error);

}  // namespace app
