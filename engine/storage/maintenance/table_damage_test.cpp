// The damage harness: copies of one table's three files are damaged at
// random (bytes flipped, words overwritten with small numbers, files cut
// short), and each damaged table is opened, read, verified and repaired.
// Nothing may crash, hang or read out of bounds, every failure must be an
// engine error, and a table that a repair went through must verify clean.
//
// A hundred mutants run with the suite; scripts/damage runs thousands
// (KURA_DAMAGE_MUTANTS, KURA_DAMAGE_SEED). A failing mutant is named by its
// seed and number, and KURA_DAMAGE_ONLY runs that one alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/files/record.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/raw_file.h"
#include "engine/storage/testing/record_file_fixture.h"
#include "engine/storage/testing/table_repair_run.h"

namespace kura {
namespace {

constexpr std::uint16_t kCode = 1;
constexpr std::uint16_t kGroup = 2;
constexpr std::uint16_t kName = 3;
constexpr std::uint16_t kMemo = 4;
constexpr const char* kExtensions[] = {".DAT", ".IDX", ".BLB"};

std::uint32_t DamageEnvNumber(const char* name, std::uint32_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10))
                                          : fallback;
}

TIndexDescriptor IndexOn(const std::vector<TFieldDescriptor>& fields, const std::string& name,
                         std::uint16_t field, bool unique) {
  TIndexDescriptor index;
  index.Name = name;
  index.KeyFieldCount = 1;
  index.FieldNumbers[0] = field;
  index.KeySize = static_cast<std::uint16_t>((unique ? 0 : 4) + 1 +
                                             GetKeyFieldSize(fields[field - 1]));
  index.Unique = unique ? 1 : 0;
  return index;
}

// What one mutant did to the files, for the failure message.
struct TMutation {
  std::string Text;
};

class TableDamageTest : public testing::CursorTableTest {
 protected:
  // "base": Code (primary), Grp and Name (secondary indexes) and a memo,
  // Name and the memo text-indexed, 40 records of which every seventh is
  // deleted, memos of 0 to 3 blocks.
  void MakeBase() {
    const std::vector<TFieldDescriptor> fields =
        testing::LaidOut({testing::Field("Code", kFieldTypeInteger),
                          testing::Field("Grp", kFieldTypeInteger),
                          testing::Field("Name", kFieldTypeString, 12),
                          testing::Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo)});
    TTableFilesDefinition definition;
    definition.Fields = fields;
    definition.BlobBlockSize = 512;
    definition.Indexes[kTextIndexSlot] = TIndexHeader::Fresh().Slots[kTextIndexSlot];
    // Name and the memo are text-indexed.
    definition.Indexes[kTextIndexSlot].FieldNumbers[0] = kName;
    definition.Indexes[kTextIndexSlot].FieldNumbers[1] = kMemo;
    definition.Indexes[kTextIndexSlot].KeyFieldCount = 2;
    definition.Indexes[kPrimaryIndexSlot] = IndexOn(fields, "", kCode, true);
    definition.Indexes[1] = IndexOn(fields, "ByGrp", kGroup, false);
    definition.Indexes[2] = IndexOn(fields, "ByName", kName, false);
    definition.SecondaryIndexCount = 2;
    TDataTable* table = nullptr;
    ASSERT_NO_THROW(Directory().GetTableForCreate("base", table, {}, definition));
    ASSERT_NO_THROW(Directory().CloseTable(table, false, {}));

