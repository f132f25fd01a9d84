/*
 * Exercises the table component against real tables, from creation and browsing through searches,
 * ranges, filters, bulk fills, master links, record locks and passwords. A test stores rows with
 * CreateBooks or from its own definitions, opens a component on them, and compares the codes read
 * back in index order with lists worked out by hand. Errors are caught through RaisedMessage or
 * RaisedCode, so a test can go on to check that the position and state survived the failure. Many
 * steps depend on the ones before them, because the table keeps its position, range, filter and
 * index between calls.
 */
#include "engine/components/kura_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/components/component_messages.h"
#include "engine/components/kura_database.h"
#include "engine/components/testing/books_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/filter_literal.h"
#include "engine/foundation/testing/raised_code.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"

namespace kura {
namespace {

using platform::Cp932String;
using platform::TVariant;
using testing::BooksTest;
using testing::RaisedMessage;

// Goes through Cp932String so that search keys and expected values are the same string type that
// the string fields give back.
TVariant Text(const std::string& text) { return TVariant(Cp932String(text)); }

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class TableTest : public BooksTest {};

TEST_F(TableTest, ATableIsCreatedBrowsedAndEdited) {
  CreateBooks(NumberedBooks(5));
  auto table = OpenBooks();
  EXPECT_EQ(table->RecordCount(), 5);
  EXPECT_EQ(AllCodes(*table), (std::vector<int>{1, 2, 3, 4, 5}));
  table->First();
  table->Next();
  EXPECT_EQ(table->FieldByName("Name")->AsString().bytes(), "Book02");
  EXPECT_DOUBLE_EQ(table->FieldByName("Amount")->AsFloat(), 200.0);
  EXPECT_EQ(table->FieldByName("Amount")->DataType(), platform::ftCurrency);
  EXPECT_EQ(table->RecNo(), 2);
  // The bookmark is taken on code 2, and Last then moves to code 5, so a GotoBookmark that did
  // nothing would be noticed.
  platform::TBookmark mark = table->GetBookmark();
  table->Last();
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 5);
  table->GotoBookmark(mark);
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 2);

  table->Edit();
  table->FieldByName("Note")->SetAsString(Cp932String("changed"));
  table->Post();
  // Closing and reopening makes the next search read the stored record, not a buffer left over
  // from the edit.
  table->Close();
  table->Open();
  // An assertion that stops the test, because the Delete below removes whichever record is
  // current.
  ASSERT_TRUE(table->FindKey({TVariant(2)}));
  EXPECT_EQ(table->FieldByName("Note")->AsString().bytes(), "changed");
  table->Delete();
  EXPECT_EQ(table->RecordCount(), 4);
  // Delete leaves the table in browse state, where setting a field must raise instead of silently
  // changing the buffer.
  EXPECT_EQ(RaisedMessage([&] { table->FieldByName("Note")->SetAsString(Cp932String("x")); }),
            "Table is not in edit or insert mode.");
}

// A scan shows every record of the table to the fields once (deleted ones
// left out), posts an edit under way first, and leaves the table on its
// record without scroll events; narrowed records cannot be scanned.
TEST_F(TableTest, AScanShowsEveryRecordToTheFieldsAndLeavesTheTableOnItsRecord) {
  CreateBooks(NumberedBooks(6));
  auto table = OpenBooks();
  // Removing code 3 leaves a gap in the middle, so a scan that still showed deleted records would
  // add a sixth entry to the map.
  ASSERT_TRUE(table->FindKey({TVariant(3)}));
  table->Delete();
  ASSERT_TRUE(table->FindKey({TVariant(4)}));
  // The edit of code 4 is left unposted on purpose; the scan has to post it before it reads, or
  // the map would hold "even" for that record.
  table->Edit();
  table->FieldByName("Note")->SetAsString(Cp932String("posted"));
  int scrolls = 0;
  // Attached after the searches above, so the count covers the scan alone.
  table->AfterScroll = [&](platform::TDataSet&) { ++scrolls; };
  std::map<int, std::pair<std::string, double>> seen;
  table->ScanRecords([&] {
    seen[table->FieldByName("Code")->AsInteger()] = {table->FieldByName("Note")->AsString().bytes(),
                                                     table->FieldByName("Amount")->AsFloat()};
  });
  EXPECT_EQ(seen, (std::map<int, std::pair<std::string, double>>{
                      {1, {"odd", 100}}, {2, {"even", 200}}, {4, {"posted", 400}}, {5, {"odd", 500}}, {6, {"even", 600}}}));
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(table->State(), platform::dsBrowse);
  // The scan ran on to code 6, yet the table is back on code 4, where the edit was made.
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 4);
  EXPECT_EQ(table->FieldByName("Note")->AsString().bytes(), "posted");

  table->SetRange({TVariant(2)}, {TVariant(5)});
  EXPECT_EQ(RaisedMessage([&] { table->ScanRecords([] {}); }), std::string(SScanNarrowed));
  // The range is taken off before the filter goes on, so the second refusal can come from the
  // filter alone.
  table->CancelRange();
  table->SetFilterText(Cp932String("Code > 2"));
  table->SetFiltered(true);
  EXPECT_EQ(RaisedMessage([&] { table->ScanRecords([] {}); }), std::string(SScanNarrowed));
}

