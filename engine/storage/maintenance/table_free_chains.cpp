/*
 * Walks a table's two lists of free space, the freed BLOB blocks and the deleted records, from
 * their heads along each next link, and logs what breaks them. The set of numbers already visited
 * and the highest existing number bound each walk, so a damaged link ends it instead of looping.
 * The BLOB check needs the complete set of blocks in use beforehand; unless it only verifies, it
 * relinks the whole chain from that set. The record check changes no record or link itself and
 * answers through its result.
 */
#include "engine/storage/maintenance/table_free_chains.h"

#include <string>
#include <vector>

#include "engine/storage/files/blob_cursor.h"
#include "engine/storage/files/blob_file.h"
#include "engine/storage/files/block.h"
#include "engine/storage/files/record.h"
#include "engine/storage/files/record_cursor.h"
#include "engine/storage/table/data_table.h"

namespace kura {

namespace {

constexpr const char* kFreeChainFixed = ", error fixed";

std::string FreeChainFinding(const std::string& text, std::uint32_t number, bool verify_only) {
  std::string line = text + std::to_string(number);
  return verify_only ? line : line + kFreeChainFixed;
}

}  // namespace

// Links the blocks in the order given, with 0 ending the chain: 3, 5, 9 become 3 to 5, 5 to 9, 9
// to 0, with 3 as head. An empty list leaves a head of 0.
void TBlobFile::RebuildFreeChain(TBlobCursor* cursor, const std::vector<std::uint32_t>& free_blocks) {
  for (std::size_t i = 0; i < free_blocks.size(); ++i) {
    TBlock* block = GetChainBlockOrRaise(cursor, free_blocks[i], 1);
    block->SetNext(i + 1 < free_blocks.size() ? free_blocks[i + 1] : 0);
    ReleaseBlock(block);
  }
  SetFreeChainHead(free_blocks.empty() ? 0 : free_blocks.front());
  SetHeaderModified();
}

bool VerifyBlobFreeChain(TBlobCursor& blob_cursor, TDataTable& table,
                         const std::unordered_set<std::uint32_t>& blocks_in_use, bool verify_only) {
  if (!table.HasOpenBlobFile()) return true;
  TBlobFile& file = table.BlobFile();
  const std::uint32_t last = file.GetLastBlockNumber();
  bool sound = true;
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t number = file.GetFreeChainHead(); number != 0;) {
    // The range is tested first, so an impossible number is never inserted; a chain 4, 7, 4 stops
    // at the second 4.
    if (number > last || !seen.insert(number).second) {
      blob_cursor.DoLog(
          FreeChainFinding("Free BLOB block chain is broken at BLOB block # ", number, verify_only));
      sound = false;
      break;
    }
    if (blocks_in_use.contains(number)) {
      blob_cursor.DoLog(FreeChainFinding("Free BLOB block chain holds BLOB block in use # ",
                                         number, verify_only));
      sound = false;
    }
    TBlock* block = nullptr;
    if (!file.GetBlock(&blob_cursor, number, 1, false, block) || block == nullptr) break;
    // The link is read while the block is still held.
    const std::uint32_t next = block->GetNext();
    file.ReleaseBlock(block);
    number = next;
  }
  if (verify_only) return sound;
  // Every block no record uses, so that blocks cut from damaged chains are
  // used again and none in use is handed out.
  std::vector<std::uint32_t> free_blocks;
  // With 6 blocks and 2, 3 and 5 in use, this gives 1, 4, 6. A used block absent from the set
  // would be chained as free.
  for (std::uint32_t number = 1; number <= last; ++number) {
    if (!blocks_in_use.contains(number)) free_blocks.push_back(number);
  }
  file.RebuildFreeChain(&blob_cursor, free_blocks);
  return sound;
}

bool VerifyDeletedRecordChain(TRecordCursor* reader, TBlobCursor& log, TDataTable& table,
                              bool verify_only) {
  const std::uint32_t records = table.GetPhysicalRecordCount();
  bool sound = true;
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t number = table.DataFile().Header().DeletedChainHead; number != 0;) {
    if (number > records || !seen.insert(number).second) {
      log.DoLog(FreeChainFinding("Deleted record chain is broken at physical record # ", number,
                                 verify_only));
      sound = false;
      break;
    }
    TRecord* record = nullptr;
    if (!table.GetRecord(reader, number, record, {.Forward = true}) || record == nullptr) break;
    const bool deleted = record->IsDeleted();
    const std::uint32_t next = record->GetNextFree();
    table.ReleaseRecord(record);
    // Unlike the BLOB walk, this one stops here and does not follow the link of a record in use.
    if (!deleted) {
      log.DoLog(FreeChainFinding("Deleted record chain holds physical record in use # ", number,
                                 verify_only));
      sound = false;
      break;
    }
    number = next;
  }
  return sound;
}

}  // namespace kura
