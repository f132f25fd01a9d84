/*
 * Cuts text into words by looking up each character's first byte in two byte sets, and counts the
 * words in a sorted list whose objects are the counts. A space byte ends the word, an include byte
 * extends it, and a byte in neither set disappears without ending it. The default stop words come
 * from a cache of ready-made lists, one per language, sort order and list kind.
 */
#include "engine/foundation/text_index_words.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "engine/foundation/collation.h"

namespace kura {
namespace {

constexpr const char* kDefaultStopWords[] = {
    "A",  "AN", "AND", "BE",  "FOR",  "HOW", "IN",   "IS",   "IT",    "OF",  "ON",
    "OR", "THAT", "THE", "THIS", "TO", "WAS", "WHAT", "WHEN", "WHICH", "WHY", "WILL"};

void DeliverWord(std::string& word, TLanguageStringList& words) {
  // Runs of spaces and a text ending in a space arrive here with nothing collected.
  if (word.empty()) return;
  int index = 0;
  // Find also sets index when the word is missing; Insert then uses it as the place that keeps the
  // list sorted.
  if (words.Find(word, index)) {
    words.SetObject(index, std::min(kMaxTextIndexWordCount, words.Objects(index) + 1));
  } else {
    words.Insert(index, word, 1);
  }
  word.clear();
}

void AddDefaultStopWords(TLanguageStringList& stop_words) {
  stop_words.SetCapacity(stop_words.Count() + std::size(kDefaultStopWords));
  for (const char* word : kDefaultStopWords) stop_words.Add(word);
}

// The default words added to an empty list like `list`. A sorted list costs
// about a hundred locale comparisons to build, and every table object and
// every SQL result table starts from one: each language, sort order and
// list kind builds it once.
TLanguageStringList DefaultStopWordsAsIn(const TLanguageStringList& list) {
  using TKind = std::tuple<std::uint16_t, std::uint16_t, bool, TDuplicates>;
  static std::mutex mutex;
  static std::map<TKind, TLanguageStringList> built;
  const TKind kind{list.LanguageId, list.SortId, list.Sorted(), list.Duplicates()};
  const std::lock_guard<std::mutex> lock(mutex);
  auto found = built.find(kind);
  if (found == built.end()) {
    // The list's settings are in place before the words are added, so sorting and duplicate
    // handling apply to each of them.
    TLanguageStringList words(list.LanguageId, list.SortId);
    words.SetSorted(list.Sorted());
    words.SetDuplicates(list.Duplicates());
    AddDefaultStopWords(words);
    found = built.emplace(kind, std::move(words)).first;
  }
  // The copy is made before the lock is released, so callers can change their list without
  // touching the cached one.
  return found->second;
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
  // An empty list takes a copy from the cache; one with words keeps them and has the defaults
  // added.
  if (stop_words.Count() == 0) {
    stop_words = DefaultStopWordsAsIn(stop_words);
  } else {
    AddDefaultStopWords(stop_words);
  }
  space_chars = DefaultSpaceChars();
  include_chars = DefaultIncludeChars();
}

std::string CharSetToString(const TCharSet& set) {
  std::string text;
  // The counter is an int because an unsigned char would wrap at 255 and never end the loop. Byte
  // 0 is not written.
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
    // A lead byte that ends the text counts as one byte, so pos never passes the end.
    std::size_t length =
        IsLanguageLeadByte(words.LanguageId, c) && pos + 1 < text.size() ? 2 : 1;
    bool wildcard = allow_wildcard && c == '*';
    // Spaces are tested first, so a byte in both sets ends the word. The wildcard is exempt: "AB*"
    // stays one word when allowed, though "*" is a default space.
    if (space_chars.Contains(c) && !wildcard) {
      DeliverWord(word, words);
      full = false;
    } else if (include_chars.Contains(c) || wildcard) {
      // A double-byte character is kept whole or not at all. After 59 bytes it would make 61, so
      // it is dropped, and full keeps a later single byte from slipping into the last place.
      if (!full && word.size() + length <= kMaxTextIndexWordLength) {
        word.append(text.substr(pos, length));
      } else {
        full = true;
      }
    }
    // A character in neither set is just stepped over: with the default sets "DON'T" becomes
    // "DONT".
    pos += length;
  }
  // The last word has no space after it to deliver it.
  DeliverWord(word, words);
}

}  // namespace kura
