/*
 * Converts a variant's held value to the type a caller asks for. Each method switches on the held
 * type, the numeric ones sharing AsDouble for types without an exact path of their own. A
 * combination that has no conversion, or a value that does not parse or fit, ends in Fail, which
 * throws EVariantError.
 */
#include "platform/data/variant.h"

#include <cmath>

#include "platform/data/number_format.h"

namespace platform {

namespace {
// Being noreturn, it can end a switch branch without a return value.
[[noreturn]] void Fail(const char* what) {
  throw EVariantError(std::string("value cannot be converted to ") + what);
}
}  // namespace

// Text is not interpreted here: even "True" raises.
bool TVariant::AsBoolean() const {
  switch (Type()) {
    case TVarType::Boolean: return std::get<bool>(value_);
    case TVarType::Integer: return std::get<std::int64_t>(value_) != 0;
    case TVarType::Float: return std::get<double>(value_) != 0;
    case TVarType::Currency: return std::get<TVarCurrency>(value_).value != 0;
    default: Fail("Boolean");
  }
}

std::int64_t TVariant::AsInt64() const {
  switch (Type()) {
    case TVarType::Boolean: return std::get<bool>(value_) ? 1 : 0;
    case TVarType::Integer: return std::get<std::int64_t>(value_);
    case TVarType::Float:
    case TVarType::Currency:
    case TVarType::DateTime: {
      // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
      double v = std::round(AsDouble());
      // The bounds are -2^63 and 2^63, the upper one excluded because it no longer fits. Written
      // as a negation so that NaN, for which both comparisons are false, fails as well.
      if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18)) Fail("integer");
      return static_cast<std::int64_t>(v);
    }
    case TVarType::String: {
      std::int64_t v;
      if (!TryTextToInt64(std::get<Cp932String>(value_).bytes(), v)) Fail("integer");
      return v;
    }
    default: Fail("integer");
  }
}

double TVariant::AsDouble() const {
  switch (Type()) {
    case TVarType::Boolean: return std::get<bool>(value_) ? 1 : 0;
    // Integers beyond 2^53 may lose their last digits here.
    case TVarType::Integer: return static_cast<double>(std::get<std::int64_t>(value_));
    case TVarType::Float: return std::get<double>(value_);
    case TVarType::Currency:
      return static_cast<double>(std::get<TVarCurrency>(value_).value) / static_cast<double>(kCurrencyScale);
    case TVarType::DateTime: return std::get<TVarDateTime>(value_).value;
    case TVarType::String: {
      double v;
      if (!TryTextToFloat(std::get<Cp932String>(value_).bytes(), v)) Fail("number");
      return v;
    }
    default: Fail("number");
  }
}

std::int64_t TVariant::AsCurrency() const {
  if (Type() == TVarType::Currency) return std::get<TVarCurrency>(value_).value;
  // Integers are scaled without a detour through double, so large ones stay exact: 12 becomes
  // 120000.
  if (Type() == TVarType::Integer) {
    std::int64_t v = std::get<std::int64_t>(value_);
    // Checked before multiplying, as signed overflow is undefined; the largest integer accepted is
    // 922337203685477.
    if (v > INT64_MAX / 10000 || v < INT64_MIN / 10000) Fail("currency");
    return v * 10000;
  }
  // The remaining types, text included, are scaled as doubles and rounded to the nearest unit.
  double v = std::round(AsDouble() * static_cast<double>(kCurrencyScale));
  if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18)) Fail("currency");
  return static_cast<std::int64_t>(v);
}

TDateTime TVariant::AsDateTime() const {
  // Text is parsed as a date or time first, since AsDouble would expect a number in it.
  if (Type() == TVarType::String) {
    TDateTime v;
    const std::string& text = std::get<Cp932String>(value_).bytes();
    if (TryTextToDateTime(text, v) || TryTextToTime(text, v)) return v;
    Fail("date-time");
  }
  // Refused explicitly, because AsDouble would turn true into the date-time 1.
  if (Type() == TVarType::Boolean) Fail("date-time");
  return AsDouble();
}

Cp932String TVariant::AsString() const {
  switch (Type()) {
    case TVarType::Boolean: return Cp932String(std::get<bool>(value_) ? "True" : "False");
    case TVarType::Integer: return Cp932String(std::to_string(std::get<std::int64_t>(value_)));
    case TVarType::Float: return Cp932String(FloatToText(std::get<double>(value_)));
    case TVarType::Currency: return Cp932String(FloatToText(AsDouble()));
    case TVarType::DateTime:
      return Cp932String(FormatDateTime("c", std::get<TVarDateTime>(value_).value));
    case TVarType::String: return std::get<Cp932String>(value_);
    case TVarType::Bytes: {
      const TBytes& b = std::get<TBytes>(value_);
      // The bytes are taken over unchanged as the text's CP932 bytes.
      return Cp932String(std::string(b.begin(), b.end()));
    }
    default: Fail("string");
  }
}

// Bytes and arrays are handed out by reference without conversion, valid only while the variant
// keeps that value.
const TBytes& TVariant::AsBytes() const {
  if (Type() != TVarType::Bytes) Fail("bytes");
  return std::get<TBytes>(value_);
}

const TVariant::Array& TVariant::AsArray() const {
  if (Type() != TVarType::Array) Fail("array");
  return std::get<Array>(value_);
}

}  // namespace platform
