/*
 * Runs TBlobFile and TBlobBuffer on a real file, with a fake owner and a scripted cursor in place
 * of a table. Save, Load and Free each use a fresh TBlobBuffer on the cursor, and the chain walks
 * read blocks through the file object's cache. The Stored and Store helpers work on the disk bytes
 * instead, so a test calls Commit before it looks there for what it saved, and reopens the file to
 * have bytes it stored read afresh.
 */
#include "engine/storage/testing/blob_test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/files/cache_core.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/raw_file.h"

namespace kura::testing {

// directory_ is obtained from session_, so session_ has to stay declared before it in the class.
// The owner never deletes the directory itself.
FakeBlobOwner::FakeBlobOwner(const std::string& folder)
    : session_(std::make_unique<TDataSession>(false)),
      directory_(session_->OpenDataDirectory("db", folder)) {}

FakeBlobOwner::~FakeBlobOwner() = default;

// With changes_to_report at 2, three calls answer true, true and false, and begin_read_calls ends
// at 3.
bool FakeBlobCursor::BeginRead() {
  ++begin_read_calls;
  if (changes_to_report > 0) {
    --changes_to_report;
    // A real cursor drops the table's cached blocks when another program
    // changed the file.
    file_->ReleaseBlocks();
    return true;
  }
  return false;
}

// Parameters are handed out in the order they were queued. A script that is too short throws here,
// as front() on an empty deque would be undefined.
std::string FakeBlobCursor::GetReplyParam() {
  if (reply.empty()) throw std::runtime_error("reply read past its end");
  std::string param = reply.front();
  reply.pop_front();
  return param;
}

// Copies exactly count bytes, zeros included, so the data needs no terminator and may go away
// after the call.
void FakeBlobCursor::AddRequestParam(const void* data, std::uint32_t count) {
  request.emplace_back(static_cast<const char*>(data), count);
}

namespace {

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) { return ReadRawFile(path); }

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Blocks are numbered from 1 and follow a header of 512 bytes: with blocks of 64, block 1 starts
// at 512 and block 3 at 640. Number 0 marks the end of a chain and must not be passed.
std::size_t BlockAt(std::uint32_t number, std::uint32_t block_size) {
  return 512 + static_cast<std::size_t>(number - 1) * block_size;
}

}  // namespace

// The i * 31 part repeats every 256 bytes, and i >> 8 shifts each such stretch by one so that they
// differ. With seed 1, byte 0 is 97, byte 1 is 128 and byte 256 is 98.
std::vector<std::uint8_t> Pattern(std::uint32_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint32_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 31 + seed * 97 + (i >> 8)) & 0xFF);
  }
  return bytes;
}

BlobFileTest::BlobFileTest() : owner(std::make_unique<FakeBlobOwner>(Folder())) {}

// The cursor points to the file and the file to the owner, so they go in that order, with the
// owner last as a member.
BlobFileTest::~BlobFileTest() {
  cursor.reset();
  file.reset();
}

// The old cursor is dropped first because it points to the file object about to be replaced. The
// block size is remembered for Reopen and for finding blocks in the raw bytes.
void BlobFileTest::NewBlobFile(std::uint16_t block_size) {
  block_size_ = block_size;
  cursor.reset();
  file = std::make_unique<TBlobFile>(owner.get());
  cursor = std::make_unique<FakeBlobCursor>(file.get());
  file->SetBlockSize(block_size);
  file->FileName = Path();
}

void BlobFileTest::CreateBlobFile(std::uint16_t block_size) {
  NewBlobFile(block_size);
  file->CreateFile();
  file->WriteHeader(true);
}

void BlobFileTest::OpenBlobFile(std::uint16_t block_size) {
  NewBlobFile(block_size);
  file->OpenFile();
}

// The blocks go first, so the header that refers to them is written once they are in the file.
void BlobFileTest::Commit() {
  file->FlushBlocks();
  file->WriteHeader(false);
}

void BlobFileTest::Reopen() {
  Commit();
  file->CloseFile();
  OpenBlobFile(block_size_);
}

// Nothing is committed here: cached blocks that the test needs on disk have to be committed
// before. Byte 8 takes the version, bytes 9-12 the head of the free chain and bytes 13-16 the next
// block; the other bytes stay, and a file shorter than 512 is padded with zeros.
void BlobFileTest::ReopenWithHeader(std::uint32_t next_block, std::uint32_t free_head,
                                    std::uint8_t version) {
  file->CloseFile();
  std::vector<std::uint8_t> bytes = StoredBytes();
  if (bytes.size() < 512) bytes.resize(512, 0);
  bytes[8] = version;
  PutU32(&bytes[9], free_head);
  PutU32(&bytes[13], next_block);
  StoreBytes(bytes);
  OpenBlobFile(block_size_);
}

