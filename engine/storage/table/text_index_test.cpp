/*
 * Checks how texts become text-index keys, how those keys follow a changed text, and what the word
 * searches find. The maintenance tests run against an in-memory key sink that maps each key to its
 * record number and logs insertions and removals, so they can compare both the final keys and the
 * steps taken. The searches need no sink and work on two texts directly. Japanese words whose
 * trail bytes look like ASCII run through all of these groups, to show that double-byte characters
 * are treated as units.
 */
#include "engine/storage/table/text_index.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/testing/hex_bytes.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

// CP932 words. Several trail bytes are ASCII: 学 ends in "w", デ in "f",
// 予 in "\" (a space character) and 算 in "Z".
const std::string kGakkou = "\x8a\x77\x8d\x5a";          // 学校
const std::string kKaikei = "\x89\xef\x8c\x76";          // 会計
const std::string kYosan = "\x97\x5c\x8e\x5a";           // 予算
const std::string kDeeta = "\x83\x66\x81\x5b\x83\x5e";   // データ
const std::string kDeetabeesu = kDeeta + "\x83\x78\x81\x5b\x83\x58";  // データベース

constexpr std::uint16_t kEnglish = 1033;

std::vector<std::uint8_t> KeyBytes(const TTextIndexKey& key) { return {key.begin(), key.end()}; }

// The word bytes of a key, up to their NUL.
std::string KeyWordOf(const TTextIndexKey& key) {
  // Relies on a NUL within the word bytes. BuildTextIndexKey uses at most 60 of the 61, so a
  // full-length word still ends at byte 63 and the record ID is not read as text.
  return reinterpret_cast<const char*>(key.data() + kTextIndexKeyWordOffset);
}

// An index of text keys in memory; keeps a log of what was done to it.
class FakeTextIndex : public TTextKeySink {
 public:
  void InsertKey(const TTextIndexKey& key, std::uint32_t record_number) override {
    // emplace does not overwrite, so a word that is given two keys in one text fails the test here
    // instead of vanishing in the map.
    EXPECT_TRUE(keys.emplace(key, record_number).second) << "key inserted twice: " << KeyWordOf(key);
    log.push_back("+" + KeyWordOf(key));
  }
  void RemoveKey(const TTextIndexKey& key) override {
    // Keeps the sink's contract that removing an absent key raises an error, so a wrong removal
    // cannot pass unnoticed.
    if (keys.erase(key) == 0) RaiseEngineError(KURA_INDEXCORRUPT);
    log.push_back("-" + KeyWordOf(key));
  }
  bool KeyPointsToRecord(const TTextIndexKey& key, std::uint32_t record_number) override {
    auto it = keys.find(key);
    return it != keys.end() && it->second == record_number;
  }

  // Field numbers and record IDs are dropped, so the same word under two fields appears once.
  std::set<std::string> Words() const {
    std::set<std::string> words;
    for (const auto& [key, number] : keys) words.insert(KeyWordOf(key));
    return words;
  }

  // Whole keys are compared, field number and record ID included; the mapped value is the record
  // number, which the key itself does not hold.
  std::map<TTextIndexKey, std::uint32_t> keys;
  std::vector<std::string> log;
};

TEST(TextIndexKey, LayoutIsFlagFieldUpperCasedWordAndRecordId) {
  TTextIndexParams params;
  std::vector<std::uint8_t> expected(kTextIndexKeySize, 0);
  expected[0] = 0x01;
  expected[1] = 0x01;  // field 258, big-endian
  expected[2] = 0x02;
  const std::string word = "DATABASE";
  std::copy(word.begin(), word.end(), expected.begin() + 3);
  // With the top bit flipped, big-endian bytes sort like signed 32-bit numbers: -1 becomes 7F FF
  // FF FF and comes before 0, which becomes 80 00 00 00.
  expected[64] = 0x81;  // record ID 0x01020304 with its top bit flipped
  expected[65] = 0x02;
  expected[66] = 0x03;
  expected[67] = 0x04;
  EXPECT_EQ(Hex(KeyBytes(BuildTextIndexKey(params, 258, "Database", 0x01020304))), Hex(expected));
}

