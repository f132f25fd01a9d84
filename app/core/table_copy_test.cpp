/*
 * Checks the row copies on real tables in a temporary folder. Create fills a table from texts, the
 * copy runs, and Rows reads the result back as texts, with nullopt for null, so that whole tables
 * can be compared at once. Failure cases also check which tables remain and that they are closed.
 * The layouts differ on purpose in width, type and number of fields, since these decide whether a
 * row can move.
 */
#include "app/core/table_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/components/kura_session.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

using ::testing::HasSubstr;
using CopyTexts = std::vector<std::optional<std::string>>;

struct CopyField {
  const char* Name;
  platform::TFieldType Type;
  int Size;
};

class TableCopyTest : public platform::testing::TempFolderTest {
 protected:
  // Runs before the base fixture's destructor, so the engine's sessions end while the fixture's
  // folder part still exists.
  ~TableCopyTest() override { kura::FinalizeSessions(); }

  // Only names a table; nothing is made on disk or opened here. A second object of the same name
  // is how the tests look at a table afresh after a copy.
  std::unique_ptr<kura::TKuraTable> Table(const std::string& name) {
    auto table = std::make_unique<kura::TKuraTable>();
    std::string folder = Folder();
    // Drops the last character of the folder's path, which must not be empty, as pop_back on an
    // empty string is undefined.
    folder.pop_back();
    table->SetDatabaseName(folder);
    table->SetTableName(name);
    return table;
  }

  // A table of the fields, keyed on the first, with the rows' texts.
  std::unique_ptr<kura::TKuraTable> Create(const std::string& name, const std::vector<CopyField>& fields,
                                           const std::vector<CopyTexts>& rows) {
    auto table = Table(name);
    for (const CopyField& field : fields) table->FieldDefs().Add(field.Name, field.Type, field.Size);
    // The primary key on the first field is what MergeTableRows searches when its key count is 1.
    table->IndexDefs().Add("", fields.front().Name, platform::ixPrimary | platform::ixUnique);
    table->CreateTable();
    table->Open();
    for (const CopyTexts& row : rows) {
      table->Append();
      for (std::size_t i = 0; i < row.size(); ++i) {
        // A nullopt is skipped, which leaves the field null rather than set to an empty text.
        if (row[i]) table->Fields()[static_cast<int>(i)]->SetAsString(platform::Cp932String(*row[i]));
      }
      table->Post();
    }
    table->Close();
    return table;
  }

  // Opens and closes the table itself, so it is closed again for the next copy. The texts are the
  // raw CP932 bytes, which is why expected Japanese names go through Utf8ToCp932.
  static std::vector<CopyTexts> Rows(kura::TKuraTable& table) {
    table.Open();
    std::vector<CopyTexts> rows;
    for (table.First(); !table.Eof(); table.Next()) {
      CopyTexts row;
      for (int i = 0; i < table.FieldCount(); ++i) {
        const platform::TField& field = *table.Fields()[i];
        row.push_back(field.IsNull() ? std::nullopt : std::optional(field.AsString().bytes()));
      }
      rows.push_back(row);
    }
    table.Close();
    return rows;
  }

  static std::vector<std::string> FieldNames(kura::TKuraTable& table) {
    table.Open();
    std::vector<std::string> names;
    for (int i = 0; i < table.FieldCount(); ++i) names.push_back(table.Fields()[i]->FieldName());
    table.Close();
    return names;
  }
};

// The amount is text here, so a row can hold one that the new layout's currency field cannot take.
const std::vector<CopyField> kOldLayout = {
    {"code", platform::ftString, 5}, {"name", platform::ftString, 20}, {"amount", platform::ftString, 12}};
// The new layout: a wider name, the amount as a number, a new field, no "gone".
const std::vector<CopyField> kNewLayout = {{"code", platform::ftString, 5},
                                           {"name", platform::ftString, 40},
                                           {"amount", platform::ftCurrency, 0},
                                           {"added", platform::ftInteger, 0}};

TEST_F(TableCopyTest, MigrateTableMovesEveryRowByFieldName) {
  const std::string cash = platform::Utf8ToCp932("現金"), deposit = platform::Utf8ToCp932("預金");
  // The first amount has a thousands separator and the second is null: the first must arrive as
  // the number 1500, the second must stay null.
  auto old_table = Create("kamoku", kOldLayout, {{"10100", cash, "1,500"}, {"10200", deposit, std::nullopt}});
  auto new_table = Create("kamoku_new", kNewLayout, {});
  MigrateTable(*old_table, *new_table);
  EXPECT_FALSE(std::filesystem::exists(File("kamoku_new.DAT")));
  // A fresh object under the old name finds the new layout, which shows that the rename took
  // place.
  auto moved = Table("kamoku");
  EXPECT_EQ(FieldNames(*moved), (std::vector<std::string>{"code", "name", "amount", "added"}));
  EXPECT_EQ(Rows(*moved), (std::vector<CopyTexts>{{"10100", cash, "1500", std::nullopt},
                                                  {"10200", deposit, std::nullopt, std::nullopt}}));
}

