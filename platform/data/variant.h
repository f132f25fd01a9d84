#pragma once
// The value type of key values, lookup results, field values and parameters:
// unassigned, Null, or one typed value, or an array of values (several key
// fields). Text is CP932 only; a UTF-8 literal cannot become a value.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <variant>
#include <vector>

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace platform {

// A value that cannot be converted to the type asked for.
class EVariantError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TVarNull {
  friend bool operator==(TVarNull, TVarNull) { return true; }
};
// Currency: a 64-bit count of ten-thousandths.
struct TVarCurrency {
  std::int64_t value = 0;
  friend bool operator==(TVarCurrency, TVarCurrency) = default;
};
struct TVarDateTime {
  TDateTime value = 0;
  friend bool operator==(TVarDateTime, TVarDateTime) = default;
};
using TBytes = std::vector<std::uint8_t>;

// Currency values are 64-bit counts of ten-thousandths.
using TCurrency = std::int64_t;
inline constexpr TCurrency kCurrencyScale = 10000;

enum class TVarType { Empty, Null, Boolean, Integer, Float, Currency, DateTime, String, Bytes, Array };

class TVariant {
 public:
  using Array = std::vector<TVariant>;

  TVariant() = default;
  TVariant(bool value) : value_(value) {}
  TVariant(int value) : value_(static_cast<std::int64_t>(value)) {}
  TVariant(std::int64_t value) : value_(value) {}
  TVariant(double value) : value_(value) {}
  TVariant(TVarCurrency value) : value_(value) {}
  TVariant(TVarDateTime value) : value_(value) {}
  TVariant(Cp932String value) : value_(std::move(value)) {}
  TVariant(TBytes value) : value_(std::move(value)) {}
  TVariant(Array values) : value_(std::move(values)) {}
  TVariant(TVarNull value) : value_(value) {}
  TVariant(const char*) = delete;

  static TVariant Null() { return TVariant(TVarNull{}); }
  static TVariant ArrayOf(std::initializer_list<TVariant> values) { return TVariant(Array(values)); }

  TVarType Type() const { return static_cast<TVarType>(value_.index()); }
  bool IsEmpty() const { return Type() == TVarType::Empty; }
  bool IsNull() const { return Type() == TVarType::Null; }
  // Empty or Null: no value.
  bool IsBlank() const { return IsEmpty() || IsNull(); }
  bool IsArray() const { return Type() == TVarType::Array; }

  // Conversions; EVariantError when the value has no such form.
  bool AsBoolean() const;
  std::int64_t AsInt64() const;
  double AsDouble() const;
  std::int64_t AsCurrency() const;  // ten-thousandths
  TDateTime AsDateTime() const;
  Cp932String AsString() const;
  const TBytes& AsBytes() const;
  const Array& AsArray() const;

  friend bool operator==(const TVariant&, const TVariant&) = default;

 private:
  std::variant<std::monostate, TVarNull, bool, std::int64_t, double, TVarCurrency, TVarDateTime,
               Cp932String, TBytes, Array>
      value_;
};

}  // namespace platform
