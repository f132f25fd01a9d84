#pragma once
// Memory for blocks that hold many small objects at once (the record slabs
// of a table). Every first touch of a fresh page costs a fault, and faults
// are dear on a virtual machine: a large block asks for the system's huge
// pages and has its pages made at once, one request instead of one fault
// per 4 KiB.

#include <cstddef>

namespace platform {

// The size of every large block, aligned to it.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;

// A new large block, zero-filled; std::bad_alloc when there is no memory.
void* AllocateLargeBlock();
// Gives back a block AllocateLargeBlock made; nothing for nullptr.
void FreeLargeBlock(void* block);

}  // namespace platform