// Going back to a remembered record that is gone, or that in index order
// has another key now, raises the engine's record-not-found error instead of
// showing a neighbour to be edited or deleted in its place; the record shown
// stays, and BookmarkValid tells beforehand.
TEST_F(TableTest, GotoBookmarkOfARecordNoLongerThereRaises) {
  CreateBooks(NumberedBooks(5));
  auto table = OpenBooks();
  // Uses EXPECT_TRUE because the fatal gtest assertions return without a value and cannot be used
  // in a lambda that returns a bookmark.
  const auto mark_of = [&](int code) {
    EXPECT_TRUE(table->FindKey({TVariant(code)}));
    return table->GetBookmark();
  };
  const platform::TBookmark deleted = mark_of(3);
  const platform::TBookmark rekeyed = mark_of(4);
  const platform::TBookmark kept = mark_of(2);
  ASSERT_TRUE(table->FindKey({TVariant(3)}));
  table->Delete();
  ASSERT_TRUE(table->FindKey({TVariant(4)}));
  table->Edit();
  // Changing the primary key from 4 to 40 moves the record in index order. The record still
  // exists, but the key held by its bookmark no longer finds it.
  table->FieldByName("Code")->SetAsInteger(40);
  table->Post();
  for (const platform::TBookmark* mark : {&deleted, &rekeyed}) {
    // Starts each failing jump from code 1, a position that neither bookmark stands for, so any
    // movement would show.
    table->First();
    EXPECT_FALSE(table->BookmarkValid(*mark));
    EXPECT_EQ(RaisedCode([&] { table->GotoBookmark(*mark); }), KURA_RECNOTFOUND);
    EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 1);
    // Stepping on to code 2 proves that the engine's cursor stayed as well, and not just the field
    // values on show.
    table->Next();
    EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 2);
  }
  EXPECT_TRUE(table->BookmarkValid(kept));
  table->GotoBookmark(kept);
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 2);
}

