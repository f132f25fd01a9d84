/*
 * Implements what fields of every type share. Values pass as typed buffers through GetData and
 * SetData to the dataset that holds the field, and both raise an error when there is none. The
 * public accessors call virtual ones, which here only raise an access error, so a derived class
 * supports just the conversions it overrides. While Validate runs, GetData answers from the
 * candidate buffer instead of the record.
 */
#include "platform/data/field.h"

#include <cstdio>
#include <cstring>

#include "platform/data/data_messages.h"
#include "platform/data/data_set.h"
#include "platform/data/database_error.h"

namespace platform {

TField::TField(TFieldType type, int size) : data_type_(type), size_(size) {}

TField::~TField() = default;

void TField::SetFieldName(std::string name) {
  // A field outside a dataset can be renamed at any time. Inside one the check comes first, so a
  // refusal leaves the old name in place.
  if (data_set_) data_set_->CheckInactive();
  field_name_ = std::move(name);
}

void TField::SetFieldKind(TFieldKind kind) {
  if (data_set_) data_set_->CheckInactive();
  field_kind_ = kind;
}

void TField::SetSize(int size) {
  // The size feeds DataSize, and so the number of bytes GetData copies; it must not change while
  // record buffers follow the old one.
  if (data_set_) data_set_->CheckInactive();
  size_ = size;
}

int TField::Index() const { return data_set_ ? data_set_->Fields().IndexOf(this) : -1; }

bool TField::IsIndexField() const {
  return data_set_ && field_kind_ == fkData && data_set_->GetIsIndexField(*this);
}

std::int32_t TField::AsInteger() const {
  std::int64_t value = GetAsLargeInt();
  // The value is read in 64 bits so that one out of range is refused, not wrapped: 2147483648
  // raises an error and does not become -2147483648.
  if (value < INT32_MIN || value > INT32_MAX) AccessError("Integer");
  return static_cast<std::int32_t>(value);
}

TVariant TField::Value() const {
  // The null test comes first because a typed getter may give a blank field an ordinary value, as
  // a date field gives 0.
  if (IsNull()) return TVariant::Null();
  return GetAsVariant();
}

void TField::SetValue(const TVariant& value) {
  // The variant's type, not the field's, picks the setter. A string is parsed by the field, and
  // 2.6 reaches an integer field through DoSetAsFloat.
  switch (value.Type()) {
    case TVarType::Empty:
    case TVarType::Null: Clear(); break;
    case TVarType::Boolean: DoSetAsBoolean(value.AsBoolean()); break;
    case TVarType::Integer: DoSetAsLargeInt(value.AsInt64()); break;
    case TVarType::Float: DoSetAsFloat(value.AsDouble()); break;
    case TVarType::Currency: DoSetAsCurrency(value.AsCurrency()); break;
    case TVarType::DateTime: DoSetAsDateTime(value.AsDateTime()); break;
    case TVarType::String: DoSetAsString(value.AsString()); break;
    case TVarType::Bytes: DoSetAsBytes(value.AsBytes()); break;
    case TVarType::Array: DatabaseError(FormatMessage(SInvalidVarValue, {DisplayName()}));
  }
}

TVariant TField::OldValue() const {
  CheckDataSet();
  return data_set_->GetStateFieldValue(dsOldValue, const_cast<TField&>(*this));
}

TVariant TField::NewValue() const {
  CheckDataSet();
  return data_set_->GetStateFieldValue(dsNewValue, const_cast<TField&>(*this));
}

bool TField::GetData(void* buffer) const {
  CheckDataSet();
  // OnValidate can read the new value with the ordinary accessors because of this branch. A null
  // candidate means the field is being cleared, so it reads as blank.
  if (validating_) {
    if (validate_buffer_ && buffer) std::memcpy(buffer, validate_buffer_, DataSize());
    return validate_buffer_ != nullptr;
  }
  return data_set_->GetFieldData(const_cast<TField&>(*this), buffer);
}

void TField::SetData(const void* buffer) {
  CheckDataSet();
  data_set_->SetFieldData(*this, buffer);
}

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  // The former state is kept so that a nested call gives the outer candidate back. It is restored
  // on an exception too; otherwise GetData would go on reading a buffer that may be gone.
  bool was_validating = validating_;
  const void* was_buffer = validate_buffer_;
  validating_ = true;
  validate_buffer_ = buffer;
  try {
    OnValidate(*this);
  } catch (...) {
    validating_ = was_validating;
    validate_buffer_ = was_buffer;
    throw;
  }
  validating_ = was_validating;
  validate_buffer_ = was_buffer;
}

void TField::FocusControl() {
  if (data_set_) data_set_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(this));
}

void TField::Change() {
  if (OnChange) OnChange(*this);
}

// AccessError does not return, so these bodies need no return value.
bool TField::GetAsBoolean() const { AccessError("Boolean"); }
void TField::DoSetAsBoolean(bool) { AccessError("Boolean"); }
std::int64_t TField::GetAsLargeInt() const { AccessError("Integer"); }
void TField::DoSetAsLargeInt(std::int64_t) { AccessError("Integer"); }
double TField::GetAsFloat() const { AccessError("Float"); }
void TField::DoSetAsFloat(double) { AccessError("Float"); }
TCurrency TField::GetAsCurrency() const { AccessError("Currency"); }
void TField::DoSetAsCurrency(TCurrency) { AccessError("Currency"); }
TDateTime TField::GetAsDateTime() const { AccessError("DateTime"); }
void TField::DoSetAsDateTime(TDateTime) { AccessError("DateTime"); }
Cp932String TField::GetAsString() const { AccessError("String"); }
void TField::DoSetAsString(const Cp932String&) { AccessError("String"); }
TBytes TField::GetAsBytes() const { AccessError("Bytes"); }
void TField::DoSetAsBytes(const TBytes&) { AccessError("Bytes"); }
TVariant TField::GetAsVariant() const { AccessError("Variant"); }

void TField::AccessError(std::string_view type_name) const {
  DatabaseError(FormatMessage(SFieldAccessError, {DisplayName(), type_name}));
}

std::string TField::MessageText(const Cp932String& text) {
  try {
    return text.ToUtf8();
  } catch (const std::exception&) {
    std::string out;
    // One unconvertible byte puts the whole text through this loop, so even its valid double-byte
    // characters come out as escapes. The loop variable is unsigned because a negative char would
    // print as FFFFFF82 where 82 is meant.
    for (unsigned char c : text.bytes()) {
      if (c >= 0x20 && c < 0x7F) {
        out.push_back(static_cast<char>(c));
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
    return out;
  }
}

void TField::CheckDataSet() const {
  if (!data_set_) DatabaseError(FormatMessage(SDataSetMissing, {DisplayName()}));
}

}  // namespace platform
