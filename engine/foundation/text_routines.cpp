/*
 * Searches, cuts, trims and replaces CP932 texts and compares lists of them. A byte can be told to
 * be a lead or a trail byte only by reading from a known boundary, so the boundary walks start at
 * offset 0 and move on by CharLength. FindAtBoundary is the common search: splitting, positions,
 * counting and replacing are loops or single calls around it. It works with 0-based offsets and
 * npos, which the position functions turn into 1-based results with 0 for absent.
 */
#include "engine/foundation/text_routines.h"

#include <cstring>

#include "engine/foundation/collation.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

// `pos` must be below the size and on a character boundary. A lead byte at the very end counts as
// one byte, so a walk never steps past the end.
std::size_t CharLength(std::string_view text, std::size_t pos) {
  return platform::IsCp932LeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()
             ? 2
             : 1;
}

}  // namespace

// The walk starts at 0 even for a later `from`, because `from` may fall inside a double-byte
// character and only the walk can tell. A call therefore costs time in proportion to the offset it
// reaches. Adding the sizes instead of subtracting them avoids an unsigned wrap when `part` is
// longer than `text`.
std::size_t FindAtBoundary(std::string_view text, std::string_view part, std::size_t from) {
  // An empty part would match everywhere, and callers that move on by its size would loop without
  // end.
  if (part.empty()) return std::string_view::npos;
  for (std::size_t pos = 0; pos + part.size() <= text.size(); pos += CharLength(text, pos)) {
    if (pos >= from && text.compare(pos, part.size(), part) == 0) return pos;
  }
  return std::string_view::npos;
}

void StringToWordList(std::string_view text, TLanguageStringList& list) {
  list.Clear();
  // Without this return the loop would add one empty piece for an empty text.
  if (text.empty()) return;
  std::size_t start = 0;
  for (;;) {
    std::size_t blank = text.find(' ', start);  // a blank is never a trail byte
    // For the last piece `blank` is npos; the difference is then a huge count, which substr limits
    // to the rest of the text. A blank at the end thus yields a final empty piece.
    list.Add(text.substr(start, blank - start));
    if (blank == std::string_view::npos) break;
    start = blank + 1;
  }
}

void SplitFirst(std::string& text, char separator, std::string& head) {
  std::size_t pos = FindAtBoundary(text, std::string_view(&separator, 1));
  if (pos == std::string::npos) {
    head = text;
    text.clear();
    return;
  }
  // The head must be copied before the erase removes it. `head` and `text` have to be different
  // strings.
  head = text.substr(0, pos);
  text.erase(0, pos + 1);
}

std::string PadLeft(std::string_view text, std::size_t width, char fill) {
  std::string result(text);
  // The comparison also keeps the unsigned difference from wrapping; a text already wide enough is
  // returned uncut.
  if (result.size() < width) result.insert(0, width - result.size(), fill);
  return result;
}

std::string LeftChars(std::string_view text, std::size_t n) { return platform::Cp932Cut(text, n); }

std::string RightChars(std::string_view text, std::size_t n) {
  if (n >= text.size()) return std::string(text);
  // `start` may fall inside a character, so the walk goes on to the first boundary at or after it.
  // With six bytes in three characters and n = 3, start is 3, pos runs 0, 2, 4, and two bytes are
  // returned.
  std::size_t start = text.size() - n;
  std::size_t pos = 0;
  while (pos < start) pos += CharLength(text, pos);
  return std::string(text.substr(pos));
}

// Moving on by one byte instead of the part's size also finds overlapping occurrences: "aa" in
// "aaaa" is met at 0, 1 and 2, which gives 3.
std::size_t LastPos(std::string_view part, std::string_view text) {
  std::size_t last = std::string_view::npos;
  for (std::size_t pos = FindAtBoundary(text, part); pos != std::string_view::npos;
       pos = FindAtBoundary(text, part, pos + 1)) {
    last = pos;
  }
  return last == std::string_view::npos ? 0 : last + 1;
}

void TrimCharLeft(char* text, char c) {
  if (platform::IsCp932LeadByte(static_cast<unsigned char>(c))) return;
  std::size_t size = std::strlen(text);
  std::size_t start = 0;
  while (start < size && text[start] == c) ++start;
  // The ranges may overlap, hence memmove; the + 1 carries the closing NUL along.
  std::memmove(text, text + start, size - start + 1);
}

