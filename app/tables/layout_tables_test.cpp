/*
 * Checks against the real engine that tables made from declared layouts come out as declared, and
 * that upgrading an older table keeps its rows. The tests make a table in a temporary data folder,
 * run the function under test, then dump the stored structure and read the rows back. Structures
 * are compared as text, with AsStored first bringing the declared layout into the form a dump can
 * show. The upgrade tests also look for the passing table, named with a final "$", which must not
 * be left behind.
 */
#include "app/tables/layout_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/program/program.h"
#include "app/tables/link_layouts.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/statement_layouts.h"
#include "app/tables/table_access.h"
#include "app/tables/testing/table_layouts.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::CreateTableOfLayout;
using testing::DumpTables;
using testing::FindLayout;
using testing::LayoutOf;
using testing::LayoutsText;
using testing::TLayout;

using Row = std::map<std::string, std::string>;  // field -> value as text, UTF-8

// Gives a test a program with an open data folder, which is what the database name "AAA" refers to
// in the calls below.
class LayoutTablesTest : public platform::testing::TempFolderTest {
 protected:
  LayoutTablesTest() {
    // create_directory makes a single level, so "program" has to come before the folders inside
    // it.
    for (const char* folder : {"program", "program/WKData", "program/2026"})
      std::filesystem::create_directory(File(folder));
    program_ = std::make_unique<TProgram>(File("program"));
    program_->OpenDataFolder(File("program/2026"), File("program/WKData"));
  }
  // The program goes before the sessions are finalized. Left to the member's own destruction it
  // would go after this body, when the sessions are already gone.
  ~LayoutTablesTest() override {
    program_.reset();
    kura::FinalizeSessions();
  }

  // Reads the structure back from the files of the folder, so a comparison sees what was stored
  // and not what was asked for.
  TLayout Dumped(const std::string& table) { return FindLayout(DumpTables("AAA", File("program/2026")), table); }

  // Values are given as text whatever the field type. A field that a row does not name is left
  // unset.
  void AddRows(const std::string& table, const std::vector<Row>& rows) {
    kura::TKuraTable component;
    PointTable(component, "AAA", table);
    component.Open();
    for (const Row& row : rows) {
      component.Append();
      for (const auto& [field, value] : row)
        component.FieldByName(Cp932Name(field.c_str()))->SetAsString(Cp932String::FromUtf8(value));
      component.Post();
    }
    component.Close();
  }

  // Only the field names of `like` count; its values are ignored, so callers may pass empty ones.
  // An unset field reads back as an empty text.
  std::vector<Row> ReadRows(const std::string& table, const Row& like) {
    kura::TKuraTable component;
    PointTable(component, "AAA", table);
    component.Open();
    std::vector<Row> rows;
    for (component.First(); !component.Eof(); component.Next()) {
      Row row;
      for (const auto& entry : like)
        row[entry.first] = component.FieldByName(Cp932Name(entry.first.c_str()))->AsString().ToUtf8();
      rows.push_back(row);
    }
    component.Close();
    return rows;
  }

  std::unique_ptr<TProgram> program_;
};

// A dump shows VARCHAR as CHARACTER and knows no compression.
TLayout AsStored(const TTableLayout& declared) {
  TLayout layout = LayoutOf(declared);
  layout.Compression.clear();
  // "VARCHAR(" is 8 characters long, so VARCHAR(40) becomes CHARACTER(40) with its size kept.
  for (testing::TLayoutField& field : layout.Fields) {
    if (field.Type.rfind("VARCHAR(", 0) == 0) field.Type.replace(0, 8, "CHARACTER(");
  }
  return layout;
}