// Creates a table with the primary index listed after another one, and a table with no primary
// index, then compares their natural order. Rows are appended as 3, 1, 2: the primary index shows
// them as 1, 2, 3, and without one they stay in the order of appending.
TEST_F(TableTest, CreateTableTakesThePrimaryIndexWhereverItIsListedOrNone) {
  struct Case {
    const char* name;
    bool primary_second;
    bool with_primary;
    std::vector<int> order;  // of codes appended 3, 1, 2
  };
  const Case cases[] = {
      {"second", true, true, {1, 2, 3}},
      {"none", false, false, {3, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = Table(c.name);
    table->FieldDefs().Add("Code", platform::ftInteger);
    table->FieldDefs().Add("Name", platform::ftString, 10);
    table->IndexDefs().Add("ByName", "Name", 0);
    if (c.with_primary) table->IndexDefs().Add("", "Code", platform::ixPrimary);
    table->CreateTable();
    EXPECT_TRUE(table->Exists());
    table->Open();
    for (int code : {3, 1, 2}) {
      table->Append();
      table->FieldByName("Code")->SetAsInteger(code);
      // Gives names that run against the codes: 3 becomes "a", 2 becomes "b" and 1 becomes "c".
      // Order by name is therefore 3, 2, 1, which differs from both the key order and the order of
      // appending.
      table->FieldByName("Name")->SetAsString(Cp932String(std::string(1, char('a' + 3 - code))));
      table->Post();
    }
    EXPECT_EQ(AllCodes(*table), c.order);
    // Replaces the definitions typed in above with those read from the stored table, so the checks
    // below see what was really created.
    table->IndexDefs().Update();
    ASSERT_EQ(table->IndexDefs().Count(), c.with_primary ? 2 : 1);
    if (c.with_primary) {
      // The primary index comes first after the update although it was added second.
      EXPECT_NE(table->IndexDefs()[0].Options & platform::ixPrimary, 0u);
      EXPECT_EQ(table->IndexDefs()[0].Fields, "Code");
    }
    table->SetIndexName("ByName");
    EXPECT_EQ(AllCodes(*table), (std::vector<int>{3, 2, 1}));
    table->Close();
  }
}

TEST_F(TableTest, ExistsRenameAndDeleteWorkOnTheClosedTable) {
  auto missing = Table("missing");
  EXPECT_FALSE(missing->Exists());
  auto unnamed = Table("");
  // A component without a table name answers false instead of raising.
  EXPECT_FALSE(unnamed->Exists());

  CreateBooks(NumberedBooks(2));
  auto table = OpenBooks();
  EXPECT_TRUE(table->Exists());
  // Renaming is refused while the table is open, and the component must then keep its old name, or
  // it would point at a table that does not exist.
  EXPECT_FALSE(RaisedMessage([&] { table->RenameTable("novels"); }).empty());
  EXPECT_EQ(table->TableName(), "books");
  table->Close();
  table->RenameTable("novels");
  // A successful rename also changes the component's own TableName, so it can be opened again
  // without being set up anew.
  EXPECT_EQ(table->TableName(), "novels");
  EXPECT_TRUE(table->Exists());
  EXPECT_FALSE(Table("books")->Exists());
  table->Open();
  EXPECT_EQ(table->RecordCount(), 2);
  table->Close();
  table->DeleteTable();
  EXPECT_FALSE(table->Exists());
}

// At design time, opening an in-memory table creates it from the field definitions, and closing it
// deletes it again. With no field defined there is nothing to create, so the open raises.
TEST_F(TableTest, ADesignerShowsAnInMemoryTableFromItsDefinitions) {
  TKuraTable table;
  table.SetDatabaseName("Memory");
  table.SetTableName("shown");
  table.SetDesigning(true);
  EXPECT_EQ(RaisedMessage([&] { table.Open(); }),
            "You must define at least one field before you can open an in-memory table at "
            "design-time");
  table.FieldDefs().Add("Code", platform::ftInteger);
  table.Open();
  EXPECT_TRUE(table.IsEmpty());
  table.Close();
  EXPECT_FALSE(table.Exists());
}

TEST_F(TableTest, EmptyTableOnTheOpenExclusiveTableAndOnTheClosedOne) {
  CreateBooks(NumberedBooks(3));
  auto table = Table();
  table->SetExclusive(true);
  table->Open();
  // The component has the table open exclusively, and it stays open and usable after being
  // emptied.
  table->EmptyTable();
  EXPECT_TRUE(table->IsEmpty());
  EXPECT_EQ(table->RecordCount(), 0);
  // Stores one row, so that emptying the closed table below has something to remove.
  table->Append();
  table->FieldByName("Code")->SetAsInteger(7);
  table->Post();
  table->Close();
  auto closed = Table();
  closed->EmptyTable();
  closed->Open();
  EXPECT_TRUE(closed->IsEmpty());
}

// Rows posted in a bulk fill are shown as they are posted, and are there in
// index order once it ends; a table closed before the end, or a fill
// cancelled, is left empty.
TEST_F(TableTest, ABulkFillOfTheEmptiedTableShowsItsRowsInIndexOrderAtTheEnd) {
  CreateBooks(NumberedBooks(3));
  const auto fill = [&](TKuraTable& table, const std::vector<int>& codes) {
    for (const int code : codes) {
      table.Append();
      table.FieldByName("Code")->SetAsInteger(code);
      table.FieldByName("Name")->SetAsString(Cp932String("B" + std::to_string(code)));
      table.Post();
      // The row just posted must be the current one, even though the indexes are not built until
      // the fill ends.
      EXPECT_EQ(table.FieldByName("Code")->AsInteger(), code);
    }
  };
  enum class TEnd { End, Cancel, Close };
  // The passes share one stored table. The first finds the three numbered books and the second
  // finds 10, 20 and 30 left by the first, so both check that a fill is refused while rows exist;
  // the third finds the table already empty.
  for (const TEnd end : {TEnd::End, TEnd::Cancel, TEnd::Close}) {
    auto table = Table();
    table->SetExclusive(true);
    table->Open();
    if (!table->IsEmpty()) {
      EXPECT_FALSE(table->BeginBulkFill()) << "rows are there";
    }
    table->EmptyTable();
    ASSERT_TRUE(table->BeginBulkFill());
    // Out of key order on purpose, so that the sorted list expected later can come only from the
    // index.
    fill(*table, {30, 10, 20});
    if (end == TEnd::End) {
      table->EndBulkFill();
      // Ending the fill moves to the first row in index order, code 10, not to the first or last
      // one posted.
      EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 10);
      EXPECT_EQ(AllCodes(*table), (std::vector<int>{10, 20, 30}));
      // Reads the rows once more after a reopen, to show that rows and index were stored and not
      // just held by the open cursor.
      table->Close();
      table->Open();
      EXPECT_EQ(AllCodes(*table), (std::vector<int>{10, 20, 30}));
      continue;
    }
    if (end == TEnd::Cancel) {
      // Cancels with row 40 still being inserted, so the unposted row has to go along with the
      // three posted ones.
      table->Append();
      table->FieldByName("Code")->SetAsInteger(40);
      table->CancelBulkFill();
      EXPECT_TRUE(table->IsEmpty());
    }
    // For the Close pass this is the step that abandons the running fill; for the Cancel pass it
    // checks that the emptiness was stored.
    table->Close();
    table->Open();
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_EQ(table->RecordCount(), 0);
  }
}

// Rows appended through the fill row store what Append and Post store: the
// same values, whole records taken from another table included, in the
// same index order; the fields show the fill row meanwhile, and the
// dataset stays in browse state without events.
TEST_F(TableTest, FillRowsStoreWhatAppendAndPostStore) {
  CreateBooks({{3, "Gamma", 30.5, "third"}, {1, "alpha", 10, ""}, {2, "Beta", -2.25, "second"}});
  auto source = OpenBooks();
  // Makes an empty table with the books layout, opens it exclusively and starts its bulk fill, so
  // both ways of adding rows begin from the same state.
  const auto refill = [&](const std::string& name) {
    auto table = Table(name);
    CreateBooksTable(*table);
    table->SetExclusive(true);
    table->Open();
    EXPECT_TRUE(table->BeginBulkFill());
    return table;
  };
  // Each source row whole with a new code, then one set field by field
  // with Note left empty.
  const auto rows = [&](TKuraTable& table, const std::function<void()>& from_source,
                        const std::function<void()>& empty, const std::function<void()>& post) {
    // The source is walked in key order 1, 2, 3 and the copies are stored as 11, 12 and 13. The
    // code is set after the copy, since copying the whole record would overwrite it.
    for (source->First(); !source->Eof(); source->Next()) {
      from_source();
      table.FieldByName("Code")->SetAsInteger(source->FieldByName("Code")->AsInteger() + 10);
      post();
    }
    empty();
    // The lowest code is added last, so index order has to move it in front of the three copied
    // rows.
    table.FieldByName("Code")->SetAsInteger(5);
    table.FieldByName("Name")->SetAsString(Cp932String("epsilon"));
    table.FieldByName("Amount")->SetAsCurrency(12345);
    post();
  };
  auto posted = refill("posted");
  rows(
      *posted, [&] { posted->Append(); ASSERT_TRUE(posted->CopyRecordFrom(*source)); }, [&] { posted->Append(); },
      [&] { posted->Post(); });
  posted->EndBulkFill();

  auto filled = refill("filled");
  int events = 0;
  // Attached after the table was opened and the fill begun, so just the row work and the end of
  // the fill are counted. These two handlers do not stop BeginFillRow, unlike the ones that act
  // before a row is posted.
  filled->AfterScroll = [&](platform::TDataSet&) { ++events; };
  filled->AfterPost = [&](platform::TDataSet&) { ++events; };
  ASSERT_TRUE(filled->BeginFillRow());
  rows(
      *filled, [&] { ASSERT_TRUE(filled->CopyFillRowFrom(*source)); }, [&] { filled->ClearFillRow(); },
      [&] {
        filled->AppendFillRow();
        EXPECT_EQ(filled->State(), platform::dsBrowse);
      });
  // Appending leaves the fields showing the row just added. Note is null because ClearFillRow
  // dropped the value copied from the row before.
  EXPECT_EQ(filled->FieldByName("Name")->AsString().bytes(), "epsilon");
  EXPECT_TRUE(filled->FieldByName("Note")->IsNull());
  // The fill row is closed before the bulk fill it belongs to.
  filled->EndFillRow();
  filled->EndBulkFill();
  EXPECT_EQ(events, 1) << "the fill's end alone moves the table";

  // Turns each record into one line of text, writing null as "<null>" so that it cannot be
  // mistaken for an empty string.
  const auto stored = [](TKuraTable& table) {
    std::vector<std::string> lines;
    for (table.First(); !table.Eof(); table.Next()) {
      std::string line;
      for (int i = 0; i < table.FieldCount(); ++i) {
        const platform::TField& field = *table.Fields()[i];
        line += (field.IsNull() ? std::string("<null>") : field.AsString().bytes()) + "|";
      }
      lines.push_back(line);
    }
    return lines;
  };
  EXPECT_EQ(stored(*filled), stored(*posted));
  // Three copied rows and one set by hand; without the count, two empty tables would also compare
  // as equal.
  EXPECT_EQ(stored(*filled).size(), 4u);
  // Compares order by name too, since the second index is also built when the fill ends.
  filled->SetIndexName("ByName");
  posted->SetIndexName("ByName");
  EXPECT_EQ(AllCodes(*filled), AllCodes(*posted));
}

// A fill row is refused where the engine has no bulk fill or the dataset
// has a handler that shapes or refuses a new row; a row the dataset would refuse
// (a required field empty) is refused without ending the fill, and a fill
// given up after it leaves the table empty.
TEST_F(TableTest, AFillRowIsRefusedWhereAPostWouldDoMore) {
  CreateBooks({});
  auto table = Table();
  table->SetExclusive(true);
  table->Open();
  EXPECT_FALSE(table->BeginFillRow()) << "no bulk fill";
  ASSERT_TRUE(table->BeginBulkFill());
  // Each entry sets or clears one handler that runs before a row is stored or shapes a new one. A
  // fill row skips these events, so having any of them must refuse it.
  const std::vector<std::function<void(TKuraTable&, bool)>> events = {
      [](TKuraTable& t, bool on) { t.BeforePost = on ? platform::TDataSetNotifyEvent([](platform::TDataSet&) {}) : nullptr; },
      [](TKuraTable& t, bool on) { t.BeforeInsert = on ? platform::TDataSetNotifyEvent([](platform::TDataSet&) {}) : nullptr; },
      [](TKuraTable& t, bool on) { t.OnNewRecord = on ? platform::TDataSetNotifyEvent([](platform::TDataSet&) {}) : nullptr; },
  };
  // Handlers are tried one at a time and taken off again, so each refusal is due to that handler
  // alone.
  for (const auto& set : events) {
    set(*table, true);
    EXPECT_FALSE(table->BeginFillRow());
    set(*table, false);
  }
  // Starts an ordinary insert inside the bulk fill. The fill row is refused until this row is
  // posted, and afterwards both ways of adding rows work in the same fill.
  table->Append();
  table->FieldByName("Code")->SetAsInteger(1);
  EXPECT_FALSE(table->BeginFillRow()) << "a row being inserted";
  table->Post();

  ASSERT_TRUE(table->BeginFillRow());
  table->FieldByName("Code")->SetAsInteger(2);
  table->AppendFillRow();
  // Empties the row, so code 2 is not carried over and the required field is really missing.
  table->ClearFillRow();
  table->FieldByName("Name")->SetAsString(Cp932String("no code"));
  EXPECT_NE(RaisedMessage([&] { table->AppendFillRow(); }).find("'Code'"), std::string::npos);
  // The refused row is still there to be corrected: setting its code is enough for the next append
  // to succeed.
  table->FieldByName("Code")->SetAsInteger(3);
  table->AppendFillRow();
  // Counts code 1 from Append and Post and codes 2 and 3 from the fill row; the refused attempt
  // added nothing.
  EXPECT_EQ(table->RecordCount(), 3);
  // Closes with both the fill row and the bulk fill still open. That must end the two of them and
  // discard all three rows.
  table->Close();
  EXPECT_FALSE(table->InFillRow());
  table->Open();
  EXPECT_TRUE(table->IsEmpty());
}

TEST_F(TableTest, FindKeyFindNearestAndTheIndexSwitch) {
  CreateBooks({{10, "delta", 1, ""}, {20, "alpha", 2, ""}, {30, "Charlie", 3, ""},
               {40, "bravo", 4, ""}});
  auto table = OpenBooks();
  EXPECT_TRUE(table->FindKey({TVariant(30)}));
  EXPECT_EQ(table->FieldByName("Name")->AsString().bytes(), "Charlie");
  EXPECT_FALSE(table->FindKey({TVariant(31)}));
  // No record has key 31, so the nearest search stops on the next higher key, 40.
  table->FindNearest({TVariant(31)});
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 40);

  // Choosing by field names replaces choosing by index name, so IndexName reads as empty although
  // the order is that of an index.
  table->SetIndexFieldNames("Name");
  EXPECT_EQ(table->IndexName(), "");
  // The order is alpha, bravo, Charlie, delta. The index ignores case; comparing by character code
  // would put Charlie first.
  EXPECT_EQ(AllCodes(*table), (std::vector<int>{20, 40, 30, 10}));
  // The first name not below "c" without case is Charlie, code 30.
  table->FindNearest({Text("c")});
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 30);
  // No index starts with Note, so there is none to choose and the call raises.
  EXPECT_FALSE(RaisedMessage([&] { table->SetIndexFieldNames("Note"); }).empty());
}

