#pragma once
// TTypedDatePicker, a date picker (calendar popup, arrow keys stepping the
// section at the cursor) into which a person can also type a whole date.
// Taking the focus, by keys or a click, it selects its date, so that a date
// typed over it ("2024/04/01", "2024/4/1" or the digits "20240401")
// replaces it; a slash typed after a section the picker has already left
// only confirms that move. A click in the picker that has the focus already
// selects the section clicked, whose digits then replace it. What was typed is kept beside the picker's own
// sections, so that a key the picker refused ("2024/13/01", "4月1日") reads
// as no date at all, never as the date the sections were left at.

#include <QDate>
#include <QDateEdit>
#include <QString>
#include <functional>
#include <optional>

namespace app {

class TTypedDatePicker : public QDateEdit {
 public:
  explicit TTypedDatePicker(QWidget* parent = nullptr);

  // The date typed since the picker's date was selected, or the date it
  // shows when nothing was typed over it (stepped with the keys, picked in
  // the calendar, typed section by section); none when it is not a date or
  // lies outside the picker's range.
  std::optional<QDate> ReadDate() const;

  // The date is to be read: Enter, the focus going elsewhere (not to a
  // message box or the calendar) or a day picked in the calendar. The
  // typing is forgotten after it.
  std::function<void()> OnDateEntered;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab leaves the picker (its sections are reached with the arrow keys
  // and "/").
  bool event(QEvent* event) override;

 private:
  bool WholeDateSelected() const;
  void Enter();

  bool typing_ = false;  // a date is being typed over the selected one
  QString typed_;
  bool moved_on_ = false;  // the last digit filled its section and the picker went on
};

}  // namespace app
