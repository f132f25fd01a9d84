// Locate and Lookup, lookup fields, record filters, bookmarks and record
// numbers over the memory dataset.
#include <gtest/gtest.h>

#include "platform/data/data_messages.h"
#include "platform/data/testing/sample_data_set.h"

namespace platform {
namespace {

using testing::MakeSampleDataSet;
using testing::NumberedRows;
using testing::SampleRow;
using testing::TMemoryDataSet;

// Source literals are UTF-8 while the dataset compares text as Cp932String, so keys are converted
// before they reach Locate or Lookup.
TVariant Text(std::string_view utf8) { return TVariant(Cp932String::FromUtf8(utf8)); }

// Code 5 and the name "Bank" each occur twice, but the amounts are unique, so the tests use the
// amount to tell which record is current.
std::unique_ptr<TMemoryDataSet> Accounts() {
  return MakeSampleDataSet({
      {1, "Cash", 100},
      {2, "cash box", 200},
      {3, "Bank", 300},
      {4, "ＢＡＮＫ預", 400},
      {5, "現金", 500},
      {5, "Bank", 600},
  });
}

TEST(DataSetSearchTest, Locate) {
  // One Locate call and the amount of the record it must land on. The fields are separated by
  // semicolons, and several fields take their keys as one array in the same order.
  struct Case {
    const char* what;
    const char* fields;
    TVariant keys;
    unsigned options;
    int found_amount;  // 0: not found
  };
  // None of these raises an error. Two fields with a single key find nothing, and so does a Null
  // key, because no row has a blank code. Code 4 and the name "Bank" both exist, but not in the
  // same row, so that pair fails as well.
  const Case cases[] = {
      {"integer", "code", TVariant(3), 0, 300},
      {"first of equal keys", "code", TVariant(5), 0, 500},
      {"text is exact", "name", Text("cash"), 0, 0},
      {"case-insensitive", "name", Text("cash"), loCaseInsensitive, 100},
      {"partial key", "name", Text("cash"), loPartialKey, 200},
      {"partial, case-insensitive", "name", Text("CASH"), loPartialKey | loCaseInsensitive, 100},
      {"full-width letters fold too", "name", Text("ｂａｎｋ預"), loCaseInsensitive, 400},
      {"double-byte text", "name", Text("現金"), 0, 500},
      {"partial never splits", "name", Text("現"), loPartialKey, 500},
      {"two fields", "code;name", TVariant::ArrayOf({TVariant(5), Text("Bank")}), 0, 600},
      {"two fields, one wrong", "code;name", TVariant::ArrayOf({TVariant(4), Text("Bank")}), 0, 0},
      {"text key on number", "code", Text("2"), 0, 200},
      {"key count differs", "code;name", TVariant(5), 0, 0},
      {"blank key matches blank only", "code", TVariant::Null(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto data_set = Accounts();
    // Moves to the second row (amount 200), so that a failed search can be told from one that
    // jumps to the first row. It also shows that the search starts at the first record: a partial,
    // case-insensitive "CASH" finds 100 although the current "cash box" would match too.
    data_set->Next();
    bool found = data_set->Locate(c.fields, c.keys, c.options);
    EXPECT_EQ(found, c.found_amount != 0);
    // Not found leaves the dataset where it was.
    EXPECT_EQ(data_set->FieldByName("amount")->AsInteger(), found ? c.found_amount : 200);
  }
}

TEST(DataSetSearchTest, LocateScrollsOnlyWhenFound) {
  auto data_set = Accounts();
  int before = 0, after = 0;
  data_set->BeforeScroll = [&](TDataSet&) { ++before; };
  data_set->AfterScroll = [&](TDataSet&) { ++after; };
  EXPECT_FALSE(data_set->Locate("code", TVariant(9), 0));
  EXPECT_TRUE(data_set->Locate("code", TVariant(4), 0));
  // Two calls give two BeforeScroll events but a single AfterScroll, so a BeforeScroll handler
  // cannot take its call as proof that the record will change.
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);
  // Code 4 is the fourth row, and Next continues from there rather than from the place before the
  // search.
  data_set->Next();
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 5);
}

TEST(DataSetSearchTest, LocatePostsAPendingEditFirst) {
  auto data_set = Accounts();
  data_set->Edit();
  // No stored row has code 77, so the search can succeed only if Locate posts this value before it
  // looks.
  data_set->FieldByName("code")->SetAsInteger(77);
  EXPECT_TRUE(data_set->Locate("code", TVariant(77), 0));
  EXPECT_EQ(data_set->State(), dsBrowse);
}

TEST(DataSetSearchTest, Lookup) {
  auto data_set = Accounts();
  // Starts on the last row (amount 600), away from the rows looked up below, so a moved position
  // would show.
  data_set->Last();
  EXPECT_EQ(data_set->Lookup("code", TVariant(3), "name"), Text("Bank"));
  // Several result fields come back as one array in the order they were named, while a single
  // field gives a plain value. The amount arrives as a double, hence 500.0.
  EXPECT_EQ(data_set->Lookup("code;name", TVariant::ArrayOf({TVariant(5), Text("現金")}),
                             "amount;name"),
            TVariant::ArrayOf({TVariant(500.0), Text("現金")}));
  // A key without a match gives Null, unlike an unknown field name, which raises an error further
  // down.
  EXPECT_TRUE(data_set->Lookup("code", TVariant(42), "name").IsNull());
  // The dataset stays on its record and goes on from it.
  EXPECT_EQ(data_set->FieldByName("amount")->AsInteger(), 600);
  // Checks the position used for moving as well as the visible values: the row before 600 is 500.
  data_set->Prior();
  EXPECT_EQ(data_set->FieldByName("amount")->AsInteger(), 500);
  EXPECT_THROW(data_set->Lookup("nothing", TVariant(1), "name"), EDatabaseError);
}

// The names dataset is declared first and therefore destroyed last, which matters because the
// lookup field keeps a plain pointer to it.
TEST(DataSetSearchTest, LookupFieldTakesTheOtherDataSetsValue) {
  auto names = Accounts();
  auto lines = MakeSampleDataSet({});
  // The fields are put together while the dataset is closed: three made from its definitions, then
  // the lookup field.
  lines->Close();
  for (const char* name : {"code", "name", "amount"})
    lines->AddField(lines->FieldDefs().Find(name)->CreateField());
  auto lookup = CreateFieldOfType(ftString, 10);
  lookup->SetFieldName("account");
  lookup->SetFieldKind(fkLookup);
  lookup->LookupDataSet = names.get();
  // KeyFields names the field in this dataset and LookupKeyFields the one in the other; both
  // happen to be "code" here.
  lookup->KeyFields = "code";
  lookup->LookupKeyFields = "code";
  lookup->LookupResultField = "name";
  // AddField takes over the field and hands back a plain pointer, which the checks below use.
  TField* account = lines->AddField(std::move(lookup));
  lines->Open();
  // Code 3 exists in the other dataset, 9 does not and the last is Null; both misses must give a
  // blank field, not an error.
  lines->AddRows({{TVariant(3)}, {TVariant(9)}, {TVariant::Null()}});
  EXPECT_EQ(account->AsString(), Cp932String("Bank"));
  lines->Next();
  EXPECT_TRUE(account->IsNull());
  lines->Next();
  EXPECT_TRUE(account->IsNull());
}

// The field kind alone is not enough: without a lookup dataset and key fields, Open names the
// field in its error and leaves the dataset closed.
TEST(DataSetSearchTest, LookupFieldNeedsItsDefinition) {
  auto data_set = testing::MakeSampleDefs();
  auto lookup = CreateFieldOfType(ftString, 10);
  lookup->SetFieldName("account");
  lookup->SetFieldKind(fkLookup);
  data_set->AddField(std::move(lookup));
  try {
    data_set->Open();
    ADD_FAILURE() << "opened";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.what(), FormatMessage(SLookupInfoError, {"account"}));
  }
  EXPECT_FALSE(data_set->Active());
}

TEST(DataSetSearchTest, RecordFilterShowsOnlyAcceptedRecords) {
  auto data_set = MakeSampleDataSet(NumberedRows(6));
  data_set->Last();
  // Setting the handler hides nothing by itself; the count stays at 6 until filtering is switched
  // on.
  data_set->SetOnFilterRecord([](TDataSet& d, bool& accept) {
    accept = d.FieldByName("code")->AsInteger() % 2 == 0;
  });
  EXPECT_EQ(data_set->RecordCount(), 6);
  // Switching the filter on goes to the first accepted record, even though the current one, code
  // 6, passes too.
  data_set->SetFiltered(true);
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 2);
  std::vector<int> seen;
  for (; !data_set->Eof(); data_set->Next()) seen.push_back(data_set->FieldByName("code")->AsInteger());
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(data_set->RecordCount(), 3);
  // Code 3 is stored but filtered out, so Locate cannot reach it.
  EXPECT_FALSE(data_set->Locate("code", TVariant(3), 0));

