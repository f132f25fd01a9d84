/*
 * Runs the table definition checks on sound and spoiled definitions and compares the raised error
 * codes and the normalised descriptors with expected values. The first two tests start from one
 * sound definition, break it in one place per case and look at the error that comes out. The next
 * three call the field and index checks directly and read back names, sizes, offsets and key
 * sizes, which the checks write into the descriptors they are given. The last three cover the
 * restructuring helpers, which compare an old definition with a new one or renumber fields. Since
 * the checks change their input, table-driven cases work on fresh copies.
 */
#include "engine/storage/table/table_definition_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/testing/index_descriptors.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::Index;

// The views point at string literals, so the context stays valid for the whole run.
// ErrorsNameTheTableAndTheFaultyItem expects both texts back unchanged in the raised error.
constexpr TDefinitionContext kContext{"C:\\DATA", "ACCOUNTS"};

// Sets just what a caller would define. Physical size, physical decimals and offset keep their
// defaults, so a test that needs them must run ValidateFieldDefinitions first or set them by hand.
TFieldDescriptor DefinitionField(std::uint16_t id, std::string name, std::uint8_t type,
                       std::uint8_t size = 0, std::uint8_t subtype = 0) {
  TFieldDescriptor field;
  field.FieldNumber = id;
  field.Name = std::move(name);
  field.FieldType = type;
  field.Size = size;
  field.SubType = subtype;
  return field;
}

// A sound definition that each case below spoils in one place.
struct Definition {
  // Here each id is its position plus one, so a case that spoils fields[1] touches the field that
  // key id 2 names. The memo and the graphic BLOB are both present because the text index accepts
  // the first and refuses the second.
  std::vector<TFieldDescriptor> fields = {
      DefinitionField(1, "ID", kFieldTypeInteger, 0, kSubTypeAutoInc),
      DefinitionField(2, "Name", kFieldTypeString, 20),
      DefinitionField(3, "Amount", kFieldTypeBCD, 10),
      DefinitionField(4, "Notes", kFieldTypeBlob, 0, kSubTypeMemo),
      DefinitionField(5, "Picture", kFieldTypeBlob, 0, kSubTypeGraphic),
      DefinitionField(6, "Paid", kFieldTypeDate),
  };
  TIndexSlots indexes{};
  // Counts the secondary indexes alone: slot 1 here. The primary index in slot 0 and the text
  // index in its own slot are checked whatever this number is.
  int secondary_count = 1;
  std::uint16_t language_id = 0;
  std::uint16_t sort_id = 0;
  // The lowest start value the checks accept; the case with -2 is refused.
  std::int32_t auto_inc_start = -1;
  std::uint32_t blob_block_size = 512;
  bool encrypted = false;
  std::string password;
  bool primary_may_be_empty = false;

  // Fills one index of each kind. The primary and text indexes have no name, which is allowed for
  // them, while an empty name in slot 1 is a fault. The text index covers a string (2) and a memo
  // (4).
  Definition() {
    indexes[0] = Index("", {1}, true);
    indexes[1] = Index("ByName", {2});
    indexes[kTextIndexSlot] = Index("", {2, 4});
  }

  // Normalises the fields and indexes of this object in place, so a second call would no longer
  // see the definition as the case wrote it.
  void Validate() {
    ValidateTableDefinition(kContext, language_id, sort_id, fields, auto_inc_start, indexes,
                            secondary_count, blob_block_size, encrypted, password,
                            primary_may_be_empty);
  }
};

