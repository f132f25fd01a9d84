#pragma once
// The ".BLB" file of a table with BLOB fields. Each BLOB value is a chain of
// blocks linked both ways and stamped with the BLOB's ID; blocks given up by
// deleted or shortened values go to one free chain and are reused before the
// file grows. Blocks are read and written through a cache of block objects.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/foundation/file_handler.h"
#include "engine/storage/files/blob_layout.h"
#include "engine/storage/files/block.h"
#include "engine/storage/files/block_cache.h"
#include "engine/storage/files/table_file_owner.h"

namespace kura {

class TBlobCursor;

// How TBlobFile::VerifyBlobChain treats a chain.
struct TChainCheck {
  // Findings are only reported; nothing is changed.
  bool VerifyOnly = false;
  // Blocks of the chain that name another BLOB are taken over by this one.
  bool Adopt = false;
};

class TBlobFile : public TFileHandler {
 public:
  explicit TBlobFile(TBlobFileOwner* owner);
  ~TBlobFile() override;

  // Reads and checks the header and sizes the cache from the session's BLOB
  // buffer limits. A version other than 5 raises 12035.
  void OpenFile() override;
  // Drops every cached block unwritten (callers flush first) and closes.
  void CloseFile() override;
  // Creates the file with an empty header image (written by the caller).
  void CreateFile() override;

  // The table's block size, given before the file is opened or created.
  void SetBlockSize(std::uint16_t size);
  std::uint16_t GetBlockSize() const { return block_size_; }

  // Header.
  void ReadHeader();
  bool WriteHeader(bool force);
  void MarkHeaderChanged();
  void EmptyBlobFile();
  // 12035 for a wrong version, 8961 for a free-chain head outside the file.
  void ValidateHeader();
  bool IsValidBlockNumber(std::uint32_t number) const;
  std::uint32_t GetLastBlockNumber() const;
  std::uint32_t GetDataBytesPerBlock() const;
  std::uint32_t GetUpdateCounter() const;
  std::uint32_t GetNextBlockNumber() const;
  std::uint32_t GetFreeChainHead() const;
  bool IsHeaderModified() const;
  const std::array<std::uint8_t, blob_layout::kHeaderSize>& GetHeaderImage() const {
    return header_;
  }
  // The header of a remote table, from one reply parameter.
  void ReadHeaderFromReply(std::string_view param);

  // Lock regions (table_file_locks.cpp). Taking the writer region or a
  // reader slot retries; releasing is one attempt.
  bool LockWriter();
  bool UnlockWriter();
  bool LockReader(std::uint16_t& slot);
  bool UnlockReader(std::uint16_t slot);
  // Reads the header from the file; when its update counter differs from
  // the one in memory, the file's header replaces it and the answer is true.
  bool HeaderChanged();

  // Blocks. Every block obtained is given back with ReleaseBlock. GetBlock
  // returns false (and no block) when the table changed on disk before a
  // block had to be read; the cursor has then moved back to its bookmark.
  bool GetBlock(TBlobCursor* cursor, std::uint32_t number, std::uint32_t read_ahead_wanted,
                bool use_read_ahead, TBlock*& block);
  void ReleaseBlock(TBlock* block);
  // A cleared block from the free chain, else a new one at the end.
  TBlock* AllocateBlock(TBlobCursor* cursor);
  // Puts the block at the head of the free chain.
  void FreeBlock(TBlock* block);
  // Frees the chain that starts at `first_block` and sets it to 0. Blocks of
  // another BLOB ID raise 8963 unless `adopt`, which restamps blocks carrying
  // the chain's own ID (its first block's); a block of any third ID is a
  // damaged link into another value and still raises 8963.
  bool FreeBlobChain(TBlobCursor* cursor, std::uint32_t& first_block, bool adopt,
                     std::uint32_t record_number, std::uint32_t blob_id);
  // Frees `block` (taking over the caller's use of it) and every block after
  // it; `count` is the number of blocks expected, for read-ahead. With
  // `adopt`, `block`'s own ID is accepted besides `blob_id`.
  bool FreeBlocksFrom(TBlobCursor* cursor, TBlock* block, bool adopt,
                      std::uint32_t record_number, std::uint32_t blob_id, std::uint32_t count);

  // Makes the block changes of one update whole or nothing in memory, for
  // as long as it lives: every block the update obtains is copied first, so
  // that an exception leaving the outermost change puts back the blocks and
  // the header (but its update counter) and drops the blocks appended.
  // Eviction writes nothing during the change (the cache grows instead);
  // when a flush inside the change wrote part of it, what is put back is
  // marked modified, so that the next flush writes it over.
  class TBlockChange {
   public:
    explicit TBlockChange(TBlobFile& file);
    ~TBlockChange();
    TBlockChange(const TBlockChange&) = delete;
    TBlockChange& operator=(const TBlockChange&) = delete;

   private:
    TBlobFile& file_;
    int exceptions_;
  };

  // Writes the modified blocks not in use, one write per run of consecutive
  // blocks; false when there was nothing to write.
  bool FlushBlocks();
  // Drops every cached block unwritten.
  void ReleaseBlocks();
  // Evicts clean blocks down to the session's limit.
  void TrimBlockCache();
  bool EvictBlock();