TEST_F(TableCopyTest, MigrateTableKeepsTheOldTableWhenARowCannotMove) {
  // The bad row is the third of four, so two rows are already posted to the new table when the
  // copy fails, and the new table must still go.
  struct Case {
    const char* name;
    CopyTexts bad_row;
  };
  // "abc" is no number at all; "1e400" is written as one but lies beyond the range of a double.
  const Case cases[] = {
      {"no number", {"10300", "x", "abc"}},
      {"does not fit", {"10300", "x", "1e400"}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old table survives each round in the same folder, so the next round needs another name.
    const std::string name = "old" + std::to_string(++round);
    const std::vector<CopyTexts> rows = {{"10100", "a", "1"}, {"10200", "b", "2"}, c.bad_row, {"10400", "d", "4"}};
    auto old_table = Create(name, kOldLayout, rows);
    auto new_table = Create(name + "_new", kNewLayout, {});
    try {
      MigrateTable(*old_table, *new_table);
      ADD_FAILURE() << "no error";
    } catch (const platform::EDatabaseError& error) {
      // The message names the old table, not the half-filled new one, and the row as counted from
      // 1.
      EXPECT_THAT(error.what(), HasSubstr("'" + name + "' の 3 行目"));
    }
    EXPECT_FALSE(old_table->Active());
    EXPECT_FALSE(new_table->Active());
    EXPECT_FALSE(new_table->Exists());
    // Read through a new object, so the comparison rests on the stored table: all four rows, the
    // bad one included.
    EXPECT_EQ(Rows(*Table(name)), rows);
  }
}

// Thirty letters fit the old width of 40 but not the new one of 20. The copy must raise rather
// than store a shortened text, and the old table keeps its row in full.
TEST_F(TableCopyTest, MigrateTableRefusesToCutAText) {
  auto old_table = Create("wide", {{"code", platform::ftString, 5}, {"name", platform::ftString, 40}},
                          {{"1", std::string(30, 'n')}});
  auto new_table = Create("narrow", {{"code", platform::ftString, 5}, {"name", platform::ftString, 20}}, {});
  EXPECT_THROW(MigrateTable(*old_table, *new_table), platform::EDatabaseError);
  EXPECT_EQ(Rows(*Table("wide")), (std::vector<CopyTexts>{{"1", std::string(30, 'n')}}));
  EXPECT_FALSE(Table("narrow")->Exists());
}

const std::vector<CopyField> kDeptLayout = {
    {"code", platform::ftInteger, 0}, {"name", platform::ftString, 20}, {"note", platform::ftString, 20}};

// The destination exists only as a name at first, so the merge has to make it from the source's
// definitions, index included, before it copies.
TEST_F(TableCopyTest, MergeTableRowsCreatesItsDestination) {
  auto source = Create("BUMON", kDeptLayout,
                       {{"1", platform::Utf8ToCp932("本部"), "a"}, {"2", platform::Utf8ToCp932("事務局"), std::nullopt}});
  auto destination = Table("BUMON2");
  ASSERT_FALSE(destination->Exists());
  MergeTableRows(*source, *destination, 1);
  EXPECT_FALSE(source->Active());
  EXPECT_FALSE(destination->Active());
  EXPECT_EQ(FieldNames(*destination), (std::vector<std::string>{"code", "name", "note"}));
  EXPECT_EQ(Rows(*destination), Rows(*source));
  // The key came along: merging again edits, adds nothing.
  MergeTableRows(*source, *destination, 1);
  EXPECT_EQ(Rows(*destination), Rows(*source));
}

// The source holds keys 2 and 3 in every case, and only the key count and the destination's first
// rows vary. With count 0 the row of key 2 is written first and key 3 then overwrites it, so one
// record is left.
TEST_F(TableCopyTest, MergeTableRowsByKeyCount) {
  struct Case {
    int keys;
    std::vector<CopyTexts> destination;
    std::vector<CopyTexts> merged;
  };
  const Case cases[] = {
      // By key: 2 edited, 3 appended, 1 untouched.
      {1, {{"1", "one", "x"}, {"2", "two", "x"}}, {{"1", "one", "x"}, {"2", "TWO", "y"}, {"3", "THREE", std::nullopt}}},
      // Without a key every row overwrites the one record (the header row of
      // a one-row table), or makes it in an empty table.
      {0, {{"1", "one", "x"}}, {{"3", "THREE", std::nullopt}}},
      {0, {}, {{"3", "THREE", std::nullopt}}},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Numbered names keep a round from meeting the tables of the one before.
    const std::string n = std::to_string(++round);
    auto source = Create("src" + n, kDeptLayout, {{"2", "TWO", "y"}, {"3", "THREE", std::nullopt}});
    auto destination = Create("dst" + n, kDeptLayout, c.destination);
    MergeTableRows(*source, *destination, c.keys);
    EXPECT_EQ(Rows(*destination), c.merged);
  }
}

// The source has two fields and the destination three, so only code and name are paired and note
// stays null. The second name, of 30 letters, is too long for the destination's 20.
TEST_F(TableCopyTest, MergeTableRowsRaisesForARowThatCannotCopy) {
  auto source = Create("wide", {{"code", platform::ftInteger, 0}, {"name", platform::ftString, 40}},
                       {{"1", "short"}, {"2", std::string(30, 'n')}});
  auto destination = Create("narrow", kDeptLayout, {});
  try {
    MergeTableRows(*source, *destination, 1);
    ADD_FAILURE() << "no error";
  } catch (const platform::EDatabaseError& error) {
    // Here the message names the destination, where MigrateTable names the old table.
    EXPECT_THAT(error.what(), HasSubstr("'narrow' の 2 行目"));
  }
  EXPECT_FALSE(destination->Active());
  // Unlike a migration, a failed merge keeps what it had posted: row 1 stays and the cancelled row
  // 2 leaves nothing behind.
  EXPECT_EQ(Rows(*destination), (std::vector<CopyTexts>{{"1", "short", std::nullopt}}));
}

}  // namespace
}  // namespace app
