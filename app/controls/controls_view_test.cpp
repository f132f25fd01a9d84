// The edit widgets and the grid on the offscreen platform: keys move the
// focus, Insert and Home act as the rules say, refused characters stay out,
// amounts regroup around the caret, and grid edits post through the
// dataset.

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/controls/edit_ex_view.h"
#include "app/controls/lib_edit_view.h"
#include "app/controls/lib_x_grid_view.h"
#include "app/controls/r_edit_view.h"
#include "platform/data/abort.h"
#include "platform/data/data_source.h"
#include "platform/data/testing/sample_data_set.h"
#include "platform/os/testing/beep_counter.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

// Handling one event can post others, such as focus or layout changes, so the queue is worked
// through several times.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Sends press and release straight to the given widget, whether or not it has the focus, and lets
// the effects settle before the caller checks them.
void Press(QWidget* widget, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
  Settle();
}

// Types a text character by character into the widget with the focus.
void Type(const QString& text) {
  // The focus is looked up again for each character, because a key may have moved it. The key code
  // is 0, so only the text counts.
  for (const QChar c : text) Press(QApplication::focusWidget(), 0, QString(c));
}

// Makes the test program's QApplication before any widget.
struct QtApplicationFirst {
  QtApplicationFirst() { platform::testing::TestQtApplication(); }
};

// A form with edits in a column, shown and active.
template <typename Edit>
class EditForm {
 public:
  explicit EditForm(int count) {
    auto* layout = new QVBoxLayout(&window);
    for (int i = 0; i < count; ++i) {
      // The window is the parent and owns the edits; the vector only points to them. Their order
      // in the layout is the order of creation.
      edits.push_back(new Edit(&window));
      layout->addWidget(edits.back());
    }
    window.show();
    // QApplication::focusWidget() names a widget only while its window is active.
    window.activateWindow();
    Settle();
  }
  void Focus(int i) {
    // With this reason a QLineEdit does not select its whole text, as it would for Tab, so typing
    // adds to the text instead of replacing it.
    edits[i]->setFocus(Qt::OtherFocusReason);
    Settle();
  }
  // Declared ahead of the window because members are built in this order and no QWidget may exist
  // before the application.
  QtApplicationFirst application;
  QWidget window;
  std::vector<Edit*> edits;
};

// The focus starts on edit 1 and each step goes on from where the last one ended: Enter to 2, Up
// to 1, Up to 0, Down to 1.
TEST(LibEditViewTest, EnterUpAndDownMoveTheFocus) {
  EditForm<TLibEdit> form(3);
  form.Focus(1);
  ASSERT_EQ(QApplication::focusWidget(), form.edits[1]);
  struct Step {
    int key;
    int focused;
  };
  for (const Step step : {Step{Qt::Key_Return, 2}, Step{Qt::Key_Up, 1}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Down, 1}}) {
    Press(QApplication::focusWidget(), step.key);
    EXPECT_EQ(QApplication::focusWidget(), form.edits[step.focused]) << step.key;
  }
  // A jump target takes Enter's move.
  form.edits[1]->SetTabStopEnter(form.edits[0]);
  // By position Enter would go on to edit 2; the jump target sends it back to 0.
  Press(form.edits[1], Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), form.edits[0]);
  // Without NextPrevKey the cursor keys stay.
  form.edits[0]->Behaviour().NextPrevKey = false;
  Press(form.edits[0], Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), form.edits[0]);
}

// Home has two stages: from position 2 it only moves the caret to 0, and pressed again at 0 it
// empties the edit.
TEST(LibEditViewTest, InsertTogglesOverwriteAndHomeAtTheStartClears) {
  EditForm<TLibEdit> form(2);
  TLibEdit* edit = form.edits[0];
  form.Focus(0);
  EXPECT_FALSE(edit->Behaviour().OverWrite);
  Press(edit, Qt::Key_Insert);
  EXPECT_TRUE(edit->Behaviour().OverWrite);
  Press(edit, Qt::Key_Insert);
  EXPECT_FALSE(edit->Behaviour().OverWrite);

  edit->SetText(Cp932String("1234"));
  edit->setCursorPosition(2);
  Press(edit, Qt::Key_Home);
  EXPECT_EQ(edit->text(), "1234");  // only moved
  EXPECT_EQ(edit->cursorPosition(), 0);
  Press(edit, Qt::Key_Home);
  EXPECT_EQ(edit->text(), "");
}