// A case expects the code of the first fault met, so a spoiled definition must contain no earlier
// fault than the one it is about. Code 0 stands for a definition that passes.
TEST(TableDefinitionChecks, InvalidDefinitionsGiveTheirCodes) {
  struct Case {
    const char* what;
    std::function<void(Definition&)> spoil;
    std::uint16_t code;
  };
  // One character longer than a stored name. Cut to 30 characters, it equals the other name built
  // from it below, which differs in character 31 alone.
  const std::string name31(31, 'N');
  const Case cases[] = {
      {"sound", [](Definition&) {}, 0},
      {"empty password", [](Definition& d) { d.encrypted = true; }, KURA_INVALIDPASSWORD},
      {"blank password",
       [](Definition& d) {
         // Three blanks count as no password, because the blanks are trimmed before the length is
         // judged.
         d.encrypted = true;
         d.password = "   ";
       },
       KURA_INVALIDPASSWORD},
      {"16-character password",
       [](Definition& d) {
         d.encrypted = true;
         d.password = "0123456789abcdef";
       },
       KURA_INVALIDPASSWORD},
      {"15 characters inside blanks",
       [](Definition& d) {
         // The text has 17 characters, but 15 remain once the outer blanks are gone, and that is
         // the longest length accepted: the case above fails with 16.
         d.encrypted = true;
         d.password = " 0123456789abcde ";
       },
       0},
      {"password before block size",
       [](Definition& d) {
         // Two faults at once pin down the order of the checks: the password error must win over
         // the block size error.
         d.encrypted = true;
         d.blob_block_size = 0;
       },
       KURA_INVALIDPASSWORD},
      {"locale not installed", [](Definition& d) { d.language_id = 0x03FF; },
       KURA_CANNOTLOADLDDRV},
      {"installed locale", [](Definition& d) { d.language_id = 1033; }, 0},
      {"1025 fields",
       [](Definition& d) {
         // Adds ids 7 to 1025, that is 1019 fields, to the six already there: 1025 in all, one
         // above kMaxTableFields.
         for (std::uint16_t id = 7; id <= 1025; ++id) {
           d.fields.push_back(DefinitionField(id, "F" + std::to_string(id), kFieldTypeInteger));
         }
       },
       KURA_FLDLIMIT},
      {"auto-increment start -2", [](Definition& d) { d.auto_inc_start = -2; }, KURA_FLDLIMIT},
      {"33 secondary indexes", [](Definition& d) { d.secondary_count = 33; }, KURA_INDEXLIMIT},
      {"31 secondary indexes", [](Definition& d) { d.secondary_count = 31; }, KURA_INDEXLIMIT},
      {"BLOB block size 63", [](Definition& d) { d.blob_block_size = 63; }, KURA_BLOBLIMIT},
      {"BLOB block size 64", [](Definition& d) { d.blob_block_size = 64; }, 0},
      {"blank field name", [](Definition& d) { d.fields[1].Name = "  "; }, KURA_INVALIDFIELDNAME},
      {"name starting with a digit", [](Definition& d) { d.fields[1].Name = " 2nd"; },
       KURA_INVALIDFIELDNAME},
      {"Amount and AMOUNT", [](Definition& d) { d.fields[1].Name = "AMOUNT"; },
       KURA_INVALIDFIELDNAME},
      {"same name but for blanks", [](Definition& d) { d.fields[5].Name = " amount "; },
       KURA_INVALIDFIELDNAME},
      // Both would be stored under the same 30 characters.
      {"names differing after 30 characters",
       [&](Definition& d) {
         d.fields[1].Name = name31;
         d.fields[2].Name = name31.substr(0, 30) + "X";
       },
       KURA_INVALIDFIELDNAME},
      {"duplicate field id", [](Definition& d) { d.fields[2].FieldNumber = 2; },
       KURA_INVALIDFLDTYPE},
      {"type 0", [](Definition& d) { d.fields[5].FieldType = kFieldTypeNone; },
       KURA_INVALIDFLDTYPE},
      {"string of size 0", [](Definition& d) { d.fields[1].Size = 0; }, KURA_INVALIDFLDTYPE},
      {"string of size 251", [](Definition& d) { d.fields[1].Size = 251; }, KURA_INVALIDFLDTYPE},
      {"string of size 250", [](Definition& d) { d.fields[1].Size = 250; }, 0},
      {"bytes of size 251",
       [](Definition& d) { d.fields.push_back(DefinitionField(7, "Raw", kFieldTypeBytes, 251)); },
       KURA_INVALIDFLDTYPE},
      {"varbytes of size 0",
       [](Definition& d) { d.fields.push_back(DefinitionField(7, "Raw", kFieldTypeVarBytes, 0)); },
       KURA_INVALIDFLDTYPE},
      {"calculated field", [](Definition& d) { d.fields[5].Calculated = 1; },
       KURA_INVALIDFLDTYPE},
      {"bad default", [](Definition& d) { d.fields[2].DefaultValue = "12,5"; },
       KURA_INVALIDVCHKSTRUCT},
      {"bad minimum", [](Definition& d) { d.fields[5].MinValue = "2024-13-01"; },
       KURA_INVALIDVCHKSTRUCT},
      {"bad maximum", [](Definition& d) { d.fields[0].MaxValue = "99999999999"; },
       KURA_INVALIDVCHKSTRUCT},
      {"CURRENT_DATE default", [](Definition& d) { d.fields[5].DefaultValue = "current_date"; },
       0},
      {"empty index name", [](Definition& d) { d.indexes[1].Name = ""; }, KURA_INVALIDINDEXNAME},
      {"index name starting with a digit", [](Definition& d) { d.indexes[1].Name = "1st"; },
       KURA_INVALIDINDEXNAME},
      {"duplicate index name",
       [](Definition& d) {
         // The second name has a leading blank and other letter case, so it collides with ByName
         // only if names are trimmed and compared without regard to case. The count must rise to
         // 2, or slot 2 would not be looked at.
         d.secondary_count = 2;
         d.indexes[2] = Index(" BYNAME", {3});
       },
       KURA_INDEXEXISTS},
      {"key fields 3, 0, 5", [](Definition& d) { d.indexes[1] = Index("ByName", {3, 0, 5}); },
       KURA_INVALIDIDXDESC},
      {"unknown key field", [](Definition& d) { d.indexes[1] = Index("ByName", {9}); },
       KURA_INVALIDIDXDESC},
      {"unknown primary key field", [](Definition& d) { d.indexes[0] = Index("", {9}, true); },
       KURA_INVALIDIDXDESC},
      {"BLOB key field", [](Definition& d) { d.indexes[1] = Index("ByName", {2, 4}); },
       KURA_SEARCHCOLREQD},
      {"BLOB primary key field", [](Definition& d) { d.indexes[0] = Index("", {5}, true); },
       KURA_SEARCHCOLREQD},
      {"empty secondary key", [](Definition& d) { d.indexes[1] = Index("ByName", {}); },
       KURA_INVALIDKEY},
      {"empty primary key", [](Definition& d) { d.indexes[0] = Index("", {}, true); },
       KURA_INVALIDKEY},
      {"empty primary key allowed",
       [](Definition& d) {
         // The same empty key is refused in the case before; the flag set next is what lets it
         // pass.
         d.indexes[0] = Index("", {}, true);
         d.primary_may_be_empty = true;
       },
       0},
      {"key of 523 bytes",
       [](Definition& d) {
         // A string of 250 takes 251 bytes plus one more in the key, so 252, and one of 17 takes
         // 19: 252 + 252 + 19 = 523. The 4 bytes that a non-unique index adds are not in this sum.
         d.fields.push_back(DefinitionField(7, "Long", kFieldTypeString, 250));
         d.fields.push_back(DefinitionField(8, "Longer", kFieldTypeString, 250));
         d.fields.push_back(DefinitionField(9, "Tail", kFieldTypeString, 17));
         d.indexes[1] = Index("ByName", {7, 8, 9});
       },
       KURA_INVALIDKEY},
      {"key of 522 bytes",
       [](Definition& d) {
         d.fields.push_back(DefinitionField(7, "Long", kFieldTypeString, 250));
         d.fields.push_back(DefinitionField(8, "Longer", kFieldTypeString, 250));
         // One character less than in the case above gives 252 + 252 + 18 = 522, the longest key
         // by this count that is accepted.
         d.fields.push_back(DefinitionField(9, "Tail", kFieldTypeString, 16));
         d.indexes[1] = Index("ByName", {7, 8, 9});
       },
       0},
      {"text index on a date", [](Definition& d) { d.indexes[kTextIndexSlot] = Index("", {6}); },
       KURA_SEARCHCOLREQD},
      {"text index on a graphic BLOB",
       [](Definition& d) { d.indexes[kTextIndexSlot] = Index("", {5}); }, KURA_SEARCHCOLREQD},
      {"text index with a gap",
       [](Definition& d) { d.indexes[kTextIndexSlot] = Index("", {0, 2}); },
       KURA_INVALIDIDXDESC},
      {"text index on an unknown field",
       [](Definition& d) { d.indexes[kTextIndexSlot] = Index("", {12}); }, KURA_INVALIDIDXDESC},
      // The record length and the offsets are 16-bit in the file.
      {"record over 65535 bytes",
       [](Definition& d) {
         // Adds 260 strings of 252 bytes each, null flag included: 65520. With the 9 leading
         // bytes, Name (22) and Amount (35) the record already reaches 65586. The 266 fields stay
         // well under the field limit, so it is the length that fails.
         for (std::uint16_t id = 7; id < 7 + 260; ++id) {
           d.fields.push_back(DefinitionField(id, "F" + std::to_string(id), kFieldTypeString, 250));
         }
       },
       KURA_RECTOOBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new definition for each case, because both the spoiling and the checks alter it.
    Definition d;
    c.spoil(d);
    EXPECT_EQ(RaisedCode([&] { d.Validate(); }), c.code);
  }
}

TEST(TableDefinitionChecks, ErrorsNameTheTableAndTheFaultyItem) {
  struct Case {
    const char* what;
    std::function<void(Definition&)> spoil;
    const char* field;
    const char* index;
  };
  // A fault in an index key names the field by its id as text when the id is out of place or
  // unknown: "5" after the gap, although field 5 exists and is called Picture. Where the field was
  // found but has the wrong type, its name appears, as with Paid. The index name is reported as
  // given, with its leading blank.
  const Case cases[] = {
      {"bad size", [](Definition& d) { d.fields[1].Size = 0; }, "Name", ""},
      {"gap", [](Definition& d) { d.indexes[1] = Index(" ByName", {3, 0, 5}); }, "5", " ByName"},
      {"primary", [](Definition& d) { d.indexes[0] = Index("", {9}, true); }, "9", "Primary"},
      {"text index", [](Definition& d) { d.indexes[kTextIndexSlot] = Index("", {6}); }, "Paid",
       "Sys Text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Definition d;
    c.spoil(d);
    try {
      d.Validate();
      // Without this a case that raises nothing would pass unnoticed, since the expectations sit
      // in the handler.
      ADD_FAILURE() << "no error";
    } catch (const EKuraEngineError& e) {
      EXPECT_EQ(e.Database, "C:\\DATA");
      EXPECT_EQ(e.Table, "ACCOUNTS");
      EXPECT_EQ(e.Field, c.field);
      EXPECT_EQ(e.Index, c.index);
    }
  }
}

TEST(TableDefinitionChecks, FieldsAreNormalisedAndLaidOut) {
  // The auto-increment field stands in the middle on purpose, to show that the fields after it are
  // laid out as if it were not there.
  std::vector<TFieldDescriptor> fields = {
      DefinitionField(1, "  Amount  ", kFieldTypeInteger, 9),  // a fixed-size type keeps no size
      DefinitionField(2, std::string(31, 'L'), kFieldTypeFloat),
      DefinitionField(3, "ID", kFieldTypeInteger, 0, kSubTypeAutoInc),
      DefinitionField(4, "Price", kFieldTypeBCD, 10),
      DefinitionField(5, "Code", kFieldTypeString, 10),
      DefinitionField(6, "Raw16", 16, 7),  // raw types without a size of their own take no bytes
      DefinitionField(7, "Raw19", 19, 5),
      DefinitionField(8, "Bytes", kFieldTypeBytes, 3),
  };
  fields[1].Decimals = 2;  // a float keeps no decimals
  fields[3].Decimals = 2;
  ValidateFieldDefinitions(kContext, 0, 0, false, fields, true);

  // Each field takes one null-flag byte and then its physical size, so the next offset is offset +
  // 1 + physical size: 9 + 1 + 4 = 14, 14 + 1 + 8 = 23, 23 + 1 + 34 = 58, 58 + 1 + 11 = 70. Raw16
  // has no data but still uses its flag byte, which moves Raw19 to 71.
  struct Expected {
    const char* name;
    std::uint8_t size, decimals, physical_size, physical_decimals;
    std::uint16_t offset;
  };
  const Expected expected[] = {
      {"Amount", 0, 0, 4, 0, 9},
      {"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", 0, 0, 8, 0, 14},
      {"ID", 0, 0, 4, 0, 5},
      {"Price", 0, 2, 34, 2, 23},
      {"Code", 10, 0, 11, 0, 58},
      {"Raw16", 0, 0, 0, 0, 70},
      {"Raw19", 0, 0, 0, 0, 71},
      {"Bytes", 3, 0, 3, 0, 72},
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(fields[i].Name, expected[i].name);
    EXPECT_EQ(fields[i].Size, expected[i].size);
    EXPECT_EQ(fields[i].Decimals, expected[i].decimals);
    EXPECT_EQ(fields[i].PhysicalSize, expected[i].physical_size);
    EXPECT_EQ(fields[i].PhysicalDecimals, expected[i].physical_decimals);
    EXPECT_EQ(fields[i].Offset, expected[i].offset);
  }
}

TEST(TableDefinitionChecks, CalculatedFieldsAndKeptOffsets) {
  std::vector<TFieldDescriptor> fields = {
      DefinitionField(1, "A", kFieldTypeInteger),
      DefinitionField(2, "Total", kFieldTypeFloat),
      DefinitionField(3, "B", kFieldTypeSmallInt),
  };
  fields[1].Calculated = 1;
  // An arbitrary mark that shows the offset of a calculated field is left alone even while offsets
  // are being assigned to the others.
  fields[1].Offset = 77;
  ValidateFieldDefinitions(kContext, 0, 0, true, fields, true);
  EXPECT_EQ(fields[0].Offset, 9);
  EXPECT_EQ(fields[1].Offset, 77);  // takes no room
  EXPECT_EQ(fields[1].PhysicalSize, 8);
  // Field A ends at 9 + 1 + 4 = 14 and B follows directly; the 8 bytes of the calculated field are
  // not counted.
  EXPECT_EQ(fields[2].Offset, 14);

  // Without assigning, the offsets stay as they are.
  fields[0].Offset = 100;
  fields[2].Offset = 200;
  ValidateFieldDefinitions(kContext, 0, 0, true, fields, false);
  EXPECT_EQ(fields[0].Offset, 100);
  EXPECT_EQ(fields[2].Offset, 200);
}

TEST(TableDefinitionChecks, KeySizesAndStoredIndexValues) {
  std::vector<TFieldDescriptor> fields = {
      DefinitionField(1, "Number", kFieldTypeInteger),
      DefinitionField(2, "Amount", kFieldTypeBCD, 10),
      DefinitionField(3, "Code", kFieldTypeString, 10),
      DefinitionField(4, "Flag", kFieldTypeBoolean),
  };
  // Must come before the index checks, which add up the physical sizes set here.
  ValidateFieldDefinitions(kContext, 0, 0, false, fields, true);

  struct Case {
    const char* what;
    TIndexDescriptor index;
    std::uint16_t key_size;
    std::uint8_t key_field_count;
  };
  // Each key field counts its key bytes plus one, and a non-unique index adds 4 to the total. An
  // integer gives 4 + 1 = 5, or 9 when not unique; the string and boolean give 12 + 3 = 15; the
  // three fields give 3 + 12 + 5 + 4 = 24. The BCD field takes 8 bytes in a key, not its 34 in the
  // record.
  const Case cases[] = {
      {"unique on a 4-byte field", Index("A", {1}, true), 5, 1},
      {"non-unique on a 4-byte field", Index("A", {1}), 9, 1},
      {"BCD keyed as 8 bytes", Index("A", {2}, true), 9, 1},
      {"string and boolean", Index("A", {3, 4}, true), 15, 2},
      {"three fields, non-unique", Index("A", {4, 3, 1}), 24, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIndexSlots slots{};
    // The primary index is checked on every call and may not be empty here, so it needs a valid
    // key for slot 1 to be the one under test.
    slots[0] = Index("", {1}, true);
    slots[1] = c.index;
    // Leftover values, such as a descriptor copied from an existing index would carry. The checks
    // must replace them and not trust the count of 16.
    slots[1].RootPage = 7;
    slots[1].FreePage = 8;
    slots[1].DataPage = 9;
    slots[1].KeyFieldCount = 16;
    ValidateIndexDefinitions(kContext, false, slots, 1, fields);
    EXPECT_EQ(slots[1].KeySize, c.key_size);
    EXPECT_EQ(slots[1].KeyFieldCount, c.key_field_count);
    EXPECT_EQ(slots[1].RootPage, 0u);
    EXPECT_EQ(slots[1].FreePage, 0u);
    EXPECT_EQ(slots[1].DataPage, 0u);
  }

  // The primary index loses any name and is always unique; with an empty
  // primary key allowed, an unknown field ends the key.
  TIndexSlots slots{};
  // Neither marked unique nor nameless, to show both being corrected. The key stops at 99, so the
  // valid field 1 behind it does not count: one key field of 11 + 1 = 12 bytes, with no 4 extra
  // bytes because the index has become unique.
  slots[0] = Index("Mine", {3, 99, 1});
  slots[kTextIndexSlot] = Index("", {3});
  ValidateIndexDefinitions(kContext, true, slots, 0, fields);
  EXPECT_EQ(slots[0].Name, "");
  EXPECT_EQ(slots[0].Unique, 1);
  EXPECT_EQ(slots[0].KeyFieldCount, 1);
  EXPECT_EQ(slots[0].KeySize, 12);
  EXPECT_EQ(slots[kTextIndexSlot].KeyFieldCount, 1);
}

TEST(TableDefinitionChecks, FieldDefinitionChanged) {
  // This descriptor never goes through ValidateFieldDefinitions, so its physical values are set by
  // hand. That also lets a BCD field carry a default made of letters, which is needed to show that
  // defaults are compared without regard to case.
  TFieldDescriptor base = DefinitionField(3, "Amount", kFieldTypeBCD, 0);
  base.Decimals = base.PhysicalDecimals = 2;
  base.PhysicalSize = 34;
  base.DefaultValue = "abc";
  struct Case {
    const char* what;
    std::function<void(TFieldDescriptor&)> change;
    bool changed;
  };
  // Name and description have no effect on stored values and need no copy. Required, character
  // case, minimum and maximum do count, although the record layout stays the same: existing values
  // have to meet the new rules.
  const Case cases[] = {
      {"nothing", [](TFieldDescriptor&) {}, false},
      {"name and description",
       [](TFieldDescriptor& f) {
         f.Name = "Total";
         f.Description = "sum";
       },
       false},
      {"default in other case", [](TFieldDescriptor& f) { f.DefaultValue = "ABC"; }, false},
      {"id", [](TFieldDescriptor& f) { f.FieldNumber = 4; }, true},
      {"type", [](TFieldDescriptor& f) { f.FieldType = kFieldTypeFloat; }, true},
      {"subtype", [](TFieldDescriptor& f) { f.SubType = 1; }, true},
      {"physical size", [](TFieldDescriptor& f) { f.PhysicalSize = 33; }, true},
      {"physical decimals", [](TFieldDescriptor& f) { f.PhysicalDecimals = 3; }, true},
      {"required", [](TFieldDescriptor& f) { f.Required = 1; }, true},
      {"character case", [](TFieldDescriptor& f) { f.CharCase = 2; }, true},
      {"default", [](TFieldDescriptor& f) { f.DefaultValue = "abd"; }, true},
      {"minimum", [](TFieldDescriptor& f) { f.MinValue = "1"; }, true},
      {"maximum", [](TFieldDescriptor& f) { f.MaxValue = "1"; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFieldDescriptor changed = base;
    c.change(changed);
    EXPECT_EQ(FieldDefinitionChanged(base, changed), c.changed);
  }
}

TEST(TableDefinitionChecks, IndexNeedsRebuild) {
  std::vector<TFieldDescriptor> old_fields = {
      DefinitionField(1, "Number", kFieldTypeInteger),
      DefinitionField(2, "Code", kFieldTypeString, 10),
  };
  ValidateFieldDefinitions(kContext, 0, 0, false, old_fields, true);
  TIndexDescriptor old_index = Index("ByCode", {2, 1});
  // The size the index checks would store for this key: 12 for the string, 5 for the integer and 4
  // because it is not unique. It is set by hand since the index itself is not validated here.
  old_index.KeySize = 21;
  old_index.KeyFieldCount = 2;

  struct Case {
    const char* what;
    std::function<void(TIndexDescriptor&, std::vector<TFieldDescriptor>&)> change;
    bool rebuild;
  };
  const Case cases[] = {
      {"nothing", [](TIndexDescriptor&, std::vector<TFieldDescriptor>&) {}, false},
      {"renamed index and field",
       [](TIndexDescriptor& i, std::vector<TFieldDescriptor>& f) {
         i.Name = "Other";
         f[1].Name = "Label";
       },
       false},
      {"key size", [](TIndexDescriptor& i, auto&) { i.KeySize = 17; }, true},
      {"key field count", [](TIndexDescriptor& i, auto&) { i.KeyFieldCount = 1; }, true},
      {"descending", [](TIndexDescriptor& i, auto&) { i.Descending = 1; }, true},
      {"case-insensitive", [](TIndexDescriptor& i, auto&) { i.CaseInsensitive = 1; }, true},
      {"unique", [](TIndexDescriptor& i, auto&) { i.Unique = 1; }, true},
      {"compression", [](TIndexDescriptor& i, auto&) { i.Compression = kcFull; }, true},
      {"key fields swapped",
       [](TIndexDescriptor& i, auto&) {
         // The same two fields in the other order; the key size stays 21, so the difference has to
         // be found in the ids themselves.
         i.FieldNumbers[0] = 1;
         i.FieldNumbers[1] = 2;
       },
       true},
      {"one key field descending", [](TIndexDescriptor& i, auto&) { i.FieldDescending[1] = 1; },
       true},
      {"key field made required", [](TIndexDescriptor&, auto& f) { f[0].Required = 1; }, true},
      {"other field changed",
       [](TIndexDescriptor& i, auto& f) {
         // Field 3 is not part of the key, so adding it must not cause a rebuild.
         f.push_back(DefinitionField(3, "Extra", kFieldTypeDate));
         i.Name = "x";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TIndexDescriptor new_index = old_index;
    std::vector<TFieldDescriptor> new_fields = old_fields;
    c.change(new_index, new_fields);
    EXPECT_EQ(IndexNeedsRebuild(kContext, old_index, new_index, old_fields, new_fields),
              c.rebuild);
  }

  // A key field that the new definition removed.
  const std::vector<TFieldDescriptor> without_code = {old_fields[0]};
  try {
    IndexNeedsRebuild(kContext, old_index, old_index, old_fields, without_code);
    ADD_FAILURE() << "no error";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_OUTOFRANGE);
    EXPECT_EQ(e.Field, "2");
  }
}

TEST(TableDefinitionChecks, RenumberFields) {
  std::vector<TFieldDescriptor> fields = {
      DefinitionField(5, "A", kFieldTypeInteger),
      DefinitionField(2, "B", kFieldTypeInteger),
      DefinitionField(9, "C", kFieldTypeString, 4),
  };
  TIndexSlots slots{};
  // Ids 5, 2 and 9 stand at positions 1, 2 and 3, so {9, 5} becomes {3, 1}. The keys must be
  // translated while the fields still carry their old ids; afterwards no field would answer to 9
  // any more.
  slots[0] = Index("", {9, 5}, true);
  slots[1] = Index("ByB", {2});
  slots[2] = Index("ByA", {5, 7, 2});  // 7 names no field: the key ends there
  slots[3] = Index("Beyond", {5});     // not a slot of the table
  slots[kTextIndexSlot] = Index("", {9});
  RenumberFields(fields, slots, 2);

  using Ids = std::array<std::uint16_t, kMaxIndexKeyFields>;
  // Pads the list with zeros to the full key length, so the comparisons below also prove that the
  // ids after the end of a key were cleared. In slot 2 this covers id 2, which names a real field
  // but stands behind the unknown 7.
  const auto ids = [](std::initializer_list<std::uint16_t> list) {
    Ids result{};
    std::copy(list.begin(), list.end(), result.begin());
    return result;
  };
  EXPECT_EQ(slots[0].FieldNumbers, ids({3, 1}));
  EXPECT_EQ(slots[1].FieldNumbers, ids({2}));
  EXPECT_EQ(slots[2].FieldNumbers, ids({1}));
  EXPECT_EQ(slots[3].FieldNumbers, ids({5}));
  EXPECT_EQ(slots[kTextIndexSlot].FieldNumbers, ids({3}));
  EXPECT_EQ(fields[0].FieldNumber, 1);
  EXPECT_EQ(fields[1].FieldNumber, 2);
  EXPECT_EQ(fields[2].FieldNumber, 3);
}

}  // namespace
}  // namespace kura
