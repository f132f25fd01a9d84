#pragma once
// Text fields: CP932 bytes of at most Size bytes.

#include "platform/data/field.h"

namespace platform {

class TStringField : public TField {
 public:
  explicit TStringField(int size = 20, TFieldType type = ftString) : TField(type, size) {}

 protected:
  bool GetAsBoolean() const override;
  void DoSetAsBoolean(bool value) override;
  std::int64_t GetAsLargeInt() const override;
  void DoSetAsLargeInt(std::int64_t value) override;
  double GetAsFloat() const override;
  void DoSetAsFloat(double value) override;
  TDateTime GetAsDateTime() const override;
  void DoSetAsDateTime(TDateTime value) override;
  Cp932String GetAsString() const override;
  // A longer text is cut to Size bytes at a character boundary.
  void DoSetAsString(const Cp932String& value) override;
  TVariant GetAsVariant() const override { return GetAsString(); }
};

}  // namespace platform
