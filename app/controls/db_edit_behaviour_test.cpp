/*
 * Runs the data-aware edit rules over an in-memory dataset of two records and a host that merely
 * holds a string, so no widget is needed. The fixture binds the source, a test picks the field,
 * and typing goes through BeginEdit and Changed as a widget would do it. The last test stands
 * apart and checks how a key maps to a focus move.
 */
#include "app/controls/db_edit_behaviour.h"

#include <gtest/gtest.h>

#include "app/controls/return_next.h"
#include "platform/data/data_source.h"
#include "platform/data/testing/sample_data_set.h"
#include "platform/os/testing/beep_counter.h"

namespace app {
namespace {

struct FakeTextHost : TextHost {
  Cp932String HostText() const override { return Cp932String(text); }
  void SetHostText(const Cp932String& value) override { text = value.bytes(); }
  std::string text;
};

class DBEditBehaviourTest : public ::testing::Test {
 protected:
  DBEditBehaviourTest()
      : data_set_(platform::testing::MakeSampleDataSet({{1, "abc", 1234567}, {2, "xyz", 5}})),
        source_(data_set_.get()),
        edit_(host_) {
    edit_.SetDataSource(&source_);
  }
  // The user types: the edit is asked first, then the text changes.
  void Type(const std::string& text) {
    if (!edit_.BeginEdit()) return;
    host_.text = text;
    edit_.Changed();
  }
  // The order of declaration counts: source_ takes the dataset's pointer and edit_ a reference to
  // host_, so both are built after what they use and destroyed before it.
  std::unique_ptr<platform::testing::TMemoryDataSet> data_set_;
  platform::TDataSource source_;
  FakeTextHost host_;
  DBEditBehaviour edit_;
  platform::testing::ScopedBeepCounter beeps_;
};

TEST_F(DBEditBehaviourTest, ShowsTheEditFormWhileFocusedAndWritesBackOnLeaving) {
  edit_.SetDataField("amount");
  EXPECT_EQ(host_.text, "1,234,567");
  edit_.FocusIn();
  EXPECT_EQ(host_.text, "1234567");
  Type("42");
  EXPECT_EQ(data_set_->State(), platform::dsEdit);
  edit_.FocusOut();
  EXPECT_EQ(data_set_->FieldByName("amount")->AsInteger(), 42);
  EXPECT_EQ(host_.text, "42");
  data_set_->Post();
  // The second record has amount 5, and the edit follows the move although it has lost the focus.
  data_set_->Next();
  EXPECT_EQ(host_.text, "5");
}

TEST_F(DBEditBehaviourTest, EscapeBringsTheValueBackAndAClosedDatasetShowsNothing) {
  edit_.SetDataField("name");
  EXPECT_EQ(edit_.MaxBytes(), 10);
  edit_.FocusIn();
  Type("changed");
  edit_.Reset();
  EXPECT_EQ(host_.text, "abc");
  // Reset has dropped the typed text, so leaving must not write "changed" to the field.
  edit_.FocusOut();
  EXPECT_EQ(data_set_->FieldByName("name")->AsString().bytes(), "abc");
  data_set_->Close();
  EXPECT_EQ(host_.text, "");
}

TEST_F(DBEditBehaviourTest, FieldThatCannotChangeRefusesTypingWithABeep) {
  edit_.SetDataField("name");
  data_set_->FieldByName("name")->SetReadOnly(true);
  edit_.FocusIn();
  Type("q");
  // BeginEdit returned false, so Type left before it touched the host.
  EXPECT_EQ(host_.text, "abc");
  EXPECT_EQ(beeps_.count(), 1);
  EXPECT_EQ(data_set_->State(), platform::dsBrowse);
}

TEST(ReturnNextTest, EnterAndTheCursorKeysMoveTheFocus) {
  struct Case {
    TEditKey key;
    bool return_next;
    TFocusMove move;
    bool dropped;
  };
  const Case cases[] = {
      {TEditKey::Enter, true, TFocusMove::Next, true},
      {TEditKey::Down, true, TFocusMove::Next, false},
      {TEditKey::Up, true, TFocusMove::Previous, false},
      {TEditKey::Home, true, TFocusMove::None, false},
      {TEditKey::Enter, false, TFocusMove::None, false},
      {TEditKey::Down, false, TFocusMove::None, false},
  };
  for (const Case& c : cases) {
    // Joins key and flag in one number for the failure message: a key of value 2 with return_next
    // on gives 21.
    SCOPED_TRACE(static_cast<int>(c.key) * 10 + c.return_next);
    const ReturnNextAction action = ReturnNextKey(c.key, c.return_next);
    EXPECT_EQ(action.Move, c.move);
    EXPECT_EQ(action.DropKey, c.dropped);
  }
}

}  // namespace
}  // namespace app
