/*
 * Compares and case-folds text by one of two routes, chosen by the language id. The ANSI Standard
 * language works on bytes, with folding that knows CP932 double-byte characters; other languages
 * go to the platform's locale functions with a locale id built from language and sort id. Locale
 * failures are turned into an engine error in one place per operation, so callers see only an
 * order or an exception.
 */
#include "engine/foundation/collation.h"

#include <cstring>
#include <string>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/language_list.h"
#include "platform/os/cp932.h"
#include "platform/os/locale_compare.h"

namespace kura {
namespace {

// String sort treats hyphens and apostrophes like other symbols instead of giving them less
// weight, and nonspacing marks are ignored. Both character and text comparisons use these flags,
// so they follow the same rules.
constexpr std::uint32_t kCompareFlags = platform::SORT_STRINGSORT | platform::NORM_IGNORENONSPACE;

[[noreturn]] void RaiseLanguageDriverError() { RaiseEngineError(KURA_CANNOTLOADLDDRV); }

// Folds the ASCII letters of CP932 text, stepping over double-byte characters
// whole so that their trail bytes stay as they are.
void FoldAsciiCase(char* text, std::size_t size, bool upper) {
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (platform::IsCp932LeadByte(c)) {
      // Skips the trail byte: in 0x83 0x61 the second byte equals 'a' but must not become 'A'. A
      // lead byte at the very end just ends the loop.
      ++i;
    } else if (upper && c >= 'a' && c <= 'z') {
      text[i] = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      text[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
}

void MapCase(std::uint16_t language_id, std::uint16_t sort_id, char* text, bool upper) {
  if (language_id == kAnsiStandardLanguageId) {
    FoldAsciiCase(text, std::strlen(text), upper);
    return;
  }
  std::uint32_t flags = upper ? platform::LCMAP_UPPERCASE : platform::LCMAP_LOWERCASE;
  // The length -1 stands for a NUL-terminated text.
  if (!platform::LCMapString(MakeLocaleID(language_id, sort_id), flags, text, -1)) {
    RaiseLanguageDriverError();
  }
}

// The platform answers 1, 2 or 3 for less, equal or greater and 0 for failure. Subtracting 2 gives
// -1, 0 or 1, so the failure must be caught first or it would pass as -2.
int FromOsResult(int result) {
  if (result == 0) RaiseLanguageDriverError();
  return result - 2;
}

}  // namespace

int CompareBuffers(const void* a, const void* b, std::size_t n, bool reversed) {
  if (a == nullptr) return 1;
  const unsigned char* pa = static_cast<const unsigned char*>(a);
  const unsigned char* pb = static_cast<const unsigned char*>(b);
  // Bytes are compared as unsigned, so those from 128 up sort after ASCII. `b` must hold `n` bytes
  // unless an earlier difference ends the loop.
  for (std::size_t i = 0; i < n; ++i) {
    if (pa[i] != pb[i]) {
      int result = pa[i] > pb[i] ? 1 : -1;
      return reversed ? -result : result;
    }
  }
  return 0;
}

int LocaleCompare(std::uint16_t language_id, std::uint16_t sort_id, const char* a, const char* b,
                  std::size_t length, bool case_insensitive) {
  if (language_id != kAnsiStandardLanguageId) {
    std::uint32_t flags = kCompareFlags | (case_insensitive ? platform::NORM_IGNORECASE : 0);
    // Zero means whole texts for callers, but the platform expects -1 for that.
    int os_length = length == 0 ? -1 : static_cast<int>(length);
    return FromOsResult(platform::CompareString(MakeLocaleID(language_id, sort_id), flags, a,
                                                os_length, b, os_length));
  }
  if (!case_insensitive) {
    // Counting the NUL of `a` makes "ab" sort before "abc": the NUL meets 'c' and is smaller. If
    // `b` is the shorter text, its own NUL ends the comparison.
    std::size_t n = length == 0 ? std::strlen(a) + 1 : length;
    return CompareBuffers(a, b, n, false);
  }
  // Both copies keep their NUL, so the comparison stops inside the shorter.
  std::string upper_a = length == 0 ? std::string(a, std::strlen(a) + 1) : std::string(a, length);
  std::string upper_b = length == 0 ? std::string(b, std::strlen(b) + 1) : std::string(b, length);
  // Folding works on copies, so the caller's texts stay unchanged.
  FoldAsciiCase(upper_a.data(), upper_a.size(), true);
  FoldAsciiCase(upper_b.data(), upper_b.size(), true);
  return CompareBuffers(upper_a.data(), upper_b.data(), upper_a.size(), false);
}

int LocaleCompareChar(std::uint16_t language_id, std::uint16_t sort_id, char a, char b) {
  if (language_id == kAnsiStandardLanguageId) {
    // Plain char may be signed, which would put bytes from 128 up before ASCII.
    unsigned char ua = static_cast<unsigned char>(a);
    unsigned char ub = static_cast<unsigned char>(b);
    return ua < ub ? -1 : (ua > ub ? 1 : 0);
  }
  return FromOsResult(
      platform::CompareString(MakeLocaleID(language_id, sort_id), kCompareFlags, &a, 1, &b, 1));
}

int CompareChar(std::uint16_t language_id, std::uint16_t sort_id, char a, char b) {
  return LocaleCompareChar(language_id, sort_id, a, b);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  // Folding never changes the length, so texts of different sizes cannot match and need no copies.
  if (a.size() != b.size()) return false;
  std::string upper_a(a);
  std::string upper_b(b);
  FoldAsciiCase(upper_a.data(), upper_a.size(), true);
  FoldAsciiCase(upper_b.data(), upper_b.size(), true);
  return upper_a == upper_b;
}

void LocaleUpperCase(std::uint16_t language_id, std::uint16_t sort_id, char* text) {
  MapCase(language_id, sort_id, text, true);
}

void LocaleLowerCase(std::uint16_t language_id, std::uint16_t sort_id, char* text) {
  MapCase(language_id, sort_id, text, false);
}

bool IsLocaleInstalled(std::uint32_t locale_id) { return platform::IsValidLocale(locale_id); }

bool IsLanguageLeadByte(std::uint16_t language_id, unsigned char byte) {
  if (language_id == kAnsiStandardLanguageId) return platform::IsCp932LeadByte(byte);
  // The lead byte ranges depend on the code page, so the language's own page is looked up first.
  return platform::IsCodePageLeadByte(platform::LocaleCodePage(language_id), byte);
}

}  // namespace kura