TEST(LibEditViewTest, TypedNumberShowsGroupedAfterLeavingAndRefusedKeysBeep) {
  platform::testing::ScopedBeepCounter beeps;
  EditForm<TLibEdit> form(2);
  TLibEdit* edit = form.edits[0];
  edit->SetEditType(TEditType::Numin);
  form.Focus(0);
  // The "a" is refused with the one beep expected below, and the other characters stand ungrouped
  // while the edit has the focus.
  Type("12a34567.891");
  EXPECT_EQ(beeps.count(), 1);
  EXPECT_EQ(edit->text(), "1234567.891");
  form.Focus(1);
  EXPECT_EQ(edit->text(), "1,234,567.891");
  // Grouping is for show only: the exit text keeps the plain number without separators.
  EXPECT_EQ(edit->ExitText().bytes(), "1234567.891");
  EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// Code page 932 has no Hangul, so 한 and 교 are dropped while 学 stays. One refusal comes from typing
// and one from setText, hence two beeps.
TEST(LibEditViewTest, CharactersTheBooksCannotHoldStayOut) {
  platform::testing::ScopedBeepCounter beeps;
  EditForm<TLibEdit> form(1);
  TLibEdit* edit = form.edits[0];
  form.Focus(0);
  Type(QString::fromUtf8("学한"));
  EXPECT_EQ(edit->text(), QString::fromUtf8("学"));
  edit->setText(QString::fromUtf8("학교"));  // by the program, as a paste would
  EXPECT_EQ(edit->text(), QString::fromUtf8("学"));
  EXPECT_EQ(beeps.count(), 2);
}

TEST(LibEditViewTest, BoundEditTakesTypedAndPastedTextIntoTheField) {
  auto data_set = platform::testing::MakeSampleDataSet({{1, "abc", 10}});
  platform::TDataSource source(data_set.get());
  EditForm<TLibEdit> form(2);
  TLibEdit* edit = form.edits[0];
  edit->SetDataSource(&source);
  edit->SetDataField("name");
  form.Focus(0);
  // Puts the caret behind "abc" so that the typed "d" is appended.
  edit->end(false);
  Type("d");
  EXPECT_EQ(data_set->State(), platform::dsEdit);
  // Enter leaves the edit, and by then the text must be in the field. The record itself is posted
  // by hand afterwards.
  Press(edit, Qt::Key_Return);
  EXPECT_EQ(data_set->FieldByName("name")->AsString().bytes(), "abcd");
  data_set->Post();
  // A paste from the menu (no key) also edits the record.
  form.Focus(0);
  // No key event announces this change, yet the dataset has to enter edit state, or the text could
  // not be written to the field.
  edit->setText("pasted");
  EXPECT_EQ(edit->text(), "pasted");
  EXPECT_EQ(data_set->State(), platform::dsEdit);
  form.Focus(1);
  EXPECT_EQ(data_set->FieldByName("name")->AsString().bytes(), "pasted");
}

// Enter and Up first move the focus between the two edits. With ReturnNext off on edit 0, neither
// Down nor Enter may leave it.
TEST(REditViewTest, ReturnNextMovesTheFocusOnlyWhenOn) {
  EditForm<TREdit> form(2);
  form.Focus(0);
  Press(form.edits[0], Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), form.edits[1]);
  Press(form.edits[1], Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), form.edits[0]);
  form.edits[0]->ReturnNext = false;
  Press(form.edits[0], Qt::Key_Down);
  Press(form.edits[0], Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), form.edits[0]);
}

// The edit shows the field's value once source and field name are set; after "de" is typed behind
// it, Enter moves on and the field must hold "abcde".
TEST(REditViewTest, DataAwareEditWritesTheFieldWhenLeft) {
  auto data_set = platform::testing::MakeSampleDataSet({{1, "abc", 10}});
  platform::TDataSource source(data_set.get());
  EditForm<TRDBEdit> form(2);
  form.edits[0]->SetDataSource(&source);
  form.edits[0]->SetDataField("name");
  EXPECT_EQ(form.edits[0]->text(), "abc");
  form.Focus(0);
  form.edits[0]->end(false);
  Type("de");
  Press(form.edits[0], Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), form.edits[1]);
  EXPECT_EQ(data_set->FieldByName("name")->AsString().bytes(), "abcde");
}

