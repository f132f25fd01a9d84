#pragma once
// A session, a database directory on a fresh folder and one table whose data
// file the test creates, damages and reopens.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/files/data_file.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/testing/test_table_owner.h"
#include "engine/foundation/field_descriptor.h"
#include "platform/os/testing/temp_folder.h"

namespace kura::testing {

// A field of the given type, named and sized; physical size and offset are
// filled in by LaidOut.
TFieldDescriptor Field(std::string name, std::uint8_t type, std::uint8_t size = 0,
                       std::uint8_t decimals = 0, std::uint8_t subtype = 0);

// The fields numbered from 1, with their physical sizes and offsets, as table
// creation lays them out.
std::vector<TFieldDescriptor> LaidOut(std::vector<TFieldDescriptor> fields);

class DataFileTest : public platform::testing::TempFolderTest {
 protected:
  DataFileTest();
  ~DataFileTest() override;

  // Creates the table "parts" with these fields and writes its header and
  // descriptors; the file stays open.
  void CreateTable(const std::vector<TFieldDescriptor>& fields, bool encrypted = false,
                   std::string_view password = {}, std::string_view description = {});
  // Closes the data file and opens it again from disk.
  void Reopen();

  std::string DataPath() const { return File("parts.DAT"); }
  // The whole file as it is on disk.
  std::vector<std::uint8_t> FileBytes() const;
  void SetFileBytes(const std::vector<std::uint8_t>& bytes) const;
  // Overwrites bytes of the file on disk, little-endian `value` of `width`
  // bytes at `offset`.
  void Patch(std::int64_t offset, std::size_t width, std::uint64_t value) const;
  // Appends `count` zero-filled records of the table's record length.
  void AppendRecords(std::uint32_t count, std::uint16_t record_length) const;

  TDataSession session_{false};
  TDataDirectory* directory_;
  TTestTableOwner table_;
  std::unique_ptr<TDataFile> file_;
};

}  // namespace kura::testing
