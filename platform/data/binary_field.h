#pragma once
// Fixed-size byte fields (ftBytes, ftVarBytes): Size bytes.

#include "platform/data/field.h"

namespace platform {

class TBinaryField : public TField {
 public:
  TBinaryField(TFieldType type, int size) : TField(type, size) {}

 protected:
  TBytes GetAsBytes() const override;
  // Shorter values are padded with zero bytes; longer ones are refused.
  void DoSetAsBytes(const TBytes& value) override;
  Cp932String GetAsString() const override;
  void DoSetAsString(const Cp932String& value) override;
  TVariant GetAsVariant() const override { return TVariant(GetAsBytes()); }
};

class TBytesField : public TBinaryField {
 public:
  explicit TBytesField(int size = 16) : TBinaryField(ftBytes, size) {}
};

class TVarBytesField : public TBinaryField {
 public:
  explicit TVarBytesField(int size = 16) : TBinaryField(ftVarBytes, size) {}
};

}  // namespace platform
