// The ".IDX" header and B-tree pages: the input is the whole index file (on
// disk; the seeds are written to memory files). The
// header is read and checked as at open; the trees of a file that passes are
// searched and edited; every file is verified, repaired and walked again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/collation.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/table_file_owner.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

const std::string kFileName = "fuzz.IDX";

// NAME string(20), CODE integer, MEMO memo, DAY date, AMOUNT BCD, RAW bytes(8).
std::vector<TFieldDescriptor> TableFields() {
  const struct {
    const char* name;
    std::uint8_t type, size, decimals, subtype;
  } specs[] = {{"NAME", kFieldTypeString, 20, 0, 0},     {"CODE", kFieldTypeInteger, 0, 0, 0},
               {"MEMO", kFieldTypeBlob, 0, 0, kSubTypeMemo}, {"DAY", kFieldTypeDate, 0, 0, 0},
               {"AMOUNT", kFieldTypeBCD, 0, 2, 0},        {"RAW", kFieldTypeBytes, 8, 0, 0}};
  std::vector<TFieldDescriptor> fields;
  for (const auto& s : specs) {
    TFieldDescriptor desc;
    // Numbers start at 1 because the size is taken before the push; FindFieldByNumber and
    // Descriptor both subtract 1 to get back to the position.
    desc.FieldNumber = static_cast<std::uint16_t>(fields.size() + 1);
    desc.Name = s.name;
    desc.FieldType = s.type;
    desc.Size = s.size;
    desc.Decimals = s.decimals;
    desc.SubType = s.subtype;
    fields.push_back(desc);
  }
  LayOutRecord(fields);
  return fields;
}

class TFuzzTable : public TIndexFileOwner {
 public:
  TFuzzTable() : fields_(TableFields()) {}
  const TTableSettings& Settings() const override { return fuzz::Session().TableSettings(); }
  std::string DatabaseName() const override { return MemoryDirectory()->GetDatabaseName(); }
  std::string PrivateDir() const override { return fuzz::Session().GetPrivateDir(); }
  const std::string& Name() const override { return name_; }
  bool Written() const override { return written_; }
  void SetWritten(bool written) override { written_ = written; }
  bool TransactionLockHeld() const override { return false; }
  bool Encrypted() const override { return false; }
  bool InMemory() const override { return false; }
  bool GetNoPrimaryIndex() const override { return false; }
  void SetActiveRecordCount(std::uint32_t) override {}
  std::optional<TFieldDescriptor> FindFieldByNumber(std::uint16_t number) const override {
    // Field numbers can come from a damaged index descriptor, so 0 and anything above 6 find no
    // field instead of indexing outside the vector.
    if (number == 0 || number > fields_.size()) return std::nullopt;
    return fields_[number - 1];
  }

 private:
  std::vector<TFieldDescriptor> fields_;
  std::string name_ = "fuzz";
  bool written_ = false;
};

// Keys compare as unsigned bytes, reversed for a descending index.
class TFuzzCursor : public TIndexCursor {
 public:
  explicit TFuzzCursor(TIndexFile* file) : file_(file) {}
  std::uint8_t GetActiveIndexNumber() const override { return slot_; }
  int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t length) override {
    // The order depends on the current slot, so SetSlot must come before any search or edit of
    // another tree.
    return CompareBuffers(a, b, length, file_->GetIndexDescriptor(slot_).Descending != 0);
  }
  TKeyOrder KeyOrder() const override {
    // This must agree with CompareKeys, so both read the same Descending flag of the same slot.
    return file_->GetIndexDescriptor(slot_).Descending != 0 ? TKeyOrder::ReversedBytes
                                                            : TKeyOrder::Bytes;
  }
  bool BeginRead() override { return false; }
  void DoLog(const std::string&) override {}
  // A fixed count stands in for a data file. The record numbers inserted here stay below it: 7, 1
  // to 150 for the batch, and up to 400 in the seeds.
  std::uint32_t GetPhysicalRecordCount() override { return 1000; }
  TIndexFile* GetIndexFile() override { return file_; }
  void SetSlot(std::uint8_t slot) { slot_ = slot; }

 private:
  TIndexFile* file_;
  std::uint8_t slot_ = 0;
};

