// The Before and After events, the silent abort, error events and field
// validation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/data/abort.h"
#include "platform/data/data_link.h"
#include "platform/data/data_messages.h"
#include "platform/data/data_source.h"
#include "platform/data/testing/sample_data_set.h"

namespace platform {
namespace {

using testing::MakeSampleDataSet;
using testing::NumberedRows;
using testing::TMemoryDataSet;

// Records the names of the events in the order they fire.
struct EventLog {
  std::vector<std::string> names;
  // Replaces the handlers already set for these events. The new ones hold a pointer to this log,
  // so it must stay in place for as long as the data set can fire them.
  void Watch(TDataSet& d) {
    auto add = [this](const char* name) { return [this, name](TDataSet&) { names.push_back(name); }; };
    d.BeforeInsert = add("BeforeInsert");
    d.AfterInsert = add("AfterInsert");
    d.BeforeEdit = add("BeforeEdit");
    d.AfterEdit = add("AfterEdit");
    d.BeforePost = add("BeforePost");
    d.AfterPost = add("AfterPost");
    d.BeforeCancel = add("BeforeCancel");
    d.AfterCancel = add("AfterCancel");
    d.BeforeDelete = add("BeforeDelete");
    d.AfterDelete = add("AfterDelete");
    d.BeforeScroll = add("BeforeScroll");
    d.AfterScroll = add("AfterScroll");
    d.OnNewRecord = add("OnNewRecord");
  }
};

// Adds up four kinds of notification in one counter, so a single comparison with zero shows that a
// linked control was told of no change.
class CountingLink : public TDataLink {
 public:
  int heard = 0;

 protected:
  void DataSetChanged() override { ++heard; }
  void DataSetScrolled(int) override { ++heard; }
  void RecordChanged(TField*) override { ++heard; }
  void EditingChanged() override { ++heard; }
};

// The abort comes out of BeginInsertAppend, before Insert touches the buffers. State, stored rows,
// window, current row and the linked control must therefore all be as before, and BeforeScroll
// must not have fired.
TEST(DataSetEventsTest, AbortedBeforeInsertAddsNothingAndRaisesNothing) {
  auto data_set = MakeSampleDataSet(NumberedRows(3));
  data_set->Next();
  TDataSource source(data_set.get());
  CountingLink link;
  link.SetDataSource(&source);
  EventLog log;
  log.Watch(*data_set);
  // Set after Watch, which would otherwise overwrite it. It logs its own name because it takes the
  // place of the logging handler.
  data_set->BeforeInsert = [&](TDataSet&) {
    log.names.push_back("BeforeInsert");
    Abort();
  };
  std::vector<std::int32_t> window = data_set->WindowIds();

  bool shown = false;
  SetApplicationExceptionHandler([&](std::exception_ptr) { shown = true; });
  try {
    data_set->Insert();
    ADD_FAILURE() << "the operation went on";
  } catch (...) {
    // Has to be called inside the catch block: it takes no argument, and the exception is current
    // only there.
    HandleApplicationException();
  }
  // The handler refers to a local variable, so it is removed before the test returns.
  SetApplicationExceptionHandler(nullptr);

  EXPECT_FALSE(shown);
  EXPECT_EQ(log.names, std::vector<std::string>{"BeforeInsert"});
  EXPECT_EQ(data_set->State(), dsBrowse);
  EXPECT_EQ(data_set->StoredRowCount(), 3);
  EXPECT_EQ(data_set->WindowIds(), window);
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 2);
  EXPECT_EQ(link.heard, 0);
}

// Counterpart of the silent abort: an ordinary database error must reach the handler with its
// message intact.
TEST(DataSetEventsTest, ApplicationHandlerHearsRealErrors) {
  std::string heard;
  SetApplicationExceptionHandler([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      heard = e.what();
    }
  });
  try {
    DatabaseError("broken");
  } catch (...) {
    HandleApplicationException();
  }
  SetApplicationExceptionHandler(nullptr);
  EXPECT_EQ(heard, "broken");
}

