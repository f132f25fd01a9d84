// Every dataset operation from every state: the state it leaves, the rows
// stored afterwards, or the exact error it raises.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/data/data_messages.h"
#include "platform/data/data_set.h"
#include "platform/data/testing/sample_data_set.h"

namespace platform {
namespace {

using testing::MakeSampleDataSet;
using testing::NumberedRows;
using testing::TMemoryDataSet;

// The starting points combine state, contents and flags: BrowseEmpty and ReadOnly are both browse
// state, and EditModified is an edit in which a field has already changed.
enum class Start { Inactive, Browse, BrowseEmpty, Edit, EditModified, Insert, ReadOnly };

// Used for the trace text, so a failing case is reported as, for example, "Edit / Post".
const char* StartName(Start start) {
  switch (start) {
    case Start::Inactive: return "Inactive";
    case Start::Browse: return "Browse";
    case Start::BrowseEmpty: return "BrowseEmpty";
    case Start::Edit: return "Edit";
    case Start::EditModified: return "EditModified";
    case Start::Insert: return "Insert";
    case Start::ReadOnly: return "ReadOnly";
  }
  return "";
}

// Three stored rows unless empty.
std::unique_ptr<TMemoryDataSet> Prepare(Start start) {
  // The sample dataset comes back open on its first row, which is why Edit and Insert can follow
  // directly.
  auto data_set = MakeSampleDataSet(start == Start::BrowseEmpty ? std::vector<testing::SampleRow>{}
                                                                : NumberedRows(3));
  switch (start) {
    case Start::Inactive: data_set->Close(); break;
    case Start::Edit: data_set->Edit(); break;
    // Only a field assignment marks the edit as modified, and that decides whether leaving the
    // record posts or cancels.
    case Start::EditModified:
      data_set->Edit();
      data_set->FieldByName("code")->SetAsInteger(42);
      break;
    case Start::Insert: data_set->Insert(); break;
    // The flag is set on a dataset that is already open, so the operations have to check it when
    // they run.
    case Start::ReadOnly: data_set->ReadOnly = true; break;
    // Browse and BrowseEmpty are already in place once the dataset is made.
    default: break;
  }
  return data_set;
}

// Pairs a call with its name, so one loop can run it and report it.
struct Operation {
  const char* name;
  std::function<void(TMemoryDataSet&)> run;
};

// These are named objects rather than temporaries because the cases below keep references to them.
const Operation kOpen{"Open", [](TMemoryDataSet& d) { d.Open(); }};
const Operation kClose{"Close", [](TMemoryDataSet& d) { d.Close(); }};
const Operation kFirst{"First", [](TMemoryDataSet& d) { d.First(); }};
const Operation kNext{"Next", [](TMemoryDataSet& d) { d.Next(); }};
const Operation kEdit{"Edit", [](TMemoryDataSet& d) { d.Edit(); }};
const Operation kInsert{"Insert", [](TMemoryDataSet& d) { d.Insert(); }};
const Operation kAppend{"Append", [](TMemoryDataSet& d) { d.Append(); }};
const Operation kPost{"Post", [](TMemoryDataSet& d) { d.Post(); }};
const Operation kCancel{"Cancel", [](TMemoryDataSet& d) { d.Cancel(); }};
const Operation kDelete{"Delete", [](TMemoryDataSet& d) { d.Delete(); }};
const Operation kRefresh{"Refresh", [](TMemoryDataSet& d) { d.Refresh(); }};
// The one operation that goes through a field instead of the dataset; it needs an edit or insert
// to be under way.
const Operation kSetName{"SetName", [](TMemoryDataSet& d) {
  d.FieldByName("name")->SetAsString(Cp932String("x"));
}};

struct Case {
  Start start;
  // A reference, so the operation must outlive the table and be defined before it.
  const Operation& operation;
  TDataSetState state;       // when it succeeds
  int stored_rows;           // when it succeeds
  // Empty means the call must succeed; otherwise the whole message must match.
  std::optional<std::string_view> error;
};

const std::string_view kClosed = SDataSetClosed;
const std::string_view kNotEditing = SNotEditing;
const std::string_view kReadOnly = SDataSetReadOnly;
const std::string_view kEmpty = SDataSetEmpty;

// Some results are easy to misjudge. Post on a closed dataset complains of not editing rather than
// of being closed, while Cancel outside an edit does nothing. Edit on an empty dataset starts an
// insert. Delete during an insert drops only the new record and leaves three rows, but during an
// edit it removes the stored one and leaves two. Moving out of an untouched insert stores nothing,
// whereas Post stores a fourth row even with no field set.
const Case kCases[] = {
    {Start::Inactive, kOpen, dsBrowse, 3, {}},
    {Start::Inactive, kClose, dsInactive, 3, {}},
    {Start::Inactive, kFirst, dsInactive, 3, kClosed},
    {Start::Inactive, kNext, dsInactive, 3, kClosed},
    {Start::Inactive, kEdit, dsInactive, 3, kClosed},
    {Start::Inactive, kInsert, dsInactive, 3, kClosed},
    {Start::Inactive, kAppend, dsInactive, 3, kClosed},
    {Start::Inactive, kPost, dsInactive, 3, kNotEditing},
    {Start::Inactive, kCancel, dsInactive, 3, {}},
    {Start::Inactive, kDelete, dsInactive, 3, kClosed},
    {Start::Inactive, kRefresh, dsInactive, 3, kClosed},

    {Start::Browse, kOpen, dsBrowse, 3, {}},
    {Start::Browse, kClose, dsInactive, 3, {}},
    {Start::Browse, kFirst, dsBrowse, 3, {}},
    {Start::Browse, kNext, dsBrowse, 3, {}},
    {Start::Browse, kEdit, dsEdit, 3, {}},
    {Start::Browse, kInsert, dsInsert, 3, {}},
    {Start::Browse, kAppend, dsInsert, 3, {}},
    {Start::Browse, kPost, dsBrowse, 3, kNotEditing},
    {Start::Browse, kCancel, dsBrowse, 3, {}},
    {Start::Browse, kDelete, dsBrowse, 2, {}},
    {Start::Browse, kRefresh, dsBrowse, 3, {}},
    {Start::Browse, kSetName, dsBrowse, 3, kNotEditing},

    {Start::BrowseEmpty, kFirst, dsBrowse, 0, {}},
    {Start::BrowseEmpty, kEdit, dsInsert, 0, {}},
    {Start::BrowseEmpty, kDelete, dsBrowse, 0, kEmpty},
    {Start::BrowseEmpty, kSetName, dsBrowse, 0, kNotEditing},

    {Start::Edit, kOpen, dsEdit, 3, {}},
    {Start::Edit, kClose, dsInactive, 3, {}},
    {Start::Edit, kFirst, dsBrowse, 3, {}},
    {Start::Edit, kNext, dsBrowse, 3, {}},
    {Start::Edit, kEdit, dsEdit, 3, {}},
    {Start::Edit, kInsert, dsInsert, 3, {}},
    {Start::Edit, kAppend, dsInsert, 3, {}},
    {Start::Edit, kPost, dsBrowse, 3, {}},
    {Start::Edit, kCancel, dsBrowse, 3, {}},
    {Start::Edit, kDelete, dsBrowse, 2, {}},
    {Start::Edit, kSetName, dsEdit, 3, {}},
    {Start::EditModified, kNext, dsBrowse, 3, {}},
    {Start::EditModified, kInsert, dsInsert, 3, {}},

    {Start::Insert, kEdit, dsInsert, 3, {}},
    {Start::Insert, kInsert, dsInsert, 3, {}},
    {Start::Insert, kAppend, dsInsert, 3, {}},
    {Start::Insert, kFirst, dsBrowse, 3, {}},
    {Start::Insert, kPost, dsBrowse, 4, {}},
    {Start::Insert, kCancel, dsBrowse, 3, {}},
    {Start::Insert, kDelete, dsBrowse, 3, {}},
    {Start::Insert, kSetName, dsInsert, 3, {}},
    {Start::Insert, kClose, dsInactive, 3, {}},

    {Start::ReadOnly, kEdit, dsBrowse, 3, kReadOnly},
    {Start::ReadOnly, kInsert, dsBrowse, 3, kReadOnly},
    {Start::ReadOnly, kAppend, dsBrowse, 3, kReadOnly},
    {Start::ReadOnly, kDelete, dsBrowse, 3, kReadOnly},
    {Start::ReadOnly, kNext, dsBrowse, 3, {}},
};

TEST(DataSetStateTest, EveryOperationFromEveryState) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(StartName(c.start)) + " / " + c.operation.name);
    // A fresh dataset for each case, so that a delete or post in one cannot change the row count
    // of the next.
    auto data_set = Prepare(c.start);
    if (c.error) {
      try {
        c.operation.run(*data_set);
        // Without this line, an operation that wrongly succeeds could still pass on state and row
        // count alone.
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.what(), *c.error);
      }
    } else {
      c.operation.run(*data_set);
    }
    // Checked after an error too: the state and row count of a failing case say what the refused
    // call must leave behind, such as dsBrowse and three rows for Delete on a read-only dataset.
    EXPECT_EQ(data_set->State(), c.state);
    EXPECT_EQ(data_set->StoredRowCount(), c.stored_rows);
  }
}