TEST_F(TableTest, IndexesAreAddedAndDeletedOnTheClosedTable) {
  CreateBooks(NumberedBooks(4));
  auto table = Table();
  table->AddIndex("ByNote", "Note;Code", 0);
  // A unique index over records that share a key is refused and not kept.
  EXPECT_EQ(RaisedCode([&] { table->AddIndex("OneNote", "Note", platform::ixUnique); }),
            KURA_KEYVIOL);
  table->IndexDefs().Update();
  // The primary index, ByName and ByNote; the refused OneNote must not show up as a fourth.
  ASSERT_EQ(table->IndexDefs().Count(), 3);
  EXPECT_EQ(table->IndexDefs()[2].Name, "ByNote");
  EXPECT_EQ(table->IndexDefs()[2].Fields, "Note;Code");
  table->SetIndexName("ByNote");
  table->Open();
  // Sorted by Note and then Code, "even" gives 2 and 4 before "odd" gives 1 and 3.
  EXPECT_EQ(AllCodes(*table), (std::vector<int>{2, 4, 1, 3}));
  // The lookup cursor on the new index serves a Locate on Note.
  table->SetIndexName("");
  ASSERT_TRUE(table->Locate("Note", Text("odd"), 0));
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 1);
  table->Close();
  // Done after the close, because the index is removed from the closed table here.
  table->DeleteIndex("ByNote");
  table->IndexDefs().Update();
  EXPECT_EQ(table->IndexDefs().Count(), 2);
}

