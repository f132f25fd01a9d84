/*
 * Checks that the keys of the text index follow the words of string and memo fields when a record
 * is added, updated, removed or indexed again, and that TEXTSEARCH and TEXTOCCURS match words and
 * prefixes. The index tests edit a raw record buffer, hand it to a text-words method of the cursor
 * and then ask which upper-case words have a key for that record. Changing the index and posting
 * the record are separate calls, so the keys can be looked at before a post or without one. The
 * expression test goes through an adapter that resolves column names from the cursor and passes
 * reads and searches back to it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_context.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/testing/expression_records.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/testing/blob_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/table/text_index.h"

namespace kura {
namespace {

using testing::kNotesMemo;
using testing::kNotesTitle;
using testing::TRecordBytes;

class CursorTextWordsTest : public testing::BlobTableTest {
 protected:
  // Puts the title into the buffer directly: a flag byte at the field's offset, then the text. The
  // copy has no length check, so the title must fit in the field's PhysicalSize.
  void SetTitle(TRecordBytes& record, std::string_view title) {
    const TFieldDescriptor& field = NotesTable().GetFieldDesc(kNotesTitle);
    // The whole width is zeroed first, so a shorter title leaves no tail of a longer one behind
    // it.
    std::memset(record.data() + field.Offset + 1, 0, field.PhysicalSize);
    std::memcpy(record.data() + field.Offset + 1, title.data(), title.size());
    record[field.Offset] = title.empty() ? 0 : 1;
  }
};

TEST_F(CursorTextWordsTest, AChangedMemoChangesOnlyTheKeysOfChangedWords) {
  const std::vector<std::string> colours = {"RED", "GREEN", "BLUE"};
  TRecordBytes record = AddNote(1);
  Write(record, kNotesMemo, "red green");
  // The words come from the memo still open in the buffer; "red green" becomes the keys RED and
  // GREEN.
  Notes().AddRecordTextWords(record.data());
  ASSERT_TRUE(Post(record));
  // BLUE is asked for as well, so a key too many would show up as clearly as a missing one.
  EXPECT_EQ(Keys(kNotesMemo, colours, record), (std::vector<std::string>{"RED", "GREEN"}));

  // The memo opened again keeps its old words for the index.
  const TRecordBytes old = record;
  Write(record, kNotesMemo, "Green blue");
  // GREEN differs only in case and keeps its key, RED loses its key and BLUE gains one. The result
  // is true because at least one key changed.
  EXPECT_TRUE(Notes().UpdateRecordTextWords(record.data(), old.data()));
  EXPECT_EQ(Keys(kNotesMemo, colours, record), (std::vector<std::string>{"GREEN", "BLUE"}));
  ASSERT_TRUE(Post(record));
  // Read back through its link, so the check compares the index with the text that was really
  // stored.
  TRecordBytes stored = Stored(TDataCursor::GetRecordLink(record.data()));
  EXPECT_TRUE(Notes().CheckRecordTextWords(stored.data()));

  // The same words again change no key.
  Write(record, kNotesMemo, "BLUE green");
  // Order and case differ but the set of words is still GREEN and BLUE, hence false.
  EXPECT_FALSE(Notes().UpdateRecordTextWords(record.data(), old.data()));
  Notes().FreeAllBlobs({.All = true});

  // Deleting: the BLOBs cut to nothing still remove the words they had.
  record = Stored(TDataCursor::GetRecordLink(record.data()));
  Notes().EmptyRecordBlobs(record.data());
  Notes().RemoveRecordTextWords(record.data());
  EXPECT_TRUE(Keys(kNotesMemo, colours, record).empty());
  ASSERT_TRUE(Post(record));
}

TEST_F(CursorTextWordsTest, AChangedMemoOfAnotherRecordGivesNoWords) {
  TRecordBytes first = AddNote(1);
  TRecordBytes second = AddNote(2);
  Write(first, kNotesMemo, "apple");
  Notes().AddRecordTextWords(first.data());
  ASSERT_TRUE(Post(first));
  // PEAR stays in the first record's open memo only. It is never passed to a text-words method, so
  // it must get no key under either record.
  Write(first, kNotesMemo, "pear");
  // The second record's post sees only its own memo; the pair is refused
  // when the BLOBs are written.
  const TRecordBytes old = second;
  Write(second, kNotesMemo, "plum");
  EXPECT_TRUE(Notes().UpdateRecordTextWords(second.data(), old.data()));
  EXPECT_EQ(Keys(kNotesMemo, {"APPLE", "PEAR", "PLUM"}, second),
            (std::vector<std::string>{"PLUM"}));
  EXPECT_EQ(Keys(kNotesMemo, {"APPLE", "PEAR", "PLUM"}, first),
            (std::vector<std::string>{"APPLE"}));
  EXPECT_EQ(RaisedCode([&] { Post(second); }), KURA_MEMOCORRUPT);
}

TEST_F(CursorTextWordsTest, StringFieldsChangeTheirKeysWithTheirText) {
  // Each row starts from the text the row before it ended with, because the keys left by one row
  // are the starting state of the next. Rows can't be reordered or removed on their own. The
  // expected keys are listed in the order of the words asked for.
  struct Change {
    std::string before, after;
    bool changed;
    std::vector<std::string> keys;
  };
  const std::vector<std::string> words = {"ALPHA", "BETA", "GAMMA"};
  const std::vector<Change> changes = {
      {"", "", false, {}},
      {"", "alpha beta", true, {"ALPHA", "BETA"}},
      {"alpha beta", "beta gamma", true, {"BETA", "GAMMA"}},
      {"beta gamma", "GAMMA Beta", false, {"BETA", "GAMMA"}},
      {"GAMMA Beta", "", true, {}},
  };
  TRecordBytes record = AddNote(1);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.before + " -> " + c.after);
    // Both buffers carry the same record ID and link and differ only in the title. Nothing is
    // posted in this test; the index alone is under test.
    TRecordBytes old = record;
    SetTitle(old, c.before);
    SetTitle(record, c.after);
    EXPECT_EQ(Notes().UpdateRecordTextWords(record.data(), old.data()), c.changed);
    EXPECT_EQ(Keys(kNotesTitle, words, record), c.keys);
  }
}

TEST_F(CursorTextWordsTest, StopWordsGetNoKeyAndLongWordsAreCut) {
  // Ten letters more than the 60 that a key keeps, so the key is looked for under the first 60.
  const std::string long_word(70, 'W');
  TRecordBytes record = AddNote(1, "The price of " + long_word);
  // The text-words methods work on another index than the active one and have to put the active
  // one back, which is checked after the add and again after the removal that raises.
  const std::uint8_t active = Notes().GetActiveIndexNumber();
  Notes().AddRecordTextWords(record.data());
  EXPECT_EQ(Notes().GetActiveIndexNumber(), active);
  EXPECT_FALSE(HasKey(kNotesTitle, "THE", record));
  EXPECT_FALSE(HasKey(kNotesTitle, "OF", record));
  EXPECT_TRUE(HasKey(kNotesTitle, "PRICE", record));
  EXPECT_TRUE(HasKey(kNotesTitle, long_word.substr(0, 60), record));
  // Holds although THE and OF have no key: the check must pass over the same stop words as the add
  // does.
  EXPECT_TRUE(Notes().CheckRecordTextWords(record.data()));
  // Another field's words are keys of that field only.
  EXPECT_FALSE(HasKey(kNotesMemo, "PRICE", record));

  Notes().RemoveRecordTextWords(record.data());
  EXPECT_FALSE(HasKey(kNotesTitle, "PRICE", record));
  EXPECT_FALSE(Notes().CheckRecordTextWords(record.data()));
  // Removing words that are not there is a damaged index.
  EXPECT_EQ(RaisedCode([&] { Notes().RemoveRecordTextWords(record.data()); }), KURA_INDEXCORRUPT);
  EXPECT_EQ(Notes().GetActiveIndexNumber(), active);
}

TEST_F(CursorTextWordsTest, RebuildingIndexesTheStoredTexts) {
  TRecordBytes record = AddNote(1, "ledger");
  Write(record, kNotesMemo, "opening balance");
  ASSERT_TRUE(Post(record));
  // Posting a record does not index its words by itself; the keys come from the explicit call that
  // follows.
  EXPECT_FALSE(Notes().CheckRecordTextWords(record.data()));
  Notes().IndexRecordTextWords(record.data());
  EXPECT_TRUE(Notes().CheckRecordTextWords(record.data()));
  // LEDGER is a word of the title, so it must not turn up among the keys of the memo.
  EXPECT_EQ(Keys(kNotesMemo, {"OPENING", "BALANCE", "LEDGER"}, record),
            (std::vector<std::string>{"OPENING", "BALANCE"}));
  EXPECT_TRUE(HasKey(kNotesTitle, "LEDGER", record));
  // The memos were opened for the visit only.
  EXPECT_EQ(record, Stored(TDataCursor::GetRecordLink(record.data())));
  // Both texts are given directly and the stored memo is left alone: OPENING loses its key,
  // CLOSING gets one and BALANCE keeps its own.
  EXPECT_TRUE(Notes().UpdateTextWords(kNotesMemo, "closing balance",
                                      TDataCursor::GetRecordLink(record.data()),
                                      TDataCursor::GetRecordId(record.data()), "opening balance"));
  // The stored memo still says "opening", which no longer has a key, so index and record disagree.
  EXPECT_FALSE(Notes().CheckRecordTextWords(record.data()));
}

// Columns by name for the expressions of a test, read through the cursor as
// a filter of it reads them.
class TNotesColumns : public TExpressionContext {
 public:
  // Keeps a reference only; the cursor must outlive this object.
  explicit TNotesColumns(TDataCursor& cursor) : cursor_(cursor) {}
  bool ResolveColumn(TExpToken& node) override {
    const std::uint16_t n = cursor_.GetFieldNumber(node.ColumnName);
    // Field number 0 means that the table has no column of that name, and the node is left
    // untouched.
    if (n == 0) return false;
    const TFieldDescriptor desc = cursor_.GetTableFieldDescByNumber(n);
    node.FieldNumber = n;
    node.DataType = desc.FieldType;
    node.SubType = desc.SubType;
    // A BLOB column takes 8 bytes in the node whatever the length of its text; other columns take
    // their stored width.
    node.SetValueSize(desc.FieldType == kFieldTypeBlob ? 8 : desc.PhysicalSize);
    return true;
  }
  void ReadColumnValue(const std::uint8_t* record, TExpToken& result) override {
    cursor_.ReadColumnValue(record, result);
  }
  std::int32_t TextSearch(const TExpToken& column, std::string_view search_text,
                          std::string_view column_text, bool count_occurrences) override {
    return cursor_.TextSearch(column, search_text, column_text, count_occurrences);
  }

 private:
  TDataCursor& cursor_;
};

TEST_F(CursorTextWordsTest, TextSearchAndTextOccursMatchWordsAndPrefixes) {
  struct Case {
    std::string expression, memo, result;
  };
  // TEXTSEARCH needs every searched word to occur, in any order, while TEXTOCCURS adds up the
  // occurrences of all of them: 'red blue' on "red blue Red RED" gives 3 + 1 = 4. A trailing star
  // matches the start of a word, so 'DATA*' counts DATA and DATABASE but not BASE or DATUM. The
  // last row finds nothing because "red" is written to the memo, not the title.
  const std::vector<Case> cases = {
      {"TEXTSEARCH('data*' IN Memo)", "the DATABASE", "True"},
      {"TEXTSEARCH('data*' IN Memo)", "a dat base", "False"},
      {"TEXTOCCURS('DATA*' IN Memo)", "DATA BASE DATABASE DATUM", "2"},
      {"TEXTOCCURS('red' IN Memo)", "red blue Red RED", "3"},
      {"TEXTOCCURS('red blue' IN Memo)", "red blue Red RED", "4"},
      {"TEXTSEARCH('red green' IN Memo)", "green and red", "True"},
      {"TEXTSEARCH('red green' IN Memo)", "green only", "False"},
      // Stop words are not looked for.
      {"TEXTSEARCH('the and of' IN Memo)", "anything at all", "True"},
      {"TEXTOCCURS('the' IN Memo)", "the the the", "0"},
      // A NULL field has no words.
      {"TEXTSEARCH('red' IN Memo)", "", "False"},
      {"TEXTOCCURS('red*' IN Memo)", "", "0"},
      {"TEXTSEARCH('red' IN Title)", "red", "False"},
  };
  TNotesColumns columns(Notes());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression + " on " + c.memo);
    TRecordBytes record = AddNote(1);
    // An edited record: the memo is open in the buffer.
    if (!c.memo.empty()) Write(record, kNotesMemo, c.memo);
    TExpTreeHolder tree = CheckedTestExpression(c.expression, &columns);
    TExpTreeHolder result(EvaluateExpression(tree.get(), record.data(), &columns,
                                             Notes().GetLanguageId(), Notes().GetSortId()));
    EXPECT_EQ(NodeValueText(*result), c.result);
    // The memo was opened but not posted; it is let go so that the next case starts without open
    // BLOBs.
    Notes().FreeAllBlobs({.All = true});
  }
  // A stored memo is read from its blocks.
  TRecordBytes stored = AddNote(2);
  Write(stored, kNotesMemo, "DATA BASE DATABASE DATUM");
  ASSERT_TRUE(Post(stored));
  TExpTreeHolder tree = CheckedTestExpression("TEXTOCCURS('data*' IN Memo)", &columns);
  TExpTreeHolder result(EvaluateExpression(tree.get(), stored.data(), &columns,
                                           Notes().GetLanguageId(), Notes().GetSortId()));
  EXPECT_EQ(NodeValueText(*result), "2");
  // An empty search text holds for any text.
  EXPECT_TRUE(Notes().TextSearch(kNotesMemo, "", "red"));
  EXPECT_EQ(Notes().TextOccurs(kNotesMemo, "", "red"), 0u);
}

}  // namespace
}  // namespace kura
