/*
 * Turns byte texts into UTF-16 through ICU converters and lets ICU collate or case-map them. A
 * locale id first becomes a LocaleInfo record, whose code page selects the converter and whose ICU
 * name selects the collator and the case rules. Records, converters and collators are kept in
 * thread-local maps, so the pointers and references passed around here belong to the calling
 * thread and must not outlive it. CompareString decodes both texts whole, while LCMapString goes
 * one character at a time so that it can write back in place.
 */
#include "platform/os/locale_compare.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace platform {
namespace {

// Bytes a code page cannot decode become U+F700 + byte: distinct, stable,
// and outside every range these code pages map to.
constexpr UChar kUndecodableBase = 0xF700;

// `code_page` can be set while `valid` is false: 0x10409 has the code page of English but no such
// sort order. Callers must test `valid` before they use `icu_name`.
struct LocaleInfo {
  bool valid = false;
  unsigned code_page = 0;
  std::string icu_name;
};

struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Splits the id into a primary language (low 10 bits) and a sublanguage (the 6 bits above). 3098
// is 0x0C1A, so primary 0x1A and sub 3, which gives 1251; 2074 is 0x081A with sub 2 and gives
// 1250.
unsigned CodePageOfLanguage(std::uint16_t language_id) {
  unsigned primary = language_id & 0x3FF;
  unsigned sub = language_id >> 10;
  switch (primary) {
    case 0x01: case 0x29: return 1256;                        // Arabic, Farsi
    case 0x02: case 0x19: case 0x22: case 0x23: return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1B: case 0x1C: case 0x24:
      return 1250;  // Czech, Hungarian, Polish, Romanian, Slovak, Albanian, Slovenian
    case 0x1A: return sub == 3 ? 1251 : 1250;  // Serbian (Cyrillic); Croatian, Serbian (Latin)
    case 0x08: return 1253;                    // Greek
    case 0x0D: return 1255;                    // Hebrew
    case 0x11: return 932;                     // Japanese
    case 0x1E: return 874;                     // Thai
    case 0x1F: return 1254;                    // Turkish
    case 0x25: case 0x26: case 0x27: return 1257;  // Estonian, Latvian, Lithuanian
    case 0x2A: return 1258;                        // Vietnamese
    case 0x03: case 0x06: case 0x07: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0F:
    case 0x10: case 0x13: case 0x14: case 0x16: case 0x1D: case 0x21: case 0x2D: case 0x36:
    case 0x38:
      return 1252;  // the Western European languages, Indonesian, Basque, Afrikaans, Faeroese
    default: return 0;
  }
}

LocaleInfo LookUpLocale(std::uint32_t locale) {
  LocaleInfo info;
  std::uint16_t language_id = static_cast<std::uint16_t>(locale & 0xFFFF);
  std::uint32_t sort_id = locale >> 16;
  info.code_page = CodePageOfLanguage(language_id);
  // The sort id has four bits, so an id with anything set above bit 19 is refused. The code page
  // is already stored and stays in the answer.
  if (info.code_page == 0 || sort_id > 0xF) return info;
  char name[ULOC_FULLNAME_CAPACITY];
  UErrorCode error = U_ZERO_ERROR;
  int32_t length = uloc_getLocaleForLCID(locale, name, sizeof name, &error);
  if (U_FAILURE(error) || length <= 0 || length >= static_cast<int32_t>(sizeof name)) return info;
  info.icu_name.assign(name, length);
  // ICU answers a sort id it does not know with the plain language; such a
  // locale does not exist.
  if (sort_id != 0 && info.icu_name.find("collation=") == std::string::npos) return info;
  info.valid = true;
  return info;
}

// Failed lookups are cached too. Map nodes do not move on insertion, so a returned reference
// survives later calls.
const LocaleInfo& Locale(std::uint32_t locale) {
  thread_local std::map<std::uint32_t, LocaleInfo> cache;
  auto it = cache.find(locale);
  if (it == cache.end()) it = cache.emplace(locale, LookUpLocale(locale)).first;
  return it->second;
}

// ICU calls this for bytes it cannot convert, and also on reset, close or clone, when there is
// nothing to replace. Clearing the error tells ICU that the sequence is dealt with; each byte then
// yields one character, such as 0xAA giving U+F7AA.
void ToPrivateUse(const void*, UConverterToUnicodeArgs* args, const char* code_units,
                  int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  for (int32_t i = 0; i < length && U_SUCCESS(*error); ++i) {
    UChar c = static_cast<UChar>(kUndecodableBase + static_cast<unsigned char>(code_units[i]));
    ucnv_cbToUWriteUChars(args, &c, 1, 0, error);
  }
}

// One converter per code page and thread: converters keep state.
UConverter* CodePageConverter(unsigned code_page) {
  thread_local std::map<unsigned, std::unique_ptr<UConverter, ConverterCloser>> cache;
  auto it = cache.find(code_page);
  if (it != cache.end()) return it->second.get();
  std::string name = code_page == 932 ? "windows-31j"
                     : code_page == 874 ? "windows-874"
                                        : "windows-" + std::to_string(code_page);
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.c_str(), &error));
  if (U_FAILURE(error) || !converter) return nullptr;
  ucnv_setToUCallBack(converter.get(), ToPrivateUse, nullptr, nullptr, nullptr, &error);
  // ICU would otherwise write a substitution character for what the code page lacks. Stopping with
  // an error lets LCMapString keep the original bytes.
  ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &error);
  if (U_FAILURE(error)) return nullptr;
  return cache.emplace(code_page, std::move(converter)).first->second.get();
}

