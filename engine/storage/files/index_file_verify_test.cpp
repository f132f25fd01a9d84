/*
 * Checks how an index file treats a damaged header, along two paths: ValidateHeader, which throws
 * on a fault, and VerifyHeader, which logs messages on the cursor and repairs unless told only to
 * report. The fixture builds a table and a sound header that fits it; the tests change copies of
 * that header, and Load encodes a copy and hands the bytes to the file object before a check runs.
 * Two tests walk tables of cases that pair a change with the expected code, or with messages and
 * repaired descriptors. The last one builds a real tree instead, because it is about pages cached
 * before a repair.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/testing/index_file_fixture.h"

namespace kura {
namespace {

using testing::IndexFileTest;
using Messages = std::vector<std::string>;

// A table with fields 1 integer, 2 string of 10, 3 BCD, 4 memo, 5 and 6
// strings of 250, 7 string of 17, 8 string of 16; a sound header: the primary index on
// field 1, "ByName" (non-unique) on field 2, the text index on 2 and 4.
class IndexHeaderCheckTest : public IndexFileTest {
 protected:
  // The base fixture must run first, as it provides table_. The fields are numbered from 1 in the
  // order they are added, and the descriptors refer to them by these numbers.
  void SetUp() override {
    IndexFileTest::SetUp();
    table_->AddField(kFieldTypeInteger, 4);
    table_->AddField(kFieldTypeString, 11);
    table_->AddField(kFieldTypeBCD, 34);
    table_->AddField(kFieldTypeBlob, 8, "Memo", kSubTypeMemo);
    table_->AddField(kFieldTypeString, 251);
    table_->AddField(kFieldTypeString, 251);
    // Fields 7 and 8 differ by one byte to hit the key limit of 522 exactly. A field takes one
    // byte more in a key than its size here: fields 5, 6 and 7 give 252 + 252 + 19 = 523, while 5,
    // 6 and 8 give 252 + 252 + 18 = 522.
    table_->AddField(kFieldTypeString, 18);
    table_->AddField(kFieldTypeString, 17);
    sound_ = TIndexHeader::Fresh();
    // Page numbers below 5 are valid, so a pointer of 5 is the smallest one that lies past the
    // last page.
    sound_.NextPageNumber = 5;
    sound_.SecondaryIndexCount = 1;
    // The key size is 4 + 1 for the integer. A unique index adds no record ID to its key.
    Define(sound_.Slots[0], "", 5, true, {1});
    // The key size is 11 + 1 for the string plus 4 for the record ID that ends a non-unique key.
    Define(sound_.Slots[1], "ByName", 16, false, {2});
    sound_.Slots[kTextIndexSlot].FieldNumbers = {2, 4};
    // The count has to match the two fields set above. The repair case that adds field 99 expects
    // a message for the field only, none for the count.
    sound_.Slots[kTextIndexSlot].KeyFieldCount = 2;
  }

  // Sets only what a key definition needs; page pointers, compression and the other flags keep the
  // values the slot had.
  static void Define(TIndexDescriptor& d, const std::string& name, std::uint16_t key_size,
                     bool unique, const std::vector<std::uint16_t>& fields) {
    d.Name = name;
    d.KeySize = key_size;
    d.Unique = unique ? 1 : 0;
    d.KeyFieldCount = static_cast<std::uint8_t>(fields.size());
    // A zero ends the list of fields, so leftovers of a longer earlier definition must go.
    d.FieldNumbers.fill(0);
    for (std::size_t i = 0; i < fields.size(); ++i) d.FieldNumbers[i] = fields[i];
  }

  // The header passes through its byte form, as when read from disk: Encode cuts a name to 30
  // bytes.
  void Load(const TIndexHeader& header) {
    std::array<std::uint8_t, kIndexHeaderSize> image{};
    header.Encode(image.data());
    file_->ReadHeaderFromReply(image.data(), image.size());
  }

  // Turns the outcome of the strict check into a number for the case table: the code of the error
  // thrown, or 0 when nothing is thrown. The error must also name the table and the database
  // folder.
  std::uint16_t ValidateCode(const TIndexHeader& header) {
    Load(header);
    try {
      file_->ValidateHeader();
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.Table, "orders");
      EXPECT_EQ(e.Database, Folder());
      return e.ErrorCode;
    }
    return 0;
  }

  // Verifies (or repairs) `header`; the messages logged and the result.
  bool Verify(const TIndexHeader& header, bool verify_only, Messages& messages) {
    Load(header);
    // The cursor is shared by the cases of one test, so without this the messages of earlier cases
    // could be compared too.
    cursor_->ClearLog();
    const bool sound = file_->VerifyHeader(*cursor_, verify_only);
    messages = cursor_->Log();
    return sound;
  }

  TIndexHeader sound_;
};

// Several cases change FieldNumbers alone. The 522-byte case still expects 0 although its KeySize
// stays 16 and its KeyFieldCount stays 1, so the strict check is not expected to compare these two
// with the fields. Only the repair path reports them.
TEST_F(IndexHeaderCheckTest, ValidationRefusesTheFirstFault) {
  using Change = std::function<void(TIndexHeader&)>;
  struct Case {
    const char* name;
    Change change;
    std::uint16_t code;
  } cases[] = {
      {"sound", [](TIndexHeader&) {}, 0},
      {"version 4", [](TIndexHeader& h) { h.Version = 4; }, KURA_OLDVERSION},
      {"named primary", [](TIndexHeader& h) { h.Slots[0].Name = "P"; }, KURA_HEADERCORRUPT},
      {"primary not unique", [](TIndexHeader& h) { h.Slots[0].Unique = 0; }, KURA_HEADERCORRUPT},
      {"name starting with a digit", [](TIndexHeader& h) { h.Slots[1].Name = "9Name"; },
       KURA_HEADERCORRUPT},
      {"name starting with a blank only", [](TIndexHeader& h) { h.Slots[1].Name = " ByName"; }, 0},
      {"duplicate names",
       [](TIndexHeader& h) {
         // The second name differs from "ByName" in case and a trailing blank only, which does not
         // make it another name. The count is raised so that slot 2 belongs to the secondary
         // indexes.
         h.SecondaryIndexCount = 2;
         Define(h.Slots[2], "BYNAME ", 16, false, {2});
       },
       KURA_HEADERCORRUPT},
      {"17 key fields", [](TIndexHeader& h) { h.Slots[1].KeyFieldCount = 17; },
       KURA_HEADERCORRUPT},
      {"gap in the fields", [](TIndexHeader& h) { h.Slots[1].FieldNumbers = {2, 0, 1}; },
       KURA_HEADERCORRUPT},
      {"unknown field", [](TIndexHeader& h) { h.Slots[1].FieldNumbers[0] = 99; },
       KURA_HEADERCORRUPT},
      {"BLOB key field", [](TIndexHeader& h) { h.Slots[1].FieldNumbers[0] = 4; },
       KURA_HEADERCORRUPT},
      {"key of 523 bytes", [](TIndexHeader& h) { h.Slots[1].FieldNumbers = {5, 6, 7}; },
       KURA_HEADERCORRUPT},
      {"key of 522 bytes", [](TIndexHeader& h) { h.Slots[1].FieldNumbers = {5, 6, 8}; },
       0},
      {"secondary without fields", [](TIndexHeader& h) { h.Slots[1].FieldNumbers.fill(0); },
       KURA_HEADERCORRUPT},
      {"primary without fields", [](TIndexHeader& h) { h.Slots[0].FieldNumbers.fill(0); },
       KURA_HEADERCORRUPT},
      {"no primary index, unknown field ends the list",
       [](TIndexHeader& h) {
         h.NoPrimaryIndex = 1;
         // The same unknown field is refused in slot 1. Here it stands in the slot of a primary
         // index that the flag says does not exist.
         h.Slots[0].FieldNumbers = {99};
       },
       0},
      {"root past the last page", [](TIndexHeader& h) { h.Slots[1].RootPage = 5; },
       KURA_HEADERCORRUPT},
      {"free chain past the last page", [](TIndexHeader& h) { h.Slots[0].FreePage = 9; },
       KURA_HEADERCORRUPT},
      {"data chain past the last page", [](TIndexHeader& h) { h.Slots[1].DataPage = 6; },
       KURA_HEADERCORRUPT},
      {"text index on an integer", [](TIndexHeader& h) { h.Slots[32].FieldNumbers[0] = 1; },
       KURA_HEADERCORRUPT},
      {"text index with a gap",
       [](TIndexHeader& h) { h.Slots[32].FieldNumbers = {2, 0, 4}; }, KURA_HEADERCORRUPT},
      {"text data chain past the last page", [](TIndexHeader& h) { h.Slots[32].DataPage = 7; },
       KURA_HEADERCORRUPT},
      {"record-ID slot is not checked", [](TIndexHeader& h) { h.Slots[31].FieldNumbers[0] = 99; },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps the faults from adding up.
    TIndexHeader header = sound_;
    c.change(header);
    EXPECT_EQ(ValidateCode(header), c.code);
  }
}

TEST_F(IndexHeaderCheckTest, SoundHeaderVerifiesWithoutMessages) {
  Messages messages;
  EXPECT_TRUE(Verify(sound_, false, messages));
  EXPECT_TRUE(messages.empty());
  // The comparison covers every member of the descriptor, so a repair that quietly altered a sound
  // index would fail here.
  EXPECT_EQ(file_->GetIndexDescriptor(1), sound_.Slots[1]);
}

// Each fault: the messages of a repair, and what the repair leaves.
TEST_F(IndexHeaderCheckTest, RepairsWithTheirMessages) {
  using Change = std::function<void(TIndexHeader&)>;
  using Check = std::function<void(TIndexFile&)>;
  struct Case {
    const char* name;
    Change change;
    // Compared in order and in full. An empty list also means that the check must return true.
    Messages messages;
    Check check;
  } cases[] = {
      {"name starting with a digit", [](TIndexHeader& h) { h.Slots[1].Name = "1st"; },
       {"Invalid index name for index 1st, error fixed"},
       [](TIndexFile& f) { EXPECT_EQ(f.GetIndexDescriptor(1).Name, "_1st"); }},
      {"names differing in case and trailing blanks",
       [](TIndexHeader& h) {
         h.SecondaryIndexCount = 2;
         Define(h.Slots[2], "BYNAME  ", 16, false, {2});
       },
       {"Duplicate index name for index ByName, error fixed"},
       [](TIndexFile& f) {
         // The earlier of the two gets the underscore, and the later one keeps its name with its
         // blanks. One rename ends the clash, hence one message.
         EXPECT_EQ(f.GetIndexDescriptor(1).Name, "_ByName");
         EXPECT_EQ(f.GetIndexDescriptor(2).Name, "BYNAME  ");
       }},
      {"key size without the record ID",
       [](TIndexHeader& h) { Define(h.Slots[1], "ByCode", 5, false, {1}); },
       {"Invalid key size of 5 for index ByCode, error fixed"},
       [](TIndexFile& f) { EXPECT_EQ(f.GetIndexDescriptor(1).KeySize, 9); }},
      {"key of 523 bytes",
       [](TIndexHeader& h) {
         h.SecondaryIndexCount = 2;
         // The size of 527 is 523 for the fields plus 4 for the record ID; the message gives the
         // 523 that breaks the limit.
         Define(h.Slots[1], "Wide", 527, false, {5, 6, 7});
         Define(h.Slots[2], "Next", 9, false, {1});
       },
       {"Invalid key size of 523 for index Wide, error fixed and index removed"},
       [](TIndexFile& f) {
         // Removing slot 1 moves the next index down into it, so slot numbers held from before the
         // repair no longer fit.
         EXPECT_EQ(f.GetSecondaryIndexCount(), 1);
         EXPECT_EQ(f.GetIndexDescriptor(1).Name, "Next");
       }},
      {"gap in the fields",
       [](TIndexHeader& h) { Define(h.Slots[1], "Pair", 9 + 8 + 1, false, {1, 0, 3}); },
       {"Invalid field number 0 in index Pair, error fixed and field removed from index",
        "Invalid key field count of 3 for index Pair, error fixed"},
       [](TIndexFile& f) {
         // The fields {1, 0, 3} close up to {1, 3}, and the count of 3 becomes 2. The key size
         // causes no message, since 5 for the integer, 9 for the BCD field and 4 for the record ID
         // already make 18.
         const TIndexDescriptor d = f.GetIndexDescriptor(1);
         EXPECT_EQ(d.FieldNumbers[0], 1);
         EXPECT_EQ(d.FieldNumbers[1], 3);
         EXPECT_EQ(d.FieldNumbers[2], 0);
         EXPECT_EQ(d.KeyFieldCount, 2);
       }},
      {"unknown field", [](TIndexHeader& h) { Define(h.Slots[1], "ByName", 16, false, {2, 99}); },
       {"Invalid field number 99 in index ByName, error fixed and field removed from index",
        "Invalid key field count of 2 for index ByName, error fixed"},
       [](TIndexFile& f) { EXPECT_EQ(f.GetIndexDescriptor(1).FieldNumbers[1], 0); }},
      {"page pointers past the last page",
       [](TIndexHeader& h) {
         h.Slots[1].RootPage = 5;
         h.Slots[1].FreePage = 6;
         h.Slots[1].DataPage = 7;
       },
       {"Invalid root page pointer for index ByName, error fixed",
        "Invalid free page pointer for index ByName, error fixed",
        "Invalid data root page pointer for index ByName, error fixed"},
       // The indexes are rebuilt afterwards: the pointers stay.
       [](TIndexFile& f) { EXPECT_EQ(f.GetRootPageNumber(1), 5u); }},
      {"primary flag set over a primary index", [](TIndexHeader& h) { h.NoPrimaryIndex = 1; },
       {"Invalid internal primary index flag in header, error fixed"},
       [](TIndexFile& f) {
         // The descriptor decides, not the flag: slot 0 has a field, so the flag is cleared and
         // the index kept. The next case is the reverse, where a slot without fields sets the
         // flag.
         EXPECT_FALSE(f.GetNoPrimaryIndex());
         EXPECT_EQ(f.GetIndexDescriptor(0).KeySize, 5);
       }},
      {"primary index without fields", [](TIndexHeader& h) { h.Slots[0].FieldNumbers.fill(0); },
       {"Invalid internal primary index flag in header, error fixed"},
       [](TIndexFile& f) { EXPECT_TRUE(f.GetNoPrimaryIndex()); }},
      {"text index on an unknown field",
       [](TIndexHeader& h) { h.Slots[kTextIndexSlot].FieldNumbers = {2, 4, 99}; },
       {"Invalid field number 99 in index Sys Text, error fixed and field removed from index"},
       [](TIndexFile& f) { EXPECT_EQ(f.GetIndexDescriptor(kTextIndexSlot).FieldNumbers[2], 0); }},
      {"damaged record-ID slot",
       [](TIndexHeader& h) {
         h.Slots[kRecordIdIndexSlot].Name = "junk";
         h.Slots[kRecordIdIndexSlot].KeySize = 77;
         h.Slots[kRecordIdIndexSlot].FieldNumbers[0] = 3;
       },
       {},
       [](TIndexFile& f) {
         // These are the values RestoreBuiltInSlots gives the slot. Its damage is mended without a
         // message.
         const TIndexDescriptor d = f.GetIndexDescriptor(kRecordIdIndexSlot);
         EXPECT_EQ(d.Name, "Sys Deleted");
         EXPECT_EQ(d.KeySize, 5);
         EXPECT_EQ(d.FieldNumbers[0], 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIndexHeader header = sound_;
    c.change(header);
    Messages messages;
    // Success means that nothing was logged: a fault that was repaired still returns false.
    EXPECT_EQ(Verify(header, false, messages), c.messages.empty());
    EXPECT_EQ(messages, c.messages);
    c.check(*file_);
    // This holds even for the silent repair of the record-ID slot, which would otherwise not be
    // known to need saving.
    EXPECT_TRUE(file_->HeaderModified());
    // A repaired header passes the strict check (the pointers aside).
    if (std::string(c.name) != "page pointers past the last page") {
      // The pointer case is left out because its root page stays 5, which the strict check
      // refuses.
      EXPECT_NO_THROW(file_->ValidateHeader());
    }
  }
}

// Without repair nothing is renamed or removed, so the messages lack their "error fixed" part and
// the slots keep their places.
TEST_F(IndexHeaderCheckTest, VerifyingOnlyReportsAndLeavesTheDescriptors) {
  TIndexHeader header = sound_;
  header.SecondaryIndexCount = 3;
  Define(header.Slots[1], "Wide", 527, false, {5, 6, 7});
  Define(header.Slots[2], "byname", 16, false, {2});
  // Slots 2 and 3 clash with each other, and both are reported. In a repair the first would be
  // renamed, leaving the second without a clash.
  Define(header.Slots[3], "ByName ", 16, false, {2});
  header.Slots[kRecordIdIndexSlot].Name = "junk";
  Messages messages;
  EXPECT_FALSE(Verify(header, true, messages));
  EXPECT_EQ(messages, (Messages{"Invalid key size of 523 for index Wide",
                                "Duplicate index name for index byname",
                                "Duplicate index name for index ByName "}));
  EXPECT_EQ(file_->GetSecondaryIndexCount(), 3);
  EXPECT_EQ(file_->GetIndexDescriptor(1).Name, "Wide");
  EXPECT_EQ(file_->GetIndexDescriptor(2).Name, "byname");
  // The built-in slots come back in either mode.
  EXPECT_EQ(file_->GetIndexDescriptor(kRecordIdIndexSlot).Name, "Sys Deleted");
}

TEST_F(IndexHeaderCheckTest, LongNamesStayWithinThirtyBytesWhenPrefixed) {
  TIndexHeader header = sound_;
  // A double-byte character in the last two bytes is not split.
  const std::string name = "9" + std::string(27, 'x') + "\x82\xA0";
  // The name fills all 30 bytes: 1 + 27 + 2. An underscore leaves room for 29 of them, which would
  // cut the last character in half, so it is dropped whole and the result has 29 bytes.
  header.Slots[1].Name = name;
  Messages messages;
  Verify(header, false, messages);
  EXPECT_EQ(file_->GetIndexDescriptor(1).Name, "_" + name.substr(0, 28));
}

TEST_F(IndexHeaderCheckTest, CheckDropsThePagesCachedUnderTheOldDescriptors) {
  // Found by fuzzing: a repair that corrected a key size kept the pages read
  // before it cached with the old size, and a walk of the tree then compared
  // a cached parent's short key with a longer key of a child read afresh.
  file_->SetNoPrimaryIndex(true);
  TIndexDescriptor by_name = testing::TestDescriptor("ByName", 8, false);  // field 2 needs 16
  by_name.KeyFieldCount = 1;
  by_name.FieldNumbers[0] = 2;
  file_->DefineSecondaryIndex(by_name);
  for (std::uint32_t i = 0; i < 600; ++i) {
    // The high byte comes first, so the keys ascend in byte order: 255 gives 00 FF and 256 gives
    // 01 00.
    const std::array<std::uint8_t, 8> key{static_cast<std::uint8_t>(i >> 8),
                                          static_cast<std::uint8_t>(i)};
    cursor_->InsertKey(key.data(), i + 1);
  }
  Reopen();
  const std::uint32_t root = file_->GetRootPageNumber(1);
  ASSERT_TRUE(cursor_->VerifyIndexSubtree(root, nullptr));  // caches the root and a leaf
  // Guards the check for 0 below, which would prove nothing if no page had been cached.
  ASSERT_GT(file_->CachedPageCount(1), 0u);

  // False because the key size of 8 had to be corrected to 11 + 1 + 4 = 16.
  EXPECT_FALSE(file_->VerifyHeader(*cursor_, false));
  EXPECT_EQ(file_->GetIndexDescriptor(1).KeySize, 16);
  EXPECT_EQ(file_->CachedPageCount(1), 0u);
  // The pages no longer fit the index: a finding, not a read past a key.
  EXPECT_FALSE(cursor_->VerifyIndexSubtree(root, nullptr));
}

}  // namespace
}  // namespace kura
