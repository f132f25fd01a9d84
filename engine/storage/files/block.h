#pragma once
// One block of a BLOB file in memory: its 18-byte header decoded into fields
// and its data area. Blocks live either in the file's pool or in its cache.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/storage/files/blob_layout.h"
#include "engine/storage/files/cache_core.h"

namespace kura {

class TBlobFile;

class TBlock : public TCacheItem<TBlock> {
 public:
  TBlock(TBlobFile* owner, std::uint32_t data_size);
  TBlock(const TBlock&) = delete;
  TBlock& operator=(const TBlock&) = delete;

  TBlobFile* GetOwner() const { return owner_; }
  std::uint32_t GetNumber() const { return number_; }
  std::uint32_t GetDataSize() const { return static_cast<std::uint32_t>(data_.size()); }

  bool IsModified() const { return modified_; }
  bool Modified() const { return modified_; }
  std::uint32_t CacheNumber() const { return number_; }
  void MarkModified() { modified_ = true; }

  std::uint16_t GetBytesUsed() const { return bytes_used_; }
  std::uint32_t GetBlobID() const { return blob_id_; }
  std::uint32_t GetTotalSize() const { return total_size_; }
  std::uint32_t GetPrevious() const { return previous_; }
  std::uint32_t GetNext() const { return next_; }
  // Each setter marks the block modified when the value changes.
  void SetBlobID(std::uint32_t id);
  void SetTotalSize(std::uint32_t size);
  void SetPrevious(std::uint32_t number);
  void SetNext(std::uint32_t number);

  // Copies up to `count` bytes of the used data from `offset`; returns the
  // count copied. A count larger than the data area raises 10029.
  std::uint32_t ReadData(std::uint32_t offset, std::uint32_t count, void* dest) const;
  // Copies `count` bytes to `offset`, which then ends the used data; marks
  // the block modified. A range past the data area raises 10029.
  std::uint32_t WriteData(std::uint32_t offset, std::uint32_t count, const void* src);

  // Convert between this object and the block's stored form (block size
  // bytes, scrambled for encrypted tables); both clear the modified flag.
  void LoadFromBuffer(const std::uint8_t* src);
  void SaveToBuffer(std::uint8_t* dest);

  // Header image, data, fields and the modified flag zero; number and use
  // count are kept.
  void Clear();
  const std::uint8_t* GetHeaderImage() const { return header_; }
  const std::uint8_t* GetData() const { return data_.data(); }

 private:
  friend class TBlobFile;
  friend std::unique_ptr<TBlock> TakeBlock(TItemPool<TBlock>&, TBlobFile*, std::uint32_t);

  TBlobFile* owner_;
  bool modified_ = false;
  bool orphaned_ = false;  // dropped from the cache while still held
  std::uint32_t number_ = 0;
  std::uint8_t header_[blob_layout::kBlockHeaderSize] = {};
  std::vector<std::uint8_t> data_;
  std::uint16_t bytes_used_ = 0;
  std::uint32_t blob_id_ = 0;
  std::uint32_t total_size_ = 0;
  std::uint32_t previous_ = 0;
  std::uint32_t next_ = 0;
};

// Gives a pin back to the block's file.
void ReleasePin(TBlock* block);

// A spare block of `data_size` data bytes from `pool`, cleared and
// unpinned, or a new one.
std::unique_ptr<TBlock> TakeBlock(TItemPool<TBlock>& pool, TBlobFile* owner,
                                  std::uint32_t data_size);

}  // namespace kura
