#pragma once
// Typed, unsaved data never leaves with its screen unasked. A screen that can
// hold some names here how it knows and what a close does with it:
//   - Escape (QDialog::reject) does nothing while it holds some: one key
//     never throws typed data away;
//   - every close — the close box, Alt+F4, the screen's own 閉じる routed
//     through close(), the main window closing (CloseScreensOver) — first
//     settles the data: stores it as the screen's 閉じる does, or asks; the
//     screen stays open when that says so.

#include <functional>

class QDialog;
class QWidget;

namespace platform {

// `holds_unsaved` is asked at each Escape that reaches `screen` (the focused
// control did not use it) and at each close; `settle`, run at a close while
// the screen holds unsaved data, stores or asks and returns false to keep the
// screen open. Without `settle` the screen's own close handling decides. The
// guard lives as long as the screen.
void GuardUnsavedData(QDialog& screen, std::function<bool()> holds_unsaved, std::function<bool()> settle = {});

// A grid cell's editor open in `screen` with the focus hands its text over
// to its grid, as it does when the user clicks elsewhere: a close stores
// what is typed there too.
void HandOverOpenEditor(QWidget& screen);

// Closes the screens open over `window` (its modal screens, the topmost
// first), each as its close box closes it: false, with the rest left open,
// when one stays open to keep its data.
bool CloseScreensOver(QWidget& window);

}  // namespace platform