  // A new handler takes effect at once while filtering is on.
  data_set->SetOnFilterRecord([](TDataSet&, bool& accept) { accept = false; });
  EXPECT_TRUE(data_set->IsEmpty());
  data_set->SetFiltered(false);
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 1);
  EXPECT_EQ(data_set->RecordCount(), 6);
}

TEST(DataSetSearchTest, BookmarksAndRecordNumbers) {
  auto data_set = MakeSampleDataSet(NumberedRows(5));
  data_set->MoveBy(2);
  TBookmark third = data_set->GetBookmark();
  EXPECT_EQ(data_set->RecNo(), 3);
  data_set->Last();
  TBookmark fifth = data_set->GetBookmark();
  // Bookmarks compare by record position, and a null pointer ranks after a real bookmark.
  EXPECT_EQ(data_set->CompareBookmarks(&third, &fifth), -1);
  EXPECT_EQ(data_set->CompareBookmarks(&third, nullptr), -1);
  EXPECT_EQ(data_set->CompareBookmarks(nullptr, &third), 1);
  data_set->GotoBookmark(third);
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 3);
  // The next record, code 4, moves up into the deleted place, and the failed GotoBookmark must
  // leave it current.
  data_set->Delete();
  EXPECT_FALSE(data_set->BookmarkValid(third));
  EXPECT_THROW(data_set->GotoBookmark(third), EDatabaseError);
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 4);
  data_set->SetRecNo(2);
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 2);
  data_set->Insert();
  // A record that is not yet posted has no bookmark and no number.
  EXPECT_TRUE(data_set->GetBookmark().empty());
  EXPECT_EQ(data_set->RecNo(), -1);
}

TEST(DataSetSearchTest, MemoFieldKeepsItsTextUntilCancel) {
  auto data_set = testing::MakeSampleDefs();
  data_set->FieldDefs().Add("note", ftMemo);
  data_set->Open();
  // The values follow the order of the definitions, so the note added last is the fourth one.
  data_set->AddRows({{TVariant(1), Text("a"), TVariant(1.0), Text("最初のメモ")}});
  TField* note = data_set->FieldByName("note");
  EXPECT_EQ(note->AsString(), Cp932String::FromUtf8("最初のメモ"));
  // In browse state the memo refuses a value just as other fields do.
  EXPECT_THROW(note->SetAsString(Cp932String("x")), EDatabaseError);
  data_set->Edit();
  note->SetAsString(Cp932String("changed"));
  EXPECT_EQ(note->AsString(), Cp932String("changed"));
  data_set->Cancel();
  EXPECT_EQ(note->AsString(), Cp932String::FromUtf8("最初のメモ"));
}

}  // namespace
}  // namespace platform
