/*
 * Fills a data file by appending record images to its closed bytes instead of inserting through
 * the engine, and reads or patches records in those raw bytes. The file object writes the header
 * and field descriptors, and later supplies the field count and record length from which offsets
 * are computed. The value helpers work on plain images: a deleted flag in byte 0, the link in
 * bytes 1 to 4, the ID in bytes 5 to 8, and each field as a flag byte followed by its value.
 */
#include "engine/storage/testing/record_file_fixture.h"

#include <cstring>

#include "engine/foundation/little_endian.h"

namespace kura::testing {

void RecordFileTest::CreateWithRecords(const std::vector<TFieldDescriptor>& fields,
                                       std::uint32_t count, const TRecordFiller& fill,
                                       bool encrypted, std::uint16_t language_id) {
  fields_ = fields;
  file_->CreateDataFile(language_id, 0, 1, 2, encrypted, encrypted ? "secret" : "", {}, 0, fields);
  file_->WriteHeader(true);
  file_->WriteFieldDescriptors();
  const std::uint16_t length = file_->GetRecordLength();
  std::vector<std::uint8_t> images(static_cast<std::size_t>(count) * length, 0);
  for (std::uint32_t n = 1; n <= count; ++n) {
    // Record numbers start at 1: with a length of 40, record 3 begins at byte 80.
    std::uint8_t* image = images.data() + static_cast<std::size_t>(n - 1) * length;
    PutU32(image + 1, n);
    PutU32(image + 5, n);
    if (fill) fill(n, image);
    // Scrambling comes last, because `fill` works on the plain image.
    file_->ScrambleRecord(image);
  }
  // Closed while its bytes are replaced, then opened again so that it starts from the patched
  // header.
  file_->CloseFile();
  std::vector<std::uint8_t> bytes = FileBytes();
  bytes.insert(bytes.end(), images.begin(), images.end());
  SetFileBytes(bytes);
  Patch(13, 4, count + 1);  // next record number
  Patch(17, 4, count);      // last record ID
  file_->OpenFile();
}

std::int64_t RecordFileTest::RecordOffsetOf(std::uint32_t number) const {
  return RecordOffset(file_->GetFieldCount(), file_->GetRecordLength(), number);
}

// The number must be that of a slot the file holds; the offset is not checked against the file's
// size.
std::vector<std::uint8_t> RecordFileTest::StoredRecord(std::uint32_t number) const {
  const std::vector<std::uint8_t> bytes = FileBytes();
  const auto start = static_cast<std::size_t>(RecordOffsetOf(number));
  std::vector<std::uint8_t> record(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(start) +
                                       file_->GetRecordLength());
  file_->UnscrambleRecord(record.data());
  return record;
}

std::vector<std::vector<std::uint8_t>> RecordFileTest::StoredRecords() const {
  const std::vector<std::uint8_t> bytes = FileBytes();
  const std::uint16_t length = file_->GetRecordLength();
  std::vector<std::vector<std::uint8_t>> records;
  // Takes whole slots only, deleted ones too: 100 bytes of records at a length of 40 give two, and
  // the last 20 bytes are left out.
  for (auto start = static_cast<std::size_t>(RecordOffsetOf(1)); start + length <= bytes.size();
       start += length) {
    records.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                         bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
    file_->UnscrambleRecord(records.back().data());
  }
  return records;
}

void RecordFileTest::PatchRecordHeader(std::uint32_t number, bool deleted,
                                       std::uint32_t link) const {
  const std::int64_t offset = RecordOffsetOf(number);
  Patch(offset, 1, deleted ? 1 : 0);
  Patch(offset + 1, 4, link);
}

void PutInteger(std::uint8_t* record, const TFieldDescriptor& field, std::int32_t value) {
  record[field.Offset] = 1;
  PutU32(record + field.Offset + 1, static_cast<std::uint32_t>(value));
}

void PutString(std::uint8_t* record, const TFieldDescriptor& field, const std::string& text) {
  record[field.Offset] = 1;
  // Clears the value first so that no tail of a longer old text remains. The copy stops one byte
  // short of PhysicalSize, which keeps a closing zero: a size of 21 takes at most 20 bytes.
  std::memset(record + field.Offset + 1, 0, field.PhysicalSize);
  std::memcpy(record + field.Offset + 1, text.data(),
              std::min<std::size_t>(text.size(), field.PhysicalSize - 1u));
}

void PutNull(std::uint8_t* record, const TFieldDescriptor& field) {
  std::memset(record + field.Offset, 0, 1u + field.PhysicalSize);
}

// Does not look at the flag byte: a field set by PutNull reads as 0, so ask IsNull to tell it from
// a stored 0.
std::int32_t GetInteger(const std::uint8_t* record, const TFieldDescriptor& field) {
  return static_cast<std::int32_t>(GetU32(record + field.Offset + 1));
}

std::string GetString(const std::uint8_t* record, const TFieldDescriptor& field) {
  const char* text = reinterpret_cast<const char*>(record + field.Offset + 1);
  // strnlen stops at PhysicalSize, so a value that fills its field without a zero is not read past
  // its end.
  return std::string(text, strnlen(text, field.PhysicalSize));
}

bool IsNull(const std::uint8_t* record, const TFieldDescriptor& field) {
  return record[field.Offset] == 0;
}

std::uint32_t RecordLink(const std::uint8_t* record) { return GetU32(record + 1); }
std::uint32_t RecordIDOf(const std::uint8_t* record) { return GetU32(record + 5); }

}  // namespace kura::testing