void TrimCharRight(char* text, char c) {
  if (platform::IsCp932LeadByte(static_cast<unsigned char>(c))) return;
  std::string_view view(text);
  // `keep` is the end of the last character that is not `c`. The walk runs forward because a byte
  // looked at from the end could be a trail byte: in 83 5C 5C the first 5C belongs to the
  // character, so keep becomes 2 and only the last byte goes.
  std::size_t keep = 0;
  for (std::size_t pos = 0; pos < view.size();) {
    std::size_t length = CharLength(view, pos);
    if (length > 1 || view[pos] != c) keep = pos + length;
    pos += length;
  }
  text[keep] = '\0';
}

// The result is a view into `text` and lives no longer than its bytes. A `character` that holds
// more than one character never equals a single step, so nothing is trimmed then.
std::string_view TrimCharacterLeft(std::string_view text, std::string_view character) {
  if (character.empty()) return text;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t length = CharLength(text, start);
    if (text.substr(start, length) != character) break;
    start += length;
  }
  return text.substr(start);
}

std::string_view TrimCharacterRight(std::string_view text, std::string_view character) {
  if (character.empty()) return text;
  // Stays 0 when the whole text is one run, which gives an empty view.
  std::size_t keep = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharLength(text, pos);
    if (text.substr(pos, length) != character) keep = pos + length;
    pos += length;
  }
  return text.substr(0, keep);
}

void TrimChar(char* text, char c) {
  TrimCharLeft(text, c);
  TrimCharRight(text, c);
}

std::size_t PCharPos(std::string_view part, std::string_view text) {
  std::size_t pos = FindAtBoundary(text, part);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

// Moving on by the part's size keeps matches apart: "aa" in "aaaa" counts 2, though LastPos
// reports a start at 3.
std::size_t PCharCount(std::string_view part, std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = FindAtBoundary(text, part); pos != std::string_view::npos;
       pos = FindAtBoundary(text, part, pos + part.size())) {
    ++count;
  }
  return count;
}

std::size_t ReplacedLength(std::string_view old_part, std::string_view new_part,
                           std::string_view text) {
  std::size_t count = PCharCount(old_part, text);
  // The sizes are unsigned, so the addition comes first: "ab" to "x" in "abcab" gives 5 + 2 - 4 =
  // 3.
  return text.size() + count * new_part.size() - count * old_part.size();
}

std::string PCharReplace(std::string_view old_part, std::string_view new_part,
                         std::string_view text) {
  if (old_part == new_part || old_part.empty()) return std::string(text);
  std::string result;
  result.reserve(ReplacedLength(old_part, new_part, text));
  // End of the last match in the original text. The search reads only that text, never the result,
  // so "a" to "aa" does not meet its own output.
  std::size_t copied = 0;
  for (std::size_t pos = FindAtBoundary(text, old_part); pos != std::string_view::npos;
       pos = FindAtBoundary(text, old_part, pos + old_part.size())) {
    result.append(text.substr(copied, pos - copied));
    result.append(new_part);
    copied = pos + old_part.size();
  }
  result.append(text.substr(copied));
  return result;
}

std::string RemoveLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  // Going byte by byte is enough here, as CR and LF lie below 0x40, where CP932 trail bytes begin.
  for (char c : text) {
    if (c != '\r' && c != '\n') result += c;
  }
  return result;
}

void CollapseDoubledQuotes(char quote, std::string& text) {
  auto is_quote = [quote](char c) {
    if (quote == '"' || quote == '\'') return c == quote;
    return c == '"' || c == '\'';
  };
  // After a merge the scan jumps over both quotes, so the one that stays is not paired again. Four
  // quotes: i = 4 erases one, i = 2 erases another, and two remain. Stopping below 2 keeps text[i
  // - 2] in range.
  for (std::size_t i = text.size(); i >= 2;) {
    if (is_quote(text[i - 1]) && text[i - 2] == text[i - 1]) {
      text.erase(i - 1, 1);
      i -= 2;
    } else {
      i -= 1;
    }
  }
}

bool SameStringLists(std::uint16_t language_id, std::uint16_t sort_id,
                     const TLanguageStringList* a, const TLanguageStringList* b) {
  // With at least one pointer null, comparing the pointers gives true only when both are.
  if (a == nullptr || b == nullptr) return a == b;
  if (a->Count() != b->Count()) return false;
  // Items are compared by position, so the same words in another order make the lists differ. The
  // equal counts checked above keep the index valid in both.
  for (int i = 0; i < a->Count(); ++i) {
    if (LocaleCompare(language_id, sort_id, a->Strings(i).c_str(), b->Strings(i).c_str(), 0,
                      true) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace kura
