/*
 * Creates a table's data file through TDataFile and then lets a test change the same file's bytes
 * with plain streams, without file_ taking part. CreateTable comes first; Patch, SetFileBytes and
 * AppendRecords alter what is on disk, and Reopen makes file_ start again from those bytes.
 */
#include "engine/storage/testing/data_file_fixture.h"

#include <fstream>

#include "engine/foundation/field_types.h"
#include "engine/storage/testing/layout_bytes.h"
#include "engine/storage/testing/raw_file.h"

namespace kura::testing {

TFieldDescriptor Field(std::string name, std::uint8_t type, std::uint8_t size,
                       std::uint8_t decimals, std::uint8_t subtype) {
  TFieldDescriptor desc;
  desc.Name = std::move(name);
  desc.FieldType = type;
  desc.Size = size;
  desc.Decimals = decimals;
  desc.SubType = subtype;
  return desc;
}

std::vector<TFieldDescriptor> LaidOut(std::vector<TFieldDescriptor> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
  LayOutRecord(fields);
  return fields;
}

DataFileTest::DataFileTest()
    : directory_(session_.OpenDataDirectory("", Folder())), table_(directory_) {
  table_.SetName("parts");
  file_ = std::make_unique<TDataFile>(&table_);
  file_->FileName = DataPath();
}

// file_ was built on the address of table_, so it is released before the other members go.
DataFileTest::~DataFileTest() { file_.reset(); }

void DataFileTest::CreateTable(const std::vector<TFieldDescriptor>& fields, bool encrypted,
                               std::string_view password, std::string_view description) {
  file_->CreateDataFile(0, 0, 1, 2, encrypted, password, description, 0, fields);
  file_->WriteHeader(true);
  file_->WriteFieldDescriptors();
}

void DataFileTest::Reopen() {
  file_->CloseFile();
  file_->OpenFile();
}

std::vector<std::uint8_t> DataFileTest::FileBytes() const { return ReadRawFile(DataPath()); }

// Truncation makes the file exactly as long as `bytes`, so a shorter vector cuts it.
void DataFileTest::SetFileBytes(const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(DataPath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void DataFileTest::Patch(std::int64_t offset, std::size_t width, std::uint64_t value) const {
  std::vector<std::uint8_t> bytes = FileBytes();
  // With offset 8, width 2 and value 0x0102, byte 8 becomes 02 and byte 9 becomes 01; the rest is
  // written back unchanged.
  PutLE(bytes, static_cast<std::size_t>(offset), width, value);
  SetFileBytes(bytes);
}

// Only the file's length changes: 3 records of 40 bytes add 120 zero bytes at the end, and the
// header is not touched.
void DataFileTest::AppendRecords(std::uint32_t count, std::uint16_t record_length) const {
  std::ofstream out(DataPath(), std::ios::binary | std::ios::app);
  const std::vector<char> zeros(static_cast<std::size_t>(count) * record_length, 0);
  out.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

}  // namespace kura::testing