TEST(TextIndexKey, DoubleByteWordKeepsItsTrailBytes) {
  TTextIndexParams params;
  // Upper-casing byte by byte would turn the trail byte 0x77 of the first character into 0x57 and
  // so make another character of it; only "abc" may change.
  TTextIndexKey key = BuildTextIndexKey(params, 1, kGakkou + "abc" + kDeeta, 1);
  EXPECT_EQ(KeyWordOf(key), kGakkou + "ABC" + kDeeta);
}

TEST(TextIndexKey, SixtyCharacterWordLeavesTheLastWordByteNul) {
  TTextIndexParams params;
  TTextIndexKey key = BuildTextIndexKey(params, 1, std::string(70, 'x'), 1);
  EXPECT_EQ(KeyWordOf(key), std::string(60, 'X'));
  // The word starts at offset 3, so its 60 bytes fill 3 to 62 and byte 63 is the last of the word
  // area.
  EXPECT_EQ(key[63], 0);
}

TEST(TextWords, AddRemoveAndCheckOneRecord) {
  TTextIndexParams params;
  FakeTextIndex index;
  // Stop words get no key; words equal but for case are one key.
  AddTextWords(params, index, 2, "The red car and the RED bus", 7, 40);
  EXPECT_EQ(index.Words(), (std::set<std::string>{"BUS", "CAR", "RED"}));
  // Bytes 2 and 67 are the low bytes of the big-endian field number and record ID; both numbers
  // are small enough to fit there.
  for (const auto& [key, number] : index.keys) {
    EXPECT_EQ(key[2], 2);
    EXPECT_EQ(key[67], 40);
    EXPECT_EQ(number, 7u);
  }

  EXPECT_TRUE(TextWordsIndexed(params, index, 2, "red car, bus; the", 7, 40));
  // The key itself is found here, but it names record number 7; the next two checks build keys
  // that are not in the index at all.
  EXPECT_FALSE(TextWordsIndexed(params, index, 2, "red car", 8, 40)) << "another record number";
  EXPECT_FALSE(TextWordsIndexed(params, index, 2, "red car", 7, 41)) << "another record ID";
  EXPECT_FALSE(TextWordsIndexed(params, index, 3, "red car", 7, 40)) << "another field";
  // "red" is indexed and "van" is not: one missing word is enough.
  EXPECT_FALSE(TextWordsIndexed(params, index, 2, "red van", 7, 40));

  // The word order and the added stop word make no difference, since the same three keys are
  // built.
  RemoveTextWords(params, index, 2, "the BUS and the red CAR", 40);
  EXPECT_TRUE(index.keys.empty());
  EXPECT_EQ(RaisedCode([&] { RemoveTextWords(params, index, 2, "red", 40); }), KURA_INDEXCORRUPT);
}

TEST(TextWords, LongWordIsIndexedByItsFirstSixtyCharacters) {
  TTextIndexParams params;
  FakeTextIndex index;
  AddTextWords(params, index, 1, std::string(70, 'w'), 1, 1);
  EXPECT_EQ(index.Words(), (std::set<std::string>{std::string(60, 'W')}));
  // Cut to 60 bytes, this other word gives the same key as the 70 letters indexed above.
  EXPECT_TRUE(TextWordsIndexed(params, index, 1, std::string(60, 'w') + "zzz", 1, 1));
}

TEST(TextWords, DoubleByteWordsAreNotCutAtAsciiTrailBytes) {
  TTextIndexParams params;
  FakeTextIndex index;
  // The first character of kYosan has the trail byte 0x5C. Taken as a single byte it would be a
  // space character and would split the word.
  AddTextWords(params, index, 1, kGakkou + kKaikei + " " + kYosan, 1, 1);
  EXPECT_EQ(index.Words(), (std::set<std::string>{kGakkou + kKaikei, kYosan}));
}

struct UpdateCase {
  // Serves as the name of the generated test, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::uint16_t language_id;
  std::string old_text;
  std::string new_text;
  std::vector<std::string> log;  // removals first, then insertions
};

