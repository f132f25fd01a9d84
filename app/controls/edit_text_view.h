#pragma once
// What the edit widgets share at the Qt edge: positions in a widget's text
// against byte offsets of its CP932 form (the rules count bytes), keys and
// alignments in the rules' terms, and moving the focus along a form.

#include <functional>

#include <Qt>
#include <QString>

#include "app/controls/edit_types.h"

class QWidget;

namespace app {

// True when CP932 can hold every character of the text.
bool IsCp932Text(const QString& text);

// The byte offset in the CP932 form of the text before `position` (a
// position in UTF-16 units). A character CP932 cannot hold counts as two
// bytes.
int Cp932Offset(const QString& text, int position);

// The position in the text of byte offset `offset` of its CP932 form; an
// offset inside a character gives the position after it.
int TextPosition(const QString& text, int offset);

TEditKey EditKeyOf(int qt_key);

Qt::Alignment QtAlignmentOf(TAlignment alignment);

// Runs `leave` (the rules of leaving the field) when `widget` loses the focus
// for `reason`; another window (a message box, a menu) taking the focus for a
// while is not leaving. When `leave` fails, the field takes the focus back and
// the failure is shown once the focus change has finished.
void LeaveFieldOrKeepFocus(QWidget* widget, Qt::FocusReason reason, const std::function<void()>& leave);

}  // namespace app
