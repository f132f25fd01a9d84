// The ".DAT" header and field descriptors as a table reads them at open, the
// strict check made then, and verification and repair: the input is the
// whole data file.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/storage/data_file.h"
#include "engine/storage/data_table.h"
#include "engine/storage/field_types.h"
#include "engine/storage/little_endian.h"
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

std::vector<TBytes> MakeSeeds() {
  std::vector<TBytes> seeds;
  seeds.push_back(MakeTable({Field("ID", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
                             Field("CODE", kFieldTypeInteger),
                             Field("AMOUNT", kFieldTypeBCD, 0, 2),
                             Field("MEMO", kFieldTypeBlob, 0, 0, kSubTypeMemo),
                             Field("FLAG", kFieldTypeBoolean),
                             Field("NAME", kFieldTypeString, 20)},
                            false, 2));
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
  Expect([&] { file.ValidateHeader(); });
  Expect([&] { file.VerifyHeader(ignore, true); });
  Expect([&] { file.VerifyHeader(ignore, false); });
  // What the repair left must read back and check again.
  Expect([&] {
    file.WriteHeader(true);
    file.WriteFieldDescriptors();
    file.CloseFile();
    file.OpenFile();
    file.ValidateHeader();
  });
  Expect([&] { file.VerifyHeader(ignore, true); });
  return 0;
}
