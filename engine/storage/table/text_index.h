#pragma once
// The words of a table's full-text index: how a record's texts become keys
// of the built-in text index, how a changed text changes those keys, and the
// word searches TEXTSEARCH and TEXTOCCURS run on a field's text.
//
// Nothing here touches an index file: keys go to a TTextKeySink, which the
// cursor implements over the text-index slot.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/foundation/language_string_list.h"
#include "engine/foundation/text_index_words.h"
#include "engine/foundation/field_descriptor.h"
#include "engine/storage/files/index_header.h"

namespace kura {

// A text-index key: value-present flag, field number, upper-cased word
// NUL-padded to 61 bytes, record ID.
using TTextIndexKey = std::array<std::uint8_t, kTextIndexKeySize>;
inline constexpr std::size_t kTextIndexKeyWordOffset = 3;
inline constexpr std::size_t kTextIndexKeyWordSize = 61;
inline constexpr std::size_t kTextIndexKeyRecordIdOffset = 64;

// How a table cuts its texts into words: its stop words, sorted under the
// table's collation and ignoring case, and its space and include characters.
struct TTextIndexParams {
  // The default stop words and character sets under the given collation.
  explicit TTextIndexParams(std::uint16_t language_id = 0, std::uint16_t sort_id = 0);

  TLanguageStringList StopWords;
  TCharSet SpaceChars;
  TCharSet IncludeChars;

  std::uint16_t LanguageId() const { return StopWords.LanguageId; }
  std::uint16_t SortId() const { return StopWords.SortId; }
  // Compared as the stop-word list compares: under the collation, ignoring case.
  bool IsStopWord(std::string_view word) const;
};

// Fills `words` with the distinct words of `text` and their occurrence
// counts, under the collation of `params`. Wildcards ("*" kept inside words)
// belong to search texts only.
void SplitTextWords(const TTextIndexParams& params, std::string_view text, bool allow_wildcard,
                    TLanguageStringList& words);

// The key of `word` (at most 60 bytes are used) in field `field_number` of
// the record with `record_id`.
TTextIndexKey BuildTextIndexKey(const TTextIndexParams& params, std::uint16_t field_number,
                                std::string_view word, std::uint32_t record_id);

// The text index as the word maintenance sees it.
class TTextKeySink {
 public:
  virtual void InsertKey(const TTextIndexKey& key, std::uint32_t record_number) = 0;
  // A key that is not in the index raises 8965.
  virtual void RemoveKey(const TTextIndexKey& key) = 0;
  // True when the key is in the index and names that record.
  virtual bool KeyPointsToRecord(const TTextIndexKey& key, std::uint32_t record_number) = 0;

 protected:
  ~TTextKeySink() = default;
};

// Inserts the key of every word of `text` that is not a stop word.
void AddTextWords(const TTextIndexParams& params, TTextKeySink& sink, std::uint16_t field_number,
                  std::string_view text, std::uint32_t record_number, std::uint32_t record_id);
// Removes the key of every word of `text` that is not a stop word.
void RemoveTextWords(const TTextIndexParams& params, TTextKeySink& sink,
                     std::uint16_t field_number, std::string_view text, std::uint32_t record_id);
// Changes the keys of a field whose text went from `old_text` to `new_text`:
// keys of words in both texts stay, the others are removed or inserted.
// Returns whether any key was removed or inserted.
bool UpdateTextWords(const TTextIndexParams& params, TTextKeySink& sink,
                     std::uint16_t field_number, std::string_view new_text,
                     std::uint32_t record_number, std::uint32_t record_id,
                     std::string_view old_text);
// Whether the key of every word of `text` that is not a stop word is in the
// index and names the record; stops at the first miss.
bool TextWordsIndexed(const TTextIndexParams& params, TTextKeySink& sink,
                      std::uint16_t field_number, std::string_view text,
                      std::uint32_t record_number, std::uint32_t record_id);

// TEXTSEARCH: whether the field text holds every word of the search text
// (a word ending in "*" stands for any word it begins; stop words are
// skipped).
bool TextSearch(const TTextIndexParams& params, std::string_view search_text,
                std::string_view field_text);
// TEXTOCCURS: how often the words of the search text occur in the field text.
std::uint32_t TextOccurs(const TTextIndexParams& params, std::string_view search_text,
                         std::string_view field_text);

// The field numbers of the text index's key fields, up to the first 0.
std::vector<std::uint16_t> TextIndexFieldNumbers(const TIndexDescriptor& text_index);
bool IsTextIndexField(const TIndexDescriptor& text_index, std::uint16_t field_number);
// Whether the text index takes a field's words: string and memo fields.
bool IsTextIndexedType(const TFieldDescriptor& field);
// The text of a string field in a record image, up to its NUL; none when the
// field is NULL.
std::optional<std::string_view> RecordStringText(const std::uint8_t* record,
                                                 const TFieldDescriptor& field);

}  // namespace kura