// A modified edit is posted by a move, an unmodified one cancelled.
TEST(DataSetStateTest, MovingOutOfAnEditPostsOnlyWhatChanged) {
  auto data_set = Prepare(Start::EditModified);
  int posts = 0, cancels = 0;
  data_set->AfterPost = [&](TDataSet&) { ++posts; };
  data_set->AfterCancel = [&](TDataSet&) { ++cancels; };
  // Code was set to 42 in Prepare, so this move has a change to post.
  data_set->Next();
  EXPECT_EQ(posts, 1);
  // Returns to the edited row to see that 42 was really stored, not merely that the event fired.
  data_set->First();
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 42);

  data_set->Edit();
  // The earlier change must not linger: each Edit starts unmodified, or the next move would post
  // again.
  EXPECT_FALSE(data_set->Modified());
  data_set->Next();
  EXPECT_EQ(posts, 1);
  // The count covers the whole test, so the posting move must not have raised a cancel event as
  // well.
  EXPECT_EQ(cancels, 1);
}

TEST(DataSetStateTest, CancelRestoresTheRecordAndPostKeepsIt) {
  auto data_set = Prepare(Start::Browse);
  data_set->Edit();
  data_set->FieldByName("name")->SetAsString(Cp932String("changed"));
  data_set->Cancel();
  // "n1" is the name the first numbered row started with.
  EXPECT_EQ(data_set->FieldByName("name")->AsString(), Cp932String("n1"));

  data_set->Edit();
  data_set->FieldByName("name")->SetAsString(Cp932String("changed"));
  // Until the post, the field holds "changed" as its value and still gives the stored "n1" as its
  // old value.
  EXPECT_EQ(data_set->FieldByName("name")->OldValue(), TVariant(Cp932String("n1")));
  data_set->Post();
  // Closing and opening again makes the check read the stored row instead of what the edit left in
  // memory.
  data_set->Close();
  data_set->Open();
  EXPECT_EQ(data_set->FieldByName("name")->AsString(), Cp932String("changed"));
}