    std::vector<std::int32_t> codes;
    for (int code = 1; code <= 40; ++code) codes.push_back(code % 7 == 0 ? -code : code);
    AppendRecords("base", codes);
    {
      auto cursor = OpenCursor("base", true);
      TDataTable& t = *cursor->Table();
      const std::uint32_t per_block = t.BlobFile().GetDataBytesPerBlock();
      for (std::uint32_t r = 1; r <= 40; ++r) {
        TRecord* record = nullptr;
        ASSERT_TRUE(t.GetRecord(nullptr, r, record, {.Forward = true}));
        std::uint8_t* bytes = record->GetBuffer();
        testing::PutInteger(bytes, t.GetFieldDesc(kGroup), static_cast<std::int32_t>(r % 5));
        testing::PutString(bytes, t.GetFieldDesc(kName), "name" + std::to_string(r * 37 % 41));
        const std::uint32_t size = (r % 4) * per_block - (r % 4 != 0 ? r : 0);
        if (!record->IsDeleted() && size > 0) {
          // Words of letters, some repeated across records.
          std::vector<std::uint8_t> memo(size);
          for (std::uint32_t i = 0; i < size; ++i) {
            memo[i] = i % 6 == 5 ? ' ' : static_cast<std::uint8_t>('a' + (r + i / 6) % 26);
          }
          testing::StoreBlobValue(*cursor, *record, t.GetFieldDesc(kMemo), memo);
        }
        record->SetModified(true);
        t.ReleaseRecord(record);
      }
      t.Flush();
    }
    // The keys come from a forced rebuild.
    auto cursor = NewCursor("base", true);
    testing::RepairRun(*cursor, {.ForceIndexRebuild = true});
    auto check = NewCursor("base", true);
    ASSERT_TRUE(testing::RepairRun(*check, {.VerifyOnly = true}).Result);
    for (int i = 0; i < 3; ++i) base_[i] = testing::ReadRawFile(File(std::string("base") + kExtensions[i]));
  }

  // Writes the base files as "dmg", damaged by the generator's choices.
  TMutation Mutate(std::mt19937& random) {
    std::array<std::vector<std::uint8_t>, 3> files = base_;
    std::ostringstream text;
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c) {
      const std::size_t which = random() % 3;
      std::vector<std::uint8_t>& bytes = files[which];
      if (bytes.empty()) continue;
      // Headers and the first pages hold most of what the engine trusts.
      const std::size_t span = random() % 2 == 0 ? std::min<std::size_t>(bytes.size(), 2048)
                                                 : bytes.size();
      const std::size_t at = random() % span;
      text << kExtensions[which] << "@" << at << ":";
      switch (random() % 5) {
        case 0:
        case 1: {
          const auto mask = static_cast<std::uint8_t>(1 + random() % 255);
          bytes[at] ^= mask;
          text << "xor" << int{mask};
          break;
        }
        case 2: {
          // A small number where a count, a link or a number may stand.
          const std::size_t aligned = at & ~std::size_t{3};
          const std::uint32_t value = random() % 4 == 0 ? 0xFFFFFFFFu - random() % 4
                                                        : random() % 64;
          for (std::size_t i = 0; i < 4 && aligned + i < bytes.size(); ++i) {
            bytes[aligned + i] = static_cast<std::uint8_t>(value >> (8 * i));
          }
          text << "u32=" << value;
          break;
        }
        case 3: {
          const std::size_t length = std::min<std::size_t>(bytes.size() - at, 1 + random() % 64);
          std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), length, 0);
          text << "zero" << length;
          break;
        }
        default:
          bytes.resize(at);
          text << "cut";
          break;
      }
      text << " ";
    }
    for (int i = 0; i < 3; ++i) {
      const std::string path = File(std::string("dmg") + kExtensions[i]);
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(files[i].data()),
                static_cast<std::streamsize>(files[i].size()));
    }
    return {text.str()};
  }

  // Opens the damaged table shared and reads every record in each order
  // with its memo; damage may stop it with an engine error.
  void ReadAll() {
    auto cursor = NewCursor("dmg");
    cursor->Open();
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    // The fields and indexes as the files now give them: a repair may have
    // had to change them.
    std::vector<TFieldDescriptor> memos;
    for (std::uint16_t n = 1; n <= cursor->GetFieldCount(); ++n) {
      const TFieldDescriptor field = cursor->GetTableFieldDesc(n);
      if (field.FieldType == kFieldTypeBlob) memos.push_back(field);
    }
    std::vector<std::uint8_t> orders{kRecordOrderIndex};
    if (!cursor->HasNoPrimaryIndex()) orders.push_back(kPrimaryIndexSlot);
    for (std::uint8_t slot = 1; slot <= cursor->Table()->GetIndexCount() && slot < kRecordIdIndexSlot; ++slot) {
      orders.push_back(slot);
    }
    const std::uint32_t limit = cursor->GetPhysicalRecordCount() + 8;
    for (const std::uint8_t order : orders) {
      // The position belongs to the index it was taken in.
      cursor->ClearPosition();
      cursor->SetActiveIndexNumber(order);
      cursor->ResetRange();
      cursor->SetToBegin();
      for (std::uint32_t n = 0; n < limit && cursor->GetNextRecord(record.data()) == 0; ++n) {
        for (const TFieldDescriptor& memo : memos) {
          TBlobBuffer buffer(&cursor->BlobHandles());
          buffer.SetFirstBlock(record[memo.Offset] != 0 ? GetU32(record.data() + memo.Offset + 1)
                                                        : 0);
          buffer.SetBlobID(TDataCursor::GetBlobId(record.data(), memo));
          if (buffer.GetFirstBlock() != 0) buffer.Load();
        }
      }
    }
    cursor->Close();
  }

  std::array<std::vector<std::uint8_t>, 3> base_;
};

