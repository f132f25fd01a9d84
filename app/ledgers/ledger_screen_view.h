#pragma once
// The pieces the ledger screens build alike: their buttons, the period
// boxes of the two ledgers, the count box, the row of running sums under the
// grid, and a print preview run while the screen does not redraw.

#include <functional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace app {

class TEditEx;

// A push button named `name` that Enter does not press.
QPushButton* LedgerButton(QWidget* parent, const char* name, const char* caption);

// The read-only period boxes `DBEdit1` ～ `DBEdit2`, white on blue.
void AddLedgerPeriodBoxes(QWidget* parent, QHBoxLayout* row, QLineEdit*& from, QLineEdit*& to);

// 件数 with its read-only box `Edit3`.
QLineEdit* AddLedgerCountBox(QWidget* parent, QHBoxLayout* row);

// 累計合計 with the three read-only sums `EditEx1`–`EditEx3`, right aligned.
QHBoxLayout* LedgerSumsRow(QWidget* parent, TEditEx* (&sums)[3]);

// Runs `preview` with the screen's redraw off: the print's rows stand in the
// table the screen's grid shows.
void PreviewWithoutRedraw(QWidget* screen, const std::function<void()>& preview);

}  // namespace app