TEST_F(TableTest, SetRangeShowsTheKeysBetweenAndTheSameRangeKeepsThePosition) {
  CreateBooks(NumberedBooks(10));
  auto table = OpenBooks();
  table->SetRange({TVariant(3)}, {TVariant(6)});
  EXPECT_EQ(AllCodes(*table), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(table->RecordCount(), 4);
  table->First();
  table->Next();
  // Setting the range already in force must not jump back to its start: the table was on 4, the
  // second of 3 to 6, and stays there.
  table->SetRange({TVariant(3)}, {TVariant(6)});
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 4);
  table->SetRange({TVariant(5)}, {TVariant(9)});
  // A different range does move the table, to its first key, 5.
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 5);
  table->CancelRange();
  EXPECT_EQ(table->RecordCount(), 10);
}

TEST_F(TableTest, FilterTurnsOnAndOffWithTheRecordCount) {
  CreateBooks(NumberedBooks(6));
  auto table = OpenBooks();
  // The text alone narrows nothing; SetFiltered puts it in force.
  table->SetFilterText(Cp932String("Note = 'even'"));
  table->SetFiltered(true);
  EXPECT_EQ(table->RecordCount(), 3);
  EXPECT_EQ(Codes(*table), (std::vector<int>{2, 4, 6}));
  // With the filter already on, a new text takes effect at once.
  table->SetFilterText(Cp932String("Code > 4"));
  EXPECT_EQ(Codes(*table), (std::vector<int>{5, 6}));
  // A text that does not compile leaves the filter in force.
  EXPECT_NE(RaisedCode([&] { table->SetFilterText(Cp932String("Code >")); }), 0);
  EXPECT_EQ(AllCodes(*table), (std::vector<int>{5, 6}));
  table->Last();
  table->SetFiltered(false);
  // Turning the filter off returns to the first record of the whole table, not to code 6, where
  // Last had left it.
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 1);
  EXPECT_EQ(table->RecordCount(), 6);
  // FindFirst and FindNext use the filter without turning it on.
  EXPECT_TRUE(table->FindFirst());
  // The last text that compiled, "Code > 4", is the one used, so the first match is 5.
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 5);
  EXPECT_TRUE(table->FindNext());
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 6);
  EXPECT_FALSE(table->FindNext());
  EXPECT_TRUE(table->FindLast());
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 6);
}

