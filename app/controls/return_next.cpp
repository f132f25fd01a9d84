/*
 * Turns a key into a focus move and a drop flag; without return_next, or for other keys, neither
 * applies.
 */
#include "app/controls/return_next.h"

namespace app {

ReturnNextAction ReturnNextKey(TEditKey key, bool return_next) {
  if (!return_next) return {};
  switch (key) {
    case TEditKey::Enter: return {TFocusMove::Next, true};
    case TEditKey::Down: return {TFocusMove::Next, false};
    case TEditKey::Up: return {TFocusMove::Previous, false};
    default: return {};
  }
}

}  // namespace app