  // Verification and repair: each finding is one line to the cursor's log
  // and, unless `verify_only`, is fixed. False when anything was found.
  bool VerifyHeader(TBlobCursor* cursor, bool verify_only);
  // The block size the file itself shows when the one it was opened with
  // (the data header's) cannot be its own: the blocks do not fill the file
  // evenly, while the header's block count does with a size a table can
  // have. 0 when the block size agrees, or nothing better can be told.
  std::uint16_t BlockSizeFromFile();
  // With `claimed`, blocks in it belong to chains checked before: a chain
  // running into one is cut there (repairing), and the chain's own blocks
  // are added to it.
  bool VerifyBlobChain(TBlobCursor* cursor, TChainCheck check, std::uint32_t record_number,
                       std::uint32_t blob_id, std::uint32_t& first_block,
                       std::unordered_set<std::uint32_t>* claimed = nullptr);

  // Makes the free chain again of the blocks listed, lowest first
  // (table_free_chains.cpp).
  void RebuildFreeChain(TBlobCursor* cursor, const std::vector<std::uint32_t>& free_blocks);

  // Cache state and statistics.
  std::size_t GetCachedBlockCount() const { return cache_ ? cache_->GetCount() : 0; }
  std::uint32_t GetCacheCapacity() const { return cache_ ? cache_->GetCapacity() : 0; }
  std::uint32_t GetReadAheadLimit() const { return read_ahead_limit_; }
  std::uint32_t GetCacheHits() const { return cache_hits_; }
  std::uint32_t GetReadsRequested() const { return reads_requested_; }
  std::uint32_t GetReadsDone() const { return reads_done_; }

  // Used by the blocks and buffers of this file.
  [[noreturn]] void RaiseBlobError(std::uint16_t code) const;
  void ScrambleImage(std::uint8_t* buffer, std::uint32_t count) const;
  void UnscrambleImage(std::uint8_t* buffer, std::uint32_t count) const;
  TBlobFileOwner* GetOwner() const { return table_; }

 private:
  friend class TBlobBuffer;

  // A block of the chain being walked: 1 to the last block number, else the
  // table changed on disk (false, as GetBlock) or the link is corrupt (8963).
  bool GetChainBlock(TBlobCursor* cursor, std::uint32_t number, std::uint32_t read_ahead_wanted,
                     TBlock*& block);
  // The same, where the walk cannot start again: a change raises 8708 unless
  // a second attempt succeeds.
  TBlock* GetChainBlockOrRaise(TBlobCursor* cursor, std::uint32_t number,
                               std::uint32_t read_ahead_wanted);

  // Frees the chain from `block`, restamping it with `blob_id`. Only blocks
  // stamped `blob_id` or `own_id` are taken (else 8963), and it refuses
  // (8963) to walk into a block of `visited`, so that a damaged tail can
  // never free blocks the caller still uses.
  bool FreeChainTail(TBlobCursor* cursor, TBlock* block, std::uint32_t blob_id,
                     std::uint32_t own_id, std::uint32_t count,
                     std::unordered_set<std::uint32_t> visited);
  void SetHeaderModified();
  void SetNextBlockNumber(std::uint32_t number);
  void SetFreeChainHead(std::uint32_t number);
  void CheckBlockSize() const;
  // Cuts the file at `size` (flushed when the session forces flushes).
  void TruncateAt(std::int64_t size);
  bool StrictChangeDetection() const;
  void ClearStatistics();
  std::uint32_t CacheLimit() const;
  std::unique_ptr<TBlock> ObtainBlockObject(std::uint32_t number);
  TBlock* ReadBlocks(std::uint32_t number, std::uint32_t count);
  void WriteRun(const std::vector<TBlock*>& run);
  void Log(TBlobCursor* cursor, const std::string& text) const;

  TBlobFileOwner* table_;
  std::vector<std::uint8_t> read_buffer_;
  std::vector<std::uint8_t> write_buffer_;
  // File range of the multi-block read in progress (both 0 when none).
  std::uint64_t read_range_start_ = 0;
  std::uint64_t read_range_length_ = 0;
  std::array<std::uint8_t, blob_layout::kHeaderSize> header_ = {};
  std::uint16_t block_size_ = 512;
  // Only a local session caches blocks.
  std::unique_ptr<TBlockCache> cache_;
  // Spare block objects; a few dozen cover a chain being rewritten.
  static constexpr std::size_t kSpareBlocks = 32;
  std::unique_ptr<TItemPool<TBlock>> pool_;
  // Blocks dropped from the cache while someone still held them; they go
  // to the pool when their last use is released.
  std::vector<std::unique_ptr<TBlock>> orphans_;
  std::uint32_t cache_hits_ = 0;
  std::uint32_t reads_requested_ = 0;
  std::uint32_t reads_done_ = 0;
  std::uint32_t read_ahead_limit_ = 0;
  // Refuses (8961) a new block `number` beyond the blocks the file holds,
  // unless this program appended the block before it and may not have
  // written it yet (a transaction's blocks stay cached): a damaged next
  // block number would otherwise place blocks gigabytes into the file.
  void CheckNewBlockNumber(std::uint32_t number);
  // The last block appended since the header was last read.
  std::uint32_t appended_block_ = 0;

  // What TBlockChange puts back.
  struct TBlockBefore {
    std::uint32_t Number;
    bool Modified;
    std::vector<std::uint8_t> Image;  // as stored
  };
  struct TBlockJournal {
    int Depth = 0;
    std::array<std::uint8_t, blob_layout::kHeaderSize> Header = {};
    std::uint32_t AppendedBlock = 0;
    bool Written = false;
    std::vector<TBlockBefore> Blocks;
  };
  TBlockJournal journal_;
  void RecordBlockBefore(TBlock& block);
  // Raises nothing: runs while an exception unwinds.
  void RollBackBlocks();
};

}  // namespace kura
