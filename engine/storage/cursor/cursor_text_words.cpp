// A record's words in the text index, kept as records are appended, changed,
// deleted, repaired and restructured, and the word searches of TEXTSEARCH
// and TEXTOCCURS. How texts become words and keys is text_index.cpp's; this
// file finds a record's texts and works the keys through the text-index slot.
#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_header.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/table/text_index.h"

namespace kura {

namespace {

constexpr std::uint8_t kTextWordsReadWrite = 2;

// The text index's keys through the cursor, with the text-index slot active
// for as long as the keys are worked; the cursor's own index comes back
// afterwards, also on failure.
class TCursorTextKeys final : public TTextKeySink {
 public:
  // The cursor's own index number is read in the initialiser list, before the body switches the
  // slot; read afterwards it would be the text slot itself, and the destructor would leave the
  // cursor there. Objects may nest: an inner one remembers the text slot and puts the same slot
  // back.
  explicit TCursorTextKeys(TDataCursor& cursor)
      : cursor_(cursor), remembered_(cursor.GetActiveIndexNumber()) {
    cursor_.SetActiveIndexNumber(kTextIndexSlot);
  }
  ~TCursorTextKeys() { cursor_.SetActiveIndexNumber(remembered_); }
  // A copy would switch the index back a second time when it ends, possibly while the other object
  // is still working its keys.
  TCursorTextKeys(const TCursorTextKeys&) = delete;
  TCursorTextKeys& operator=(const TCursorTextKeys&) = delete;

  void InsertKey(const TTextIndexKey& key, std::uint32_t record_number) override {
    cursor_.InsertKey(key.data(), record_number);
  }
  void RemoveKey(const TTextIndexKey& key) override { cursor_.RemoveKey(key.data()); }
  bool KeyPointsToRecord(const TTextIndexKey& key, std::uint32_t record_number) override {
    return cursor_.KeyPointsToRecord(key.data(), record_number);
  }

