#pragma once
// A data file filled with records written straight to disk, so that record
// cache and sort tests start from a known file and an empty cache.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/testing/data_file_fixture.h"

namespace kura::testing {

// Writes the field bytes of record `number` into its plain image, which
// arrives zero-filled with the fixed bytes set.
using TRecordFiller = std::function<void(std::uint32_t number, std::uint8_t* record)>;

class RecordFileTest : public DataFileTest {
 protected:
  // Creates the table, writes `count` active records (record n has its own
  // number and ID n, then what `fill` writes) and opens the file again with
  // an empty cache.
  void CreateWithRecords(const std::vector<TFieldDescriptor>& fields, std::uint32_t count,
                         const TRecordFiller& fill = {}, bool encrypted = false,
                         std::uint16_t language_id = 0);
  // Record n as stored (unscrambled when the table is encrypted).
  std::vector<std::uint8_t> StoredRecord(std::uint32_t number) const;
  // Every record slot the file holds, as stored.
  std::vector<std::vector<std::uint8_t>> StoredRecords() const;
  std::int64_t RecordOffsetOf(std::uint32_t number) const;
  // Writes a record header straight to disk (the file must be closed).
  void PatchRecordHeader(std::uint32_t number, bool deleted, std::uint32_t link) const;

  std::vector<TFieldDescriptor> fields_;
};

// Field value helpers on plain record images.
void PutInteger(std::uint8_t* record, const TFieldDescriptor& field, std::int32_t value);
void PutString(std::uint8_t* record, const TFieldDescriptor& field, const std::string& text);
void PutNull(std::uint8_t* record, const TFieldDescriptor& field);
std::int32_t GetInteger(const std::uint8_t* record, const TFieldDescriptor& field);
std::string GetString(const std::uint8_t* record, const TFieldDescriptor& field);
bool IsNull(const std::uint8_t* record, const TFieldDescriptor& field);
std::uint32_t RecordLink(const std::uint8_t* record);
std::uint32_t RecordIDOf(const std::uint8_t* record);

}  // namespace kura::testing