// A value written into a filter with FilterLiteral means that value under
// every filter option: a trailing "*" in it is no wildcard; caseless
// options compare the value without case, and nothing wider.
TEST_F(TableTest, AFilterLiteralEndingInAStarMeansThatText) {
  CreateBooks({{1, "abc", 0, ""}, {2, "ab*", 0, ""}, {3, "ab%", 0, ""}, {4, "ABC", 0, ""},
               {5, "AB*", 0, ""}, {6, "ab", 0, ""}});
  auto table = OpenBooks();
  table->SetFiltered(true);
  // Each row gives options, a value and the codes expected. For example, "ab*" finds only code 2
  // when case counts, and codes 2 and 5 when it does not; it never finds "abc", which a wildcard
  // would match.
  const struct {
    unsigned options;
    const char* value;
    std::vector<int> codes;
  } cases[] = {
      {0, "ab*", {2}},
      {platform::foNoPartialCompare, "ab*", {2}},
      {platform::foCaseInsensitive, "ab*", {2, 5}},
      {platform::foCaseInsensitive | platform::foNoPartialCompare, "ab*", {2, 5}},
      {0, "ab", {6}},
      {platform::foCaseInsensitive, "abc", {1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.options) + " " + c.value);
    table->SetFilterOptions(c.options);
    table->SetFilterText(Cp932String("Name = " + FilterLiteral(c.value)));
    EXPECT_EQ(AllCodes(*table), c.codes);
  }
  // Written by hand, the trailing "*" still asks for the texts that begin so.
  table->SetFilterOptions(0);
  table->SetFilterText(Cp932String("Name = 'ab*'"));
  // Matches "abc", "ab*", "ab%" and "ab"; codes 4 and 5 stay out because case counts with no
  // options set.
  EXPECT_EQ(AllCodes(*table), (std::vector<int>{1, 2, 3, 6}));
}

TEST_F(TableTest, OnFilterRecordRunsAsAnEngineFilter) {
  CreateBooks(NumberedBooks(6));
  auto table = OpenBooks();
  // The sender's fields show the record being judged, not the current one. With codes 1 to 6, the
  // remainder test accepts 3 and 6.
  table->SetOnFilterRecord([](platform::TDataSet& sender, bool& accept) {
    accept = sender.FieldByName("Code")->AsInteger() % 3 == 0;
  });
  table->SetFiltered(true);
  EXPECT_EQ(AllCodes(*table), (std::vector<int>{3, 6}));
  // Replacing the handler while the filter is on applies at once, so no further call is needed
  // before the table shows as empty.
  table->SetOnFilterRecord([](platform::TDataSet&, bool& accept) { accept = false; });
  EXPECT_TRUE(table->IsEmpty());
}

