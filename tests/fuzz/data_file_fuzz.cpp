// The ".DAT" header and field descriptors as a table reads them at open, the
// strict check made then, the records and the deleted-record chain of a file
// that passes it, and verification and repair: the input is the whole data
// file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/files/data_file.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/files/record_cursor.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

const std::string kFileName = "fuzz.DAT";

TFieldDescriptor Field(const char* name, std::uint8_t type, std::uint8_t size = 0,
                       std::uint8_t decimals = 0, std::uint8_t subtype = 0) {
  TFieldDescriptor desc;
  desc.Name = name;
  desc.FieldType = type;
  desc.Size = size;
  desc.Decimals = decimals;
  desc.SubType = subtype;
  return desc;
}

// A table written by the engine itself, with `records` zero-filled records.
TBytes MakeTable(std::vector<TFieldDescriptor> fields, bool encrypted, std::uint32_t records) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
  LayOutRecord(fields);
  TDataTable table(MemoryDirectory());
  table.SetName("fuzz");
  TDataFile file(&table);
  file.InMemory = true;
  file.FileName = kFileName;
  file.CreateDataFile(0, 0, 1, 0, encrypted, "secret", "seed table", 0, fields);
  file.WriteHeader(true);
  file.WriteFieldDescriptors();
  file.CloseFile();
  TBytes bytes = GetMemoryFile(kFileName);
  const std::size_t length = GetU16(bytes.data() + 21);
  bytes.resize(bytes.size() + length * records, 0);
  PutU32(bytes.data() + 13, records + 1);
  return bytes;
}

class TFuzzCursor : public TRecordCursor {
 public:
  bool BeginRead() override { return false; }
  std::uint32_t ReadAheadCount(std::uint32_t max, std::uint8_t) override { return max; }
};

// Reads the first records and the last, then takes slots for new records
// (from the deleted-record chain when the table has a primary index).
void UseRecords(TDataFile& file, TDataTable& table, bool primary_index) {
  TFuzzCursor cursor;
  const std::uint32_t count = file.GetPhysicalRecordCount();
  for (std::uint32_t number = 1; number <= count && number <= 16; ++number) {
    Expect([&] {
      TRecord* record = nullptr;
      file.GetRecord(&cursor, number, record,
                     {.Forward = true, .CursorReadAhead = true, .ReadAhead = true});
      file.ReleaseRecord(record);
    });
  }
  Expect([&] {
    TRecord* record = nullptr;
    file.GetRecord(&cursor, count, record,
                   {.Forward = false, .CursorReadAhead = true, .ReadAhead = true});
    file.ReleaseRecord(record);
  });
  table.SetNoPrimaryIndex(!primary_index);
  for (int i = 0; i < 3; ++i) {
    Expect([&] {
      TRecord* record = nullptr;
      file.AllocateRecord(&cursor, record);
      file.ReleaseRecord(record);
    });
  }
  Expect([&] { file.FlushRecords(); });
}

std::vector<TBytes> MakeSeeds() {
  std::vector<TBytes> seeds;
  TBytes ledger = MakeTable({Field("ID", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
                             Field("CODE", kFieldTypeInteger),
                             Field("AMOUNT", kFieldTypeBCD, 0, 2),
                             Field("MEMO", kFieldTypeBlob, 0, 0, kSubTypeMemo),
                             Field("FLAG", kFieldTypeBoolean),
                             Field("NAME", kFieldTypeString, 20)},
                            false, 3);
  // Records 3 and 1 deleted, chained from 3; a primary index.
  const std::size_t first = static_cast<std::size_t>(DataHeaderEnd(6));
  const std::size_t length = GetU16(ledger.data() + 21);
  ledger[first + 2 * length] = 1;
  PutU32(ledger.data() + first + 2 * length + 1, 1);
  ledger[first] = 1;
  PutU32(ledger.data() + 9, 3);
  ledger[kDataHeaderSize - 1] = 1;
  seeds.push_back(ledger);
  seeds.push_back(MakeTable({Field("D", kFieldTypeDate), Field("T", kFieldTypeTime),
                             Field("S", kFieldTypeTimestamp), Field("B", kFieldTypeBytes, 3)},
                            true, 1));
  seeds.push_back(MakeTable({Field("X", kFieldTypeString, 1)}, false, 0));
  return seeds;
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
  PutMemoryFile(kFileName, data, size);
  TDataTable table(MemoryDirectory());
  table.SetName("fuzz");
  TDataFile file(&table);
  file.InMemory = true;
  file.FileName = kFileName;
  if (!Expect([&] { file.OpenFile(); })) return 0;

  const auto ignore = [](std::string_view) {};
  // The reserved last header byte, which nothing reads, says whether the
  // table has a primary index.
  const bool primary_index = size >= kDataHeaderSize && (data[kDataHeaderSize - 1] & 1) != 0;
  if (Expect([&] { file.ValidateHeader(); })) UseRecords(file, table, primary_index);
  Expect([&] { file.VerifyHeader(ignore, true); });
  bool unfixable = false;
  const bool repaired = Expect([&] {
    file.VerifyHeader(
        [&](std::string_view line) {
          if (line.find("cannot be fixed") != std::string_view::npos) unfixable = true;
        },
        false);
  });
  // What the repair left must read back and check again; a repair that named
  // nothing it could not fix leaves a header the open accepts.
  try {
    file.WriteHeader(true);
    file.WriteFieldDescriptors();
    file.CloseFile();
    file.OpenFile();
    file.ValidateHeader();
  } catch (const EKuraEngineError& e) {
    if (repaired && !unfixable && e.ErrorCode == KURA_HEADERCORRUPT) __builtin_trap();
  }
  Expect([&] { file.VerifyHeader(ignore, true); });
  return 0;
}
