// What data links hear when the dataset scrolls, edits and posts, and the
// window of records a multi-row link sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/data_link.h"
#include "platform/data/data_messages.h"
#include "platform/data/data_source.h"
#include "platform/data/testing/sample_data_set.h"

namespace platform {
namespace {

using testing::MakeSampleDataSet;
using testing::NumberedRows;
using testing::TMemoryDataSet;
using Log = std::vector<std::string>;

// Writes each notification down as a short text, so a test can compare which calls arrived and in
// what order, not only the final state.
class RecordingLink : public TDataLink {
 public:
  Log log;
  Log Take() { return std::exchange(log, {}); }

 protected:
  void ActiveChanged() override { log.push_back(Active() ? "active" : "inactive"); }
  void CheckBrowseMode() override { log.push_back("check-browse"); }
  void DataSetChanged() override { log.push_back("changed"); }
  void DataSetScrolled(int distance) override { log.push_back("scrolled " + std::to_string(distance)); }
  void EditingChanged() override { log.push_back(Editing() ? "editing" : "not-editing"); }
  void RecordChanged(TField* field) override {
    log.push_back(field ? "field " + field->FieldName() : "record");
  }
  void UpdateData() override { log.push_back("update-data"); }
};

// A dataset with one source and one link, already joined. The dataset is declared first and so
// destroyed last, after the source and link that point to it. The state handler keeps the address
// of this object, which therefore must stay where it was built.
struct Linked {
  std::unique_ptr<TMemoryDataSet> data_set;
  TDataSource source;
  RecordingLink link;
  Log states;

