#pragma once
// Width conversion of CP932 text: half-width ASCII and katakana to their
// full-width forms and back (a half-width kana and a following sound mark
// make one voiced full-width kana), katakana to hiragana and back, and the
// case of full-width letters. Texts end at their first NUL byte.
//
// The byte ranges here are fixed, not taken from any code page: a lead byte
// followed by a trail byte is one double-byte character, code lead x 256 +
// trail; every other byte is a character of its own.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// Character classes of the width converters.
inline constexpr int kAsciiChars = 1;  // ASCII only
inline constexpr int kKanaChars = 2;   // katakana and kana punctuation only
inline constexpr int kAllChars = 3;    // both (any other value too)

// Conversion modes of ConvertCharWidth.
inline constexpr int kToFullWidthMode = 1;
inline constexpr int kToHalfWidthMode = 2;
inline constexpr int kKatakanaToHiraganaMode = 3;
inline constexpr int kHiraganaToKatakanaMode = 4;
inline constexpr int kToSmallLettersMode = 5;
inline constexpr int kToCapitalLettersMode = 6;

// 0x81-0x9F or 0xE0-0xFC.
bool IsSjisLeadByte(unsigned char byte);
// 0x40-0x7E or 0x80-0xFC.
bool IsSjisTrailByte(unsigned char byte);

// The code of the character at byte `pos` of `text` (pos < text.size()): a
// double-byte code when a lead byte is followed by a trail byte, else the
// byte.
std::uint16_t GetCharCode(std::string_view text, std::size_t pos);

// Writes `code` at `out`: two bytes, high first, for a code of 256 or more
// when `room` allows two, otherwise one (the high byte of a double-byte
// code, as a copy cut at the end of the room would leave); nothing when
// `room` is 0. Returns the bytes written.
std::size_t PutCharCode(char* out, std::uint16_t code, std::size_t room);

struct HalfToFullStep {
  std::uint16_t Code;
  int Consumed;  // 1, or 2 when a sound mark was composed into the kana
};
// One step of the half-width to full-width conversion: byte `c`, the byte
// `next` after it (0 at the end).
HalfToFullStep HalfToFullChar(unsigned char c, unsigned char next, int classes);

struct FullToHalfStep {
  char Bytes[2];
  int Length;      // 1 or 2
  bool Converted;  // false when the character stays as it was
};
// One step of the full-width to half-width conversion; a voiced kana becomes
// its kana and the sound mark.
FullToHalfStep FullToHalfChar(std::uint16_t code, int classes);

// Runs conversion `mode` on `text` into at most `capacity` bytes; empty for
// capacity 0 or an unknown mode.
Cp932String ConvertCharWidth(const Cp932String& text, std::size_t capacity, int classes, int mode);

Cp932String ToFullWidth(const Cp932String& text, int classes);
Cp932String ToHalfWidth(const Cp932String& text, int classes);
Cp932String HiraganaToKatakana(const Cp932String& text);

}  // namespace app
