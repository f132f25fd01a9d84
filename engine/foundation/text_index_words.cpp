#include "engine/foundation/text_index_words.h"

#include <algorithm>

#include "engine/foundation/collation.h"

namespace kura {
namespace {

constexpr const char* kDefaultStopWords[] = {
    "A",  "AN", "AND", "BE",  "FOR",  "HOW", "IN",   "IS",   "IT",    "OF",  "ON",
    "OR", "THAT", "THE", "THIS", "TO", "WAS", "WHAT", "WHEN", "WHICH", "WHY", "WILL"};

void DeliverWord(std::string& word, TLanguageStringList& words) {
  if (word.empty()) return;
  int index = 0;
  if (words.Find(word, index)) {
    words.SetObject(index, std::min(kMaxTextIndexWordCount, words.Objects(index) + 1));
  } else {
    words.Insert(index, word, 1);
  }
  word.clear();
}

}  // namespace

TCharSet DefaultSpaceChars() {
  TCharSet set;
  for (int c = 1; c <= 32; ++c) set.Include(static_cast<unsigned char>(c));
  for (unsigned char c : std::string_view("*+,-./:;<=>\\`")) set.Include(c);
  return set;
}

TCharSet DefaultIncludeChars() {
  TCharSet set;
  for (int c = '0'; c <= '9'; ++c) set.Include(static_cast<unsigned char>(c));
  for (int c = 'A'; c <= 'Z'; ++c) set.Include(static_cast<unsigned char>(c));
  for (int c = 'a'; c <= 'z'; ++c) set.Include(static_cast<unsigned char>(c));
  set.Include('_');
  for (int c = 128; c <= 254; ++c) set.Include(static_cast<unsigned char>(c));
  return set;
}

void GetDefaultTextIndexParams(TLanguageStringList& stop_words, TCharSet& space_chars,
                               TCharSet& include_chars) {
  stop_words.SetCapacity(std::size(kDefaultStopWords));
  for (const char* word : kDefaultStopWords) stop_words.Add(word);
  space_chars = DefaultSpaceChars();
  include_chars = DefaultIncludeChars();
}

std::string CharSetToString(const TCharSet& set) {
  std::string text;
  for (int c = 1; c <= 255; ++c) {
    if (set.Contains(static_cast<unsigned char>(c))) text += static_cast<char>(c);
  }
  return text;
}

TCharSet StringToCharSet(std::string_view text) {
  TCharSet set;
  for (unsigned char c : text) set.Include(c);
  return set;
}

void SplitTextIndexWords(std::string_view text, TLanguageStringList& words,
                         const TCharSet& space_chars, const TCharSet& include_chars,
                         bool allow_wildcard) {
  words.Clear();
  std::string word;
  bool full = false;  // a character did not fit: the rest of the word is dropped
  for (std::size_t pos = 0; pos < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    std::size_t length =
        IsLanguageLeadByte(words.LanguageId, c) && pos + 1 < text.size() ? 2 : 1;
    bool wildcard = allow_wildcard && c == '*';
    if (space_chars.Contains(c) && !wildcard) {
      DeliverWord(word, words);
      full = false;
    } else if (include_chars.Contains(c) || wildcard) {
      if (!full && word.size() + length <= kMaxTextIndexWordLength) {
        word.append(text.substr(pos, length));
      } else {
        full = true;
      }
    }
    pos += length;
  }
  DeliverWord(word, words);
}

}  // namespace kura
