#pragma once
// The base of every field: one column of a dataset, with its value read and
// written through the dataset's record buffers in the forms of field_type.h.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/data/data_types.h"
#include "platform/data/field_type.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace platform {

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField& sender)>;

class TField {
 public:
  TField(TFieldType type, int size);
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  // Identity and layout.
  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(std::string name);
  TFieldType DataType() const { return data_type_; }
  TFieldKind FieldKind() const { return field_kind_; }
  void SetFieldKind(TFieldKind kind);
  bool Calculated() const { return field_kind_ == fkCalculated; }
  bool Lookup() const { return field_kind_ == fkLookup; }
  int Size() const { return size_; }
  void SetSize(int size);
  // Bytes of the value buffer.
  int DataSize() const { return FieldTypeDataSize(data_type_, size_); }
  // The field number in the dataset's record (from 1); 0 for calculated and
  // lookup fields.
  int FieldNo() const { return field_no_; }
  void SetFieldNo(int field_no) { field_no_ = field_no; }
  // Offset of the has-value byte in the calculated-field area.
  int Offset() const { return offset_; }
  void SetOffset(int offset) { offset_ = offset; }
  TDataSet* DataSet() const { return data_set_; }
  int Index() const;

  // Presentation and rules.
  std::string DisplayLabel() const { return display_label_.empty() ? field_name_ : display_label_; }
  void SetDisplayLabel(std::string label) { display_label_ = std::move(label); }
  // The name messages use.
  std::string DisplayName() const { return DisplayLabel(); }
  const std::string& Origin() const { return origin_; }
  void SetOrigin(std::string origin) { origin_ = std::move(origin); }
  bool Required() const { return required_; }
  void SetRequired(bool required) { required_ = required; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool IsIndexField() const;

  // Lookup definition: this dataset's KeyFields matched against
  // LookupKeyFields of LookupDataSet give LookupResultField.
  TDataSet* LookupDataSet = nullptr;
  std::string KeyFields;
  std::string LookupKeyFields;
  std::string LookupResultField;

  // Called with the new value visible through the field, before it is
  // stored; raise (or Abort) to refuse it.
  TFieldNotifyEvent OnValidate;
  // Called after the value changed.
  TFieldNotifyEvent OnChange;

  // Values.
  bool IsNull() const { return !GetData(nullptr); }
  void Clear() { SetData(nullptr); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool value) { DoSetAsBoolean(value); }
  std::int32_t AsInteger() const;
  void SetAsInteger(std::int32_t value) { DoSetAsLargeInt(value); }
  std::int64_t AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(std::int64_t value) { DoSetAsLargeInt(value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double value) { DoSetAsFloat(value); }
  TCurrency AsCurrency() const { return GetAsCurrency(); }
  void SetAsCurrency(TCurrency value) { DoSetAsCurrency(value); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime value) { DoSetAsDateTime(value); }
  Cp932String AsString() const { return GetAsString(); }
  void SetAsString(const Cp932String& value) { DoSetAsString(value); }
  TBytes AsBytes() const { return GetAsBytes(); }
  void SetAsBytes(const TBytes& value) { DoSetAsBytes(value); }
  // Null when the field is blank.
  TVariant Value() const;
  // Empty or Null clears the field.
  void SetValue(const TVariant& value);
  // The text to show (display format) and the text to edit (edit format).
  Cp932String DisplayText() const { return GetText(true); }
  Cp932String Text() const { return GetText(false); }
  void SetText(const Cp932String& text) { DoSetAsString(text); }
  // The value before the edit, and the value being posted.
  TVariant OldValue() const;
  TVariant NewValue() const;

  // The buffer protocol. GetData gives false for a blank value; `buffer` may
  // be null to ask only that. SetData with null clears.
  bool GetData(void* buffer) const;
  void SetData(const void* buffer);
  // Runs OnValidate with `buffer` as the field's value meanwhile.
  void Validate(const void* buffer);
  // Asks the controls to focus this field.
  void FocusControl();
  // Called by the dataset after the value changed.
  void Change();
  // Releases what the field holds for an unposted value (BLOB handles).
  virtual void FreeBuffers() {}

 protected:
  virtual bool GetAsBoolean() const;
  virtual void DoSetAsBoolean(bool value);
  virtual std::int64_t GetAsLargeInt() const;
  virtual void DoSetAsLargeInt(std::int64_t value);
  virtual double GetAsFloat() const;
  virtual void DoSetAsFloat(double value);
  virtual TCurrency GetAsCurrency() const;
  virtual void DoSetAsCurrency(TCurrency value);
  virtual TDateTime GetAsDateTime() const;
  virtual void DoSetAsDateTime(TDateTime value);
  virtual Cp932String GetAsString() const;
  virtual void DoSetAsString(const Cp932String& value);
  virtual TBytes GetAsBytes() const;
  virtual void DoSetAsBytes(const TBytes& value);
  virtual TVariant GetAsVariant() const;
  virtual Cp932String GetText(bool display) const { (void)display; return GetAsString(); }

  [[noreturn]] void AccessError(std::string_view type_name) const;
  // The text for messages: UTF-8 of CP932 bytes, escapes for what is not.
  static std::string MessageText(const Cp932String& text);
  void CheckDataSet() const;

 private:
  friend class TDataSet;
  friend class TFields;

  TFieldType data_type_;
  TFieldKind field_kind_ = fkData;
  int size_;
  std::string field_name_;
  int field_no_ = 0;
  int offset_ = 0;
  TDataSet* data_set_ = nullptr;
  std::string display_label_;
  std::string origin_;
  bool required_ = false;
  bool read_only_ = false;
  bool visible_ = true;
  bool validating_ = false;
  const void* validate_buffer_ = nullptr;
};

}  // namespace platform
