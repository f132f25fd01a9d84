// Verification and repair of a BLOB file's header and of one record's chain.

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

#include "engine/storage/files/blob_file.h"
#include "engine/storage/files/blob_layout.h"
#include "engine/storage/files/cache_core.h"
#include "engine/storage/files/header_rules.h"

namespace kura {

using namespace blob_layout;

namespace {

constexpr const char* kBlobFixed = ", error fixed";
constexpr TRuleEnding kBlobHeaderFixed{"", kBlobFixed};

std::string RecordFinding(const char* text, std::uint32_t record_number, bool verify_only) {
  std::string line = std::string(text) + std::to_string(record_number);
  return verify_only ? line : line + kBlobFixed;
}

}  // namespace

bool TBlobFile::VerifyHeader(TBlobCursor* cursor, bool verify_only) {
  // Each fault is logged after its fix, so that a fix that fails (a
  // truncation) is not reported as made.
  THeaderRules rules = THeaderRules::Verifying(
      [this, cursor](std::string_view line) { Log(cursor, std::string(line)); }, verify_only);
  const auto message = [](const char* text) { return [text] { return std::string(text); }; };
  std::int64_t size = GetFileSize();
  const std::int64_t stray = size > kHeaderSize ? (size - kHeaderSize) % block_size_ : 0;
  rules.Check(stray == 0, message("BLOB blocks not aligned on even block size boundaries"),
              kBlobHeaderFixed, [&] {
                TruncateAt(size - stray);
                size -= stray;
              });
  const std::int64_t blocks = size > kHeaderSize ? (size - kHeaderSize) / block_size_ : 0;
  const std::uint32_t physical_next = static_cast<std::uint32_t>(blocks + 1);
  rules.Check(GetNextBlockNumber() == physical_next,
              message("Physical BLOB block count not correct"), kBlobHeaderFixed,
              [&] { SetNextBlockNumber(physical_next); });
  const std::uint32_t head = GetFreeChainHead();
  const bool bad_head =
      GetNextBlockNumber() == 1
          ? head != 0
          : (head > GetLastBlockNumber() ||
             head > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()));
  rules.Check(!bad_head, message("Invalid free BLOB block pointer in header"), kBlobHeaderFixed,
              [&] { SetFreeChainHead(0); });
  if (!verify_only) {
    header_[kVersionOffset] = kVersion;
    SetHeaderModified();
  }
  return rules.Sound();
}

std::uint16_t TBlobFile::BlockSizeFromFile() {
  const std::int64_t size = GetFileSize();
  if (size <= kHeaderSize) return 0;
  const std::uint64_t area = static_cast<std::uint64_t>(size - kHeaderSize);
  const std::uint64_t blocks = GetNextBlockNumber() > 0 ? GetNextBlockNumber() - 1 : 0;
  if (area % block_size_ == 0 || blocks == 0 || area % blocks != 0) return 0;
  const std::uint64_t found = area / blocks;
  if (found < kMinBlobBlockSize || found > std::numeric_limits<std::uint16_t>::max()) return 0;
  return static_cast<std::uint16_t>(found);
}

bool TBlobFile::VerifyBlobChain(TBlobCursor* cursor, TChainCheck check, std::uint32_t record_number,
                                std::uint32_t blob_id, std::uint32_t& first_block,
                                std::unordered_set<std::uint32_t>* claimed) {
  if (first_block == 0) return true;
  const bool verify_only = check.VerifyOnly;
  const bool adopt = check.Adopt;
  const bool repair = !verify_only;
  auto report = [&](const char* text) {
    Log(cursor, RecordFinding(text, record_number, verify_only));
  };
  // A reference outside the file is the same fault as one to a foreign block.
  if (first_block > GetLastBlockNumber()) {
    report("Invalid BLOB offset in BLOB file for physical record # ");
    if (repair) first_block = 0;
    return false;
  }
  // A block another record's chain holds is not this value's: two records
  // sharing one block would overwrite each other's values.
  if (claimed != nullptr && claimed->contains(first_block)) {
    report("Invalid BLOB offset in BLOB file for physical record # ");
    if (repair) first_block = 0;
    return false;
  }
  TPin<TBlock> block(GetChainBlockOrRaise(cursor, first_block, 1));
  if (block->GetBlobID() != blob_id) {
    if (!adopt) {
      report("Invalid BLOB offset in BLOB file for physical record # ");
      if (repair) first_block = 0;
      return false;
    }
    // Verifying only must leave the file as it is.
    if (repair) block->SetBlobID(blob_id);
  }
  if (repair) block->SetPrevious(0);
  const std::uint64_t total = block->GetTotalSize();
  if (total < 1) {
    report("BLOB size mismatch in BLOB file for physical record # ");
    if (repair) first_block = 0;
    return false;
  }

  const std::uint32_t per_block = GetDataBytesPerBlock();
  bool sound = true;
  // Bytes of the blocks before the current one.
  std::uint64_t counted = 0;
  std::unordered_set<std::uint32_t> visited{block->GetNumber()};
  while (block->GetNext() != 0) {
    const char* fault = nullptr;
    const std::uint64_t expected = std::min<std::uint64_t>(per_block, total - counted);
    const std::uint32_t number = block->GetNext();
    TPin<TBlock> next;
    if (block->GetBytesUsed() != expected) {
      fault = "Invalid block size in BLOB file for physical record # ";
    } else if (number < 1 || number > GetLastBlockNumber()) {
      fault = "Invalid intra-block pointer in BLOB file for physical record # ";
    } else if (claimed != nullptr && claimed->contains(number)) {
      // Cross-linked into the chain of a value checked before.
      fault = "Invalid intra-block pointer in BLOB file for physical record # ";
    } else if (visited.contains(number)) {
      // A loop back into the chain, seen before its blocks are read again.
      fault = "Recursive intra-block pointer in BLOB file for physical record # ";
    } else {
      const std::uint64_t left = total - counted - expected;
      next.Reset(GetChainBlockOrRaise(
          cursor, number, static_cast<std::uint32_t>((left + per_block - 1) / per_block)));
      if (next->UseCount() > 1) {
        fault = "Recursive intra-block pointer in BLOB file for physical record # ";
      } else if (next->GetBlobID() != blob_id) {
        if (!adopt) {
          fault = "Invalid intra-block pointer in BLOB file for physical record # ";
        } else if (repair) {
          next->SetBlobID(blob_id);
        }
      }
    }
    if (fault != nullptr) {
      report(fault);
      sound = false;
      if (repair) block->SetNext(0);
      break;
    }
    if (repair) next->SetPrevious(block->GetNumber());
    counted += block->GetBytesUsed();
    visited.insert(number);
    block.Reset(next.Release());
  }
  const std::uint64_t chain_bytes =
      counted + std::min<std::uint64_t>(block->GetBytesUsed(), per_block);
  if (total != chain_bytes) {
    report("BLOB size mismatch in BLOB file for physical record # ");
    sound = false;
    if (repair && chain_bytes == 0) {
      // A total size of 0 is itself a fault (above): an empty chain is no
      // value, so the record loses its reference as it would then.
      first_block = 0;
    } else if (repair) {
      block.Reset();
      TPin<TBlock> first(GetChainBlockOrRaise(cursor, first_block, 1));
      first->SetTotalSize(static_cast<std::uint32_t>(
          std::min<std::uint64_t>(chain_bytes, std::numeric_limits<std::uint32_t>::max())));
    }
  }
  if (claimed != nullptr && first_block != 0) claimed->insert(visited.begin(), visited.end());
  return sound;
}

}  // namespace kura
