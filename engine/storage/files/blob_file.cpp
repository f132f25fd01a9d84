/*
 * Keeps the in-memory header image of a BLOB file, opens, creates, closes and truncates that file,
 * and sets the limits for its block cache. The block size has to be set first, because opening and
 * creating both divide by it to get the cache capacity and read-ahead limit. Header setters change
 * only the image; the file changes when WriteHeader stores a copy, scrambled if the table is
 * encrypted. The modified flag and the update counter live inside that image, so they travel to
 * disk and back with it.
 */
#include "engine/storage/files/blob_file.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/scrambler.h"
#include "engine/storage/files/blob_cursor.h"
#include "engine/storage/files/table_file_owner.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_file.h"
#include "engine/foundation/little_endian.h"

namespace kura {

using namespace blob_layout;

namespace {

// Bytes' worth of blocks that one read may fetch ahead.
constexpr std::uint32_t kReadAheadBytes = 16384;

}  // namespace

// A remote session gets neither cache nor pool, which is why the methods below test both pointers
// before use.
TBlobFile::TBlobFile(TBlobFileOwner* owner) : table_(owner) {
  if (!table_->Settings().Remote) {
    cache_ = std::make_unique<TBlockCache>();
    pool_ = std::make_unique<TItemPool<TBlock>>(kSpareBlocks);
  }
}

TBlobFile::~TBlobFile() {
  // Within this destructor the virtual call still reaches this class's CloseFile, which drops the
  // blocks; from the base destructor it no longer could.
  if (IsOpen()) CloseFile();
}

// ---------------------------------------------------------------------------
// Opening and closing

void TBlobFile::SetBlockSize(std::uint16_t size) {
  if (size == block_size_) return;
  block_size_ = size;
  // Spare blocks of the old size no longer fit.
  if (pool_) pool_->Clear();
}

// Called before OpenFile and CreateFile touch the file or divide by the block size.
void TBlobFile::CheckBlockSize() const {
  // A damaged data header could give a block size without a data area.
  if (block_size_ < kMinBlockSize) RaiseBlobError(KURA_BLOBLIMIT);
}

std::uint32_t TBlobFile::CacheLimit() const {
  const TTableSettings& settings = table_->Settings();
  // The stricter limit wins: a 65536-byte buffer with 512-byte blocks allows 128 blocks, but a
  // count setting of 100 lowers that to 100.
  return std::min(settings.BlobBufferSize / block_size_, settings.BlobBufferCount);
}

void TBlobFile::ClearStatistics() {
  cache_hits_ = 0;
  reads_requested_ = 0;
  reads_done_ = 0;
}

void TBlobFile::OpenFile() {
  if (IsOpen()) return;
  CheckBlockSize();
  read_ahead_limit_ = 0;
  TFileHandler::OpenFile();
  try {
    ReadHeader();
    if (header_[kVersionOffset] != kVersion) RaiseBlobError(KURA_OLDVERSION);
    if (cache_) cache_->SetCapacity(CacheLimit());
    ClearStatistics();
    // 512-byte blocks give 16384 / 512 = 32; a 32768-byte block would give 0, so the limit is
    // raised to 1.
    read_ahead_limit_ = std::max<std::uint32_t>(kReadAheadBytes / block_size_, 1);
  } catch (...) {
    // A header that fails to read or has the wrong version must not leave the file open, or the
    // next OpenFile would return early as if it had succeeded.
    CloseFile();
    throw;
  }
}

void TBlobFile::CloseFile() {
  if (IsOpen()) {
    ReleaseBlocks();
    ClearStatistics();
  }
  TFileHandler::CloseFile();
}

void TBlobFile::CreateFile() {
  CheckBlockSize();
  TFileHandler::CreateFile();
  header_.fill(0);
  header_[kVersionOffset] = kVersion;
  SetFreeChainHead(0);
  // Block numbers start at 1, leaving 0 to mean "no block" in links and in the free-chain head.
  SetNextBlockNumber(1);
  SetHeaderModified();
  if (cache_) cache_->SetCapacity(CacheLimit());
  read_ahead_limit_ = std::max<std::uint32_t>(kReadAheadBytes / block_size_, 1);
}

// ---------------------------------------------------------------------------
// Header

std::uint32_t TBlobFile::GetUpdateCounter() const { return GetU32(&header_[kUpdateCounterOffset]); }
std::uint32_t TBlobFile::GetNextBlockNumber() const { return GetU32(&header_[kNextBlockOffset]); }
std::uint32_t TBlobFile::GetFreeChainHead() const { return GetU32(&header_[kFreeHeadOffset]); }
bool TBlobFile::IsHeaderModified() const { return header_[kHeaderModifiedOffset] != 0; }
void TBlobFile::SetHeaderModified() { header_[kHeaderModifiedOffset] = 1; }

void TBlobFile::SetNextBlockNumber(std::uint32_t number) {
  PutU32(&header_[kNextBlockOffset], number);
}

void TBlobFile::SetFreeChainHead(std::uint32_t number) {
  PutU32(&header_[kFreeHeadOffset], number);
}

std::uint32_t TBlobFile::GetLastBlockNumber() const {
  const std::uint32_t next = GetNextBlockNumber();
  // Without the test, a next number of 0 would wrap around to 4294967295.
  return next == 0 ? 0 : next - 1;
}

std::uint32_t TBlobFile::GetDataBytesPerBlock() const {
  return block_size_ > kBlockHeaderSize ? block_size_ - kBlockHeaderSize : 0;
}

// Accepts 0 as well, as the empty link. With a next number of 5, 0 to 4 pass; in a file without
// blocks only 0 does.
bool TBlobFile::IsValidBlockNumber(std::uint32_t number) const {
  if (GetNextBlockNumber() <= 1) return number == 0;
  return number <= GetLastBlockNumber();
}

void TBlobFile::ReadHeader() {
  // The header on disk may come from another program's change, so earlier appends no longer vouch
  // for the next block number.
  appended_block_ = 0;
  std::array<std::uint8_t, kHeaderSize> image;
  ReadAt(0, image.data(), kHeaderSize, false);
  UnscrambleImage(image.data(), kHeaderSize);
  // Copied only once read and unscrambled, so an exception before this leaves the old header
  // intact.
  header_ = image;
  // The stored byte can be 1, since WriteHeader copies the image before clearing the flag.
  header_[kHeaderModifiedOffset] = 0;
}

bool TBlobFile::WriteHeader(bool force) {
  if (!force && !IsHeaderModified()) return false;
  // Tells a rollback that the file already holds part of the change.
  if (journal_.Depth > 0) journal_.Written = true;
  PutU32(&header_[kUpdateCounterOffset], GetUpdateCounter() + 1);
  GrowBuffer(write_buffer_, kHeaderSize);
  // Scrambling works in place, so it is done on a copy and header_ stays readable.
  std::memcpy(write_buffer_.data(), header_.data(), kHeaderSize);
  ScrambleImage(write_buffer_.data(), kHeaderSize);
  WriteAt(0, write_buffer_.data(), kHeaderSize);
  table_->SetWritten(true);
  // Cleared after the write, so that a write that raises leaves the header due for another try.
  header_[kHeaderModifiedOffset] = 0;
  return true;
}

// Advances the counter at once, and the later WriteHeader advances it again: 7 becomes 8 here and
// 9 on disk. Readers compare for difference, so the extra step does no harm.
void TBlobFile::MarkHeaderChanged() {
  PutU32(&header_[kUpdateCounterOffset], GetUpdateCounter() + 1);
  SetHeaderModified();
  table_->SetWritten(true);
}

void TBlobFile::TruncateAt(std::int64_t size) {
  SetFileSize(size);
  if (table_->ForcesBufferFlush()) Flush();
}

void TBlobFile::EmptyBlobFile() {
  appended_block_ = 0;
  // Cut before the header fields are reset, so if this raises, the image still has its old block
  // numbers.
  TruncateAt(kHeaderSize);
  header_[kVersionOffset] = kVersion;
  SetNextBlockNumber(1);
  SetFreeChainHead(0);
  SetHeaderModified();
}

void TBlobFile::ValidateHeader() {
  if (header_[kVersionOffset] != kVersion) RaiseBlobError(KURA_OLDVERSION);
  // A next block number of 0 would make every block number look valid.
  if (GetNextBlockNumber() == 0 || !IsValidBlockNumber(GetFreeChainHead())) {
    RaiseBlobError(KURA_HEADERCORRUPT);
  }
}

void TBlobFile::CheckNewBlockNumber(std::uint32_t number) {
  // With 10 blocks in the file and nothing appended yet, block 11 is measured against the size and
  // passes; block 12 then follows appended block 11 and skips the measuring, even if 11 is still
  // only cached. Block 500 would raise.
  if (number - 1 > appended_block_) {
    const std::int64_t size = GetFileSize();
    const std::int64_t blocks_held =
        size > kHeaderSize ? (size - kHeaderSize) / block_size_ : 0;
    if (static_cast<std::int64_t>(number) - 1 > blocks_held) RaiseBlobError(KURA_HEADERCORRUPT);
  }
  appended_block_ = number;
}

void TBlobFile::ReadHeaderFromReply(std::string_view param) {
  // A reply too short for a header is as malformed as one read past its end.
  if (param.size() < kHeaderSize) RaiseEngineError(KURA_UNCOMPRESS);
  std::memcpy(header_.data(), param.data(), kHeaderSize);
  // The flag byte came with the server's image and says nothing about changes made here.
  header_[kHeaderModifiedOffset] = 0;
}

// ---------------------------------------------------------------------------
// File access


// ---------------------------------------------------------------------------
// Errors and scrambling

void TBlobFile::RaiseBlobError(std::uint16_t code) const {
  const std::string database = table_->DatabaseName();
  RaiseEngineError(code, {.database = database, .table = table_->Name()});
}

// The BLOB file scrambles with the index file's seeds: both files of an
// encrypted table are read back with the same pair.
void TBlobFile::ScrambleImage(std::uint8_t* buffer, std::uint32_t count) const {
  if (table_->Encrypted()) ScrambleBuffer(buffer, count, kIndexScrambleSeed1, kIndexScrambleSeed2);
}

void TBlobFile::UnscrambleImage(std::uint8_t* buffer, std::uint32_t count) const {
  if (table_->Encrypted()) UnscrambleBuffer(buffer, count, kIndexScrambleSeed1, kIndexScrambleSeed2);
}

bool TBlobFile::StrictChangeDetection() const {
  return table_->Settings().StrictChangeDetection;
}

void TBlobFile::Log(TBlobCursor* cursor, const std::string& text) const {
  if (cursor != nullptr) cursor->DoLog(text);
}

}  // namespace kura
