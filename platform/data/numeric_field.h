#pragma once
// Number fields: integers of every width, floats, currency and BCD, with
// their display and edit formats and value ranges.

#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"

namespace platform {

class TNumericField : public TField {
 public:
  using TField::TField;
  // Formats of number_format.h; empty shows the plain number.
  Cp932String DisplayFormat;
  Cp932String EditFormat;

 protected:
  Cp932String GetText(bool display) const override;
  // The value under a format (for GetText).
  virtual Cp932String FormatValue(const Cp932String& format) const = 0;
  [[noreturn]] void RangeError(std::string_view value, std::string_view min,
                               std::string_view max) const;
  // An empty text clears the field (false); any other is read with `parse`
  // or refused with `message` (the text and the field's name).
  template <typename T, typename Parse>
  bool ReadText(const Cp932String& text, Parse parse, std::string_view message, T& value) {
    if (text.empty()) {
      Clear();
      return false;
    }
    if (!parse(text.bytes(), value))
      DatabaseError(FormatMessage(message, {MessageText(text), DisplayName()}));
    return true;
  }
};

// Integer fields: ftSmallint (16 bits), ftWord (unsigned 16), ftInteger and
// ftAutoInc (32), ftLargeint (64). MinValue and MaxValue narrow the range
// when either is not 0.
class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(TFieldType type = ftInteger) : TNumericField(type, 0) {}
  std::int64_t MinValue = 0;
  std::int64_t MaxValue = 0;

 protected:
  bool GetAsBoolean() const override { return GetAsLargeInt() != 0; }
  void DoSetAsBoolean(bool value) override { DoSetAsLargeInt(value ? 1 : 0); }
  std::int64_t GetAsLargeInt() const override;
  void DoSetAsLargeInt(std::int64_t value) override;
  double GetAsFloat() const override { return static_cast<double>(GetAsLargeInt()); }
  void DoSetAsFloat(double value) override;
  TCurrency GetAsCurrency() const override;
  void DoSetAsCurrency(TCurrency value) override;
  Cp932String GetAsString() const override;
  void DoSetAsString(const Cp932String& value) override;
  TVariant GetAsVariant() const override { return TVariant(GetAsLargeInt()); }
  Cp932String FormatValue(const Cp932String& format) const override;

 private:
  void Range(std::int64_t& min, std::int64_t& max) const;
};

class TSmallintField : public TIntegerField {
 public:
  TSmallintField() : TIntegerField(ftSmallint) {}
};
class TWordField : public TIntegerField {
 public:
  TWordField() : TIntegerField(ftWord) {}
};
class TAutoIncField : public TIntegerField {
 public:
  TAutoIncField() : TIntegerField(ftAutoInc) {}
};
class TLargeintField : public TIntegerField {
 public:
  TLargeintField() : TIntegerField(ftLargeint) {}
};

// Float fields (ftFloat, ftCurrency). A currency field shows its value with
// thousands separators and no decimals unless a format says otherwise.
// MinValue and MaxValue check when either is not 0.
class TFloatField : public TNumericField {
 public:
  explicit TFloatField(TFieldType type = ftFloat) : TNumericField(type, 0) {}
  bool Currency() const { return DataType() == ftCurrency; }
  double MinValue = 0;
  double MaxValue = 0;

 protected:
  bool GetAsBoolean() const override { return GetAsFloat() != 0; }
  std::int64_t GetAsLargeInt() const override;
  void DoSetAsLargeInt(std::int64_t value) override { DoSetAsFloat(static_cast<double>(value)); }
  double GetAsFloat() const override;
  void DoSetAsFloat(double value) override;
  TCurrency GetAsCurrency() const override;
  void DoSetAsCurrency(TCurrency value) override;
  Cp932String GetAsString() const override;
  void DoSetAsString(const Cp932String& value) override;
  TVariant GetAsVariant() const override { return TVariant(GetAsFloat()); }
  Cp932String FormatValue(const Cp932String& format) const override;
};

class TCurrencyField : public TFloatField {
 public:
  TCurrencyField() : TFloatField(ftCurrency) {}
};

// BCD fields hold a currency value (ten-thousandths); Size is the number of
// decimals. MinValue and MaxValue check when either is not 0.
class TBCDField : public TNumericField {
 public:
  explicit TBCDField(int size = 4) : TNumericField(ftBCD, size) {}
  int Precision = 32;
  TCurrency MinValue = 0;
  TCurrency MaxValue = 0;

 protected:
  bool GetAsBoolean() const override { return GetAsCurrency() != 0; }
  std::int64_t GetAsLargeInt() const override;
  void DoSetAsLargeInt(std::int64_t value) override;
  double GetAsFloat() const override;
  void DoSetAsFloat(double value) override;
  TCurrency GetAsCurrency() const override;
  void DoSetAsCurrency(TCurrency value) override;
  Cp932String GetAsString() const override;
  void DoSetAsString(const Cp932String& value) override;
  TVariant GetAsVariant() const override { return TVariant(TVarCurrency{GetAsCurrency()}); }
  Cp932String FormatValue(const Cp932String& format) const override;
};

}  // namespace platform
