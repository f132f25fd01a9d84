/*
 * Splits text into sorted lists of distinct words and turns each word into a fixed-size index key
 * made from field number, word and record ID. Adding, removing, updating and checking a record's
 * words all build their keys the same way and hand them to the caller's sink, so this code holds
 * no index itself. Searching and counting use no keys: they split both texts and compare the
 * lists. The parameters supply the locale, the stop words and the splitting characters, and must
 * be the same when keys are removed or checked as when they were added.
 */
#include "engine/storage/table/text_index.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/collation.h"
#include "engine/foundation/key_encoding.h"
#include "engine/foundation/field_types.h"

namespace kura {
namespace {

using TKeyWord = std::array<char, kTextIndexKeyWordSize>;

// The word as the key stores it: upper-cased, NUL-padded.
TKeyWord KeyWord(const TTextIndexParams& params, std::string_view word) {
  // The array starts zeroed, which gives the padding; bytes past kMaxTextIndexWordLength are cut
  // off.
  TKeyWord bytes{};
  const std::size_t length = std::min(word.size(), kMaxTextIndexWordLength);
  std::memcpy(bytes.data(), word.data(), length);
  LocaleUpperCase(params.LanguageId(), params.SortId(), bytes.data());
  return bytes;
}

TLanguageStringList SplitWords(const TTextIndexParams& params, std::string_view text,
                               bool allow_wildcard) {
  TLanguageStringList words;
  SplitTextWords(params, text, allow_wildcard, words);
  return words;
}

// Calls `action` with the key of every word of `text` that is not a stop
// word, until it returns false. Returns whether it never did.
template <class Action>
bool ForEachWordKey(const TTextIndexParams& params, std::uint16_t field_number,
                    std::string_view text, std::uint32_t record_id, Action action) {
  // Wildcards are off here, since these are words to be stored, not a search pattern.
  const TLanguageStringList words = SplitWords(params, text, false);
  for (int i = 0; i < words.Count(); ++i) {
    const std::string& word = words.Strings(i);
    if (params.IsStopWord(word)) continue;
    if (!action(BuildTextIndexKey(params, field_number, word, record_id))) return false;
  }
  return true;
}

// A lone "*" counts as well: callers strip the star and are left with the empty prefix, which
// matches every field word.
bool IsPrefixWord(std::string_view word) { return !word.empty() && word.back() == '*'; }

// Visits the field words that begin with `prefix` (compared ignoring case),
// each once, until `visit` returns false.
template <class Visit>
void ForEachPrefixMatch(const TLanguageStringList& field_words, std::string_view prefix,
                        Visit visit) {
  if (prefix.empty()) {
    // Every word begins with the empty prefix.
    for (int i = 0; i < field_words.Count(); ++i) {
      if (!visit(i)) return;
    }
    return;
  }
  int index = 0;
  // The search resumes at index and leaves the match there, so stepping past it visits each word
  // once. With the words car, card, dog and the prefix "car", it visits 0 and 1 and ends at 2.
  while (index < field_words.Count() && field_words.FindPrefix(prefix, index, prefix.size())) {
    if (!visit(index)) return;
    ++index;
  }
}

}  // namespace

TTextIndexParams::TTextIndexParams(std::uint16_t language_id, std::uint16_t sort_id)
    : StopWords(language_id, sort_id) {
  // IsStopWord looks words up with Find, so the list is made sorted before the defaults are loaded
  // into it.
  StopWords.SetSorted(true);
  GetDefaultTextIndexParams(StopWords, SpaceChars, IncludeChars);
}

bool TTextIndexParams::IsStopWord(std::string_view word) const {
  int index = 0;
  return StopWords.Find(word, index);
}

void SplitTextWords(const TTextIndexParams& params, std::string_view text, bool allow_wildcard,
                    TLanguageStringList& words) {
  // The locale is set before any word goes in, because the list's order and its idea of equal
  // words come from that collation. Clearing lets a caller reuse a list without mixing texts.
  words.LanguageId = params.LanguageId();
  words.SortId = params.SortId();
  words.Clear();
  words.SetSorted(true);
  // The words are distinct, so accepting duplicates changes nothing but the
  // searches: they then report the first matching word, which a prefix scan
  // needs to see every word that begins with the prefix.
  words.SetDuplicates(TDuplicates::dupAccept);
  SplitTextIndexWords(text, words, params.SpaceChars, params.IncludeChars, allow_wildcard);
}

TTextIndexKey BuildTextIndexKey(const TTextIndexParams& params, std::uint16_t field_number,
                                std::string_view word, std::uint32_t record_id) {
  // Bytes that no step below writes stay zero, so equal inputs give equal keys. Removal and lookup
  // rely on this: they rebuild the key instead of searching for it.
  TTextIndexKey key{};
  key[0] = 1;
  EncodeWordKey(field_number, key.data() + 1);
  const TKeyWord bytes = KeyWord(params, word);
  std::memcpy(key.data() + kTextIndexKeyWordOffset, bytes.data(), bytes.size());
  // The encoder takes a signed number, so IDs from 2147483648 up are passed as negative ones:
  // 4294967295 goes in as -1.
  EncodeIntegerKey(static_cast<std::int32_t>(record_id), key.data() + kTextIndexKeyRecordIdOffset);
  return key;
}

void AddTextWords(const TTextIndexParams& params, TTextKeySink& sink, std::uint16_t field_number,
                  std::string_view text, std::uint32_t record_number, std::uint32_t record_id) {
  ForEachWordKey(params, field_number, text, record_id, [&](const TTextIndexKey& key) {
    sink.InsertKey(key, record_number);
    return true;
  });
}

// The text must be the one the keys were added for, with the same record ID, since the keys to
// remove are worked out from it.
void RemoveTextWords(const TTextIndexParams& params, TTextKeySink& sink,
                     std::uint16_t field_number, std::string_view text, std::uint32_t record_id) {
  ForEachWordKey(params, field_number, text, record_id, [&](const TTextIndexKey& key) {
    sink.RemoveKey(key);
    return true;
  });
}

// Cancels the words common to both texts, then touches the index only for the rest. Going from
// "red car" to "red bus" leaves red alone, removes the key of car, inserts that of bus and returns
// true.
bool UpdateTextWords(const TTextIndexParams& params, TTextKeySink& sink,
                     std::uint16_t field_number, std::string_view new_text,
                     std::uint32_t record_number, std::uint32_t record_id,
                     std::string_view old_text) {
  TLanguageStringList new_words = SplitWords(params, new_text, false);
  TLanguageStringList old_words = SplitWords(params, old_text, false);

  // A word in both texts keeps its key: the record ID does not change. The
  // collation may find two spellings equal whose keys differ (accents under
  // a locale that ignores them); such a word changes its key.
  for (int i = 0; i < old_words.Count();) {
    int j = 0;
    const std::string& word = old_words.Strings(i);
    if (new_words.Find(word, j) && KeyWord(params, word) == KeyWord(params, new_words.Strings(j))) {
      new_words.Delete(j);
      // Deleted last, as word refers into this list. The next old word then moves into place i, so
      // i advances only when nothing was deleted.
      old_words.Delete(i);
    } else {
      ++i;
    }
  }

  bool changed = false;
  for (int i = 0; i < old_words.Count(); ++i) {
    // Stop words have no keys, so a change in stop words alone leaves the result false.
    if (params.IsStopWord(old_words.Strings(i))) continue;
    // Removals come before insertions: were an old and a new word to give the same key, the other
    // order would delete the new entry.
    sink.RemoveKey(BuildTextIndexKey(params, field_number, old_words.Strings(i), record_id));
    changed = true;
  }
  for (int i = 0; i < new_words.Count(); ++i) {
    if (params.IsStopWord(new_words.Strings(i))) continue;
    sink.InsertKey(BuildTextIndexKey(params, field_number, new_words.Strings(i), record_id),
                   record_number);
    changed = true;
  }
  return changed;
}

// Stops at the first key that does not point to the record. Text that is empty or holds only stop
// words has no keys to check and gives true.
bool TextWordsIndexed(const TTextIndexParams& params, TTextKeySink& sink,
                      std::uint16_t field_number, std::string_view text,
                      std::uint32_t record_number, std::uint32_t record_id) {
  return ForEachWordKey(params, field_number, text, record_id, [&](const TTextIndexKey& key) {
    return sink.KeyPointsToRecord(key, record_number);
  });
}

// Every search word must be found, and the first one missing ends the search. Plain stop words are
// skipped, but a word with a wildcard is not tested against them. A search with no words left to
// check matches any field.
bool TextSearch(const TTextIndexParams& params, std::string_view search_text,
                std::string_view field_text) {
  const TLanguageStringList search_words = SplitWords(params, search_text, true);
  const TLanguageStringList field_words = SplitWords(params, field_text, false);
  for (int i = 0; i < search_words.Count(); ++i) {
    std::string_view word = search_words.Strings(i);
    if (IsPrefixWord(word)) {
      bool found = false;
      ForEachPrefixMatch(field_words, word.substr(0, word.size() - 1), [&](int) {
        found = true;
        // One match is enough, so the scan ends here.
        return false;
      });
      if (!found) return false;
    } else if (!params.IsStopWord(word)) {
      int index = 0;
      if (!field_words.Find(word, index)) return false;
    }
  }
  return true;
}

// Adds up the numbers kept beside the matching field words. Unlike in TextSearch, a missing word
// adds nothing and the rest still count. A field word matched by two search words counts twice:
// with car at 2 and card at 1, "car car*" gives 2 + 3 = 5.
std::uint32_t TextOccurs(const TTextIndexParams& params, std::string_view search_text,
                         std::string_view field_text) {
  const TLanguageStringList search_words = SplitWords(params, search_text, true);
  const TLanguageStringList field_words = SplitWords(params, field_text, false);
  std::uint32_t count = 0;
  for (int i = 0; i < search_words.Count(); ++i) {
    std::string_view word = search_words.Strings(i);
    if (IsPrefixWord(word)) {
      ForEachPrefixMatch(field_words, word.substr(0, word.size() - 1), [&](int index) {
        count += static_cast<std::uint32_t>(field_words.Objects(index));
        return true;
      });
    } else if (!params.IsStopWord(word)) {
      int index = 0;
      if (field_words.Find(word, index)) {
        count += static_cast<std::uint32_t>(field_words.Objects(index));
      }
    }
  }
  return count;
}

std::vector<std::uint16_t> TextIndexFieldNumbers(const TIndexDescriptor& text_index) {
  std::vector<std::uint16_t> numbers;
  for (std::uint16_t number : text_index.FieldNumbers) {
    // A zero ends the list early, so 3, 5, 0, 0 yields 3 and 5; a full list has no zero and is
    // read to its end.
    if (number == 0) break;
    numbers.push_back(number);
  }
  return numbers;
}

bool IsTextIndexField(const TIndexDescriptor& text_index, std::uint16_t field_number) {
  const std::vector<std::uint16_t> numbers = TextIndexFieldNumbers(text_index);
  // Zero marks the end of the list and is no field's number, so it is refused outright.
  return field_number != 0 &&
         std::find(numbers.begin(), numbers.end(), field_number) != numbers.end();
}

bool IsTextIndexedType(const TFieldDescriptor& field) {
  return field.FieldType == kFieldTypeString ||
         (field.FieldType == kFieldTypeBlob && field.SubType == kSubTypeMemo);
}

// The byte at the field's offset tells whether there is a value: zero gives nullopt, which differs
// from an empty string. The text starts one byte later. The view points into the record, so it is
// valid only as long as that buffer is unchanged.
std::optional<std::string_view> RecordStringText(const std::uint8_t* record,
                                                 const TFieldDescriptor& field) {
  if (record[field.Offset] == 0) return std::nullopt;
  const char* value = reinterpret_cast<const char*>(record + field.Offset + 1);
  // A full value has no room for its NUL: it ends at the field's size.
  const std::size_t size = field.PhysicalSize;
  // With a size of 5, "abc" ends at its NUL and has length 3, while "hello" has none and gets the
  // full 5.
  return std::string_view(value, std::find(value, value + size, '\0') - value);
}

}  // namespace kura
