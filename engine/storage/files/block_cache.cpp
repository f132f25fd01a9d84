#include "engine/storage/files/block_cache.h"

namespace kura {
namespace {

// Recently used blocks are the likeliest hits (the next block of a chain
// being walked, the block just written).
constexpr std::size_t kNewestLookups = 4;

}  // namespace

TBlock* TBlockCache::Find(std::uint32_t number) {
  TBlock* hit = items_.Find(number, kNewestLookups);
  if (hit != nullptr) items_.MakeNewest(hit);
  return hit;
}

std::vector<TBlock*> TBlockCache::CollectModifiedUnused() const {
  std::vector<TBlock*> blocks;
  items_.CollectModifiedUnused(blocks);
  return blocks;
}

}  // namespace kura