TEST(DataSetStateTest, RequiredFieldBlocksThePostAndKeepsTheInsert) {
  auto data_set = Prepare(Start::Browse);
  data_set->FieldByName("name")->SetRequired(true);
  data_set->Insert();
  // Gives the new record one value, so that the missing name is the only thing that can stop the
  // post.
  data_set->FieldByName("code")->SetAsInteger(9);
  try {
    data_set->Post();
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.what(), FormatMessage(SFieldRequired, {"name"}));
  }
  // The refused post must lose nothing: the insert stays open, no row is added, and filling in the
  // name lets the same record be posted as the fourth row.
  EXPECT_EQ(data_set->State(), dsInsert);
  EXPECT_EQ(data_set->StoredRowCount(), 3);
  data_set->FieldByName("name")->SetAsString(Cp932String("nine"));
  data_set->Post();
  EXPECT_EQ(data_set->StoredRowCount(), 4);
}

TEST(DataSetStateTest, ReadOnlyFieldRefusesAValue) {
  // The dataset is already in edit state, so only the field's own flag can refuse the value.
  auto data_set = Prepare(Start::Edit);
  data_set->FieldByName("code")->SetReadOnly(true);
  try {
    data_set->FieldByName("code")->SetAsInteger(5);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.what(), FormatMessage(SFieldReadOnly, {"code"}));
  }
}

TEST(DataSetStateTest, FieldsChangeOnlyWhileClosed) {
  auto data_set = Prepare(Start::Browse);
  try {
    // Browse state is enough for the refusal; the dataset need not be editing.
    data_set->FieldByName("name")->SetSize(20);
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.what(), SDataSetOpen);
  }
}

}  // namespace
}  // namespace platform
