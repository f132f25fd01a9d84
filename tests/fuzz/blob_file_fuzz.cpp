// The ".BLB" file: header check, loading one BLOB's chain, chain verification
// and repair, and rewriting and freeing the value. The input starts with the
// block size choice (1 byte), the chain's first block (2 bytes) and the BLOB
// ID (4 bytes) that the record would give; the rest is the whole file (on
// disk; the seeds are written to memory files).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/files/blob_cursor.h"
#include "engine/storage/files/blob_file.h"
#include "engine/storage/files/table_file_owner.h"
#include "engine/foundation/engine_error.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

const std::string kFileName = "fuzz.BLB";
// Block sizes a data header can give, the smallest legal one included.
constexpr std::uint16_t kBlockSizes[] = {512, 19, 64, 100, 1024, 4096, 18, 0};

class TFuzzTable : public TBlobFileOwner {
 public:
  const TTableSettings& Settings() const override { return fuzz::Session().TableSettings(); }
  std::string DatabaseName() const override { return MemoryDirectory()->GetDatabaseName(); }
  std::string PrivateDir() const override { return fuzz::Session().GetPrivateDir(); }
  const std::string& Name() const override { return name_; }
  bool Written() const override { return written_; }
  void SetWritten(bool written) override { written_ = written; }
  bool TransactionLockHeld() const override { return false; }
  bool Encrypted() const override { return false; }
  bool InMemory() const override { return false; }
  std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t) const override {
    return std::nullopt;
  }
  bool GetNoPrimaryIndex() const override { return false; }
  void SetActiveRecordCount(std::uint32_t) override {}

 private:
  std::string name_ = "fuzz";
  bool written_ = false;
};

class TFuzzCursor : public TBlobCursor {
 public:
  explicit TFuzzCursor(TBlobFile* file) : file_(file) {}
  bool BeginRead() override { return false; }
  void DoLog(const std::string&) override {}
  TBlobFile* GetBlobFile() override { return file_; }
  TBlobValueStore& BlobValues() override { return BlobChainStore(); }
  std::int64_t GetServerEngineVersion() const override { return 0; }
  std::string GetReplyParam() override { RaiseEngineError(KURA_UNCOMPRESS); }
  void AddRequestParam(const void*, std::uint32_t) override {}

 private:
  TBlobFile* file_;
};

struct TChain {
  std::uint32_t first_block;
  std::uint32_t blob_id;
};

void Load(TFuzzCursor& cursor, const TChain& chain) {
  TBlobBuffer buffer(&cursor);
  buffer.SetFirstBlock(chain.first_block);
  buffer.SetBlobID(chain.blob_id);
  buffer.Load();
}

// Writes `size` bytes over the chain; returns its first block.
std::uint32_t Save(TFuzzCursor& cursor, const TChain& chain, std::uint32_t size) {
  TBlobBuffer buffer(&cursor);
  buffer.SetFirstBlock(chain.first_block);
  buffer.SetBlobID(chain.blob_id);
  buffer.SetSize(size);
  for (std::uint32_t i = 0; i < size; ++i) buffer.GetData()[i] = static_cast<std::uint8_t>(i);
  buffer.Save();
  return buffer.GetFirstBlock();
}

// A file written by the engine with block size kBlockSizes[choice]: three
// BLOBs, the second freed again so that the free chain holds its blocks. The
// first BLOB is the one the record names.
TBytes MakeBlobFile(std::uint8_t choice, std::uint32_t first_size, std::uint32_t second_size) {
  TFuzzTable table;
  TBlobFile file(&table);
  file.InMemory = true;
  file.FileName = kFileName;
  file.SetBlockSize(kBlockSizes[choice]);
  file.CreateFile();
  TFuzzCursor cursor(&file);
  const std::uint32_t first = Save(cursor, {0, 11}, first_size);
  std::uint32_t second = Save(cursor, {0, 12}, second_size);
  Save(cursor, {0, 13}, 5);
  file.FreeBlobChain(&cursor, second, true, 2, 12);
  file.FlushBlocks();
  file.WriteHeader(true);
  file.CloseFile();
  TBytes bytes{choice, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8),
               11, 0, 0, 0};
  const TBytes image = GetMemoryFile(kFileName);
  bytes.insert(bytes.end(), image.begin(), image.end());
  return bytes;
}

std::vector<TBytes> MakeSeeds() {
  return {MakeBlobFile(2, 100, 150), MakeBlobFile(2, 46, 1), MakeBlobFile(2, 300, 46),
          MakeBlobFile(1, 10, 3), MakeBlobFile(0, 1200, 600)};
}

}  // namespace
}  // namespace kura::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kura::fuzz::WriteSeedsIfAsked(kura::fuzz::MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kura;
  using namespace kura::fuzz;
  TInputReader input(data, size);
  const std::uint16_t block_size = kBlockSizes[input.U8() % std::size(kBlockSizes)];
  TChain chain{input.U16(), input.U32()};
  TFuzzTable table;
  TBlobFile file(&table);
  file.FileName = PutDiskFile(kFileName, input.Rest(), input.RestSize());
  file.SetBlockSize(block_size);
  if (!Expect([&] { file.OpenFile(); })) return 0;
  TFuzzCursor cursor(&file);

  if (Expect([&] { file.ValidateHeader(); })) {
    Expect([&] { Load(cursor, chain); });
    std::uint32_t first = chain.first_block;
    Expect([&] { file.VerifyBlobChain(&cursor, {.VerifyOnly = true}, 1, chain.blob_id, first); });
  }
  Expect([&] { file.VerifyHeader(&cursor, true); });
  Expect([&] { file.VerifyHeader(&cursor, false); });
  // Repair, then what a record does with its value afterwards.
  Expect([&] {
    file.VerifyBlobChain(&cursor, {.VerifyOnly = false, .Adopt = true}, 1, chain.blob_id,
                         chain.first_block);
  });
  Expect([&] { Load(cursor, chain); });
  Expect([&] { chain.first_block = Save(cursor, chain, 200); });
  Expect([&] { Load(cursor, chain); });
  Expect([&] { file.FreeBlobChain(&cursor, chain.first_block, true, 1, chain.blob_id); });
  Expect([&] {
    file.FlushBlocks();
    file.WriteHeader(true);
  });
  return 0;
}
