#pragma once
// Boolean fields, shown and read through DisplayValues ("True;False").

#include "platform/data/field.h"

namespace platform {

class TBooleanField : public TField {
 public:
  TBooleanField() : TField(ftBoolean, 0) {}
  // The texts for true and false, separated by ";".
  void SetDisplayValues(const Cp932String& values);
  const Cp932String& DisplayValues() const { return display_values_; }

 protected:
  bool GetAsBoolean() const override;
  void DoSetAsBoolean(bool value) override;
  std::int64_t GetAsLargeInt() const override { return GetAsBoolean() ? 1 : 0; }
  void DoSetAsLargeInt(std::int64_t value) override { DoSetAsBoolean(value != 0); }
  Cp932String GetAsString() const override;
  // Either display text (without regard to ASCII case) or its first letter.
  void DoSetAsString(const Cp932String& value) override;
  TVariant GetAsVariant() const override { return TVariant(GetAsBoolean()); }

 private:
  Cp932String display_values_{std::string("True;False")};
  std::string true_text_ = "True";
  std::string false_text_ = "False";
};

}  // namespace platform
