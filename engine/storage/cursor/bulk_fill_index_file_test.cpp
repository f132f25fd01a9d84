// The index file a bulk fill writes is the one it has always written, byte
// for byte: each table below is filled with rows in a scattered order, and
// its closed index file is compared with the fingerprint of the file the
// tree build wrote before its sort and page layout were made cheaper (the
// build that fills each page entry by entry through the page's own
// insertion, compression and overflow checks). The tables cover keys that
// differ in few bits and in many, long keys, repeated keys, case-insensitive,
// descending and per-field descending keys, and each leaf compression.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/editing_table_fixture.h"

namespace kura {
namespace {

// One secondary index of the test table.
struct TKeyShape {
  const char* Name;
  std::vector<std::uint16_t> Fields;
  bool Unique;
  std::uint8_t Compression;
  bool Descending = false;
  bool CaseInsensitive = false;
  // Per key field, whether it sorts descending.
  std::vector<std::uint8_t> FieldDescending = {};
};

// Code integer (primary), Name string of 20, Serial integer, Note string of
// 250 (keys of it are long and differ in many bits).
class BulkFillIndexFileTest : public testing::EditingTableTest {
 protected:
  void MakeKeys(const std::string& name, std::uint8_t primary_compression,
                const std::vector<TKeyShape>& shapes) {
    TDataCursor::TTableDefinition d;
    d.Fields = {testing::Field("Code", kFieldTypeInteger),
                testing::Field("Name", kFieldTypeString, 20),
                testing::Field("Serial", kFieldTypeInteger),
                testing::Field("Note", kFieldTypeString, 250)};
    for (std::size_t i = 0; i < d.Fields.size(); ++i) {
      d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
    }
    d.BlobBlockSize = 512;
    TIndexDescriptor& primary = d.Indexes[kPrimaryIndexSlot];
    primary.KeyFieldCount = 1;
    primary.FieldNumbers[0] = 1;
    primary.Unique = 1;
    primary.Compression = primary_compression;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const TKeyShape& shape = shapes[i];
      TIndexDescriptor& index = d.Indexes[i + 1];
      index.Name = shape.Name;
      index.KeyFieldCount = static_cast<std::uint8_t>(shape.Fields.size());
      for (std::size_t f = 0; f < shape.Fields.size(); ++f) {
        index.FieldNumbers[f] = shape.Fields[f];
        if (f < shape.FieldDescending.size()) index.FieldDescending[f] = shape.FieldDescending[f];
      }
      index.Unique = shape.Unique ? 1 : 0;
      index.Compression = shape.Compression;
      index.Descending = shape.Descending ? 1 : 0;
      index.CaseInsensitive = shape.CaseInsensitive ? 1 : 0;
    }
    d.SecondaryIndexCount = static_cast<std::uint8_t>(shapes.size());
    d.Overwrite = true;
    NewCursor(name, true)->CreateTable(d);
  }

  // `count` rows in a scattered order: names repeat, in both letter cases,
  // serials are unique, notes are long and mostly shared at their start.
  void Fill(const std::string& name, int count) {
    auto cursor = OpenCursor(name, true);
    ASSERT_TRUE(cursor->BeginBulkFill());
    for (int i = 0; i < count; ++i) {
      const int code = 1 + (i * 7919) % 100003;
      std::string text = (code % 3 == 0 ? "Name" : "NAME") + std::to_string(code % 97);
      std::vector<std::uint8_t> record = NewRecord(*cursor);
      PutInt(*cursor, record, 1, code);
      PutText(*cursor, record, 2, text);
      PutInt(*cursor, record, 3, 700000 - code * 3);
      PutText(*cursor, record, 4,
              std::string(180, 'x') + std::to_string(code * 2654435761u % 1000003) + text);
      cursor->AppendRecord(record.data(), true);
    }
    cursor->EndBulkFill();
  }

  // FNV-1a over the whole file.
  std::uint64_t Fingerprint(const std::string& file_name) const {
    std::ifstream in(File(file_name), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty());
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
      hash = (hash ^ static_cast<std::uint8_t>(c)) * 1099511628211ull;
    }
    return hash;
  }
};

TEST_F(BulkFillIndexFileTest, TheIndexFileIsTheOneTheTreeBuildHasAlwaysWritten) {
  struct TCase {
    const char* what;
    std::uint8_t primary_compression;
    std::vector<TKeyShape> shapes;
    int rows;
    std::uint64_t fingerprint;
  };
  const TCase cases[] = {
      {"keys without compression",
       kcNone,
       {{"ByName", {2}, false, kcNone},
        {"BySerial", {3}, true, kcNone},
        {"ByNote", {4}, false, kcNone},
        {"ByNameSerial", {2, 3}, true, kcNone}},
       6000,
       13803293837349533286ull},
      {"descending and case-insensitive keys",
       kcNone,
       {{"ByNameDown", {2}, false, kcNone, true},
        {"ByNameAnyCase", {2}, false, kcNone, false, true},
        {"BySerialDown", {3}, true, kcNone, true},
        {"ByNameThenSerialDown", {2, 3}, true, kcNone, false, false, {0, 1}},
        {"ByNoteDown", {4}, false, kcNone, true}},
       5000,
       14133700521209790736ull},
      {"each leaf compression",
       kcFull,
       {{"ByNameDuplicate", {2}, false, kcDuplicateByte},
        {"ByNameTrailing", {2}, false, kcTrailingByte},
        {"ByNoteFull", {4}, false, kcFull},
        {"BySerialFull", {3}, true, kcFull},
        {"ByNameDownFull", {2}, false, kcFull, true, true}},
       5000,
       16779603909678951546ull},
      {"one row", kcNone, {{"ByName", {2}, false, kcFull}}, 1, 3970944365790951809ull},
  };
  int tables = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "keys" + std::to_string(++tables);
    MakeKeys(name, c.primary_compression, c.shapes);
    Fill(name, c.rows);
    EXPECT_EQ(Fingerprint(name + ".IDX"), c.fingerprint);
    ExpectTableVerifies(name);
  }
}

}  // namespace
}  // namespace kura