// Slots in use: the primary, the secondary indexes, the two built-in ones.
std::vector<std::uint8_t> UsedSlots(const TIndexFile& file) {
  std::vector<std::uint8_t> slots;
  // The count comes from the file's header and may be damaged, so it is capped before it becomes
  // slot numbers. A count of 2 gives slots 0, 1 and 2, then the two built-in ones.
  const int count = std::min<int>(file.GetSecondaryIndexCount(), kMaxSecondaryIndexes);
  for (int slot = 0; slot <= count; ++slot) slots.push_back(static_cast<std::uint8_t>(slot));
  slots.push_back(kRecordIdIndexSlot);
  slots.push_back(kTextIndexSlot);
  return slots;
}

// Probe keys: all low, all high, and one taken from the input.
std::vector<TBytes> ProbeKeys(const std::uint8_t* data, std::size_t size) {
  std::vector<TBytes> keys{TBytes(kMaxIndexKeyLength, 0x00), TBytes(kMaxIndexKeyLength, 0xFF)};
  TBytes from_input(kMaxIndexKeyLength, 0x00);
  // Skips the file header, one whole page and the next page's header, so the probe starts with
  // bytes from that page's body. In a shorter file the probe stays all zero, the same as the first
  // one.
  const std::size_t start = kIndexHeaderSize + kIndexPageSize + kIndexPageHeaderSize;
  if (size > start) {
    std::copy_n(data + start, std::min(size - start, from_input.size()), from_input.begin());
  }
  // The input's key must stay last, since EditTrees takes keys.back() as the pattern for its
  // batch.
  keys.push_back(from_input);
  return keys;
}

void SearchTrees(TIndexFile& file, TFuzzCursor& cursor, const std::vector<TBytes>& keys) {
  // This also runs after a failed header check or repair, so each step has its own Expect and an
  // error in one search does not stop the others.
  for (const std::uint8_t slot : UsedSlots(file)) {
    cursor.SetSlot(slot);
    const std::uint32_t root = file.GetRootPageNumber(slot);
    // A root of 0 means there is no tree to verify, but the key searches below still run on that
    // slot.
    if (root != 0) Expect([&] { cursor.VerifyIndexSubtree(root, nullptr); });
    for (const TBytes& key : keys) {
      Expect([&] { cursor.FindExactKey(key.data()); });
      Expect([&] { cursor.KeyPointsToRecord(key.data(), 1); });
    }
    Expect([&] {
      TPage* page = file.GetDataPage(cursor);
      file.ReleasePage(page);
    });
  }
}

// Keys between the ones the seeds store, enough to split full leaves (and
// walk their damaged neighbour links) and, removed again, to merge and
// rebalance them.
std::vector<TBytes> BatchKeys(const TBytes& pattern) {
  std::vector<TBytes> keys;
  for (int i = 0; i < 150; ++i) {
    TBytes key = pattern;
    key[0] = 1;
    // The seeds store 7 * i in these bytes, low byte first, so 7 * i + 3 never equals a stored
    // number. For i = 40 the seed has 280 (18 01) and the batch 283 (1B 01). The largest, 1046,
    // fits in two bytes. Bytes from the fourth on come from the pattern.
    key[1] = static_cast<std::uint8_t>(i * 7 + 3);
    key[2] = static_cast<std::uint8_t>((i * 7 + 3) >> 8);
    keys.push_back(key);
  }
  return keys;
}

void EditTrees(TIndexFile& file, TFuzzCursor& cursor, const std::vector<TBytes>& keys) {
  const std::vector<TBytes> batch = BatchKeys(keys.back());
  for (const std::uint8_t slot : UsedSlots(file)) {
    cursor.SetSlot(slot);
    for (const TBytes& key : keys) {
      Expect([&] { cursor.InsertKey(key.data(), 7); });
      // The removal is tried even when the insert failed, so removing a key that may be absent is
      // exercised too.
      Expect([&] { cursor.RemoveKey(key.data()); });
    }
    // Tested after the single-key edits, so it sees the root they left, not the one the file was
    // opened with.
    if (file.GetRootPageNumber(slot) == 0) continue;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // The first engine error ends the batch for this slot. The removal loop still starts from
      // the first key, so it works on whatever was inserted before the stop.
      if (!Expect([&] { cursor.InsertKey(batch[i].data(), static_cast<std::uint32_t>(i + 1)); })) break;
    }
    for (const TBytes& key : batch) {
      if (!Expect([&] { cursor.RemoveKey(key.data()); })) break;
    }
  }
  Expect([&] {
    file.FlushPages(false);
    file.WriteHeader(true);
  });
}

