#pragma once
// Copies of records of one size, kept in the system's large blocks
// (platform::AllocateLargeBlock) rather than in one buffer from the heap: a
// buffer the size of a year's journal is mapped afresh at every run and
// each of its pages faulted in at its first copy, which on a virtual
// machine costs more than the copying itself. A large block comes in huge
// pages, made present at once, and the blocks of one run are kept for the
// next.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace app {

class TRecordCopies {
 public:
  // `record_size` bytes a record, at most `most_per_block` in a block (0: as
  // many as fit, which is never fewer than one).
  explicit TRecordCopies(std::size_t record_size, std::size_t most_per_block = 0);

  // Keeps a copy of the record; its number (from 0).
  std::uint32_t Add(const std::uint8_t* record);
  // The copy of record `number`, valid while this lives.
  const std::uint8_t* At(std::uint32_t number) const {
    return static_cast<const std::uint8_t*>(blocks_[number / per_block_].get()) +
           std::size_t{number % per_block_} * record_size_;
  }
  std::uint32_t Count() const { return count_; }

 private:
  struct TBlockFree {
    void operator()(void* block) const;
  };
  std::size_t record_size_;
  std::uint32_t per_block_;
  std::uint32_t count_ = 0;
  std::vector<std::unique_ptr<void, TBlockFree>> blocks_;
};

}  // namespace app
