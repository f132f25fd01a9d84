#include "app/totals/record_copies.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/os/large_block.h"

namespace app {

namespace {

// The blocks the last copies gave back, kept for the next: a breakdown run
// again and again would otherwise have the system clear and map a year's
// worth of fresh pages at every run. At most a large year's worth is kept.
class TBlockPool {
 public:
  static constexpr std::size_t kMostKept = 40;

  void* Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!kept_.empty()) {
        void* block = kept_.back();
        kept_.pop_back();
        return block;
      }
    }
    return platform::AllocateLargeBlock();
  }
  void Give(void* block) {
    if (block == nullptr) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (kept_.size() < kMostKept) {
        kept_.push_back(block);
        return;
      }
    }
    platform::FreeLargeBlock(block);
  }

 private:
  std::mutex mutex_;
  std::vector<void*> kept_;
};

TBlockPool& Pool() {
  // Never destroyed: the blocks it keeps last as long as the program.
  static auto* pool = new TBlockPool;
  return *pool;
}

}  // namespace

void TRecordCopies::TBlockFree::operator()(void* block) const { Pool().Give(block); }

TRecordCopies::TRecordCopies(std::size_t record_size, std::size_t most_per_block) : record_size_(record_size) {
  if (record_size_ == 0 || record_size_ > platform::kLargeBlockBytes) throw std::invalid_argument("record size");
  std::size_t per_block = platform::kLargeBlockBytes / record_size_;
  if (most_per_block > 0) per_block = std::min(per_block, most_per_block);
  per_block_ = static_cast<std::uint32_t>(per_block);
}

std::uint32_t TRecordCopies::Add(const std::uint8_t* record) {
  const std::uint32_t number = count_;
  if (number % per_block_ == 0) blocks_.emplace_back(Pool().Take());
  std::memcpy(static_cast<std::uint8_t*>(blocks_.back().get()) + std::size_t{number % per_block_} * record_size_, record,
              record_size_);
  ++count_;
  return number;
}

}  // namespace app