// Searches on the primary key, on the name index and on Note, which has no index, must follow the
// same matching rules. "apr" as a partial key passes over Apple and finds apricot, and "BANANA"
// finds nothing unless case is ignored, even though the name index itself ignores it.
TEST_F(TableTest, LocateByPartialKeyWithoutCaseAndOutsideTheIndex) {
  CreateBooks({{1, "Apple", 1, "red"}, {2, "apricot", 2, "orange"}, {3, "Banana", 3, "yellow"},
               {4, "cherry", 4, "Red"}});
  auto table = OpenBooks();
  struct Case {
    const char* fields;
    TVariant values;
    unsigned options;
    int found;  // 0: none
  };
  const Case cases[] = {
      {"Code", TVariant(3), 0, 3},
      {"Name", Text("apr"), platform::loPartialKey, 2},
      {"Name", Text("BANANA"), platform::loCaseInsensitive, 3},
      {"Name", Text("BANANA"), 0, 0},
      {"Note", Text("red"), 0, 1},
      {"Note", Text("RED"), platform::loCaseInsensitive, 1},
      {"Note", Text("yel"), platform::loPartialKey, 3},
      {"Note;Code", TVariant::ArrayOf({Text("Red"), TVariant(4)}), 0, 4},
      {"Note", Text("blue"), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // Starts from code 1 each time, so an unsuccessful search can be seen to leave the position
    // alone.
    table->First();
    EXPECT_EQ(table->Locate(c.fields, c.values, c.options), c.found != 0);
    EXPECT_EQ(table->FieldByName("Code")->AsInteger(), c.found != 0 ? c.found : 1);
  }
}

TEST_F(TableTest, LocateOutsideTheIndexFindsOnlyRecordsInsideTheRange) {
  CreateBooks(NumberedBooks(8));
  auto table = OpenBooks();
  table->SetRange({TVariant(5)}, {TVariant(8)});
  ASSERT_TRUE(table->Locate("Note", Text("odd"), 0));
  // Codes 1 and 3 are odd as well but lie below the range, so the first match is 5.
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 5);
  // Book02 exists but has code 2, outside 5 to 8; the same search succeeds once the range is
  // cancelled.
  EXPECT_FALSE(table->Locate("Name", Text("Book02"), 0));
  table->CancelRange();
  EXPECT_TRUE(table->Locate("Name", Text("Book02"), 0));
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 2);
}

TEST_F(TableTest, LookupGivesTheResultOrNullAndKeepsThePosition) {
  CreateBooks(NumberedBooks(5));
  auto table = OpenBooks();
  table->First();
  table->Next();
  // One result field gives a plain value, while several give an array in the order they were asked
  // for, as in the next check.
  EXPECT_EQ(table->Lookup("Code", TVariant(4), "Name"), Text("Book04"));
  EXPECT_EQ(table->Lookup("Note", Text("even"), "Code;Name"),
            TVariant::ArrayOf({TVariant(2), Text("Book02")}));
  EXPECT_TRUE(table->Lookup("Code", TVariant(99), "Name").IsNull());
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 2);
  // Moving on from 2 to 3 shows that the lookups did not move the table's own cursor.
  table->Next();
  EXPECT_EQ(table->FieldByName("Code")->AsInteger(), 3);
}

TEST_F(TableTest, ADetailTableFollowsItsMasterOnScroll) {
  CreateBooks(NumberedBooks(3));
  {
    auto lines = Table("lines");
    lines->FieldDefs().Add("Code", platform::ftInteger);
    lines->FieldDefs().Add("Line", platform::ftInteger);
    // Code leads the key, so the detail table can show one master's lines as a range over the
    // first key field.
    lines->IndexDefs().Add("", "Code;Line", platform::ixPrimary);
    lines->CreateTable();
    lines->Open();
    // Code 1 gets two lines, code 2 one and code 3 three, so each master record gives a different
    // list.
    for (auto [code, line] : {std::pair{1, 1}, {1, 2}, {2, 1}, {3, 1}, {3, 2}, {3, 3}}) {
      lines->Append();
      lines->FieldByName("Code")->SetAsInteger(code);
      lines->FieldByName("Line")->SetAsInteger(line);
      lines->Post();
    }
  }
  auto master = OpenBooks();
  platform::TDataSource source(master.get());
  auto detail = Table("lines");
  detail->SetMasterSource(&source);
  detail->SetMasterFields("Code");
  detail->Open();
  auto lines_of = [&] {
    std::vector<int> lines;
    for (detail->First(); !detail->Eof(); detail->Next())
      lines.push_back(detail->FieldByName("Line")->AsInteger());
    return lines;
  };
  EXPECT_EQ(lines_of(), (std::vector<int>{1, 2}));
  master->Next();
  EXPECT_EQ(lines_of(), (std::vector<int>{1}));
  master->Last();
  EXPECT_EQ(lines_of(), (std::vector<int>{1, 2, 3}));
  // A new detail record takes the master's key.
  detail->Append();
  // Code is not set here. It comes from the master, which is on 3; without it the new line would
  // fall outside the range checked below.
  detail->FieldByName("Line")->SetAsInteger(4);
  detail->Post();
  EXPECT_EQ(lines_of(), (std::vector<int>{1, 2, 3, 4}));
  // A source over the detail table itself would make it follow its own scrolling, so the link is
  // refused when it is set.
  platform::TDataSource self(detail.get());
  EXPECT_EQ(RaisedMessage([&] { detail->SetMasterSource(&self); }),
            "Circular data links are not allowed.");
}

