#pragma once
// The fixed start of every record of a data file: the deleted flag, the link
// of the deleted-record chain and the record ID. Field offsets count from its
// end, so the field layout and the data file share it.

#include <cstddef>
#include <cstdint>

namespace kura {

inline constexpr std::size_t kRecordHeaderSize = 9;
inline constexpr std::size_t kRecordDeletedOffset = 0;
inline constexpr std::size_t kRecordLinkOffset = 1;
inline constexpr std::size_t kRecordIDOffset = 5;
// The auto-increment field reads the record ID.
inline constexpr std::uint16_t kAutoIncOffset = kRecordIDOffset;

}  // namespace kura