class UpdateTextWordsTest : public ::testing::TestWithParam<UpdateCase> {};

// After the update the index holds exactly the keys of the new text.
TEST_P(UpdateTextWordsTest, ChangesOnlyTheKeysOfChangedWords) {
  const UpdateCase& c = GetParam();
  TTextIndexParams params(c.language_id);
  FakeTextIndex index;
  AddTextWords(params, index, 4, c.old_text, 9, 90);
  // Drops the insertions made by the setup, so the log shows the update alone.
  index.log.clear();

  bool changed = UpdateTextWords(params, index, 4, c.new_text, 9, 90, c.old_text);
  EXPECT_EQ(index.log, c.log);
  EXPECT_EQ(changed, !c.log.empty());

  // An index built from the new text alone is the reference; it also catches a key that the update
  // wrongly left in place.
  FakeTextIndex fresh;
  AddTextWords(params, fresh, 4, c.new_text, 9, 90);
  EXPECT_EQ(index.keys, fresh.keys);
}

// The logged words follow the order of the word list, not of the text: "red car" gives CAR before
// RED. In the first case GREEN is in both texts, so its key appears in neither part of the log.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateTextWordsTest,
    ::testing::Values(
        UpdateCase{"OneWordSwapped", 0, "RED GREEN", "GREEN BLUE", {"-RED", "+BLUE"}},
        UpdateCase{"FromNull", 0, "", "red car", {"+CAR", "+RED"}},
        UpdateCase{"ToNull", 0, "red car", "", {"-CAR", "-RED"}},
        UpdateCase{"CaseOnly", 0, "Red car", "RED CAR", {}},
        UpdateCase{"StopWordsOnly", 0, "the car", "a car of the", {}},
        UpdateCase{"StopWordReplacesWord", 0, "bus", "the", {"-BUS"}},
        UpdateCase{"CountsDoNotMatter", 0, "red red", "red", {}},
        UpdateCase{"DoubleByte", 0, kGakkou + " " + kKaikei, kKaikei + " " + kYosan,
                   {"-" + kGakkou, "+" + kYosan}},
        // Equal under the collation, but the keys differ: the key changes.
        UpdateCase{"AccentAddedUnderEnglish", kEnglish, "resume", "r\xE9sum\xE9",
                   {"-RESUME", "+R\xC9SUM\xC9"}}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

TEST(TextWords, CustomParametersDecideWordsAndStopWords) {
  TTextIndexParams params;
  params.StopWords.Clear();
  // The defaults are gone, so "the" now gets a key and "car" does not. The hyphen is an include
  // character and stays in E-MAIL; the dot is in neither set, so it is dropped without ending the
  // word and "x.y" becomes XY.
  params.StopWords.Add("CAR");
  params.SpaceChars = StringToCharSet(" ");
  params.IncludeChars = StringToCharSet("abcdefghijklmnopqrstuvwxyz-");
  FakeTextIndex index;
  AddTextWords(params, index, 1, "the car e-mail x.y", 1, 1);
  EXPECT_EQ(index.Words(), (std::set<std::string>{"E-MAIL", "THE", "XY"}));
}

struct SearchCase {
  std::string search;
  std::string field;
  bool found;
  // Counted apart from `found`: "red blue" in "red green red" is not found because "blue" is
  // missing, yet "red" still counts 2.
  std::uint32_t occurs;
};

// GoogleTest finds this overload through the type's namespace and uses it to show the texts of a
// failing case.
void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << '"' << c.search << "\" in \"" << c.field << '"';
}

class TextSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(TextSearchTest, SearchAndOccurs) {
  const SearchCase& c = GetParam();
  TTextIndexParams params;
  EXPECT_EQ(TextSearch(params, c.search, c.field), c.found);
  EXPECT_EQ(TextOccurs(params, c.search, c.field), c.occurs);
}

