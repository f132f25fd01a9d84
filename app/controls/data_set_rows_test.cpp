/*
 * Checks TDataSetRows against a small in-memory dataset: the texts it shows, when it resets or
 * changes rows in place, and how edits and failures pass through. The fixture logs the rows'
 * callbacks, and each test drives the dataset or the rows and then looks at the resulting texts,
 * state or log. Those logs run on from the fixture's constructor, so what a test reads from them
 * includes the first load.
 */
#include "app/controls/data_set_rows.h"

#include <gtest/gtest.h>

#include "platform/data/abort.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/numeric_field.h"
#include "platform/data/testing/sample_data_set.h"

namespace app {
namespace {

using platform::testing::MakeSampleDataSet;

class DataSetRowsTest : public ::testing::Test {
 protected:
  DataSetRowsTest()
      : data_set_(MakeSampleDataSet({{1, "abc", 1500}, {2, "xyz", 20}, {3, "pqr", 1234567}})),
        source_(data_set_.get()) {
    // The callbacks are set before the source is attached, so the first load already counts in
    // resets_. Tests therefore compare with a saved count and not with zero.
    rows_.OnReset = [this] { ++resets_; };
    rows_.OnRowChanged = [this](int row) { changed_.push_back(row); };
    rows_.OnCurrentRowChanged = [this](int row) { current_.push_back(row); };
    rows_.SetDataSource(&source_);
  }
  std::vector<std::string> Row(int row) const {
    std::vector<std::string> cells;
    for (int c = 0; c < static_cast<int>(rows_.Columns().size()); ++c) cells.push_back(rows_.CellText(row, c).ToUtf8());
    return cells;
  }

  // Members are destroyed in reverse order: rows_ detaches its link first, while the source and
  // the dataset still exist.
  std::unique_ptr<platform::testing::TMemoryDataSet> data_set_;
  platform::TDataSource source_;
  TDataSetRows rows_;
  int resets_ = 0;
  std::vector<int> changed_;
  std::vector<int> current_;
};

TEST_F(DataSetRowsTest, ShowsEveryRecordInTheVisibleFieldsDisplayForm) {
  ASSERT_EQ(rows_.Columns().size(), 3u);
  EXPECT_EQ(rows_.Columns()[1].FieldName, "name");
  EXPECT_EQ(rows_.Columns()[1].Title.bytes(), "name");
  ASSERT_EQ(rows_.RowCount(), 3);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"1", "abc", "1,500"}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{"3", "pqr", "1,234,567"}));
  EXPECT_EQ(rows_.CurrentRow(), 0);

  // Without set columns the list comes from the open dataset's fields, so closing it empties the
  // columns along with the rows.
  data_set_->Close();
  EXPECT_EQ(rows_.RowCount(), 0);
  EXPECT_TRUE(rows_.Columns().empty());
}

TEST_F(DataSetRowsTest, ReadingTheRowsLeavesTheRecordAndRunsNoScrollHandler) {
  int scrolls = 0;
  data_set_->AfterScroll = [&scrolls](platform::TDataSet&) { ++scrolls; };
  data_set_->Next();
  EXPECT_EQ(scrolls, 1);
  rows_.Reload();
  // The count stays at the one move made above: Reload walks all three records, but TDataSetScan
  // takes the handlers off the dataset for that time.
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(data_set_->FieldByName("code")->AsInteger(), 2);
  EXPECT_EQ(rows_.CurrentRow(), 1);
  // Only Next() is logged. Reload ends on the same record, and SetCurrentRow does not report a row
  // that is already current.
  EXPECT_EQ(current_, std::vector<int>{1});
  data_set_->Last();
  EXPECT_EQ(rows_.CurrentRow(), 2);
}

TEST_F(DataSetRowsTest, TheSameRecordsReadAgainChangeInPlaceWithoutAReset) {
  const int resets = resets_;
  rows_.GotoRow(2);  // a move to a bookmark resyncs the whole dataset
  EXPECT_EQ(rows_.CurrentRow(), 2);
  EXPECT_EQ(current_, std::vector<int>{2});
  rows_.Reload();
  EXPECT_TRUE(changed_.empty()) << "nothing changed";
  // Without separators "1,500" becomes "1500" and "1,234,567" becomes "1234567", while 20 reads
  // the same in both forms, so row 1 must not be reported.
  dynamic_cast<platform::TNumericField*>(data_set_->FieldByName("amount"))->DisplayFormat = Cp932String("0");
  rows_.Reload();
  EXPECT_EQ(changed_, (std::vector<int>{0, 2})) << "the rows whose texts changed: 1500 and 1234567";
  EXPECT_EQ(Row(2)[2], "1234567");
  EXPECT_EQ(resets_, resets);
  data_set_->Append();
  data_set_->FieldByName("code")->SetAsInteger(4);
  data_set_->Post();
  // The row shown during the insert had an empty bookmark and the posted record has a real one.
  // SameRecords therefore sees a different set even though both lists hold four rows, and the rows
  // reset.
  EXPECT_EQ(rows_.RowCount(), 4);
  EXPECT_GT(resets_, resets) << "another set of records";
}

