#include "app/totals/record_copies.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/os/large_block.h"

namespace app {

void TRecordCopies::TBlockFree::operator()(void* block) const { platform::FreeLargeBlock(block); }

TRecordCopies::TRecordCopies(std::size_t record_size, std::size_t most_per_block) : record_size_(record_size) {
  if (record_size_ == 0 || record_size_ > platform::kLargeBlockBytes) throw std::invalid_argument("record size");
  std::size_t per_block = platform::kLargeBlockBytes / record_size_;
  if (most_per_block > 0) per_block = std::min(per_block, most_per_block);
  per_block_ = static_cast<std::uint32_t>(per_block);
}

std::uint32_t TRecordCopies::Add(const std::uint8_t* record) {
  const std::uint32_t number = count_;
  if (number % per_block_ == 0) blocks_.emplace_back(platform::AllocateLargeBlock());
  std::memcpy(static_cast<std::uint8_t*>(blocks_.back().get()) + std::size_t{number % per_block_} * record_size_, record,
              record_size_);
  ++count_;
  return number;
}

}  // namespace app
