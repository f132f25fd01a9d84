/*
 * Supplies the table and cursor that an index file asks for fields, key order and signs of change
 * on disk. Tests steer the answers through setters, and the cursor looks up the direction of its
 * slot in the file at each comparison, so a changed descriptor takes effect at once.
 */
#include "engine/storage/testing/index_test_table.h"

#include "engine/foundation/collation.h"
#include "engine/storage/files/index_file.h"

namespace kura::testing {

TIndexTestTable::TIndexTestTable(const std::string& folder)
    : session_(std::make_unique<TDataSession>(false)) {
  session_->SetPrivateDir(folder);
  directory_ = session_->OpenDataDirectory("test", folder);
}

std::optional<TFieldDescriptor> TIndexTestTable::FindFieldByNumber(
    std::uint16_t field_number) const {
  for (const TFieldDescriptor& field : fields_) {
    if (field.FieldNumber == field_number) return field;
  }
  return std::nullopt;
}

std::uint16_t TIndexTestTable::AddField(std::uint8_t type, std::uint8_t physical_size,
                                        const std::string& name, std::uint8_t sub_type) {
  TFieldDescriptor field;
  // Numbers start at 1 and follow the order of adding, so the third unnamed field is number 3,
  // "F3".
  field.FieldNumber = static_cast<std::uint16_t>(fields_.size() + 1);
  field.Name = name.empty() ? "F" + std::to_string(field.FieldNumber) : name;
  field.FieldType = type;
  field.SubType = sub_type;
  field.PhysicalSize = physical_size;
  field.Position = field.FieldNumber;
  fields_.push_back(field);
  return field.FieldNumber;
}

int TIndexTestCursor::CompareKeys(const std::uint8_t* a, const std::uint8_t* b,
                                  std::uint16_t length) {
  const bool descending = file_->GetIndexDescriptor(slot_).Descending != 0;
  return CompareBuffers(a, b, length, descending);
}

TIndexCursor::TKeyOrder TIndexTestCursor::KeyOrder() const {
  if (!tells_byte_order_) return TKeyOrder::Custom;
  return file_->GetIndexDescriptor(slot_).Descending != 0 ? TKeyOrder::ReversedBytes
                                                          : TKeyOrder::Bytes;
}

bool TIndexTestCursor::BeginRead() {
  ++begin_read_calls_;
  // After ReportChangeAtRead(3) two reads count down and the third returns true; the counter then
  // rests at 0. A read reported here uses up none of changes_to_report_.
  if (change_at_read_ > 0 && --change_at_read_ == 0) return true;
  if (changes_to_report_ > 0) {
    --changes_to_report_;
    return true;
  }
  return false;
}

}  // namespace kura::testing