TEST_F(TableDamageTest, DamagedTablesFailCleanlyAndVerifyCleanAfterRepair) {
  MakeBase();
  const std::uint32_t seed = DamageEnvNumber("KURA_DAMAGE_SEED", 20261214);
  const std::uint32_t mutants = DamageEnvNumber("KURA_DAMAGE_MUTANTS", 100);
  const std::uint32_t only = DamageEnvNumber("KURA_DAMAGE_ONLY", 0);
  std::uint32_t repaired = 0;
  std::uint32_t refused = 0;
  for (std::uint32_t m = 1; m <= mutants; ++m) {
    if (only != 0 && m != only) continue;
    std::seed_seq mix{seed, m};
    std::mt19937 random(mix);
    const TMutation mutation = Mutate(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + " mutant " + std::to_string(m) + ": " +
                 mutation.Text);
    // Engine errors are the expected answer to damage; anything else is a
    // finding.
    std::string last_error;
    const auto guarded = [&](const char* stage, auto&& action) {
      try {
        action();
        return true;
      } catch (const EKuraEngineError& e) {
        last_error = std::string(stage) + ": " + std::to_string(e.ErrorCode) + " " + e.what();
        return false;
      } catch (const std::exception& e) {
        ADD_FAILURE() << stage << ": " << e.what();
        return false;
      }
    };
    guarded("read", [&] { ReadAll(); });
    guarded("verify", [&] {
      auto cursor = NewCursor("dmg", true);
      testing::RepairRun(*cursor, {.VerifyOnly = true});
    });
    testing::TRepairOutcome repair;
    const bool repair_ran = guarded("repair", [&] {
      auto cursor = NewCursor("dmg", true);
      repair = testing::RepairRun(*cursor, {});
    });
    // A repair that says so in its log leaves what it cannot fix (a field
    // of an unknown type); the table then cannot verify clean.
    const bool unfixable = std::any_of(repair.Log.begin(), repair.Log.end(), [](const auto& line) {
      return line.find("error cannot be fixed") != std::string::npos;
    });
    if (!repair_ran || unfixable) {
      if (DamageEnvNumber("KURA_DAMAGE_VERBOSE", 0) != 0) {
        std::cout << "mutant " << m << " " << mutation.Text << "-> "
                  << (unfixable ? "unfixable" : last_error) << std::endl;
      }
      ++refused;
      continue;
    }
    ++repaired;
    testing::TRepairOutcome after;
    guarded("verify after repair", [&] {
      auto cursor = NewCursor("dmg", true);
      after = testing::RepairRun(*cursor, {.VerifyOnly = true});
    });
    EXPECT_TRUE(after.Result) << [&] {
      std::string lines = last_error + "\nrepair:\n";
      for (const std::string& line : repair.Log) lines += "  " + line + "\n";
      lines += "verify after:\n";
      for (const std::string& line : after.Log) lines += "  " + line + "\n";
      return lines;
    }();
    EXPECT_TRUE(guarded("read after repair", [&] { ReadAll(); })) << last_error;
    if (::testing::Test::HasFailure() && only == 0) break;
  }
  std::cout << "[ damage ] seed " << seed << ": " << mutants << " mutants, " << repaired
            << " repaired, " << refused << " refused or left unfixable by the repair" << std::endl;
}

}  // namespace
}  // namespace kura