// An abort in any Before event leaves state, rows and position as they were.
TEST(DataSetEventsTest, AbortInABeforeEventUndoesNothingBecauseNothingHappened) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop put the aborting handler on a different event of a fresh
    // data set each time.
    TDataSetNotifyEvent TDataSet::*event;
    std::function<void(TMemoryDataSet&)> prepare;
    std::function<void(TMemoryDataSet&)> operation;
    // The state expected after the abort: dsEdit where the operation would have ended an edit,
    // dsBrowse elsewhere.
    TDataSetState state;
  };
  auto none = [](TMemoryDataSet&) {};
  // Leaves a changed value pending, so that Post and Cancel have an open edit to work on.
  auto edit = [](TMemoryDataSet& d) {
    d.Edit();
    d.FieldByName("code")->SetAsInteger(99);
  };
  const Case cases[] = {
      {"BeforeEdit", &TDataSet::BeforeEdit, none, [](TMemoryDataSet& d) { d.Edit(); }, dsBrowse},
      {"BeforeAppend", &TDataSet::BeforeInsert, none, [](TMemoryDataSet& d) { d.Append(); }, dsBrowse},
      {"BeforePost", &TDataSet::BeforePost, edit, [](TMemoryDataSet& d) { d.Post(); }, dsEdit},
      {"BeforeCancel", &TDataSet::BeforeCancel, edit, [](TMemoryDataSet& d) { d.Cancel(); }, dsEdit},
      {"BeforeDelete", &TDataSet::BeforeDelete, none, [](TMemoryDataSet& d) { d.Delete(); }, dsBrowse},
      {"BeforeScroll", &TDataSet::BeforeScroll, none, [](TMemoryDataSet& d) { d.Next(); }, dsBrowse},
      {"BeforeClose", &TDataSet::BeforeClose, none, [](TMemoryDataSet& d) { d.Close(); }, dsBrowse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data_set = MakeSampleDataSet(NumberedRows(3));
    // Both the move to row 2 and the preparation come before the aborting handler is set; in the
    // BeforeScroll case this Next would otherwise be stopped itself.
    data_set->Next();
    c.prepare(*data_set);
    (*data_set).*c.event = [](TDataSet&) { Abort(); };
    EXPECT_THROW(c.operation(*data_set), EAbort);
    EXPECT_EQ(data_set->State(), c.state);
    EXPECT_EQ(data_set->StoredRowCount(), 3);
    // No link asks for a larger window, so it holds one record, still the one with id 2.
    EXPECT_EQ(data_set->WindowIds(), std::vector<std::int32_t>{2});
  }
}

// Insert and Delete also fire the scroll events, because another record becomes active; Edit, Post
// and the Cancel of an edit do not. OnNewRecord comes between BeforeScroll and AfterInsert, while
// the new record is being set up.
TEST(DataSetEventsTest, EventsFireInOrder) {
  auto data_set = MakeSampleDataSet(NumberedRows(2));
  EventLog log;
  log.Watch(*data_set);

  data_set->Insert();
  data_set->FieldByName("code")->SetAsInteger(7);
  data_set->Post();
  EXPECT_EQ(log.names, (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "OnNewRecord",
                                                 "AfterInsert", "AfterScroll", "BeforePost",
                                                 "AfterPost"}));
  log.names.clear();
  data_set->Edit();
  data_set->Cancel();
  data_set->Delete();
  EXPECT_EQ(log.names, (std::vector<std::string>{"BeforeEdit", "AfterEdit", "BeforeCancel",
                                                 "AfterCancel", "BeforeDelete", "BeforeScroll",
                                                 "AfterDelete", "AfterScroll"}));
}

// Runs the three answers an OnPostError handler can give through CheckOperation. Retry stores the
// row on the second attempt, abort turns the error into EAbort, and fail passes the original error
// on.
TEST(DataSetEventsTest, PostErrorActions) {
  struct Case {
    TDataAction action;
    bool posted;
    bool aborted;  // EAbort rather than the error
  };
  for (const Case& c : {Case{daRetry, true, false}, Case{daAbort, false, true},
                        Case{daFail, false, false}}) {
    SCOPED_TRACE(c.action);
    auto data_set = MakeSampleDataSet(NumberedRows(2));
    int failures = 1;
    data_set->OnStore = [&](TMemoryDataSet&) {
      // Fails once only: the first call sees 1 and raises, a second call sees 0 and lets the row
      // through.
      if (failures-- > 0) DatabaseError("key violation");
    };
    int calls = 0;
    data_set->OnPostError = [&](TDataSet&, EDatabaseError& e, TDataAction& action) {
      EXPECT_STREQ(e.what(), "key violation");
      ++calls;
      action = c.action;
    };
    data_set->Append();
    data_set->FieldByName("code")->SetAsInteger(3);
    if (c.posted) {
      data_set->Post();
    } else if (c.aborted) {
      EXPECT_THROW(data_set->Post(), EAbort);
    } else {
      EXPECT_THROW(data_set->Post(), EDatabaseError);
    }
    // One call in each case: the retry succeeds at its second attempt, and the other two actions
    // leave the loop after the first error.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(data_set->StoredRowCount(), c.posted ? 3 : 2);
    // Post changes the state only after the store has succeeded, so a failed post leaves the new
    // record open in dsInsert.
    EXPECT_EQ(data_set->State(), c.posted ? dsBrowse : dsInsert);
  }
}