TEST_F(DataSetRowsTest, ChosenColumnsAndHiddenFields) {
  data_set_->FieldByName("code")->SetVisible(false);
  rows_.Reload();
  ASSERT_EQ(rows_.Columns().size(), 2u);
  // Set columns replace the default ones and are kept even when no field has their name; such a
  // column has a null field and empty cells.
  rows_.SetColumns({{"amount", Cp932String::FromUtf8("金額"), 80}, {"missing", Cp932String("x"), 40}});
  EXPECT_EQ(Row(0), (std::vector<std::string>{"1,500", ""}));
  EXPECT_EQ(rows_.ColumnField(1), nullptr);
}

TEST_F(DataSetRowsTest, CellEditsPostThroughTheDataset) {
  int posts = 0;
  data_set_->AfterPost = [&posts](platform::TDataSet&) { ++posts; };
  // The dataset stands on row 0, so SetCellText has to move it to row 1 before editing; that is
  // why row 1 is current at the end.
  rows_.SetCellText(1, 1, Cp932String("new"));
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(data_set_->State(), platform::dsBrowse);
  EXPECT_EQ(Row(1)[1], "new");
  EXPECT_EQ(data_set_->FieldByName("name")->AsString().bytes(), "new");
  EXPECT_EQ(rows_.CurrentRow(), 1);
}

TEST_F(DataSetRowsTest, RefusedEditsAreCancelledAndPassedOn) {
  // The refusal comes when the new text is already in the field. SetCellText has to cancel the
  // edit, or the dataset would stay in edit state with "quiet" in the record.
  data_set_->BeforePost = [](platform::TDataSet&) { platform::Abort(); };
  EXPECT_THROW(rows_.SetCellText(0, 1, Cp932String("quiet")), platform::EAbort);
  EXPECT_EQ(data_set_->State(), platform::dsBrowse);
  EXPECT_EQ(Row(0)[1], "abc");

  // With the handler gone, the next failure can only come from the value itself. It takes the same
  // cancel path but arrives as a database error, not a silent abort.
  data_set_->BeforePost = nullptr;
  EXPECT_THROW(rows_.SetCellText(0, 0, Cp932String("not a number")), platform::EDatabaseError);
  EXPECT_EQ(data_set_->State(), platform::dsBrowse);
  EXPECT_EQ(Row(0)[0], "1");
}

TEST_F(DataSetRowsTest, RecordBeingInsertedShowsAsALastRowWithoutMovingTheDataset) {
  data_set_->Append();
  EXPECT_EQ(data_set_->State(), platform::dsInsert);
  ASSERT_EQ(rows_.RowCount(), 4);
  // A field change in insert state rewrites the cells of the last row, recognised by its empty
  // bookmark, and does not add another.
  data_set_->FieldByName("name")->SetAsString(Cp932String("ins"));
  EXPECT_EQ(Row(3)[1], "ins");
  EXPECT_EQ(data_set_->State(), platform::dsInsert);
  data_set_->FieldByName("code")->SetAsInteger(4);
  data_set_->Post();
  // The posted record takes the place of the provisional row, so the count stays at four.
  EXPECT_EQ(rows_.RowCount(), 4);
  EXPECT_EQ(Row(3)[1], "ins");
  data_set_->Delete();
  EXPECT_EQ(rows_.RowCount(), 3);
}

TEST_F(DataSetRowsTest, UnreadableRecordIsReportedWithoutFailingTheDatasetsOperation) {
  std::vector<std::string> reported;
  // The data link sends exceptions from its notifications to this handler, which keeps their
  // messages for the checks below.
  platform::SetApplicationExceptionHandler([&reported](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reported.push_back(e.what());
    }
  });
  // The filter is switched on while this is still false, so the records read normally until the
  // flag is set.
  bool damaged = false;
  data_set_->SetOnFilterRecord([&damaged](platform::TDataSet& sender, bool& accept) {
    if (damaged && sender.FieldByName("code")->AsInteger() == 3) platform::DatabaseError("unreadable record");
    accept = true;
  });
  data_set_->SetFiltered(true);
  damaged = true;
  // The dataset reads only its first record; the rows would read them all.
  EXPECT_NO_THROW(data_set_->Refresh());
  EXPECT_EQ(reported, std::vector<std::string>{"unreadable record"});
  // The walk fails at the third record, and the two already read are dropped too.
  EXPECT_EQ(rows_.RowCount(), 0);
  // The scan's destructor enables the controls again even when an exception ends the walk.
  EXPECT_FALSE(data_set_->ControlsDisabled());
  // Asked directly, the rows pass the failure to the caller.
  EXPECT_THROW(rows_.Reload(), platform::EDatabaseError);
  damaged = false;
  rows_.Reload();
  EXPECT_EQ(rows_.RowCount(), 3);
  // The handler refers to the local vector, so it must be removed before the test returns.
  platform::SetApplicationExceptionHandler(nullptr);
}

}  // namespace
}  // namespace app
