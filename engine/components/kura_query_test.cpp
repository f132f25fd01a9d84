/*
 * Runs SQL through TKuraQuery against tables in a test folder and checks the results, often by
 * reading the same table back without SQL. A text set on a query is parsed into parameters and "?"
 * markers; opening or executing it then prepares the statement if needed, fills parameters from a
 * master dataset, binds the values and runs it. The tests watch each stage of that path, including
 * how long a prepared statement lives and when the database is given back. Parameter values and
 * types stay with the query between runs, so many tests change one value and run the same
 * component again.
 */
#include "engine/components/kura_query.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/components/component_messages.h"
#include "engine/components/testing/books_table.h"
#include "engine/foundation/bcd.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/testing/raised_code.h"
#include "platform/data/data_messages.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

using platform::Cp932String;
using testing::BooksTest;
using testing::RaisedMessage;

class QueryTest : public BooksTest {
 protected:
  // The folder path serves as the database name, so no database component is needed. The query
  // comes back closed and unprepared, but its parameters already exist because SetSQL parses the
  // text.
  std::unique_ptr<TKuraQuery> Query(const std::string& sql) {
    auto query = std::make_unique<TKuraQuery>();
    query->SetDatabaseName(FolderPath());
    query->SetSQL(sql);
    return query;
  }
  // The codes of an open query from its position to its end.
  static std::vector<int> QueryCodes(TKuraQuery& query) {
    std::vector<int> codes;
    // First() rewinds, so the listing covers every row that the query shows under its current
    // filter. The query is left at its end, and a caller that wants a record afterwards must move
    // again.
    for (query.First(); !query.Eof(); query.Next())
      codes.push_back(query.FieldByName("Code")->AsInteger());
    return codes;
  }
  // Reads through a table component, so the effect of a statement is checked without relying on
  // the query code under test.
  std::vector<int> BookCodes() {
    auto table = OpenBooks();
    return AllCodes(*table);
  }
};

TEST_F(QueryTest, NamedParametersBecomeMarkersOutsideQuotesAndComments) {
  CreateBooks(NumberedBooks(6));
  auto query = Query(
      "SELECT Code FROM books /* :not_a_param */\r\n"
      "WHERE Code >= :pick AND Code < :pick + 2 AND Note <> 'odd:x' AND Name <> :\"the name\"");
  // There is one entry per marker, not per name, so "pick" is listed twice. The colons inside the
  // comment and inside 'odd:x' make no entry.
  ASSERT_EQ(query->Params().Count(), 3);
  EXPECT_EQ(query->Params()[0].Name, "pick");
  EXPECT_EQ(query->Params()[1].Name, "pick");
  EXPECT_EQ(query->Params()[2].Name, "the name");
  EXPECT_EQ(query->Text(),
            "SELECT Code FROM books /* :not_a_param */\r\n"
            "WHERE Code >= ? AND Code < ? + 2 AND Note <> 'odd:x' AND Name <> ?\r\n");
  // The repeated name is one parameter to the caller.
  query->ParamByName("pick").SetAsInteger(4);
  query->ParamByName("the name").SetAsString(Cp932String("Book05"));
  query->Open();
  // ParamByName set just the first "pick"; the second has no type, and binding borrows the value
  // of its typed namesake. The range is therefore 4 <= Code < 6, giving 4 and 5, and the name
  // condition drops 5.
  EXPECT_EQ(QueryCodes(*query), (std::vector<int>{4}));
  query->Close();

  // A new text keeps the values of the names it still has.
  query->SetSQL("SELECT Code FROM books WHERE Code >= :pick AND Note = :note");
  // The new text replaces the parameter list, and each new entry copies type and value from the
  // first typed old one of its name. So "pick" is still 4, "note" is new and untyped, and "the
  // name" is gone.
  ASSERT_EQ(query->Params().Count(), 2);
  EXPECT_EQ(query->ParamByName("pick").AsLargeInt(), 4);
  EXPECT_EQ(query->ParamByName("note").DataType, platform::ftUnknown);
  query->ParamByName("note").SetAsString(Cp932String("even"));
  query->Open();
  EXPECT_EQ(QueryCodes(*query), (std::vector<int>{4, 6}));
}

