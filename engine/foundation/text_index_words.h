#pragma once
// What counts as a word for a table's full-text index: the space and include
// character sets stored with the table, the default stop words, and the
// routine that cuts a text into counted words.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/language_string_list.h"

namespace kura {

// A set of byte values: bit n of byte n / 8 stands for the value n.
struct TCharSet {
  std::array<std::uint8_t, 32> Bits{};

  bool Contains(unsigned char c) const { return (Bits[c / 8] >> (c % 8)) & 1; }
  void Include(unsigned char c) { Bits[c / 8] = static_cast<std::uint8_t>(Bits[c / 8] | (1 << (c % 8))); }
  friend bool operator==(const TCharSet&, const TCharSet&) = default;
};

// The longest word kept, in bytes; longer runs keep their first characters.
inline constexpr std::size_t kMaxTextIndexWordLength = 60;
// Occurrence counts stop here.
inline constexpr std::intptr_t kMaxTextIndexWordCount = 65535;

// Bytes 1 to 32 and * + , - . / : ; < = > \ `.
TCharSet DefaultSpaceChars();
// Digits, letters, the underscore and bytes 128 to 254.
TCharSet DefaultIncludeChars();

// Fills the stop-word list with the 22 default stop words and returns the
// two default sets.
void GetDefaultTextIndexParams(TLanguageStringList& stop_words, TCharSet& space_chars,
                               TCharSet& include_chars);

// The stored form: every member byte from 1 to 255 in ascending order.
std::string CharSetToString(const TCharSet& set);
// The set of the text's bytes.
TCharSet StringToCharSet(std::string_view text);

// Clears `words` and fills it with the distinct words of `text`, each with
// its occurrence count (at most 65535) as its object. `words` is a sorted
// list; words it finds equal count as one. A double-byte character of the
// list's language is one character: its lead byte decides whether it ends,
// joins or is dropped from a word, and its trail byte is never looked at.
// With `allow_wildcard` a "*" joins words instead of ending them.
void SplitTextIndexWords(std::string_view text, TLanguageStringList& words,
                         const TCharSet& space_chars, const TCharSet& include_chars,
                         bool allow_wildcard);

}  // namespace kura
