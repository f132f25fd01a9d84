#include "app/tables/table_upgrade_error.h"

#include <utility>

namespace app {

ETableUpgrade::ETableUpgrade(std::string prefix, std::string table, const std::string& cause)
    : std::runtime_error(prefix + " " + table + ": " + cause), prefix_(std::move(prefix)), table_(std::move(table)) {}

platform::Cp932String TableTroubleMessage(const ETableUpgrade& error) {
  return platform::Cp932String(error.Prefix() +
                               platform::Cp932String::FromUtf8("　トラブルがありますので、ヴェルミドまでご連絡ください。　").bytes() +
                               error.TableName());
}

}  // namespace app
