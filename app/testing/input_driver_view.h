#pragma once
// TInputDriver types and clicks into a real screen for the view tests, as a
// person at the keyboard and mouse would: QTest key and mouse events go to
// the focused widget, a grid cell is clicked in the grid's viewport, a
// button by its object name, the window closes through its close event, and
// a message box or dialog that comes up in a modal loop is answered from a
// timer. Each action lets the pending events run afterwards.
//
//   TInputDriver input(screen);          // the screen is shown
//   input.ClickCell(*grid, 0, 7);        // starts editing the cell
//   input.Type("300");
//   input.Enter();                       // stores, moves on
//   input.AnswerModal(Qt::Key_Return);   // the next box that comes up
//   input.ClickButton("Button6");
//   EXPECT_TRUE(input.Close());

#include <QString>
#include <QStringList>
#include <Qt>

class QAbstractItemView;
class QLineEdit;
class QWidget;

namespace app::testing {

class TInputDriver {
 public:
  // Drives `window`; waits until it is shown on the screen.
  explicit TInputDriver(QWidget& window);

  // Key by key into the focused widget (the window when none has focus);
  // a character without a key of its own (Japanese) as a key event that
  // carries its text, as an input method gives it.
  void Type(const QString& text);
  void Type(const char* utf8) { Type(QString::fromUtf8(utf8)); }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  void Enter() { Press(Qt::Key_Return); }
  void Tab() { Press(Qt::Key_Tab); }
  void Escape() { Press(Qt::Key_Escape); }

  // Scrolls the cell into view and clicks the middle of its rectangle.
  void ClickCell(QAbstractItemView& grid, int row, int column);
  // Clicks the middle of the window's child widget of that object name (a
  // test failure when there is none), in the part of it under the pointer.
  void ClickButton(const char* object_name);
  // Closes the window through its close event, as its close box does: true
  // when it closed.
  bool Close();

  // The next modal widget that comes up (a message box, a dialog) gets
  // `key`, or a click on its button captioned `caption` ("&" ignored,
  // "はい(&Y)" matches "はい(Y)" and "はい"). Its text (for a message box)
  // is kept in ModalTexts().
  void AnswerModal(Qt::Key key);
  void AnswerModal(const QString& caption);
  void AnswerModal(const char* caption) { AnswerModal(QString::fromUtf8(caption)); }
  // The texts of the message boxes answered so far.
  const QStringList& ModalTexts() const { return modal_texts_; }

  QWidget* Focused() const;

 private:
  void AnswerWhenShown(Qt::Key key, const QString& caption);

  QWidget& window_;
  QStringList modal_texts_;
};

// The editor open in `grid`'s cells, or null when none is.
QLineEdit* OpenGridEditor(const QAbstractItemView& grid);
inline bool GridEditorOpen(const QAbstractItemView& grid) { return OpenGridEditor(grid) != nullptr; }

// The column titles of `grid` that read as a table's field name ("code",
// "hojo_CD", "F2": Latin letters, digits and '_' only), which a person is
// never shown where no caption of its own is given.
QStringList FieldNameTitles(const QAbstractItemView& grid);

}  // namespace app::testing