 private:
  TDataCursor& cursor_;
  std::uint8_t remembered_;
};

// The view only refers to the BLOB buffer's bytes, so it must not be used once that BLOB is freed.
// For size 0 the data pointer is not looked at and may be null.
std::string_view BlobText(const std::uint8_t* data, std::uint32_t size) {
  return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace

// ---------------------------------------------------------------------------
// One text

bool TDataCursor::IsTextIndexField(std::uint16_t field) const {
  // Asked without a table, the answer is false rather than a failure.
  return table_ != nullptr && kura::IsTextIndexField(table_->GetIndexDescriptor(kTextIndexSlot), field);
}

void TDataCursor::SplitTextWords(std::string_view text, bool allow_wildcard,
                                 TLanguageStringList& words) {
  // The kura:: is needed here and in the methods below: inside the class the plain name finds the
  // method itself, which hides the free function that does the work.
  kura::SplitTextWords(GetTextIndexParams(), text, allow_wildcard, words);
}

// The keys object lives to the end of the call, so one switch to the text slot covers all the
// words of the text, and the caller finds its own index active again on return.
void TDataCursor::AddTextWords(std::uint16_t field, std::string_view text,
                               std::uint32_t record_number, std::uint32_t record_id) {
  const TTextIndexParams& params = GetTextIndexParams();
  TCursorTextKeys keys(*this);
  kura::AddTextWords(params, keys, field, text, record_number, record_id);
}

void TDataCursor::RemoveTextWords(std::uint16_t field, std::string_view text,
                                  std::uint32_t record_id) {
  const TTextIndexParams& params = GetTextIndexParams();
  TCursorTextKeys keys(*this);
  kura::RemoveTextWords(params, keys, field, text, record_id);
}

// The new text comes before the record's number and ID and the old text after them. Both are
// string views, so swapping them compiles and would index the old words in place of the new ones.
bool TDataCursor::UpdateTextWords(std::uint16_t field, std::string_view new_text,
                                  std::uint32_t record_number, std::uint32_t record_id,
                                  std::string_view old_text) {
  const TTextIndexParams& params = GetTextIndexParams();
  TCursorTextKeys keys(*this);
  return kura::UpdateTextWords(params, keys, field, new_text, record_number, record_id, old_text);
}

bool TDataCursor::TextWordsIndexed(std::uint16_t field, std::string_view text,
                                   std::uint32_t record_number, std::uint32_t record_id) {
  const TTextIndexParams& params = GetTextIndexParams();
  TCursorTextKeys keys(*this);
  return kura::TextWordsIndexed(params, keys, field, text, record_number, record_id);
}

// The field plays no part: the words are split by the table's one set of parameters and compared
// text against text. The index keys are not consulted, so this works for a text from any column,
// indexed or not.
bool TDataCursor::TextSearch(std::uint16_t /*field*/, std::string_view search_text,
                             std::string_view field_text) {
  return kura::TextSearch(GetTextIndexParams(), search_text, field_text);
}

std::uint32_t TDataCursor::TextOccurs(std::uint16_t /*field*/, std::string_view search_text,
                                      std::string_view field_text) {
  return kura::TextOccurs(GetTextIndexParams(), search_text, field_text);
}

// Three kinds of answer share the result: -1 for a cursor that is not open, 0 or 1 for a plain
// search, and the number of occurrences when counting.
std::int32_t TDataCursor::TextSearch(const TExpToken& column, std::string_view search_text,
                                     std::string_view column_text, bool count_occurrences) {
  if (!open_) return -1;
  if (!count_occurrences) return TextSearch(column.FieldNumber, search_text, column_text) ? 1 : 0;
  const std::uint32_t count = TextOccurs(column.FieldNumber, search_text, column_text);
  // The clamp keeps a huge count from turning negative and being taken for the -1 of a closed
  // cursor: 3000000000 comes back as 2147483647.
  return static_cast<std::int32_t>(std::min<std::uint32_t>(count, INT32_MAX));
}

// ---------------------------------------------------------------------------
// A record's texts

namespace {

// Most tables have no text index: every append and update asks, so the
// answer costs nothing.
bool TextIndexDefined(const TDataTable& table) {
  // A first key field of 0 marks the slot as unused, so one comparison decides and no field list
  // is built.
  return table.GetIndexDescriptor(kTextIndexSlot).FieldNumbers[0] != 0;
}

// The text-indexed fields of a table, as their descriptors: string and memo
// fields among the text index's key fields.
std::vector<TFieldDescriptor> TextIndexedFields(const TDataTable& table) {
  std::vector<TFieldDescriptor> fields;
  if (!TextIndexDefined(table)) return fields;
  const TIndexDescriptor& text_index = table.GetIndexDescriptor(kTextIndexSlot);
  for (const std::uint16_t number : TextIndexFieldNumbers(text_index)) {
    const std::optional<TFieldDescriptor> desc = table.FindFieldByNumber(number);
    // A number that the table does not know is passed over, and so is a key field of another type.
    // The descriptors are copied, so the list does not depend on the table's own storage.
    if (desc && IsTextIndexedType(*desc)) fields.push_back(*desc);
  }
  return fields;
}

// This is enough to tell memos from strings only because TextIndexedFields has already dropped the
// fields of other types.
bool IsMemoField(const TFieldDescriptor& desc) { return desc.FieldType == kFieldTypeBlob; }

}  // namespace

// Only the BLOB the record refers to gives its text: a changed BLOB of
// another record must not put its words under this record's ID (posting
// refuses such a pair with KURA_MEMOCORRUPT).
const TBlobBuffer* TDataCursor::ModifiedBlobOf(const std::uint8_t* record,
                                               const TFieldDescriptor& desc) const {
  // The value starts one byte after the field's offset, behind the flag byte that
  // ForEachStoredText tests for NULL. An open BLOB is held there as a negative handle: the bytes
  // of 0xFFFFFFFD read as -3, and the BLOB is looked up as 3. A value of 0 or more is no open BLOB
  // and gives null.
  const auto value = static_cast<std::int32_t>(GetU32(record + desc.Offset + 1));
  if (value >= 0 || !IsValidBlobHandle(value)) return nullptr;
  const TBlobBuffer* blob = FindOpenBlob(-value);
  // An open but unmodified BLOB gives null as well, so the callers leave its words in the index
  // untouched.
  return blob->IsModified() ? blob : nullptr;
}

// The buffer must already carry its record number and record ID, as both go into the index with
// the words.
void TDataCursor::AddRecordTextWords(const std::uint8_t* record) {
  if (!TextIndexDefined(*table_)) return;
  const std::uint32_t number = GetRecordLink(record);
  const std::uint32_t id = GetRecordId(record);
  for (const TFieldDescriptor& desc : TextIndexedFields(*table_)) {
    if (!IsMemoField(desc)) {
      if (const auto text = RecordStringText(record, desc)) {
        AddTextWords(desc.FieldNumber, *text, number, id);
      }
      continue;
    }
    // A memo counts here only when it is open on this cursor and modified. Texts that merely lie
    // in the BLOB file are left to IndexRecordTextWords, which opens them itself.
    if (const TBlobBuffer* blob = ModifiedBlobOf(record, desc)) {
      AddTextWords(desc.FieldNumber, BlobText(blob->GetData(), blob->GetSize()), number, id);
    }
  }
}

void TDataCursor::RemoveRecordTextWords(const std::uint8_t* record) {
  // Words are removed by field, text and record ID alone; the record number is needed only for
  // adding and checking.
  const std::uint32_t id = GetRecordId(record);
  for (const TFieldDescriptor& desc : TextIndexedFields(*table_)) {
    if (!IsMemoField(desc)) {
      if (const auto text = RecordStringText(record, desc)) {
        RemoveTextWords(desc.FieldNumber, *text, id);
      }
      continue;
    }
    // The words the memo had when it was opened are the ones indexed.
    if (const TBlobBuffer* blob = ModifiedBlobOf(record, desc)) {
      RemoveTextWords(desc.FieldNumber, BlobText(blob->GetOriginalData(), blob->GetOriginalSize()),
                      id);
    }
  }
}

// The result tells whether the words of at least one field changed. The loop does not stop at the
// first change, since the later fields need their update too. Number and ID are taken from the new
// record only, so both buffers must belong to the same record.
bool TDataCursor::UpdateRecordTextWords(const std::uint8_t* new_record,
                                        const std::uint8_t* old_record) {
  const std::uint32_t number = GetRecordLink(new_record);
  const std::uint32_t id = GetRecordId(new_record);
  bool changed = false;
  for (const TFieldDescriptor& desc : TextIndexedFields(*table_)) {
    if (!IsMemoField(desc)) {
      const auto new_text = RecordStringText(new_record, desc);
      const auto old_text = RecordStringText(old_record, desc);
      if (!new_text && !old_text) continue;
      // When only one side has a text, the other is passed as empty: a field going from no text to
      // "red" is an update from "" to "red", and the reverse passes "red" as the old text.
      if (UpdateTextWords(desc.FieldNumber, new_text.value_or(std::string_view()), number, id,
                          old_text.value_or(std::string_view()))) {
        changed = true;
      }
      continue;
    }
    if (const TBlobBuffer* blob = ModifiedBlobOf(new_record, desc)) {
      // Both texts come from the one buffer, which keeps the original next to the current data;
      // the old record is not consulted for memos.
      if (UpdateTextWords(desc.FieldNumber, BlobText(blob->GetData(), blob->GetSize()), number, id,
                          BlobText(blob->GetOriginalData(), blob->GetOriginalSize()))) {
        changed = true;
      }
    }
  }
  return changed;
}

// False means only that visit asked to stop; failures are raised. Unlike the methods above, this
// reads every stored text, opening each memo that is not NULL for the length of its visit.
bool TDataCursor::ForEachStoredText(
    std::uint8_t* record,
    const std::function<bool(std::uint16_t field, std::string_view text)>& visit) {
  for (const TFieldDescriptor& desc : TextIndexedFields(*table_)) {
    // A field laid out past the record comes from a damaged header that a
    // repair reads before (or without) laying the fields out again.
    if (static_cast<std::uint32_t>(desc.Offset) + 1u + desc.PhysicalSize >
        table_->GetRecordLength()) {
      table_->IndexFile().RaiseIndexError(KURA_INDEXCORRUPT, kTextIndexName);
    }
    if (!IsMemoField(desc)) {
      const auto text = RecordStringText(record, desc);
      if (text && !visit(desc.FieldNumber, *text)) return false;
      continue;
    }
    // A flag byte of 0 means NULL: there is no BLOB to open and nothing to visit.
    if (record[desc.Offset] == 0) continue;
    // Filled by the open call but not used; the text's length is taken from the buffer.
    std::uint32_t size = 0;
    CheckError(OpenBlobInOperation(desc.FieldNumber, record, kTextWordsReadWrite,
                                   {.TableDescriptors = true, .Internal = true}, size),
               "");
    bool go_on = true;
    // The memo is opened by this method, so it must be freed even when visit raises an error or
    // asks to stop. Both are therefore held back until after FreeBlob, which in turn must not run
    // before visit is done with the text in the buffer.
    TFirstError first;
    first.Run([&] {
      TBlobBuffer* blob = nullptr;
      TFieldDescriptor found;
      CheckError(RecordBlob(desc.FieldNumber, record, true, blob, found), "");
      go_on = visit(desc.FieldNumber, BlobText(blob->GetData(), blob->GetSize()));
    });
    first.Run([&] { CheckError(FreeBlob(desc.FieldNumber, record, true), ""); });
    first.Rethrow();
    if (!go_on) return false;
  }
  return true;
}

void TDataCursor::IndexRecordTextWords(std::uint8_t* record) {
  const std::uint32_t number = GetRecordLink(record);
  const std::uint32_t id = GetRecordId(record);
  // The text slot is active only inside each AddTextWords, so the memos are opened and freed with
  // the cursor's own index in place.
  ForEachStoredText(record, [&](std::uint16_t field, std::string_view text) {
    AddTextWords(field, text, number, id);
    return true;
  });
}

bool TDataCursor::CheckRecordTextWords(std::uint8_t* record) {
  const std::uint32_t number = GetRecordLink(record);
  const std::uint32_t id = GetRecordId(record);
  // Stops at the first text whose words are not all indexed. A record without texts, or a table
  // without a text index, passes as true.
  return ForEachStoredText(record, [&](std::uint16_t field, std::string_view text) {
    return TextWordsIndexed(field, text, number, id);
  });
}

}  // namespace kura