// "DAT* BASE" against "DATABASE" shows both rules: the prefix matches the one word and counts 1,
// but BASE is not a word of its own there, so the search fails. Near the end, kKaikei counts 1
// because its first appearance is part of a longer word, and the backslash between the two kYosan
// separates them although the same byte inside the character does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSearchTest,
    ::testing::Values(
        // Stop words are skipped: a search of stop words only finds anything.
        SearchCase{"the of a", "nothing alike", true, 0},
        SearchCase{"the", "", true, 0},
        SearchCase{"", "anything", true, 0},
        SearchCase{"DATA*", "DATA BASE DATABASE DATUM", true, 2},
        SearchCase{"data*", "Database", true, 1},
        SearchCase{"DATA", "DATABASE", false, 0},
        SearchCase{"DAT* BASE", "DATABASE", false, 1},
        SearchCase{"red", "Red red, RED blue", true, 3},
        SearchCase{"red blue", "red green red", false, 2},
        SearchCase{"red green", "green, red!", true, 2},
        // Every word that begins with the prefix counts, wherever the
        // search lands among them.
        SearchCase{"DATA*", "DATA DATAB DATAC DATAD DATAE", true, 5},
        SearchCase{"A*", "ab ac ad ae af ag ah b", true, 7},
        // A prefix is no stop word.
        SearchCase{"THE*", "theme", true, 1},
        // A lone asterisk is the empty prefix: every word.
        SearchCase{"*", "red red blue", true, 3},
        SearchCase{"*", "", false, 0},
        SearchCase{kDeeta + "*", kDeetabeesu + " " + kDeeta + " " + kDeeta, true, 3},
        SearchCase{kKaikei, kGakkou + kKaikei + " " + kKaikei, true, 1},
        SearchCase{kYosan, kYosan + "\\" + kYosan, true, 2}));

TEST(TextIndexFields, KeyFieldsEndAtTheFirstZero) {
  TIndexDescriptor text_index;
  // The 7 behind the 0 must stay invisible, and the 0 itself must not pass as a field number.
  text_index.FieldNumbers = {3, 5, 0, 7};
  EXPECT_EQ(TextIndexFieldNumbers(text_index), (std::vector<std::uint16_t>{3, 5}));
  EXPECT_TRUE(IsTextIndexField(text_index, 5));
  EXPECT_FALSE(IsTextIndexField(text_index, 7));
  EXPECT_FALSE(IsTextIndexField(text_index, 0));
}

TEST(TextIndexFields, StringAndMemoFieldsAreIndexed) {
  TFieldDescriptor field;
  field.FieldType = kFieldTypeString;
  EXPECT_TRUE(IsTextIndexedType(field));
  field.FieldType = kFieldTypeBlob;
  // For a blob the subtype decides: memo is taken, binary is not.
  field.SubType = kSubTypeMemo;
  EXPECT_TRUE(IsTextIndexedType(field));
  field.SubType = kSubTypeBinary;
  EXPECT_FALSE(IsTextIndexedType(field));
  field.FieldType = kFieldTypeInteger;
  field.SubType = 0;
  EXPECT_FALSE(IsTextIndexedType(field));
}

TEST(TextIndexFields, RecordStringText) {
  TFieldDescriptor field;
  field.FieldType = kFieldTypeString;
  field.Offset = 9;
  field.PhysicalSize = 4;
  // The field's flag byte is at 9 and its text at 10 to 13. The 'z' bytes behind it would show up
  // in the result if the read ran past the field.
  std::vector<std::uint8_t> record(9 + 1 + 4 + 3, 'z');

  record[9] = 0;
  EXPECT_EQ(RecordStringText(record.data(), field), std::nullopt);
  record[9] = 1;
  // The "c" after the NUL must not be returned.
  std::copy_n("ab\0c", 4, record.begin() + 10);
  EXPECT_EQ(RecordStringText(record.data(), field), "ab");
  // A text that fills the field has no NUL, so the physical size of 4 has to end it.
  std::copy_n("abcd", 4, record.begin() + 10);
  EXPECT_EQ(RecordStringText(record.data(), field), "abcd") << "ends at the field's size";
}

}  // namespace
}  // namespace kura