TEST_F(TableTest, ASecondSessionCannotEditALockedRecordUntilThePost) {
  CreateBooks(NumberedBooks(3));
  auto first = OpenBooks();
  TKuraSession other;
  other.SetSessionName("Other");
  // One retry and a short wait let the refused edit fail quickly instead of holding up the test.
  other.SetLockRetryCount(1);
  other.SetLockWaitTime(10);
  auto second = Table();
  second->SetSessionName("Other");
  second->Open();
  ASSERT_TRUE(first->FindKey({TVariant(2)}));
  ASSERT_TRUE(second->FindKey({TVariant(2)}));
  first->Edit();
  first->FieldByName("Note")->SetAsString(Cp932String("first"));
  // The first session holds the lock from its Edit until its Post, so the second must be refused
  // and stay in browse state.
  const std::uint16_t code = RaisedCode([&] { second->Edit(); });
  EXPECT_TRUE(code == KURA_LOCKED || code == KURA_RECLOCKFAILED) << code;
  EXPECT_EQ(second->State(), platform::dsBrowse);
  first->Post();
  // The record changed meanwhile: the second sees the change first.
  EXPECT_EQ(RaisedCode([&] { second->Edit(); }), KURA_KEYORRECDELETED);
  // Reads the record again, so the second session edits "first" and not the value it had loaded
  // before the other's post.
  second->Refresh();
  second->Edit();
  EXPECT_EQ(second->FieldByName("Note")->AsString().bytes(), "first");
  second->FieldByName("Note")->SetAsString(Cp932String("second"));
  second->Post();
  first->Refresh();
  EXPECT_EQ(first->FieldByName("Note")->AsString().bytes(), "second");
  second->Close();
}

TEST_F(TableTest, AnEncryptedTableAsksForItsPasswordOnceAndARefusalFails) {
  auto table = Table("secret");
  table->FieldDefs().Add("Code", platform::ftInteger);
  table->CreateTable();
  {
    // The table is made encrypted through the engine directly.
    TKuraDatabase* database = DefaultSession().OpenDatabase(FolderPath(), nullptr);
    TDataCursor cursor(database->Handle());
    cursor.SetTableName("locked");
    cursor.SetExclusive(true);
    TDataCursor::TTableDefinition definition;
    definition.Fields.push_back(testing::ComponentField("Code", 6));
    definition.Fields[0].FieldNumber = 1;
    definition.Encrypted = true;
    definition.Password = "pa55word";
    // The definition lists no index at all, so the engine has to be told that the primary one may
    // be missing.
    definition.PrimaryMayBeEmpty = true;
    cursor.CreateTable(definition);
    DefaultSession().CloseDatabase(database);
  }
  auto locked = Table("locked");
  int asked = 0;
  // The handler adds the password to the session and sets go_on to have the open tried again.
  DefaultSession().OnPassword = [&](TKuraSession& session, bool& go_on) {
    ++asked;
    session.AddPassword("pa55word");
    go_on = true;
  };
  locked->Open();
  EXPECT_EQ(asked, 1);
  locked->Close();
  locked->Open();
  // The session still holds the password, so reopening does not ask a second time.
  EXPECT_EQ(asked, 1);
  locked->Close();

  // Forgetting the passwords makes the next open ask again, and this time the handler declines by
  // clearing go_on.
  DefaultSession().RemoveAllPasswords();
  DefaultSession().OnPassword = [&](TKuraSession&, bool& go_on) {
    ++asked;
    go_on = false;
  };
  try {
    locked->Open();
    // Reached only if the open succeeded without a password, which fails the test.
    ADD_FAILURE();
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_NOTSUFFTABLERIGHTS);
    // The error text must not reveal the password.
    EXPECT_EQ(std::string(e.what()).find("pa55word"), std::string::npos);
  }
  // One more question than before: after a refusal the open gives up instead of asking again, and
  // the table stays closed.
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(locked->Active());
}

}  // namespace
}  // namespace kura