UCollator* Collator(std::uint32_t locale, std::uint32_t flags) {
  // The remaining flags do not change the collator; dropping them keeps SORT_STRINGSORT from
  // creating a second entry with the same settings.
  flags &= NORM_IGNORECASE | NORM_IGNORENONSPACE;
  thread_local std::map<std::pair<std::uint32_t, std::uint32_t>,
                        std::unique_ptr<UCollator, CollatorCloser>> cache;
  auto key = std::make_pair(locale, flags);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode error = U_ZERO_ERROR;
  std::unique_ptr<UCollator, CollatorCloser> collator(
      ucol_open(Locale(locale).icu_name.c_str(), &error));
  if (U_FAILURE(error) || !collator) return nullptr;
  bool ignore_case = (flags & NORM_IGNORECASE) != 0;
  bool ignore_accents = (flags & NORM_IGNORENONSPACE) != 0;
  // Accents are secondary differences and case tertiary ones; a case level
  // keeps case significant while accents are ignored.
  UCollationStrength strength = ignore_accents ? UCOL_PRIMARY
                                : ignore_case  ? UCOL_SECONDARY
                                               : UCOL_TERTIARY;
  ucol_setStrength(collator.get(), strength);
  ucol_setAttribute(collator.get(), UCOL_CASE_LEVEL,
                    ignore_accents && !ignore_case ? UCOL_ON : UCOL_OFF, &error);
  // Gives punctuation a weight of its own instead of skipping it, so "co-op" sorts before "coop"
  // even at primary strength.
  ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &error);
  if (U_FAILURE(error)) return nullptr;
  return cache.emplace(key, std::move(collator)).first->second.get();
}

// The extra unit leaves room for the NUL, also for an empty text. On overflow ICU returns the full
// length needed, so the next pass has a buffer that fits. ucnv_toUChars resets the converter
// first, so no state leaks in from an earlier text.
bool Decode(UConverter* converter, const char* text, int length, std::u16string& out) {
  out.resize(static_cast<std::size_t>(length) + 1);
  for (;;) {
    UErrorCode error = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()), text,
                              length, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(n) + 1);
      continue;
    }
    if (U_FAILURE(error)) return false;
    out.resize(static_cast<std::size_t>(n));
    return true;
  }
}

bool HasUndecodable(std::u16string_view text) {
  for (char16_t c : text) {
    if (c >= kUndecodableBase && c <= kUndecodableBase + 0xFF) return true;
  }
  return false;
}

