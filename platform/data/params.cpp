/*
 * Turns SQL with named markers into SQL with "?" and holds the typed values for it. ParseSQL scans
 * the text once and adds one parameter per marker in text order, so a parameter's index matches
 * its question mark. Values are then set by name or copied from an earlier list with AssignValues.
 * To hand a value over, a caller sizes a buffer with GetDataSize and lets GetData fill it.
 */
#include "platform/data/params.h"

#include <cstring>

#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/field_names.h"

namespace platform {

namespace {

// A value of any other kind, such as null, gives ftUnknown, so a later SetValue can still settle
// the type.
TFieldType TypeOfValue(const TVariant& value) {
  switch (value.Type()) {
    case TVarType::Boolean: return ftBoolean;
    case TVarType::Integer: return ftInteger;
    case TVarType::Float: return ftFloat;
    case TVarType::Currency: return ftCurrency;
    case TVarType::DateTime: return ftDateTime;
    case TVarType::String: return ftString;
    case TVarType::Bytes: return ftBlob;
    default: return ftUnknown;
  }
}

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string NameText(const std::string& cp932) {
  try {
    return Cp932ToUtf8(cp932);
  } catch (const std::exception&) {
    return cp932;
  }
}

}  // namespace

void TParam::Set(TFieldType type, TVariant value) {
  DataType = type;
  value_ = std::move(value);
  Bound = true;
}

void TParam::SetValue(const TVariant& value) {
  // A known type stays: after SetAsInteger, a text given here is still written by GetData as a
  // 32-bit integer.
  if (DataType == ftUnknown) DataType = TypeOfValue(value);
  value_ = value;
  Bound = true;
}

void TParam::Clear() {
  value_ = TVariant::Null();
  // Null set on purpose counts as assigned, so AssignValues copies it too.
  Bound = true;
}

TBytes TParam::AsBytes() const {
  if (IsNull()) return {};
  if (value_.Type() == TVarType::Bytes) return value_.AsBytes();
  const std::string text = value_.AsString().bytes();
  return TBytes(text.begin(), text.end());
}

void TParam::AssignField(const TField& field) {
  DataType = field.DataType() == ftAutoInc ? ftInteger : field.DataType();
  value_ = field.Value();
  Bound = true;
}

int TParam::GetDataSize() const {
  if (IsNull()) return 0;
  // One byte more for the NUL that GetData copies; a text of 4 bytes needs 5.
  if (DataType == ftString || DataType == ftFixedChar)
    return static_cast<int>(value_.AsString().size()) + 1;
  return FieldTypeDataSize(DataType, static_cast<int>(AsBytes().size()));
}

// Does no length check: the buffer must hold GetDataSize() bytes. A null value leaves it
// untouched, so the caller has to test IsNull itself.
void TParam::GetData(void* buffer) const {
  if (IsNull()) return;
  // The argument's type sets how many bytes are written, so the casts below fix each buffer's
  // width. Copying bytes also works for an unaligned buffer.
  auto put = [buffer](const auto& v) { std::memcpy(buffer, &v, sizeof v); };
  switch (DataType) {
    case ftString: case ftFixedChar: {
      const std::string text = value_.AsString().bytes();
      std::memcpy(buffer, text.c_str(), text.size() + 1);
      break;
    }
    case ftSmallint: put(static_cast<std::int16_t>(value_.AsInt64())); break;
    case ftWord: case ftBoolean:
      put(static_cast<std::uint16_t>(DataType == ftBoolean ? (value_.AsBoolean() ? 1 : 0)
                                                           : value_.AsInt64()));
      break;
    case ftInteger: case ftAutoInc: put(static_cast<std::int32_t>(value_.AsInt64())); break;
    case ftLargeint: put(value_.AsInt64()); break;
    case ftFloat: case ftCurrency: put(value_.AsDouble()); break;
    case ftBCD: put(value_.AsCurrency()); break;
    case ftDate: {
      std::int32_t days = 0;
      TryDateTimeToDayCount(value_.AsDateTime(), days);
      put(days);
      break;
    }
    case ftTime: put(DateTimeToMSecsOfDay(value_.AsDateTime())); break;
    case ftDateTime: {
      double msecs = 0;
      TryDateTimeToMSecs(value_.AsDateTime(), msecs);
      put(msecs);
      break;
    }
    case ftBytes: case ftVarBytes: {
      TBytes bytes = AsBytes();
      std::memcpy(buffer, bytes.data(), bytes.size());
      break;
    }
    default:
      break;
  }
}

TParam& TParams::CreateParam(TFieldType type, std::string name, TParamType param_type) {
  // Each parameter is allocated on its own, so references handed out stay valid while the list
  // grows, until Clear.
  params_.push_back(std::make_unique<TParam>(std::move(name), param_type));
  params_.back()->DataType = type;
  return *params_.back();
}

TParam* TParams::FindParam(std::string_view name) {
  for (auto& param : params_)
    if (SameName(param->Name, name)) return param.get();
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) {
  TParam* param = FindParam(name);
  if (!param) DatabaseError(FormatMessage(SParameterNotFound, {name}));
  return *param;
}

void TParams::AssignValues(const TParams& source) {
  for (const auto& from : source.params_) {
    if (TParam* to = FindParam(from->Name)) {
      // The type goes first so that SetValue keeps it instead of deriving one from the value. An
      // unbound source passes on its type alone.
      to->DataType = from->DataType;
      if (from->Bound) to->SetValue(from->Value());
    }
  }
}

Cp932String TParams::ParseSQL(const Cp932String& sql, bool create) {
  if (create) Clear();
  const std::string& text = sql.bytes();
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Must come before the other tests: the second byte of a double-byte character can equal an
    // ASCII sign. "ー" is 0x81 0x5B, and 0x5B alone is "[", which would open a quoted name.
    if (IsCp932LeadByte(c) && i + 1 < text.size()) {
      out.append(text, i, 2);
      i += 2;
    } else if (c == '\'' || c == '"' || c == '[') {
      // A quoted text or name runs to its closing quote; doubled quotes are
      // two quoted runs in a row.
      char close = c == '[' ? ']' : static_cast<char>(c);
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != close) j += IsCp932LeadByte(text[j]) ? 2 : 1;
      // With no closing quote the run takes the rest of the text, and the limit keeps j from
      // passing the end.
      j = std::min(j + 1, text.size());
      out.append(text, i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      std::size_t end = text.find("*/", i + 2);
      std::size_t j = end == std::string::npos ? text.size() : end + 2;
      out.append(text, i, j - i);
      i = j;
    } else if (c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
      // Tested before markers and skips both colons, so "a::b" gives "a:b" and b is not taken as a
      // name.
      out.push_back(':');
      i += 2;
    } else if (c == ':' && i + 1 < text.size() &&
               (text[i + 1] == '"' || IsNameByte(text[i + 1]) ||
                IsCp932LeadByte(static_cast<unsigned char>(text[i + 1])))) {
      std::size_t j = i + 1;
      std::string name;
      if (text[j] == '"') {
        // A plain byte search is enough, as a CP932 second byte is never below 0x40 and so cannot
        // be a quote.
        std::size_t end = text.find('"', j + 1);
        if (end == std::string::npos) end = text.size();
        name = text.substr(j + 1, end - j - 1);
        j = std::min(end + 1, text.size());
      } else {
        while (j < text.size()) {
          unsigned char b = static_cast<unsigned char>(text[j]);
          if (IsCp932LeadByte(b) && j + 1 < text.size()) j += 2;
          else if (IsNameByte(b)) ++j;
          else break;
        }
        name = text.substr(i + 1, j - i - 1);
      }
      // A repeated name adds another parameter, keeping one per "?". Without `create` the text is
      // converted the same way and the list is left alone.
      if (create) CreateParam(ftUnknown, NameText(name), ptInput);
      out.push_back('?');
      i = j;
    } else {
      out.push_back(static_cast<char>(c));
      ++i;
    }
  }
  return Cp932String(out);
}

}  // namespace platform
