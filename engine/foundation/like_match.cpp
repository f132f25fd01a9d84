/*
 * Walks text and pattern side by side, one character at a time, and on a mismatch goes back to the
 * latest "%" and lets it take one more character. The positions t and p move by whole characters,
 * so a trail byte is never compared on its own.
 */
#include "engine/foundation/like_match.h"

#include <cstring>
#include <string_view>

#include "engine/foundation/collation.h"

namespace kura {
namespace {

std::size_t LikeCharLength(std::uint16_t language_id, std::string_view text, std::size_t pos) {
  // A lead byte that ends the text counts as one byte, so a position never passes the end.
  return IsLanguageLeadByte(language_id, static_cast<unsigned char>(text[pos])) &&
                 pos + 1 < text.size()
             ? 2
             : 1;
}

bool SameChar(std::uint16_t language_id, std::uint16_t sort_id, std::string_view a,
              std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() == 1) return CompareChar(language_id, sort_id, a[0], b[0]) == 0;
  if (language_id == 0) return a == b;
  // The views are not NUL-terminated at the character's end, so the length bounds the comparison.
  return LocaleCompare(language_id, sort_id, a.data(), b.data(), a.size(), false) == 0;
}

}  // namespace

bool MatchLike(std::uint16_t language_id, std::uint16_t sort_id, const char* text,
               const char* pattern) {
  std::string_view t_text(text, std::strlen(text));
  std::string_view p_text(pattern, std::strlen(pattern));
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t saved_t = 0;
  std::size_t saved_p = 0;
  bool pending = false;
  for (;;) {
    // A lone "%" left in the pattern takes whatever remains, even nothing. This has to come before
    // the end-of-text test, which would treat it as a mismatch.
    if (LocaleCompare(language_id, sort_id, pattern + p, "%", 0, false) == 0) return true;
    bool mismatch = false;
    if (t == t_text.size()) {
      if (p == p_text.size()) return true;
      mismatch = true;
    } else if (p == p_text.size()) {
      mismatch = true;
    } else if (p_text[p] == '%') {
      saved_p = p;
      saved_t = t;
      pending = true;
      ++p;
    } else if (p_text[p] == '_') {
      t += LikeCharLength(language_id, t_text, t);
      ++p;
    } else {
      std::size_t t_length = LikeCharLength(language_id, t_text, t);
      std::size_t p_length = LikeCharLength(language_id, p_text, p);
      if (SameChar(language_id, sort_id, t_text.substr(t, t_length), p_text.substr(p, p_length))) {
        t += t_length;
        p += p_length;
      } else {
        mismatch = true;
      }
    }
    if (mismatch) {
      if (!pending) return false;
      p = saved_p;
      t = saved_t + LikeCharLength(language_id, t_text, saved_t);
      // The loop meets the "%" again at p and sets pending anew. If the text has run out by then,
      // pending stays false and the match fails, which ends the retries.
      pending = false;
    }
  }
}

}  // namespace kura