TIndexDescriptor Descriptor(const char* name, std::uint16_t field, bool unique,
                            std::uint8_t compression) {
  const std::vector<TFieldDescriptor> fields = TableFields();
  TIndexDescriptor d;
  d.Name = name;
  d.KeyFieldCount = 1;
  d.FieldNumbers[0] = field;
  // One byte comes before the field's own key bytes, and a non-unique index adds four more. A
  // field taking 20 key bytes gives 21 when unique and 25 when not.
  d.KeySize = static_cast<std::uint16_t>(1 + GetKeyFieldSize(fields[field - 1]) + (unique ? 0 : 4));
  d.Unique = unique ? 1 : 0;
  d.Compression = compression;
  return d;
}

// An index file written by the engine: a primary index on CODE, a compressed
// secondary index on NAME and one on RAW, each with `keys` keys.
TBytes MakeIndexFile(int keys, std::uint8_t compression) {
  TFuzzTable table;
  TIndexFile file(&table);
  file.InMemory = true;
  file.FileName = kFileName;
  file.CreateFile();
  // The order of definition fixes the slots the loop below fills: primary in 0, ByName in 1, ByRaw
  // in 2.
  file.DefinePrimaryIndex(Descriptor("", 2, true, kcNone));
  file.DefineSecondaryIndex(Descriptor("ByName", 1, false, compression));
  file.DefineSecondaryIndex(Descriptor("ByRaw", 6, true, kcNone));
  TFuzzCursor cursor(&file);
  for (std::uint8_t slot = 0; slot <= 2; ++slot) {
    cursor.SetSlot(slot);
    const std::uint16_t size = file.GetIndexDescriptor(slot).KeySize;
    for (int i = 0; i < keys; ++i) {
      TBytes key(size, 0);
      key[0] = 1;
      // Spreads 7 * i over bytes 1 to 3, low byte first, and leaves the rest zero. Key 300 holds
      // 2100, or 0x0834, so it starts 01 34 08 00. The step of 7 leaves the gaps that BatchKeys
      // fills.
      for (std::size_t j = 1; j < size && j < 4; ++j) key[j] = static_cast<std::uint8_t>(i * 7 >> (8 * (j - 1)));
      cursor.InsertKey(key.data(), static_cast<std::uint32_t>(i + 1));
    }
  }
  file.FlushPages(false);
  file.WriteHeader(true);
  // Pages and header are written and the file closed before GetMemoryFile opens it again by name,
  // so the seed is the finished image.
  file.CloseFile();
  return GetMemoryFile(kFileName);
}

std::vector<TBytes> MakeSeeds() {
  return {MakeIndexFile(3, kcFull), MakeIndexFile(400, kcDuplicateByte),
          MakeIndexFile(40, kcTrailingByte)};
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
  TFuzzTable table;
  TIndexFile file(&table);
  file.FileName = PutDiskFile(kFileName, data, size);
  if (!Expect([&] { file.OpenFile(); })) return 0;
  TFuzzCursor cursor(&file);
  // The probes are taken from the raw input, not the file, so the searches before the edits and
  // after the repair use the same keys.
  const std::vector<TBytes> keys = ProbeKeys(data, size);

  if (Expect([&] { file.ValidateHeader(); })) {
    // Searching comes first so that it meets the trees as the input gave them; EditTrees then
    // changes them and writes them back.
    SearchTrees(file, cursor, keys);
    EditTrees(file, cursor, keys);
  }
  // Works on what EditTrees left if the header passed, otherwise on the file as opened. The call
  // with true comes before the one with false, so the check sees the damage before the repair
  // changes it.
  Expect([&] { file.VerifyHeader(cursor, true); });
  Expect([&] { file.VerifyHeader(cursor, false); });
  // Runs whether or not the repair succeeded, so trees left half repaired are walked as well.
  SearchTrees(file, cursor, keys);
  return 0;
}
