/*
 * Converts CP932 text between half and full width, between hiragana and katakana, and between
 * full-width capital and small letters. ConvertCharWidth drives every mode: it walks the bytes,
 * hands each character to HalfToFullChar, FullToHalfChar or ConvertCode, and writes the result
 * while room lasts. The half-width lookup is generated from HalfToFullChar on first use, so a
 * change to the full-width rules carries over to the way back.
 */
#include "app/core/char_width.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

namespace app {
namespace {

constexpr unsigned char kVoicedMark = 0xDE;      // ﾞ
constexpr unsigned char kSemiVoicedMark = 0xDF;  // ﾟ
constexpr std::uint16_t kIdeographicSpace = 0x8140;

// The full-width forms of the ASCII marks. Backslash and tilde follow JIS X
// 0201 Roman (yen sign, overline); the quotes become typographic quotes, as
// JIS X 0208 has no straight ones.
constexpr std::pair<char, std::uint16_t> kAsciiMarks[] = {
    {'!', 0x8149},  {'"', 0x8168}, {'#', 0x8194}, {'$', 0x8190}, {'%', 0x8193}, {'&', 0x8195},
    {'\'', 0x8166}, {'(', 0x8169}, {')', 0x816A}, {'*', 0x8196}, {'+', 0x817B}, {',', 0x8143},
    {'-', 0x817C},  {'.', 0x8144}, {'/', 0x815E}, {':', 0x8146}, {';', 0x8147}, {'<', 0x8183},
    {'=', 0x8181},  {'>', 0x8184}, {'?', 0x8148}, {'@', 0x8197}, {'[', 0x816D}, {'\\', 0x818F},
    {']', 0x816E},  {'^', 0x814F}, {'_', 0x8151}, {'`', 0x8165}, {'{', 0x816F}, {'|', 0x8162},
    {'}', 0x8170},  {'~', 0x8150},
};

// The full-width codes of the half-width katakana 0xA1-0xDF, in their order;
// the sound marks become the spacing marks ゛ and ゜.
const std::array<std::uint16_t, 63>& KanaCodes() {
  static const std::array<std::uint16_t, 63> codes = [] {
    const std::string text = platform::Utf8ToCp932(
        "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
        "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜");
    std::array<std::uint16_t, 63> list{};
    // Each character of the list takes two bytes in CP932, so entry i starts at byte 2 * i. The 63
    // entries match 0xA1 to 0xDF one to one, and HalfToFullChar indexes them by c - 0xA1, so their
    // order must not change.
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = GetCharCode(text, 2 * i);
    return list;
  }();
  return codes;
}

// The way back of HalfToFullChar, taken from it so that the two stay exact
// inverses.
struct HalfWidthForms {
  // Both maps are keyed by the full-width code. A kana value is one byte, or two when a sound mark
  // follows the kana.
  std::unordered_map<std::uint16_t, char> ascii;
  std::unordered_map<std::uint16_t, std::string> kana;
};

const HalfWidthForms& HalfWidth() {
  // Built once, on the first call. HalfToFullChar must not call HalfWidth itself, or this
  // initialization would re-enter.
  static const HalfWidthForms forms = [] {
    HalfWidthForms f;
    for (unsigned c = 0x20; c <= 0x7E; ++c) {
      f.ascii.emplace(HalfToFullChar(static_cast<unsigned char>(c), 0, kAsciiChars).Code,
                      static_cast<char>(c));
    }
    // emplace keeps an entry that is already there, which is why the order of this loop and the
    // next one matters.
    for (unsigned c = 0xA1; c <= 0xDF; ++c) {
      const auto kana = static_cast<unsigned char>(c);
      f.kana.emplace(HalfToFullChar(kana, 0, kKanaChars).Code,
                     std::string(1, static_cast<char>(kana)));
    }
    // Voiced kana after the plain ones, so that no plain kana is taken for one.
    for (unsigned c = 0xA1; c <= 0xDF; ++c) {
      for (unsigned char mark : {kVoicedMark, kSemiVoicedMark}) {
        const HalfToFullStep step = HalfToFullChar(static_cast<unsigned char>(c), mark, kKanaChars);
        // Two bytes are consumed only when the kana and the mark merged. Other pairs return the
        // plain kana again and are skipped.
        if (step.Consumed == 2) {
          f.kana.emplace(step.Code, std::string{static_cast<char>(c), static_cast<char>(mark)});
        }
      }
    }
    return f;
  }();
  return forms;
}

// Code arithmetic of modes 3 to 6.
std::uint16_t ConvertCode(std::uint16_t code, int mode) {
  switch (mode) {
    case kKatakanaToHiraganaMode:
      // 0x7F is no trail byte, so katakana skip from 0x837E to 0x8380 where hiragana run on. That
      // is why the distance grows from 161 to 162.
      if (code >= 0x833F && code <= 0x8396) return code - (code < 0x8380 ? 161 : 162);
      break;
    case kHiraganaToKatakanaMode:
      // The same gap seen from the other side: 0x82DD + 161 gives 0x837E, and 0x82DE + 162 gives
      // 0x8380.
      if (code >= 0x829E && code <= 0x82F1) return code + (code < 0x82DE ? 161 : 162);
      break;
    case kToSmallLettersMode:
      // Full-width capitals and small letters lie 0x21 apart, as 0x8260 (Ａ) and 0x8281 (ａ) do.
      if (code >= 0x825F && code <= 0x8279) return code + 0x21;
      break;
    case kToCapitalLettersMode:
      if (code >= 0x8280 && code <= 0x829A) return code - 0x21;
      break;
  }
  return code;
}

}  // namespace

bool IsSjisLeadByte(unsigned char byte) { return platform::IsCp932LeadByte(byte); }

bool IsSjisTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// `pos` must lie inside the text. A lead byte at the end, or one without a valid trail byte, is
// returned alone, so a result of 256 or more means that two bytes were read.
std::uint16_t GetCharCode(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (IsSjisLeadByte(byte) && pos + 1 < text.size()) {
    const auto trail = static_cast<unsigned char>(text[pos + 1]);
    if (IsSjisTrailByte(trail)) return static_cast<std::uint16_t>(byte << 8 | trail);
  }
  return byte;
}

// Returns the number of bytes written, at most `room`. With room for one byte, a double-byte code
// leaves just its lead byte.
std::size_t PutCharCode(char* out, std::uint16_t code, std::size_t room) {
  if (room < 1) return 0;
  if (code < 256) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  out[0] = static_cast<char>(code >> 8);
  if (room < 2) return 1;
  out[1] = static_cast<char>(code & 0xFF);
  return 2;
}

// `next` is looked at only to join a sound mark to its kana; Consumed tells the caller how far to
// advance. A byte outside the chosen classes comes back unchanged.
HalfToFullStep HalfToFullChar(unsigned char c, unsigned char next, int classes) {
  if (c >= 0x20 && c <= 0x7E && classes != kKanaChars) {
    // Digits and capitals share one offset and small letters need one more: '0' (0x30) gives
    // 0x824F, 'A' gives 0x8260 and 'a' gives 0x8281.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
      return {static_cast<std::uint16_t>(c + 0x821F), 1};
    if (c >= 'a' && c <= 'z') return {static_cast<std::uint16_t>(c + 0x8220), 1};
    if (c == ' ') return {kIdeographicSpace, 1};
    for (const auto& [mark, code] : kAsciiMarks) {
      if (mark == static_cast<char>(c)) return {code, 1};
    }
  }
  if (c >= 0xA1 && c <= 0xDF && classes != kAsciiChars) {
    const std::uint16_t code = KanaCodes()[c - 0xA1];
    const bool ka_to_to = c >= 0xB6 && c <= 0xC4;  // ｶ-ﾄ
    const bool ha_to_ho = c >= 0xCA && c <= 0xCE;  // ﾊ-ﾎ
    // The voiced form follows its plain kana directly and the semi-voiced one comes after that: ハ
    // 0x836E, バ 0x836F, パ 0x8370. After other kana the mark is left to be converted as a character
    // of its own.
    if (next == kVoicedMark && (ka_to_to || ha_to_ho))
      return {static_cast<std::uint16_t>(code + 1), 2};
    if (next == kSemiVoicedMark && ha_to_ho) return {static_cast<std::uint16_t>(code + 2), 2};
    return {code, 1};
  }
  return {c, 1};
}

FullToHalfStep FullToHalfChar(std::uint16_t code, int classes) {
  if (code < 256) return {{static_cast<char>(code), 0}, 1, false};
  if (classes != kKanaChars) {
    const auto& ascii = HalfWidth().ascii;
    if (auto it = ascii.find(code); it != ascii.end()) return {{it->second, 0}, 1, true};
  }
  if (classes != kAsciiChars) {
    const auto& kana = HalfWidth().kana;
    if (auto it = kana.find(code); it != kana.end()) {
      const std::string& half = it->second;
      // ガ, for instance, becomes the two bytes ｶ and ﾞ, so a half-width form can be as long as the
      // full-width one.
      return {{half[0], half.size() > 1 ? half[1] : '\0'}, static_cast<int>(half.size()), true};
    }
  }
  return {{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}, 2, false};
}

Cp932String ConvertCharWidth(const Cp932String& text, std::size_t capacity, int classes, int mode) {
  // A zero capacity or a mode outside the known range gives an empty text, not the input.
  if (capacity == 0 || mode < kToFullWidthMode || mode > kToCapitalLettersMode) return {};
  std::string_view in = text.bytes();
  in = in.substr(0, in.find('\0'));
  // No mode writes more than two bytes a byte read.
  std::size_t room = std::min(capacity, 2 * in.size());
  std::string buffer(room + 1, '\0');
  char* out = buffer.data();
  // Ends when the input or the room runs out. No step writes more than `room`, so `out` stays
  // inside the buffer.
  for (std::size_t i = 0; i < in.size() && room > 0;) {
    std::size_t written = 0;
    if (mode == kToFullWidthMode) {
      const auto c = static_cast<unsigned char>(in[i]);
      const auto next = static_cast<unsigned char>(i + 1 < in.size() ? in[i + 1] : 0);
      if (IsSjisLeadByte(c) && IsSjisTrailByte(next)) {
        // A double-byte character is copied; a cut at the room keeps its lead.
        written = PutCharCode(out, GetCharCode(in, i), room);
        i += 2;
      } else {
        const HalfToFullStep step = HalfToFullChar(c, next, classes);
        written = PutCharCode(out, step.Code, room);
        i += step.Consumed;
      }
    } else {
      const std::uint16_t code = GetCharCode(in, i);
      if (mode == kToHalfWidthMode) {
        const FullToHalfStep step = FullToHalfChar(code, classes);
        out[written++] = step.Bytes[0];
        // With one byte of room left, the second byte is dropped, so a voiced kana loses its mark.
        if (step.Length == 2 && room >= 2) out[written++] = step.Bytes[1];
      } else {
        written = PutCharCode(out, ConvertCode(code, mode), room);
      }
      // Advances by what was read, not by what was written: Ａ takes two bytes of input but yields
      // one.
      i += code >= 256 ? 2 : 1;
    }
    out += written;
    room -= written;
  }
  buffer.resize(static_cast<std::size_t>(out - buffer.data()));
  return Cp932String(std::move(buffer));
}

Cp932String ToFullWidth(const Cp932String& text, int classes) {
  // Doubling the size leaves room for a text made up wholly of single-byte characters.
  return ConvertCharWidth(text, 2 * text.size(), classes, kToFullWidthMode);
}

Cp932String ToHalfWidth(const Cp932String& text, int classes) {
  // The input's size is enough, since a double-byte character yields at most two bytes.
  return ConvertCharWidth(text, text.size(), classes, kToHalfWidthMode);
}

Cp932String HiraganaToKatakana(const Cp932String& text) {
  return ConvertCharWidth(text, text.size(), kAllChars, kHiraganaToKatakanaMode);
}

}  // namespace app
