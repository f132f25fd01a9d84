#pragma once
// Escape on a screen is the dialog's default way out (QDialog::reject): one
// key closes it. A screen that holds typed, unsaved data names here how it
// knows; while it holds some, Escape does nothing, and the data stays until
// the user writes it or leaves by the screen's own close button.

#include <functional>

class QDialog;

namespace platform {

// `holds_unsaved` is asked at each Escape that reaches `screen` (the
// focused control did not use it); the guard lives as long as the screen.
void KeepOpenOnEscapeWhile(QDialog& screen, std::function<bool()> holds_unsaved);

}  // namespace platform
