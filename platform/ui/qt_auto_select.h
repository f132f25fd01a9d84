#pragma once
// AutoSelect, the house style of every box that takes typing (a single-line
// edit, a spin or date box): one that takes the focus by the keyboard (Tab,
// a screen's Enter or cursor key) or by the program (a screen moving the
// focus after a write or a load) selects its whole text, so that what is
// typed replaces it; so does the box that has the focus when its window
// first shows. A click places the caret where it lands. The focus coming
// back after a message box, a menu or another window leaves the box as the
// user left it, selected as it was even when the screen showed the same
// text again meanwhile.
//
// A key a box refuses (its length is full, its rules say no) and a spin or
// date box that takes its old value back for a text it cannot take sound
// the standard beep of refused keys: nothing typed goes without a sign.
//
// An edit whose own rules decide what entering selects (the typed edit with
// its AutoSelect and EnteringCursorTop) opts out with KeepOwnEntrySelection.

#include <Qt>

class QWidget;

namespace platform {

// True when taking the focus for `reason` selects an edit's text (the
// window's activation aside, which does only for its first field).
bool AutoSelectsOn(Qt::FocusReason reason);

// For an edit with its own entry rules, in its focus-in handling: whether
// this focus is an entering (by keys, by the program, or its window's first
// activation) rather than a return after a message box or a click.
bool EntersOnFocusIn(const QWidget& edit, Qt::FocusReason reason);

// `edit` decides itself what entering it selects: AutoSelect leaves it be.
void KeepOwnEntrySelection(QWidget& edit);

// Makes AutoSelect the behaviour of every line edit, spin and date box of
// the application, once; later calls do nothing. A QApplication must exist.
void InstallAutoSelect();

// Puts the focus on `widget` as the program does; when it has the focus
// already (a screen reloaded what it shows), a box's text is selected as on
// entering it.
void FocusByProgram(QWidget* widget);

}  // namespace platform
