#pragma once
// The extensions of a table's files, for everyone who names one of them.

#include <string_view>

namespace kura {

constexpr std::string_view kTableDataExtension = ".DAT";
constexpr std::string_view kTableIndexExtension = ".IDX";
constexpr std::string_view kTableBlobExtension = ".BLB";
// The copies an optimisation or a repair keeps of the three.
constexpr std::string_view kDataBackupExtension = ".DBK";
constexpr std::string_view kIndexBackupExtension = ".IBK";
constexpr std::string_view kBlobBackupExtension = ".BBK";

}  // namespace kura
