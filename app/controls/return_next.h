#pragma once
// The keys of the plain edits with ReturnNext: Enter moves to the next
// control (and goes no further), cursor down to the next and cursor up to
// the previous one (and are passed on).

#include "app/controls/edit_types.h"

namespace app {

struct ReturnNextAction {
  TFocusMove Move = TFocusMove::None;
  bool DropKey = false;
};

ReturnNextAction ReturnNextKey(TEditKey key, bool return_next);

}  // namespace app