TEST(EditExViewTest, ThousandsRegroupWhileTypingAndKeepTheCaret) {
  EditForm<TEditEx> form(1);
  TEditEx* edit = form.edits[0];
  edit->SetThousands(true);
  // The minus sign does not count as a digit: six digits give one separator, and none follows the
  // sign.
  edit->SetText(Cp932String("-123456"));
  EXPECT_EQ(edit->text(), "-123,456");
  // While Thousands is on, Text() gives the number without its separators, unlike the widget's own
  // text().
  EXPECT_EQ(edit->Text().bytes(), "-123456");
  edit->SetText(Cp932String("12345"));
  form.Focus(0);
  // The edit shows "12,345". Typing 9 after the 12 gives 129345, regrouped as "129,345", and the
  // caret has to end behind the 9, at 3.
  edit->setCursorPosition(2);  // behind "12"
  Type("9");
  EXPECT_EQ(edit->text(), "129,345");
  EXPECT_EQ(edit->cursorPosition(), 3);
  // Switched off, the separators stay until the text is written again.
  edit->SetThousands(false);
  // With Thousands off a comma is ordinary text, so Text() returns it as well.
  EXPECT_EQ(edit->Text().bytes(), "129,345");
  edit->SetText(Cp932String("1234567"));
  EXPECT_EQ(edit->text(), "1234567");
}

// Members are destroyed in reverse order, so the grid goes before the source it shows and the
// source before its dataset. The application comes first because the grid is a widget.
class LibXGridViewTest : public ::testing::Test {
 protected:
  LibXGridViewTest()
      : data_set_(platform::testing::MakeSampleDataSet({{1, "abc", 1500}, {2, "xyz", 20}, {3, "pqr", 7}})),
        source_(data_set_.get()) {
    grid_.SetDataSource(&source_);
    grid_.resize(400, 200);
    grid_.show();
    Settle();
  }
  QtApplicationFirst application_;
  std::unique_ptr<platform::testing::TMemoryDataSet> data_set_;
  platform::TDataSource source_;
  TLibXGrid grid_;
  platform::testing::ScriptedMessageBoxes boxes_;
};

TEST_F(LibXGridViewTest, ShowsTheRecordsAndFollowsTheDataset) {
  QAbstractItemModel* model = grid_.model();
  ASSERT_EQ(model->rowCount(), 3);
  ASSERT_EQ(model->columnCount(), 3);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "name");
  EXPECT_EQ(model->data(model->index(0, 2)).toString(), "1,500");
  // Checks both directions: moving the dataset moves the grid's current row, and choosing a cell
  // moves the dataset to that record.
  data_set_->Last();
  EXPECT_EQ(grid_.currentIndex().row(), 2);
  grid_.setCurrentIndex(model->index(1, 1));
  EXPECT_EQ(data_set_->FieldByName("code")->AsInteger(), 2);
}

// A cell edit has to take the dataset's normal way of editing and posting, so that handlers such
// as BeforePost and AfterPost run and can refuse it.
TEST_F(LibXGridViewTest, CellEditsPostThroughTheDatasetAndItsEvents) {
  int posts = 0;
  data_set_->AfterPost = [&posts](platform::TDataSet&) { ++posts; };
  QAbstractItemModel* model = grid_.model();
  grid_.setCurrentIndex(model->index(1, 2));
  // The edit role gives the bare number for the editor, while the display role below groups it as
  // "2,500".
  EXPECT_EQ(model->data(model->index(1, 2), Qt::EditRole).toString(), "20");
  EXPECT_TRUE(model->setData(model->index(1, 2), QString("2500")));
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(data_set_->FieldByName("amount")->AsInteger(), 2500);
  EXPECT_EQ(model->data(model->index(1, 2)).toString(), "2,500");

  // A handler's silent abort: nothing shown, nothing stored.
  data_set_->BeforePost = [](platform::TDataSet&) { platform::Abort(); };
  // The abort raised in BeforePost makes setData report failure. The edit is dropped, so the
  // dataset is back in browse state and the cell shows its old text.
  EXPECT_FALSE(model->setData(model->index(1, 1), QString("new")));
  EXPECT_EQ(data_set_->State(), platform::dsBrowse);
  EXPECT_EQ(model->data(model->index(1, 1)).toString(), "xyz");
  EXPECT_TRUE(boxes_.boxes().empty());

  grid_.SetReadOnly(true);
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
}

}  // namespace
}  // namespace app
