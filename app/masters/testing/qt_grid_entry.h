#pragma once
// The view tests of the masters' grids: the four ways a person ends typing
// into a cell, driven through the input driver, the rows of a grid by their
// first column, the next modal dialog driven from its own event loop, and
// errors told in boxes as the program tells them. Header only: the view
// tests link Qt, the folder's other helpers do not.

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/testing/input_driver_view.h"
#include "platform/data/abort.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app::testing {

// What a person reads after typing a text that is no amount into an amount
// cell.
inline constexpr char kNotAnAmount[] = "金額は数字で入力してください。";

// The grid row whose first column shows `key`, or -1.
inline int GridRowOf(QAbstractItemView& grid, const QString& key) {
  for (int row = 0; row < grid.model()->rowCount(); ++row)
    if (grid.model()->index(row, 0).data().toString() == key) return row;
  return -1;
}

inline std::string CellText(QAbstractItemView& grid, int row, int column) {
  return grid.model()->index(row, column).data().toString().toStdString();
}

// The ways a person ends typing into a cell.
enum class TCommit { Enter, Tab, ClickElsewhere, Close };
inline constexpr TCommit kEveryCommit[] = {TCommit::Enter, TCommit::Tab, TCommit::ClickElsewhere, TCommit::Close};

inline const char* CommitName(TCommit commit) {
  switch (commit) {
    case TCommit::Enter: return "Enter";
    case TCommit::Tab: return "Tab";
    case TCommit::ClickElsewhere: return "a click on another cell";
    case TCommit::Close: return "closing the screen";
  }
  return "";
}

// Ends the typing the way `commit` says: a click goes to the cell
// (`other_row`, `other_column`) of `grid`, closing is the window's close
// box.
inline void Commit(TCommit commit, TInputDriver& input, QAbstractItemView& grid, int other_row, int other_column) {
  switch (commit) {
    case TCommit::Enter: input.Enter(); break;
    case TCommit::Tab: input.Tab(); break;
    case TCommit::ClickElsewhere: input.ClickCell(grid, other_row, other_column); break;
    case TCommit::Close: input.Close(); break;
  }
}

// Runs `act` on the next modal dialog once it is up, from the dialog's own
// event loop: call it before the click that opens the dialog.
inline void WhenModalShown(std::function<void(QDialog&)> act) {
  // 500 looks 20 ms apart, as the input driver waits for its boxes.
  auto* poll = new QTimer;
  poll->setInterval(20);
  auto looks = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, looks, act = std::move(act)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) {
      if (++*looks < 500) return;
      ADD_FAILURE() << "no dialog came up";
    }
    poll->stop();
    poll->deleteLater();
    if (dialog != nullptr && dialog->isVisible()) act(*dialog);
  });
  poll->start();
}

// While it lives, an error that reaches the top of an event is told in a
// box, as the program tells it (through the scripted boxes in tests), so
// that a test sees every text that would reach the user.
class TErrorsShownInBoxes {
 public:
  TErrorsShownInBoxes() {
    platform::SetApplicationExceptionHandler([](std::exception_ptr error) {
      std::string text = "unknown error";
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& failure) {
        text = failure.what();
      } catch (...) {
      }
      platform::MessageDlg(platform::Cp932String::FromUtf8(text), platform::TMsgDlgType::mtError, platform::mbOK);
    });
  }
  ~TErrorsShownInBoxes() { platform::SetApplicationExceptionHandler(nullptr); }
  TErrorsShownInBoxes(const TErrorsShownInBoxes&) = delete;
  TErrorsShownInBoxes& operator=(const TErrorsShownInBoxes&) = delete;
};

}  // namespace app::testing
