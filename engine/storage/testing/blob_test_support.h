#pragma once
// Test doubles and raw-file helpers for the BLOB file's tests: an owner
// table, a cursor whose answers the test scripts, and byte-level reading and
// writing of headers and blocks independent of the code under test.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/files/blob_cursor.h"
#include "engine/storage/files/blob_file.h"
#include "engine/storage/files/table_file_owner.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "platform/os/testing/temp_folder.h"

namespace kura::testing {

class FakeBlobOwner : public TBlobFileOwner {
 public:
  explicit FakeBlobOwner(const std::string& folder);
  ~FakeBlobOwner() override;

  TDataSession* Session() const { return session_.get(); }
  TDataDirectory* Directory() const { return directory_; }
  const TTableSettings& Settings() const override { return Session()->TableSettings(); }
  std::string DatabaseName() const override {
    return directory_ != nullptr ? directory_->GetDatabaseName() : std::string();
  }
  std::string PrivateDir() const override { return Session()->GetPrivateDir(); }
  const std::string& Name() const override { return name_; }
  bool Written() const override { return written; }
  void SetWritten(bool value) override { written = value; }
  bool TransactionLockHeld() const override { return transaction_lock; }
  bool Encrypted() const override { return encrypted; }
  bool InMemory() const override { return false; }
  std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t) const override {
    return std::nullopt;
  }
  bool GetNoPrimaryIndex() const override { return false; }
  void SetActiveRecordCount(std::uint32_t) override {}

  bool written = false;
  bool transaction_lock = false;
  bool encrypted = false;

 private:
  std::unique_ptr<TDataSession> session_;
  TDataDirectory* directory_;
  std::string name_ = "orders";
};

class FakeBlobCursor : public TBlobCursor {
 public:
  explicit FakeBlobCursor(TBlobFile* file) : file_(file) {}

  bool BeginRead() override;
  void DoLog(const std::string& message) override { log.push_back(message); }
  TBlobFile* GetBlobFile() override { return file_; }
  TBlobValueStore& BlobValues() override { return remote ? BlobServerStore() : BlobChainStore(); }
  std::int64_t GetServerEngineVersion() const override { return server_version; }
  std::string GetReplyParam() override;
  void AddRequestParam(const void* data, std::uint32_t count) override;

  // BeginRead answers true this many times (a change on disk), then false.
  int changes_to_report = 0;
  int begin_read_calls = 0;
  std::vector<std::string> log;
  bool remote = false;
  std::int64_t server_version = 0;
  std::deque<std::string> reply;
  std::vector<std::string> request;

 private:
  TBlobFile* file_;
};

// A block as stored, decoded by the tests' own reading of the layout.
struct RawBlock {
  std::uint32_t previous = 0;
  std::uint32_t next = 0;
  std::uint16_t used = 0;
  std::uint32_t blob_id = 0;
  std::uint32_t total = 0;
  std::vector<std::uint8_t> data;  // the whole data area
};

// Bytes 0..n-1 of a value that differs per `seed`, so mixed-up blocks show.
std::vector<std::uint8_t> Pattern(std::uint32_t size, std::uint32_t seed);

// A BLOB file "orders.BLB" in a fresh folder with an owner and a cursor,
// and the tests' own byte-level view of that file on disk.
class BlobFileTest : public platform::testing::TempFolderTest {
 protected:
  BlobFileTest();
  ~BlobFileTest() override;

  std::string Path() const { return File("orders.BLB"); }
  // A handler for Path() with that block size, neither created nor opened.
  void NewBlobFile(std::uint16_t block_size = 512);
  // A new empty file of that block size, its header written.
  void CreateBlobFile(std::uint16_t block_size = 512);
  // Opens the file at Path() as it is on disk.
  void OpenBlobFile(std::uint16_t block_size = 512);
  // Writes the cached blocks and the header, as the table does at commit.
  void Commit();
  // Commits, closes and opens the file again with an empty cache.
  void Reopen();
  // Closes the file, stores a header with these values over the one on
  // disk, and opens the file again.
  void ReopenWithHeader(std::uint32_t next_block, std::uint32_t free_head,
                        std::uint8_t version = 5);

  // Stores `data` as the BLOB's value; returns its first block.
  std::uint32_t Save(std::uint32_t first_block, std::uint32_t blob_id,
                     const std::vector<std::uint8_t>& data);
  std::vector<std::uint8_t> Load(std::uint32_t first_block, std::uint32_t blob_id);
  // Frees the BLOB's chain; `first_block` becomes 0.
  void Free(std::uint32_t& first_block, std::uint32_t blob_id);
  // Block numbers of a chain, read through the file's blocks.
  std::vector<std::uint32_t> Chain(std::uint32_t first_block);
  // Block numbers of the free chain, at most `limit` of them.
  std::vector<std::uint32_t> FreeChain(std::size_t limit = 100000);

  // The file on disk, read and written past the code under test.
  std::vector<std::uint8_t> StoredBytes() const;
  void StoreBytes(const std::vector<std::uint8_t>& bytes) const;
  RawBlock StoredBlock(std::uint32_t number) const;
  void StoreBlock(std::uint32_t number, const RawBlock& block) const;

  std::unique_ptr<FakeBlobOwner> owner;
  std::unique_ptr<TBlobFile> file;
  std::unique_ptr<FakeBlobCursor> cursor;
  std::uint16_t block_size_ = 512;

 private:
  // Block numbers along next links from `first`, at most `limit` of them.
  std::vector<std::uint32_t> Links(std::uint32_t first, std::size_t limit);
};

}  // namespace kura::testing