  explicit Linked(int rows, int buffer_count = 1) : data_set(MakeSampleDataSet(NumberedRows(rows))) {
    source.SetDataSet(data_set.get());
    // Set after SetDataSet, so a state change raised by attaching is not recorded in states.
    source.OnStateChange = [this](TDataSource& s) { states.push_back(std::to_string(s.State())); };
    link.SetBufferCount(buffer_count);
    link.SetDataSource(&source);
    // Drops what joining the source raised; the tests start from an empty log.
    link.Take();
  }
};

TEST(DataLinkTest, SequencesOnScrollEditAndPost) {
  Linked l(3);
  l.data_set->Next();
  EXPECT_EQ(l.link.Take(), (Log{"check-browse", "scrolled 1"}));
  l.data_set->First();
  EXPECT_EQ(l.link.Take(), (Log{"check-browse", "changed"}));

  l.data_set->Edit();
  EXPECT_EQ(l.link.Take(), (Log{"check-browse", "editing", "record"}));
  l.data_set->FieldByName("name")->SetAsString(Cp932String("x"));
  EXPECT_EQ(l.link.Take(), (Log{"field name"}));
  l.data_set->Post();
  // The link is asked for its pending values before editing ends. Cancel below has no update-data,
  // as the new record is dropped.
  EXPECT_EQ(l.link.Take(), (Log{"update-data", "check-browse", "not-editing", "changed"}));
  // Checked before Insert and Cancel, which would add further states; the two moves added none.
  EXPECT_EQ(l.states, (Log{std::to_string(dsEdit), std::to_string(dsBrowse)}));

  l.data_set->Insert();
  EXPECT_EQ(l.link.Take(), (Log{"check-browse", "editing", "changed"}));
  l.data_set->Cancel();
  EXPECT_EQ(l.link.Take(), (Log{"check-browse", "not-editing", "changed"}));

  l.data_set->Close();
  EXPECT_EQ(l.link.Take(), (Log{"inactive"}));
  l.data_set->Open();
  EXPECT_EQ(l.link.Take(), (Log{"active"}));
}

TEST(DataLinkTest, MovingAtTheEndsSaysNothing) {
  Linked l(2);
  l.data_set->Prior();
  l.data_set->Last();
  l.link.Take();
  EXPECT_EQ(l.data_set->MoveBy(5), 0);
  EXPECT_TRUE(l.data_set->Eof());
  EXPECT_EQ(l.link.Take(), (Log{"check-browse"}));
}

TEST(DataLinkTest, DisabledControlsHearOneChangeAtTheEnd) {
  Linked l(5);
  l.data_set->DisableControls();
  // Disabling nests: the first EnableControls below only brings the count from 2 to 1 and stays
  // silent.
  l.data_set->DisableControls();
  for (int i = 0; i < 3; ++i) l.data_set->Next();
  l.data_set->Edit();
  l.data_set->EnableControls();
  EXPECT_TRUE(l.link.Take().empty());
  l.data_set->EnableControls();
  // Edit changed the state while the controls were disabled, so the link hears the state first and
  // then one change in place of three scrolls.
  EXPECT_EQ(l.link.Take(), (Log{"editing", "changed"}));
  EXPECT_EQ(l.data_set->FieldByName("code")->AsInteger(), 4);
}

TEST(DataLinkTest, DisabledSourceMakesItsLinksInactive) {
  Linked l(2);
  l.source.SetEnabled(false);
  // The move is made but not heard, nor is it reported when the source is enabled again.
  l.data_set->Next();
  EXPECT_EQ(l.link.Take(), (Log{"inactive"}));
  l.source.SetEnabled(true);
  EXPECT_EQ(l.link.Take(), (Log{"active"}));
}

// A three-row link (a grid) over five records: the window and the active
// row after each move.
TEST(DataLinkTest, GridWindowFollowsTheActiveRecord) {
  Linked l(5, 3);
  // One move and what must hold after it: the ids in the window, with 0 for a new record not yet
  // posted, the active row counted from 0, and the exact calls heard.
  struct Step {
    const char* what;
    std::function<void(TMemoryDataSet&)> move;
    std::vector<std::int32_t> window;
    int active_row;
    Log heard;
  };
  // The steps share one dataset, so each starts where the last one ended. The third Next finds the
  // active row at the bottom, so the window slides by 1 and the row stays 2. MoveBy -3 then goes
  // from record 4 to record 1: two rows up inside the window and one by sliding it, hence scrolled
  // -1.
  const Step steps[] = {
      {"Next", [](TMemoryDataSet& d) { d.Next(); }, {1, 2, 3}, 1, {"check-browse", "scrolled 0"}},
      {"Next", [](TMemoryDataSet& d) { d.Next(); }, {1, 2, 3}, 2, {"check-browse", "scrolled 0"}},
      {"Next", [](TMemoryDataSet& d) { d.Next(); }, {2, 3, 4}, 2, {"check-browse", "scrolled 1"}},
      {"MoveBy -3", [](TMemoryDataSet& d) { d.MoveBy(-3); }, {1, 2, 3}, 0,
       {"check-browse", "scrolled -1"}},
      {"Last", [](TMemoryDataSet& d) { d.Last(); }, {3, 4, 5}, 2, {"check-browse", "changed"}},
      {"Insert", [](TMemoryDataSet& d) { d.Insert(); }, {3, 4, 0}, 2,
       {"check-browse", "editing", "changed"}},
      {"Cancel", [](TMemoryDataSet& d) { d.Cancel(); }, {3, 4, 5}, 2,
       {"check-browse", "not-editing", "changed"}},
      {"Append", [](TMemoryDataSet& d) { d.Append(); }, {4, 5, 0}, 2,
       {"check-browse", "editing", "changed"}},
      {"Post", [](TMemoryDataSet& d) { d.FieldByName("code")->SetAsInteger(6); d.Post(); },
       {4, 5, 6}, 2, {"field code", "update-data", "check-browse", "not-editing", "changed"}},
      {"Delete", [](TMemoryDataSet& d) { d.Delete(); }, {3, 4, 5}, 2, {"check-browse", "changed"}},
      {"First+Insert", [](TMemoryDataSet& d) { d.First(); d.Insert(); }, {0, 1, 2}, 0,
       {"check-browse", "changed", "check-browse", "editing", "changed"}},
      {"Post", [](TMemoryDataSet& d) { d.FieldByName("code")->SetAsInteger(0); d.Post(); },
       {7, 1, 2}, 0, {"field code", "update-data", "check-browse", "not-editing", "changed"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.move(*l.data_set);
    EXPECT_EQ(l.data_set->WindowIds(), step.window);
    EXPECT_EQ(l.link.ActiveRecord(), step.active_row);
    EXPECT_EQ(l.link.RecordCount(), static_cast<int>(step.window.size()));
    EXPECT_EQ(l.link.Take(), step.heard);
  }
  // Five rows, one appended, one deleted and one inserted leave six. The deleted row's id 6 is not
  // given out again, so the last one got 7.
  EXPECT_EQ(l.data_set->StoredRowCount(), 6);
}

TEST(DataLinkTest, WindowGrowsAndShrinksWithTheLinksBufferCount) {
  Linked l(5);
  l.data_set->MoveBy(3);
  RecordingLink grid;
  grid.SetBufferCount(3);
  grid.SetDataSource(&l.source);
  // The window grows forward from the active record 4 and finds only 5 after it, so it holds two
  // records though there is room for three.
  EXPECT_EQ(l.data_set->WindowIds(), (std::vector<std::int32_t>{4, 5}));
  l.data_set->Prior();
  l.data_set->Prior();
  EXPECT_EQ(l.data_set->WindowIds(), (std::vector<std::int32_t>{2, 3, 4}));
  EXPECT_EQ(grid.ActiveRecord(), 0);
  l.data_set->Next();
  l.data_set->Next();
  // The active record 4 is now at row 2 of the window. Shrinking to one buffer must keep that
  // record, not the first row.
  grid.SetDataSource(nullptr);
  EXPECT_EQ(l.data_set->WindowIds(), (std::vector<std::int32_t>{4}));
  EXPECT_EQ(l.data_set->FieldByName("code")->AsInteger(), 4);
  l.data_set->Next();
  EXPECT_EQ(l.data_set->FieldByName("code")->AsInteger(), 5);
}

// The delete case above removed the last record; the record after a
// deleted one in the middle takes its place.
TEST(DataLinkTest, DeleteInTheMiddleShowsTheSuccessor) {
  Linked l(5, 3);
  l.data_set->Next();
  l.data_set->Delete();
  EXPECT_EQ(l.data_set->FieldByName("code")->AsInteger(), 3);
  // Record 3 moves up into row 1 and record 4 is read to fill the window.
  EXPECT_EQ(l.data_set->WindowIds(), (std::vector<std::int32_t>{1, 3, 4}));
}

TEST(DataLinkTest, MasterLinkFollowsOnlyItsFields) {
  Linked master(3);
  TMasterDataLink link(nullptr);
  int changes = 0, disables = 0;
  link.OnMasterChange = [&] { ++changes; };
  link.OnMasterDisable = [&] { ++disables; };
  link.SetDataSource(&master.source);
  link.SetFieldNames("code");
  ASSERT_EQ(link.Fields().size(), 1u);
  // Attaching the source and naming the field may already have called the handler.
  changes = 0;
  master.data_set->Next();
  EXPECT_EQ(changes, 1);
  master.data_set->Edit();
  master.data_set->FieldByName("name")->SetAsString(Cp932String("y"));
  EXPECT_EQ(changes, 2);  // the edit's whole-record change, not the name
  master.data_set->FieldByName("code")->SetAsInteger(8);
  EXPECT_EQ(changes, 3);
  master.data_set->Close();
  EXPECT_EQ(disables, 1);
}

// A dataset whose master is reached through a source.
class DetailDataSet : public TMemoryDataSet {
 public:
  TDataSource* master = nullptr;
  // IsLinkedTo climbs from dataset to dataset through this call.
  TDataSource* GetDataSource() override { return master; }
};

TEST(DataLinkTest, CircularSourcesAreRefused) {
  DetailDataSet a, b;
  TDataSource source_a(&a), source_b(&b);
  b.master = &source_a;
  a.master = &source_b;
  TDataSource other;
  // b has source_a as its master, so pointing source_a at b would make b its own master.
  EXPECT_THROW(source_a.SetDataSet(&b), EDatabaseError);
  try {
    source_b.SetDataSet(nullptr);
    other.SetDataSet(&a);
    b.master = &other;
    source_b.SetDataSet(&b);
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.what(), SCircularDataLink);
  }
  EXPECT_TRUE(a.IsLinkedTo(&source_b));
}

}  // namespace
}  // namespace platform