// Empty data frees the chain instead of saving, which gives 0 back. The first block may differ
// from the one passed in, so later calls should use the returned one.
std::uint32_t BlobFileTest::Save(std::uint32_t first_block, std::uint32_t blob_id,
                                 const std::vector<std::uint8_t>& data) {
  TBlobBuffer buffer(cursor.get());
  buffer.SetFirstBlock(first_block);
  buffer.SetBlobID(blob_id);
  buffer.SetSize(static_cast<std::uint32_t>(data.size()));
  std::copy(data.begin(), data.end(), buffer.GetData());
  if (data.empty()) {
    buffer.Free();
  } else {
    buffer.Save();
  }
  return buffer.GetFirstBlock();
}

std::vector<std::uint8_t> BlobFileTest::Load(std::uint32_t first_block, std::uint32_t blob_id) {
  TBlobBuffer buffer(cursor.get());
  buffer.SetFirstBlock(first_block);
  buffer.SetBlobID(blob_id);
  buffer.Load();
  return std::vector<std::uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

void BlobFileTest::Free(std::uint32_t& first_block, std::uint32_t blob_id) {
  TBlobBuffer buffer(cursor.get());
  buffer.SetFirstBlock(first_block);
  buffer.SetBlobID(blob_id);
  buffer.Free();
  first_block = buffer.GetFirstBlock();
}

// The walk ends at link 0 or at the limit, which also stops it on a looped chain: 2 to 3 and back
// to 2 with limit 5 gives 2, 3, 2, 3, 2. The pin holds each block until its next link has been
// read.
std::vector<std::uint32_t> BlobFileTest::Links(std::uint32_t first, std::size_t limit) {
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t n = first; n != 0 && numbers.size() < limit;) {
    numbers.push_back(n);
    TBlock* block = nullptr;
    file->GetBlock(nullptr, n, 1, false, block);
    TPin<TBlock> hold(block);
    n = block->GetNext();
  }
  return numbers;
}

std::vector<std::uint32_t> BlobFileTest::Chain(std::uint32_t first_block) {
  return Links(first_block, 100000);
}

std::vector<std::uint32_t> BlobFileTest::FreeChain(std::size_t limit) {
  return Links(file->GetFreeChainHead(), limit);
}

std::vector<std::uint8_t> BlobFileTest::StoredBytes() const { return ReadFileBytes(Path()); }

void BlobFileTest::StoreBytes(const std::vector<std::uint8_t>& bytes) const {
  WriteFileBytes(Path(), bytes);
}

// The fields take 18 bytes (4 + 4 + 2 + 4 + 4) and the data area the rest, 494 bytes in a block of
// 512. All of it is returned, whatever used says.
RawBlock BlobFileTest::StoredBlock(std::uint32_t number) const {
  const std::vector<std::uint8_t> bytes = StoredBytes();
  const std::size_t at = BlockAt(number, block_size_);
  if (bytes.size() < at + block_size_) throw std::runtime_error("block beyond the file");
  const std::uint8_t* p = &bytes[at];
  RawBlock block;
  block.previous = GetU32(p);
  block.next = GetU32(p + 4);
  block.used = GetU16(p + 8);
  block.blob_id = GetU32(p + 10);
  block.total = GetU32(p + 14);
  block.data.assign(p + 18, p + block_size_);
  return block;
}

// A block past the end grows the file with zeros: block 3 of 64 bytes makes a file of 512 bytes
// 704 long. Data is cut to the data area or filled up with zeros, and used is stored as given, so
// a test can store a block whose fields disagree.
void BlobFileTest::StoreBlock(std::uint32_t number, const RawBlock& block) const {
  std::vector<std::uint8_t> bytes = StoredBytes();
  const std::size_t at = BlockAt(number, block_size_);
  if (bytes.size() < at + block_size_) bytes.resize(at + block_size_, 0);
  std::uint8_t* p = &bytes[at];
  PutU32(p, block.previous);
  PutU32(p + 4, block.next);
  PutU16(p + 8, block.used);
  PutU32(p + 10, block.blob_id);
  PutU32(p + 14, block.total);
  std::fill(p + 18, p + block_size_, 0);
  std::copy(block.data.begin(),
            block.data.begin() + std::min<std::size_t>(block.data.size(), block_size_ - 18), p + 18);
  StoreBytes(bytes);
}

}  // namespace kura::testing