TEST_F(QueryTest, ParametersBecomeEngineValues) {
  using platform::TParam;
  // The limit of 250 is compared with the text before its terminating zero is added: 250
  // characters stay a string of 251 bytes, while 251 characters become a memo BLOB of 252.
  const struct {
    const char* what;
    std::function<void(TParam&)> set;
    std::uint8_t type;
    std::uint8_t sub_type;
    bool is_null;
    std::size_t size;  // a string's and a memo's with their terminating zero
  } cases[] = {
      {"a text of 250 characters is a string",
       [](TParam& p) { p.SetAsString(Cp932String(std::string(250, 's'))); }, kFieldTypeString, 0,
       false, 251},
      {"a text of 251 characters is a BLOB",
       [](TParam& p) { p.SetAsString(Cp932String(std::string(251, 's'))); }, kFieldTypeBlob,
       kSubTypeMemo, false, 252},
      {"a text of 300 characters is a BLOB",
       [](TParam& p) { p.SetAsString(Cp932String(std::string(300, 's'))); }, kFieldTypeBlob,
       kSubTypeMemo, false, 301},
      {"an empty text is NULL", [](TParam& p) { p.SetAsString(Cp932String()); }, kFieldTypeString,
       0, true, 0},
      {"a memo is a BLOB whatever its length", [](TParam& p) { p.SetAsMemo(Cp932String("m")); },
       kFieldTypeBlob, kSubTypeMemo, false, 2},
      {"bytes are a binary BLOB", [](TParam& p) { p.SetAsBlob({1, 2, 3}); }, kFieldTypeBlob,
       kSubTypeBinary, false, 3},
      {"an integer", [](TParam& p) { p.SetAsInteger(-7); }, kFieldTypeInteger, 0, false, 4},
      {"money", [](TParam& p) { p.SetAsCurrency(12345); }, kFieldTypeFloat, kSubTypeMoney, false,
       8},
      {"a BCD value", [](TParam& p) { p.SetAsBCD(12345); }, kFieldTypeBCD, 0, false, kBCDSize},
      {"a cleared integer is NULL",
       [](TParam& p) {
         // Setting and then clearing leaves a parameter that knows its type but has no value,
         // which must give a typed NULL and not an untyped one.
         p.SetAsInteger(1);
         p.Clear();
       },
       kFieldTypeInteger, 0, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh parameter per case keeps the type and value of one case out of the next.
    TParam param("p", platform::ptInput);
    c.set(param);
    const TParamValue value = EngineValueOfParam(param);
    EXPECT_EQ(value.FieldType, c.type);
    EXPECT_EQ(value.SubType, c.sub_type);
    EXPECT_EQ(value.IsNull, c.is_null);
    // A NULL carries no bytes, so its size is not compared.
    if (!c.is_null) {
      EXPECT_EQ(value.Value.size(), c.size);
    }
  }
  TParam bcd("b", platform::ptInput);
  bcd.SetAsBCD(12345);  // 1.2345
  const TParamValue value = EngineValueOfParam(bcd);
  EXPECT_EQ(value.Scale, 4);
  // The value is read back from the raw BCD record. Currency counts ten-thousandths, so 12345 in
  // and 12345 out means that all 4 decimals survived.
  EXPECT_EQ(BCDToCurrency(ReadBcd(value.Value.data())), 12345);
}

TEST_F(QueryTest, EmptyTextsAreStoredAsNullAndLongTextsTravelAsValues) {
  auto create = Query("CREATE TABLE notes (Id INTEGER, Title VARCHAR(40))");
  create->ExecSQL();
  // One component does all three inserts. ExecSQL frees its statement after each run because
  // nothing else holds it, and the next run prepares the same text again with the new values.
  auto insert = Query("INSERT INTO notes VALUES (:id, :title)");
  const struct {
    int id;
    std::string title;
  } rows[] = {{1, ""}, {2, "short"}, {3, std::string(40, 'x')}};
  for (const auto& row : rows) {
    insert->ParamByName("id").SetAsInteger(row.id);
    insert->ParamByName("title").SetAsString(Cp932String(row.title));
    insert->ExecSQL();
    EXPECT_EQ(insert->RowsAffected(), 1u);
  }
  auto nulls = Query("SELECT Id FROM notes WHERE Title IS NULL");
  nulls->Open();
  // Only row 1 may match: its empty title was bound as NULL, while the other two rows kept real
  // texts.
  ASSERT_EQ(nulls->RecordCount(), 1);
  EXPECT_EQ(nulls->FieldByName("Id")->AsInteger(), 1);

  // Texts of any length are compared as values, never pasted into the text.
  const struct {
    std::string text;
    int matches;
  } searches[] = {{"short", 1}, {"x' OR 'a' = 'a", 0}, {std::string(300, 'x'), 0},
                  {std::string(40, 'x'), 1}};
  // Quotes inside a bound value are ordinary characters, so the second search looks for a title
  // with exactly that text and finds none. The text of 300 characters travels as a BLOB and
  // matches nothing, while the one of 40 equals row 3.
  auto search = Query("SELECT Id FROM notes WHERE Title = :text");
  for (const auto& c : searches) {
    SCOPED_TRACE(c.text.size());
    search->ParamByName("text").SetAsString(Cp932String(c.text));
    search->Open();
    EXPECT_EQ(search->RecordCount(), c.matches);
    // Values are bound when the query opens, so it must be closed before the next search text can
    // take effect.
    search->Close();
  }
}

TEST_F(QueryTest, ATextTooLongForAStringIsWrittenWholeIntoAMemo) {
  Query("CREATE TABLE memos (Id INTEGER, Body MEMO)")->ExecSQL();
  auto insert = Query("INSERT INTO memos VALUES (:id, :body)");
  // At 300 characters the text is over the string limit and is bound as a memo. The halves differ
  // so that a cut or a repeated piece would show in the comparison.
  const std::string body = std::string(150, 'a') + std::string(150, 'b');
  insert->ParamByName("id").SetAsInteger(1);
  insert->ParamByName("body").SetAsString(Cp932String(body));
  insert->ExecSQL();
  EXPECT_EQ(insert->RowsAffected(), 1u);
  auto read = Query("SELECT Body FROM memos WHERE Id = 1");
  read->Open();
  ASSERT_EQ(read->RecordCount(), 1);
  // Equality also covers the end of the text: the last 'b' must survive, and the zero byte added
  // for binding must not become part of the value.
  EXPECT_EQ(read->FieldByName("Body")->AsString(), Cp932String(body));
}

TEST_F(QueryTest, ErrorsOfPreparingAndBinding) {
  CreateBooks(NumberedBooks(3));
  // The cases fail at successive stages. An empty text is refused before preparing, "X" while
  // preparing because fewer than 2 characters remain without line ends, the missing parameter
  // while binding, and the DELETE after it has run, as it yields no cursor to open on.
  const struct {
    const char* what;
    const char* sql;
    std::string message;
  } cases[] = {
      {"a text of one character", "X", std::string(SNoSQLStatement)},
      {"no text", "", std::string(SNoSQLStatement)},
      {"a parameter never given a value", "SELECT Code FROM books WHERE Code = :given OR Code = :missing",
       "No value for parameter 'missing'"},
      {"a statement without rows opened", "DELETE FROM books WHERE Code = :given",
       std::string(SHandleError)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto query = Query(c.sql);
    // FindParam gives nullptr for the texts that have no :given, so they pass through the same
    // loop unchanged.
    if (platform::TParam* given = query->Params().FindParam("given")) given->SetAsInteger(3);
    EXPECT_EQ(RaisedMessage([&] { query->Open(); }), c.message);
    EXPECT_FALSE(query->Active());
    // A failed open must also let go of the statement, or the query would go on holding the
    // database.
    EXPECT_FALSE(query->Prepared());
  }
  // Opening the DELETE ran it before it found no rows to show.
  EXPECT_EQ(BookCodes(), (std::vector<int>{1, 2}));

  auto bad = Query("SELECT Code FROM books WHERE");
  // A syntax error is raised by the engine while the text is prepared, so it is recognised by its
  // engine code and not by a component message.
  EXPECT_EQ(RaisedCode([&] { bad->Open(); }), KURA_SQLPARSE);
}

TEST_F(QueryTest, ExecSQLRunsChangesClosedAndOpensSelects) {
  CreateBooks(NumberedBooks(5));
  auto remove = Query("DELETE FROM books WHERE Code > :above");
  remove->ParamByName("above").SetAsInteger(3);
  remove->ExecSQL();
  EXPECT_FALSE(remove->Active());
  // ExecSQL holds the database only for the run. Dropping that last hold frees the statement
  // first, since it works on the database's directory.
  EXPECT_FALSE(remove->Prepared());
  EXPECT_EQ(remove->Database(), nullptr);  // the database is given back
  // The count is copied into the query right after the run, so it can be read although the
  // statement is gone. Codes 4 and 5 were deleted.
  EXPECT_EQ(remove->RowsAffected(), 2u);
  EXPECT_EQ(BookCodes(), (std::vector<int>{1, 2, 3}));

  auto select = Query("SELECT Code FROM books WHERE Code <> :skip");
  select->ParamByName("skip").SetAsInteger(2);
  // The SELECT runs once: ExecSQL keeps its result cursor and opens the query on it instead of
  // executing the text a second time.
  select->ExecSQL();
  ASSERT_TRUE(select->Active());
  EXPECT_EQ(QueryCodes(*select), (std::vector<int>{1, 3}));
  EXPECT_EQ(select->RowsAffected(), 2u);
  // A second run needs the query closed.
  EXPECT_EQ(RaisedMessage([&] { select->ExecSQL(); }), std::string(platform::SDataSetOpen));
  select->Close();
  // Without an explicit Prepare, closing drops the last hold, and the statement and the database
  // go with it.
  EXPECT_FALSE(select->Prepared());
  EXPECT_EQ(select->Database(), nullptr);
}

TEST_F(QueryTest, AResultIsWalkedMarkedFilteredAndSearchedAsATableIs) {
  // The rows of a small result stay in memory behind the query's cursor
  // until the dataset asks for a filter or a search.
  CreateBooks(NumberedBooks(6));
  auto select = Query("SELECT Code FROM books WHERE Code <> :skip ORDER BY Code DESC");
  select->ParamByName("skip").SetAsInteger(2);
  for (int run = 0; run < 2; ++run) {
    select->Open();
    EXPECT_EQ(select->RecordCount(), 5);
    EXPECT_EQ(QueryCodes(*select), (std::vector<int>{6, 5, 4, 3, 1}));
    select->Last();
    // Last() stands on code 1, the fifth row, so one step back is code 3. Record numbers start at
    // 1 and follow the result's order, not the codes.
    select->Prior();
    EXPECT_EQ(select->FieldByName("Code")->AsInteger(), 3);
    EXPECT_EQ(select->RecNo(), 4);
    select->SetRecNo(2);
    EXPECT_EQ(select->FieldByName("Code")->AsInteger(), 5);
    const platform::TBookmark mark = select->GetBookmark();
    select->First();
    // MoveBy returns the steps really made: from row 1 of 5 only 4 are possible, and running into
    // the end sets Eof.
    EXPECT_EQ(select->MoveBy(10), 4);
    EXPECT_TRUE(select->Eof());
    // The bookmark was taken on row 2, so going back to it must restore both the record and its
    // number after the moves in between.
    select->GotoBookmark(mark);
    EXPECT_EQ(select->FieldByName("Code")->AsInteger(), 5);
    EXPECT_EQ(select->RecNo(), 2);
    ASSERT_TRUE(select->Locate("Code", platform::TVariant(std::int64_t{3}), 0));
    EXPECT_EQ(select->RecNo(), 4);
    // Code 2 exists in the table but the query left it out, so the search must stay within the
    // result.
    EXPECT_FALSE(select->Locate("Code", platform::TVariant(std::int64_t{2}), 0));
    select->SetFilterText(Cp932String("Code > 3"));
    select->SetFiltered(true);
    EXPECT_EQ(QueryCodes(*select), (std::vector<int>{6, 5, 4}));
    select->SetFiltered(false);
    EXPECT_EQ(QueryCodes(*select), (std::vector<int>{6, 5, 4, 3, 1}));
    select->Close();
    // After the first pass this sets 2 again, so the second pass must produce the same rows from a
    // closed and reopened query.
    select->ParamByName("skip").SetAsInteger(2 + run * 10);
  }
}

TEST_F(QueryTest, PrepareHoldsTheStatementUntilUnPrepareOrANewText) {
  CreateBooks(NumberedBooks(4));
  auto query = Query("SELECT Code FROM books WHERE Code >= :from");
  // Prepare puts its own hold on the database. Close releases only the hold of the open dataset,
  // so the statement survives the loop below.
  query->Prepare();
  EXPECT_TRUE(query->Prepared());
  TQueryStatement* statement = query->StmtHandle();
  for (int from : {2, 3}) {
    query->ParamByName("from").SetAsInteger(from);
    query->Open();
    // Of the codes 1 to 4, 2 and up are 3 rows and 3 and up are 2 rows, which is 5 minus `from`.
    EXPECT_EQ(query->RecordCount(), 5 - from);
    query->Close();
    // An unchanged pointer shows that new values were bound to the same statement without
    // preparing the text again.
    EXPECT_EQ(query->StmtHandle(), statement);
  }
  query->Open();
  EXPECT_EQ(RaisedMessage([&] { query->UnPrepare(); }), std::string(platform::SDataSetOpen));
  query->Close();
  // This was the last hold, so the statement is freed and the database given back together.
  query->UnPrepare();
  EXPECT_FALSE(query->Prepared());
  EXPECT_EQ(query->Database(), nullptr);

  query->Prepare();
  // A changed text closes and unprepares the query, even after an explicit Prepare, because the
  // old statement no longer matches it.
  query->SetSQL("SELECT Code FROM books");
  EXPECT_FALSE(query->Prepared());
  EXPECT_EQ(query->Database(), nullptr);

  // A row limit reaches a prepared statement at once.
  query->Prepare();
  // The limit is passed on to the existing statement as well as stored, so 2 of the 4 books are
  // shown without a new Prepare.
  query->SetMaxRowCount(2);
  query->Open();
  EXPECT_EQ(query->RecordCount(), 2);
}

TEST_F(QueryTest, ATextLoadedFromAFormIsParsedWithoutMakingParameters) {
  // No database is named: parsing a text and asking for its parameters need no connection.
  TKuraQuery query;
  EXPECT_EQ(query.EngineVersion(), "3.30");
  // While loading, markers are still turned into "?", but Params is left alone and no parameter is
  // created from the text.
  query.BeginLoading();
  query.SetSQL("SELECT Code FROM books WHERE Code = :code");
  query.EndLoading();
  EXPECT_EQ(query.Params().Count(), 0);
  EXPECT_EQ(query.Text(), "SELECT Code FROM books WHERE Code = ?\r\n");
  // With ParamCheck off a changed text is kept as written.
  query.SetParamCheck(false);
  // SetSQL returns early when the text is equal, so the earlier parse stands although ParamCheck
  // is now off.
  query.SetSQL("SELECT Code FROM books WHERE Code = :code");
  EXPECT_EQ(query.Text(), "SELECT Code FROM books WHERE Code = ?\r\n");  // the same text
  // The trailing space makes the text different. It goes through the change handling with
  // ParamCheck off, so ":code" stays in the text as it is.
  query.SetSQL("SELECT Code FROM books WHERE Code = :code ");
  EXPECT_EQ(query.Params().Count(), 0);
  EXPECT_EQ(query.Text(), "SELECT Code FROM books WHERE Code = :code \r\n");
}

TEST_F(QueryTest, LiveResultsEditTheTableAndReadOnlyRefusesEdits) {
  CreateBooks(NumberedBooks(4));
  auto live = Query("SELECT * FROM books WHERE Code > :above");
  // The wish for a live result is handed to the statement when it is prepared, so it has to be set
  // before opening; setting it later would close and unprepare the query.
  live->SetRequestLive(true);
  live->ParamByName("above").SetAsInteger(2);
  live->Open();
  EXPECT_TRUE(live->CanModify());
  EXPECT_EQ(QueryCodes(*live), (std::vector<int>{3, 4}));
  // Listing the codes left the query at its end; this returns to code 3, the record to be edited.
  live->First();
  live->Edit();
  live->FieldByName("Name")->SetAsString(Cp932String("Edited"));
  live->Post();
  live->Close();
  // A separate table shows that the edit reached the books themselves and not just the query's
  // result.
  auto table = OpenBooks();
  ASSERT_TRUE(table->Locate("Code", platform::TVariant(std::int64_t{3}), 0));
  EXPECT_EQ(table->FieldByName("Name")->AsString().bytes(), "Edited");

  // The property can be set only while the query is closed. It overrules the live request, which
  // is still on.
  live->SetReadOnly(true);
  live->Open();
  EXPECT_FALSE(live->CanModify());
  EXPECT_EQ(RaisedMessage([&] { live->SetReadOnly(false); }),
            std::string(platform::SDataSetOpen));
}

TEST_F(QueryTest, ADetailQueryFollowsItsMasterRecord) {
  CreateBooks(NumberedBooks(3));
  auto master = OpenBooks();
  // Declared before the queries linked to it, so it is destroyed after them.
  platform::TDataSource source(master.get());
  auto detail = Query("SELECT Code, Note FROM books WHERE Code = :Code");
  // The link has to be in place before opening, because :Code has no value of its own and is
  // filled from the master's current record.
  detail->SetDataSource(&source);
  detail->Open();
  std::vector<std::string> notes;
  // Each move of the master closes and reopens the detail query with the new code, so the detail
  // already shows the matching record when the loop body runs.
  for (master->First(); !master->Eof(); master->Next()) {
    ASSERT_EQ(detail->RecordCount(), 1);
    EXPECT_EQ(detail->FieldByName("Code")->AsInteger(), master->FieldByName("Code")->AsInteger());
    notes.push_back(detail->FieldByName("Note")->AsString().bytes());
  }
  EXPECT_EQ(notes, (std::vector<std::string>{"odd", "even", "odd"}));
  // The master's field pairs with the parameter of its name.
  std::vector<platform::TField*> master_fields, detail_fields;
  detail->GetDetailLinkFields(master_fields, detail_fields);
  // Only Code is both a parameter and a field on the two sides. Note is a detail field without a
  // parameter and makes no pair.
  ASSERT_EQ(master_fields.size(), 1u);
  EXPECT_EQ(master_fields[0], master->FieldByName("Code"));
  EXPECT_EQ(detail_fields[0], detail->FieldByName("Code"));

  // A parameter given a value keeps it whatever the master shows.
  detail->Close();
  // A value set by the caller marks the parameter as bound, and filling from the master skips
  // bound ones. A value taken from the master leaves that mark off, so the next record can replace
  // it.
  detail->ParamByName("Code").SetAsInteger(2);
  detail->Open();
  master->First();
  EXPECT_EQ(detail->FieldByName("Code")->AsInteger(), 2);
  detail->Close();

  auto orphan = Query("SELECT Code FROM books WHERE Code = :nosuch");
  orphan->SetDataSource(&source);
  // An unbound parameter must find a master field of its name; "nosuch" has none, and opening
  // fails with the field message.
  EXPECT_EQ(RaisedMessage([&] { orphan->Open(); }),
            platform::FormatMessage(platform::SFieldNotFound, {"nosuch"}));

  // This source shows the detail query itself, so linking to it would make the query its own
  // master.
  platform::TDataSource own(detail.get());
  EXPECT_EQ(RaisedMessage([&] { detail->SetDataSource(&own); }), std::string(SCircularDataLink));
}

TEST_F(QueryTest, AScriptCountsTheRowsOfEveryStatementAndRunsWholeAgain) {
  CreateBooks(NumberedBooks(2));
  auto script = Query(
      "INSERT INTO books (Code, Name) VALUES (:a, 'A');\r\n"
      "INSERT INTO books (Code, Name) VALUES (:b, 'B');\r\n"
      "UPDATE books SET Note = :note WHERE Code <= :b;\r\n"
      "DELETE FROM books WHERE Code = 1");
  script->ParamByName("a").SetAsInteger(10);
  // The name stands at two markers. Only the first gets a type here, and binding gives the same
  // value to the second.
  script->ParamByName("b").SetAsInteger(11);
  script->ParamByName("note").SetAsString(Cp932String("set"));
  // The explicit Prepare keeps the statement alive between the runs, so the second ExecSQL starts
  // from one that has already worked through the script.
  script->Prepare();
  script->ExecSQL();
  // Starting from codes 1 and 2, each INSERT adds one row, the UPDATE reaches 1, 2, 10 and 11, and
  // the DELETE removes code 1: 7 in all.
  EXPECT_EQ(script->RowsAffected(), 1u + 1u + 4u + 1u);
  EXPECT_EQ(BookCodes(), (std::vector<int>{2, 10, 11}));
  // Run again on the same preparation: every statement runs, not only the
  // last one.
  script->ParamByName("a").SetAsInteger(20);
  script->ParamByName("b").SetAsInteger(21);
  // After a text of several statements the query notes that its statement is used up and prepares
  // the whole text again before this run.
  script->ExecSQL();
  // The UPDATE now covers 2, 10, 11, 20 and 21. Code 1 went in the first run, so the DELETE counts
  // 0.
  EXPECT_EQ(script->RowsAffected(), 1u + 1u + 5u + 0u);
  EXPECT_EQ(BookCodes(), (std::vector<int>{2, 10, 11, 20, 21}));
}

TEST_F(QueryTest, ProgressReachesTheHandlerWhichMayStopTheWork) {
  CreateBooks(NumberedBooks(40));
  auto update = Query("UPDATE books SET Note = 'seen'");
  std::vector<std::uint16_t> percents;
  // The handler is called from within ExecSQL and leaves the abort flag untouched, so the work
  // goes on to 100 percent.
  update->OnQueryProgress = [&](TKuraQuery& sender, std::uint16_t percent, bool&) {
    EXPECT_EQ(&sender, update.get());
    percents.push_back(percent);
  };
  update->ExecSQL();
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(update->RowsAffected(), 40u);

  update->SetSQL("UPDATE books SET Note = 'stopped'");
  update->OnQueryProgress = [](TKuraQuery&, std::uint16_t, bool& abort) { abort = true; };
  update->ExecSQL();
  // Stopping is not an error: ExecSQL returns normally, and the count tells how many rows were
  // done, more than none but fewer than the 40.
  EXPECT_GT(update->RowsAffected(), 0u);
  EXPECT_LT(update->RowsAffected(), 40u);
}

// The opening balance of the cash book: a Japanese column name in double
// quotes is that column, whatever the parameters pick.
TEST_F(QueryTest, ADoubleQuotedColumnNameReadsTheColumn) {
  // Query texts are held as CP932, so the UTF-8 literals are converted first. The cast is needed
  // because char8_t is a type of its own.
  const auto sjis = [](const char8_t* utf8) {
    return platform::Utf8ToCp932(reinterpret_cast<const char*>(utf8));
  };
  Query(sjis(u8"CREATE TABLE Mkamoku (B_ID SMALLINT, code VARCHAR(5), 科目名 VARCHAR(40), "
             u8"期首繰越 MONEY, PRIMARY KEY (B_ID, code))"))
      ->ExecSQL();
  for (const char8_t* row : {u8"(1, '300', '現金', 125000)", u8"(2, '300', '現金', 700)",
                             u8"(1, '310', '普通預金', NULL)"}) {
    Query(sjis(u8"INSERT INTO Mkamoku VALUES ") + sjis(row))->ExecSQL();
  }
  // Both parts of the primary key are parameters, since code 300 exists in two departments with
  // different balances; each case must find exactly one row.
  auto opening = Query(sjis(u8"Select \"期首繰越\" From Mkamoku  Where code=:PM1 and B_ID=:PM2 "));
  const struct {
    const char* code;
    int department;
    bool null;
    double balance;
  } cases[] = {{"300", 1, false, 125000}, {"300", 2, false, 700}, {"310", 1, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + "/" + std::to_string(c.department));
    opening->ParamByName("PM1").SetAsString(Cp932String(c.code));
    opening->ParamByName("PM2").SetAsInteger(c.department);
    opening->Open();
    ASSERT_EQ(opening->RecordCount(), 1);
    ASSERT_EQ(opening->FieldCount(), 1);
    platform::TField* field = opening->Fields()[0];
    // A quoted literal would also give one row and one field, so the field's name is what shows
    // that the column was read.
    EXPECT_EQ(field->FieldName(), sjis(u8"期首繰越"));
    // The row for 310 is found but its balance is NULL, which must be told apart from a balance of
    // 0.
    EXPECT_EQ(field->IsNull(), c.null);
    if (!c.null) {
      // Exact comparison works here because whole amounts of this size have an exact double value.
      EXPECT_EQ(field->AsFloat(), c.balance);
    }
    opening->Close();
  }
}

// What a parameter brings from outside reaches a table only as a value the
// column can hold: a text that is not whole CP932, bytes too long or not
// text for a text column, a NaN number or date are refused, naming the
// parameter, and nothing is stored.
TEST_F(QueryTest, ParameterValuesNoColumnMayHoldAreRefused) {
  Query("CREATE TABLE notes (Id INTEGER, Title VARCHAR(20), Day DATE, Rate FLOAT)")->ExecSQL();
  auto insert = Query("INSERT INTO notes VALUES (:id, :title, :day, :rate)");
  // Parameters keep their values between runs, so every case starts from four good ones and spoils
  // just one; the message can then be due only to that one.
  const auto reset = [&] {
    insert->ParamByName("id").SetAsInteger(1);
    insert->ParamByName("title").SetAsString(Cp932String("ok"));
    insert->ParamByName("day").SetAsDate(45000);
    insert->ParamByName("rate").SetAsFloat(0.5);
  };
  const double nan = std::nan("");
  // The messages show where a value is refused. Those naming the parameter arise while binding,
  // before the statement runs; bytes pass that step as binary data and are refused for the column
  // they are meant for. In CP932 the byte 0x95 begins a two-byte character, so a text ending in it
  // is incomplete, whether it is bound as a string or, at 301 bytes, as a memo.
  const struct {
    const char* what;
    std::function<void()> set;
    std::string message;
  } cases[] = {
      {"a lead byte at the end", [&] { insert->ParamByName("title").SetAsString(Cp932String("ab\x95")); },
       "The value of parameter 'title' is not CP932 text"},
      {"a long text ending in a lead byte",
       [&] { insert->ParamByName("title").SetAsString(Cp932String(std::string(300, 'a') + "\x95")); },
       "The value of parameter 'title' is not CP932 text"},
      {"bytes too long for the column",
       [&] { insert->ParamByName("title").SetAsBlob(platform::TBytes(70000, 0xFF)); },
       "Value too long for column 'Title'"},
      {"bytes that are no text", [&] { insert->ParamByName("title").SetAsBlob({'a', 0x95}); },
       "Value for column 'Title' is not CP932 text"},
      {"a NaN date", [&] { insert->ParamByName("day").SetAsDate(nan); },
       "The value of parameter 'day' is not a date"},
      {"a NaN number", [&] { insert->ParamByName("rate").SetAsFloat(nan); },
       "The value of parameter 'rate' is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    c.set();
    // The expected words need only occur somewhere in the raised message, which may say more.
    EXPECT_NE(RaisedMessage([&] { insert->ExecSQL(); }).find(c.message), std::string::npos)
        << RaisedMessage([&] { insert->ExecSQL(); });
  }
  reset();
  // Bytes that form valid text and fit the column are accepted, so the refusals above concern the
  // content and not the BLOB type.
  insert->ParamByName("title").SetAsBlob({'a', 'b', 'c'});
  insert->ExecSQL();
  auto rows = Query("SELECT Title FROM notes");
  rows->Open();
  // One row means that none of the refused inserts left a record behind.
  ASSERT_EQ(rows->RecordCount(), 1);
  EXPECT_EQ(rows->FieldByName("Title")->AsString(), Cp932String("abc"));
  rows->Close();

  // In a condition too, where a NaN date made every row match.
  auto after = Query("SELECT Id FROM notes WHERE Day > :p");
  after->ParamByName("p").SetAsDate(nan);
  // The value is refused while binding, so the comparison with Day is never evaluated and the
  // query does not open.
  EXPECT_EQ(RaisedMessage([&] { after->Open(); }), "The value of parameter 'p' is not a date");
}

}  // namespace
}  // namespace kura