// Any negative length, not just -1, means up to the NUL.
int TextLength(const char* text, int length) {
  return length < 0 ? static_cast<int>(std::strlen(text)) : length;
}

}  // namespace

bool IsValidLocale(std::uint32_t locale) {
  const LocaleInfo& info = Locale(locale);
  return info.valid && CodePageConverter(info.code_page) != nullptr;
}

unsigned LocaleCodePage(std::uint32_t locale) { return Locale(locale).code_page; }

// The bytes 0xA0 to 0xDF between the two ranges stand alone; the half-width katakana are among
// them.
bool IsCodePageLeadByte(unsigned code_page, unsigned char byte) {
  return code_page == 932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

int CompareString(std::uint32_t locale, std::uint32_t flags, const char* a, int a_length,
                  const char* b, int b_length) {
  if (a == nullptr || b == nullptr) return 0;
  const LocaleInfo& info = Locale(locale);
  if (!info.valid) return 0;
  UConverter* converter = CodePageConverter(info.code_page);
  UCollator* collator = Collator(locale, flags);
  if (converter == nullptr || collator == nullptr) return 0;
  std::u16string wide_a;
  std::u16string wide_b;
  if (!Decode(converter, a, TextLength(a, a_length), wide_a) ||
      !Decode(converter, b, TextLength(b, b_length), wide_b)) {
    return 0;
  }
  UCollationResult result =
      ucol_strcoll(collator, wide_a.data(), static_cast<int32_t>(wide_a.size()), wide_b.data(),
                   static_cast<int32_t>(wide_b.size()));
  // ICU answers -1, 0 or 1; adding 2 gives CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN and
  // leaves 0 free for failure.
  return static_cast<int>(result) + 2;
}

bool LCMapString(std::uint32_t locale, std::uint32_t flags, char* text, int length) {
  bool upper = (flags & LCMAP_UPPERCASE) != 0;
  bool lower = (flags & LCMAP_LOWERCASE) != 0;
  // Equal means that neither direction or both were asked for; either way the call is refused.
  if (text == nullptr || upper == lower) return false;
  const LocaleInfo& info = Locale(locale);
  if (!info.valid) return false;
  UConverter* converter = CodePageConverter(info.code_page);
  if (converter == nullptr) return false;
  int size = TextLength(text, length);
  std::u16string wide;
  UChar mapped[8];
  char encoded[8];
  for (int pos = 0; pos < size;) {
    // A trail byte can look like an ASCII letter: 越 is 0x89 0x7A, and 0x7A alone is 'z'. Taking
    // both bytes together keeps it from being mapped. A lead byte at the very end has no partner
    // and counts as one byte.
    int char_length =
        IsCodePageLeadByte(info.code_page, static_cast<unsigned char>(text[pos])) && pos + 1 < size
            ? 2
            : 1;
    if (Decode(converter, text + pos, char_length, wide) && !wide.empty() &&
        !HasUndecodable(wide)) {
      UErrorCode error = U_ZERO_ERROR;
      int32_t mapped_length =
          upper ? u_strToUpper(mapped, 8, wide.data(), static_cast<int32_t>(wide.size()),
                               info.icu_name.c_str(), &error)
                : u_strToLower(mapped, 8, wide.data(), static_cast<int32_t>(wide.size()),
                               info.icu_name.c_str(), &error);
      if (U_SUCCESS(error) && mapped_length <= 8 &&
          std::u16string_view(mapped, mapped_length) != wide) {
        int32_t encoded_length =
            ucnv_fromUChars(converter, encoded, sizeof encoded, mapped, mapped_length, &error);
        // Only a result of the same size may overwrite the text. In windows-1252 the byte 0xDF
        // maps to "SS", two bytes against one, so it stays.
        if (U_SUCCESS(error) && encoded_length == char_length) {
          std::memcpy(text + pos, encoded, static_cast<std::size_t>(char_length));
        }
      }
    }
    // Characters left unchanged are passed over too, so a true result does not mean that something
    // was mapped.
    pos += char_length;
  }
  return true;
}

}  // namespace platform
