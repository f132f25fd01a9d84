// Freeing whole chains and chain tails of a BLOB file.

#include <unordered_set>
#include <vector>

#include "engine/storage/files/blob_file.h"
#include "engine/storage/files/cache_core.h"
#include "engine/foundation/engine_error.h"

namespace kura {

bool TBlobFile::FreeBlobChain(TBlobCursor* cursor, std::uint32_t& first_block, bool adopt,
                              std::uint32_t /*record_number*/, std::uint32_t blob_id) {
  if (first_block == 0) return true;
  TPin<TBlock> first(GetChainBlockOrRaise(cursor, first_block, 1));
  // The first block names the chain's own ID, which adopting accepts.
  const std::uint32_t own_id = first->GetBlobID();
  if (own_id != blob_id && !adopt) RaiseBlobError(KURA_MEMOCORRUPT);
  const std::uint32_t per_block = GetDataBytesPerBlock();
  const std::uint32_t count = static_cast<std::uint32_t>(
      (static_cast<std::uint64_t>(first->GetTotalSize()) + per_block - 1) / per_block);
  FreeChainTail(cursor, first.Release(), blob_id, own_id, count, {});
  first_block = 0;
  return true;
}

bool TBlobFile::FreeBlocksFrom(TBlobCursor* cursor, TBlock* block, bool adopt,
                               std::uint32_t /*record_number*/, std::uint32_t blob_id,
                               std::uint32_t count) {
  return FreeChainTail(cursor, block, blob_id, adopt ? block->GetBlobID() : blob_id, count, {});
}

bool TBlobFile::FreeChainTail(TBlobCursor* cursor, TBlock* block, std::uint32_t blob_id,
                              std::uint32_t own_id, std::uint32_t count,
                              std::unordered_set<std::uint32_t> visited) {
  TPin<TBlock> first(block);
  const auto accepted = [&](const TBlock* b) {
    return b->GetBlobID() == blob_id || b->GetBlobID() == own_id;
  };
  if (!accepted(first.get())) RaiseBlobError(KURA_MEMOCORRUPT);
  // The whole chain is walked and checked before any block is freed, so that
  // a damaged chain (a loop, a foreign block) is refused without leaving
  // half of it on the free chain while the record still points at it.
  std::vector<std::uint32_t> chain{first->GetNumber()};
  visited.insert(first->GetNumber());
  {
    std::uint32_t read_ahead = count < 2 ? 1 : count - 1;
    TPin<TBlock> walked;
    TBlock* current = first.get();
    while (current->GetNext() != 0) {
      const std::uint32_t number = current->GetNext();
      if (visited.contains(number)) RaiseBlobError(KURA_MEMOCORRUPT);
      TPin<TBlock> next(GetChainBlockOrRaise(cursor, number, read_ahead));
      // The next block is the current one, or is held elsewhere.
      if (next->UseCount() > 1) RaiseBlobError(KURA_MEMOCORRUPT);
      // A block of a third ID belongs to another value: a damaged link, not
      // something to adopt.
      if (!accepted(next.get())) RaiseBlobError(KURA_MEMOCORRUPT);
      chain.push_back(number);
      visited.insert(number);
      walked.Reset(next.Release());
      current = walked.get();
      if (read_ahead > 1) --read_ahead;
    }
  }
  for (std::size_t i = 0; i < chain.size(); ++i) {
    TPin<TBlock> free;
    if (i == 0) {
      free.Reset(first.Release());
    } else {
      free.Reset(GetChainBlockOrRaise(cursor, chain[i],
                                      static_cast<std::uint32_t>(chain.size() - i)));
    }
    free->SetBlobID(blob_id);
    FreeBlock(free.get());
  }
  return true;
}

}  // namespace kura