// Exercises the catch block in EndInsertAppend, which must drop the half-made record and rebuild
// the window around row 1.
TEST(DataSetEventsTest, FailingNewRecordEventLeavesBrowseModeAndNoRecord) {
  auto data_set = MakeSampleDataSet(NumberedRows(2));
  data_set->OnNewRecord = [](TDataSet&) { DatabaseError("no"); };
  EXPECT_THROW(data_set->Insert(), EDatabaseError);
  EXPECT_EQ(data_set->State(), dsBrowse);
  EXPECT_EQ(data_set->WindowIds(), std::vector<std::int32_t>{1});
  // Moving on to row 2 shows that the cursor was restored too, and not just the visible window.
  data_set->Next();
  EXPECT_EQ(data_set->FieldByName("code")->AsInteger(), 2);
}

// The handler already reads the new value through the field while it decides. Raising for -1 puts
// back the 5, and OnChange counts only the accepted assignment, hence one change for two
// validations.
TEST(DataSetEventsTest, ValidateSeesTheNewValueAndCanRefuseIt) {
  auto data_set = MakeSampleDataSet(NumberedRows(1));
  TField* code = data_set->FieldByName("code");
  std::vector<int> seen;
  int changes = 0;
  code->OnValidate = [&](TField& f) {
    seen.push_back(f.AsInteger());
    if (f.AsInteger() < 0) DatabaseError("negative");
  };
  code->OnChange = [&](TField&) { ++changes; };
  data_set->Edit();
  code->SetAsInteger(5);
  EXPECT_THROW(code->SetAsInteger(-1), EDatabaseError);
  EXPECT_EQ(code->AsInteger(), 5);
  EXPECT_EQ(seen, (std::vector<int>{5, -1}));
  EXPECT_EQ(changes, 1);
}

TEST(DataSetEventsTest, CalculatedFieldsFollowTheirSources) {
  auto data_set = testing::MakeSampleDefs();
  auto doubled = CreateFieldOfType(ftInteger, 0);
  doubled->SetFieldName("doubled");
  doubled->SetFieldKind(fkCalculated);
  // AddField takes over the field, so the test keeps the pointer it returns.
  TField* calc = data_set->AddField(std::move(doubled));
  for (const char* name : {"code", "name", "amount"}) {
    auto field = data_set->FieldDefs().Find(name)->CreateField();
    data_set->AddField(std::move(field));
  }
  data_set->OnCalcFields = [](TDataSet& d) {
    d.FieldByName("doubled")->SetAsInteger(d.FieldByName("code")->AsInteger() * 2);
  };
  data_set->Open();
  data_set->AddRows({{TVariant(), TVariant(1)}, {TVariant(), TVariant(4)}});
  EXPECT_EQ(calc->AsInteger(), 2);
  data_set->Next();
  EXPECT_EQ(calc->AsInteger(), 8);
  data_set->Edit();
  data_set->FieldByName("code")->SetAsInteger(10);
  // With AutoCalcFields on, assigning 10 recalculates at once, before the record is posted.
  EXPECT_EQ(calc->AsInteger(), 20);
  data_set->AutoCalcFields = false;
  data_set->FieldByName("code")->SetAsInteger(11);
  // With AutoCalcFields off, the change to 11 leaves the earlier result of 20 standing.
  EXPECT_EQ(calc->AsInteger(), 20);
  data_set->Post();
  // Post ends in Resync, which reads the record again, and the result catches up: 11 * 2 = 22.
  EXPECT_EQ(calc->AsInteger(), 22);
}

}  // namespace
}  // namespace platform
