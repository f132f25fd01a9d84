#pragma once
// Named, typed parameter values of SQL texts, and the parser that turns
// ":name" markers into "?".

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/field_type.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace platform {

class TField;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam {
 public:
  TParam() = default;
  TParam(std::string name, TParamType type) : Name(std::move(name)), ParamType(type) {}

  std::string Name;
  TParamType ParamType = ptUnknown;
  // ftUnknown until a value or a type is given.
  TFieldType DataType = ftUnknown;
  // True once a value was assigned (a master's field then leaves it alone).
  bool Bound = false;

  const TVariant& Value() const { return value_; }
  // Takes the value's type unless the parameter has one.
  void SetValue(const TVariant& value);
  bool IsNull() const { return value_.IsBlank(); }
  // Null, keeping the type.
  void Clear();

  // Each setter gives the parameter its type.
  void SetAsString(const Cp932String& value) { Set(ftString, TVariant(value)); }
  void SetAsMemo(const Cp932String& value) { Set(ftMemo, TVariant(value)); }
  void SetAsBlob(const TBytes& value) { Set(ftBlob, TVariant(value)); }
  void SetAsSmallInt(int value) { Set(ftSmallint, TVariant(value)); }
  void SetAsWord(int value) { Set(ftWord, TVariant(value)); }
  void SetAsInteger(std::int32_t value) { Set(ftInteger, TVariant(static_cast<std::int64_t>(value))); }
  void SetAsLargeInt(std::int64_t value) { Set(ftLargeint, TVariant(value)); }
  void SetAsFloat(double value) { Set(ftFloat, TVariant(value)); }
  void SetAsCurrency(TCurrency value) { Set(ftCurrency, TVariant(TVarCurrency{value})); }
  void SetAsBCD(TCurrency value) { Set(ftBCD, TVariant(TVarCurrency{value})); }
  void SetAsBoolean(bool value) { Set(ftBoolean, TVariant(value)); }
  void SetAsDate(TDateTime value) { Set(ftDate, TVariant(TVarDateTime{value})); }
  void SetAsTime(TDateTime value) { Set(ftTime, TVariant(TVarDateTime{value})); }
  void SetAsDateTime(TDateTime value) { Set(ftDateTime, TVariant(TVarDateTime{value})); }

  Cp932String AsString() const { return IsNull() ? Cp932String() : value_.AsString(); }
  std::int64_t AsLargeInt() const { return IsNull() ? 0 : value_.AsInt64(); }
  double AsFloat() const { return IsNull() ? 0 : value_.AsDouble(); }
  TCurrency AsCurrency() const { return IsNull() ? 0 : value_.AsCurrency(); }
  TDateTime AsDateTime() const { return IsNull() ? 0 : value_.AsDateTime(); }
  bool AsBoolean() const { return !IsNull() && value_.AsBoolean(); }
  // The bytes of a text or BLOB value.
  TBytes AsBytes() const;

  // Type and value of a field.
  void AssignField(const TField& field);
  // The bytes GetData writes: the field buffer forms of field_type.h (a
  // string with its NUL); 0 for a null value and for BLOB kinds.
  int GetDataSize() const;
  void GetData(void* buffer) const;

 private:
  void Set(TFieldType type, TVariant value);
  TVariant value_;
};

class TParams {
 public:
  int Count() const { return static_cast<int>(params_.size()); }
  TParam& operator[](int index) { return *params_[index]; }
  const TParam& operator[](int index) const { return *params_[index]; }
  TParam& CreateParam(TFieldType type, std::string name, TParamType param_type);
  TParam* FindParam(std::string_view name);
  // "パラメータ '%s' が見つかりません" when none.
  TParam& ParamByName(std::string_view name);
  void Clear() { params_.clear(); }
  // Copies type and value of every like-named parameter of `source`.
  void AssignValues(const TParams& source);

  // Replaces each ":name" marker outside quotes and comments by "?", adding
  // a parameter per marker when `create` is set; "::" stands for ":". A
  // name is letters, digits, "_" and double-byte characters, or any text in
  // double quotes after the colon. Names are UTF-8; an undecodable name
  // keeps its bytes.
  Cp932String ParseSQL(const Cp932String& sql, bool create);

 private:
  std::vector<std::unique_ptr<TParam>> params_;
};

}  // namespace platform