// Covers the path of MakeOrUpgradeTable that moves rows: the earlier table lacks declared columns,
// so a new table is made, filled by field name and renamed.
TEST_F(LayoutTablesTest, AnEarlierLinkTableGetsTheFieldsItLacksAndKeepsItsRows) {
  struct Case {
    const char* What;
    const char* Table;
    TLayout Earlier;
    std::vector<Row> Rows;  // each as it reads back after the upgrade
  };
  // The second LinkCF row has an empty Gkamoku_SNo, which must come back empty after the move and
  // not as 0.
  const Case cases[] = {
      {"a fund-line table without the side flags",
       "LinkCF",
       {"LinkCF", {{"Skamoku_SNo", "INTEGER"}, {"Gkamoku_SNo", "INTEGER"}}, {"primary key (Skamoku_SNo)"}},
       {{{"Skamoku_SNo", "1"}, {"Gkamoku_SNo", "12"}, {"SFlgA", ""}},
        {{"Skamoku_SNo", "2"}, {"Gkamoku_SNo", ""}, {"SFlgA", ""}}}},
      {"an account table without the names and the last flags",
       "Link",
       {"Link",
        {{"Skamoku_CD", "CHARACTER(5)"}, {"Gkamoku_CD", "CHARACTER(5)"}, {"FlgA", "INTEGER"}},
        {"primary key (Skamoku_CD)"}},
       {{{"Skamoku_CD", "11100"}, {"Gkamoku_CD", "1000"}, {"FlgA", "0"}, {"Skamokumei", ""}, {"FlgH", ""}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Clears the link tables that the case before made, or CreateTableOfLayout would meet a table
    // of the same name.
    for (const TTableLayout& layout : LinkLayouts()) {
      if (TableExists("AAA", layout.Name)) DeleteTable("AAA", layout.Name);
    }
    CreateTableOfLayout("AAA", c.Table, c.Earlier);
    std::vector<Row> stored;
    // Leaves out the fields the earlier table does not have yet. The first LinkCF row is stored as
    // Skamoku_SNo 1 and Gkamoku_SNo 12; its SFlgA is expected after the upgrade but cannot be
    // written before it.
    for (const Row& row : c.Rows) {
      Row earlier;
      for (const auto& [field, value] : row) {
        for (const testing::TLayoutField& kept : c.Earlier.Fields)
          if (kept.Name == field) earlier[field] = value;
      }
      stored.push_back(earlier);
    }
    AddRows(c.Table, stored);

    for (const TTableLayout& layout : LinkLayouts()) MakeOrUpgradeTable("AAA", layout);

    const TTableLayout& declared = FindLayout(LinkLayouts(), c.Table);
    // The whole structure is compared, keys and indexes included, so an upgrade that merely added
    // the columns to the old table could still fail here.
    EXPECT_EQ(LayoutsText({{"data", {Dumped(c.Table)}}}), LayoutsText({{"data", {AsStored(declared)}}}));
    EXPECT_EQ(ReadRows(c.Table, c.Rows.front()), c.Rows);
    EXPECT_FALSE(TableExists("AAA", std::string(c.Table) + "$"));
  }
}

// Covers the two paths that move no rows: the early return for a complete table, and the rename
// that finishes an interrupted move.
TEST_F(LayoutTablesTest, ATableThatIsCompleteIsLeftAsItIsAndAMoveKilledHalfwayIsFinished) {
  const TTableLayout& link = FindLayout(LinkLayouts(), "Link");
  MakeOrUpgradeTable("AAA", link);
  AddRows("Link", {{{"Skamoku_CD", "11100"}, {"Gkamoku_CD", "1000"}}});
  // The second call finds no missing column and returns. Had it made the table anew, the row added
  // above would be gone.
  MakeOrUpgradeTable("AAA", link);
  EXPECT_EQ(ReadRows("Link", {{"Skamoku_CD", ""}, {"Gkamoku_CD", ""}}),
            (std::vector<Row>{{{"Skamoku_CD", "11100"}, {"Gkamoku_CD", "1000"}}}));

  // Killed after the old table went and before the new one took its name.
  RenameTable("AAA", "Link", "Link$");
  // With "Link" absent and "Link$" present, the call renames the table back, then finds it
  // complete and stops. Without that rename it would create an empty "Link" beside the rows.
  MakeOrUpgradeTable("AAA", link);
  EXPECT_EQ(ReadRows("Link", {{"Skamoku_CD", ""}}), (std::vector<Row>{{{"Skamoku_CD", "11100"}}}));
  EXPECT_FALSE(TableExists("AAA", "Link$"));
}

TEST_F(LayoutTablesTest, ARowThatCannotMoveLeavesTheEarlierTableAsItWas) {
  // The earlier table lacks Gkamoku_SNo, which is what starts a move, and holds SFlgA as text, so
  // that "abc" can be stored and then fail to go into the declared field.
  const TLayout earlier{"LinkCF", {{"Skamoku_SNo", "INTEGER"}, {"SFlgA", "CHARACTER(5)"}}, {"primary key (Skamoku_SNo)"}};
  CreateTableOfLayout("AAA", "LinkCF", earlier);
  AddRows("LinkCF", {{{"Skamoku_SNo", "1"}, {"SFlgA", "abc"}}});
  EXPECT_ANY_THROW(MakeOrUpgradeTable("AAA", FindLayout(LinkLayouts(), "LinkCF")));
  // Two fields and the unchanged "abc" show that the old table is still in place, not a
  // half-filled new one.
  EXPECT_EQ(Dumped("LinkCF").Fields.size(), 2u);
  EXPECT_EQ(ReadRows("LinkCF", {{"Skamoku_SNo", ""}, {"SFlgA", ""}}),
            (std::vector<Row>{{{"Skamoku_SNo", "1"}, {"SFlgA", "abc"}}}));
  // The failed move must clear its passing table as well.
  EXPECT_FALSE(TableExists("AAA", "LinkCF$"));
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Every table the screens make: the script and the field definitions both
// give the engine the declared fields, types, keys and indexes.
TEST_F(LayoutTablesTest, EachScratchTableIsMadeAsDeclaredByScriptAndByDefinitions) {
  std::vector<TTableLayout> layouts = {
      JournalCopyLayout(),        CarriedJournalLayout(),        DescriptionTotalsLayout(),
      AccountCheckListLayout(),   DescriptionLinesLayout(),      GeneralLedgerLayout(),
      FundLedgerLayout("WTBL2", false), FundLedgerLayout("WTBL2B", true), FundCheckLayout(),
      VoucherEntryLayout(),       VoucherCheckLayout(),          VoucherPrintLayout(),
      JournalBookLayout(),        CodeReplacementLayout(),       OpeningSheetLayout(),
      RevisedBudgetLayout(),      TemplateHeadsLayout(),         TemplateLinesLayout(),
      StatementLinesLayout(),     BasicFundScheduleLayout(),     BasicFundJournalLayout(),
      PropertyInventoryLayout(),  PropertyItemsLayout(),         PropertyItemDetailsLayout(),
      FixedAssetScheduleLayout(), BorrowingPrintLayout(),        BorrowingScheduleLayout("kariiremeisai"),
      StandardTaxAccountsLayout(), StandardTaxLinesLayout(),     StandardTaxSpecificLayout(),
      SimplifiedTaxLayout(),      SimplifiedTaxLinesLayout(),    SlipLayout()};
  // begin and end come from separate calls, so LinkLayouts and LinkScratchLayouts have to return
  // the same vector each time.
  layouts.insert(layouts.end(), LinkLayouts().begin(), LinkLayouts().end());
  layouts.insert(layouts.end(), LinkScratchLayouts().begin(), LinkScratchLayouts().end());
  for (const TTableLayout& layout : layouts) {
    SCOPED_TRACE(layout.Name);
    // RemakeTable runs the script route. The table is deleted after the comparison, so the
    // definitions route below starts without one and cannot pass on what the script made.
    RemakeTable("AAA", layout);
    EXPECT_EQ(LayoutsText({{"by script", {Dumped(layout.Name)}}}), LayoutsText({{"by script", {AsStored(layout)}}}));
    DeleteTable("AAA", layout.Name);

    kura::TKuraTable table;
    PointTable(table, "AAA", layout.Name);
    // The definitions are set while the table is closed, and CreateTable then builds from them.
    // Both routes are held against the same AsStored text, so they must also agree with each
    // other.
    DefineTable(table, layout);
    table.CreateTable();
    EXPECT_EQ(LayoutsText({{"by definitions", {Dumped(layout.Name)}}}),
              LayoutsText({{"by definitions", {AsStored(layout)}}}));
    DeleteTable("AAA", layout.Name);
  }
}

}  // namespace
}  // namespace app
