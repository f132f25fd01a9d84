#pragma once
// The question a navigator's delete asks before a row goes: "レコードを削除
// しますか？" with OK and Cancel. Every navigator that deletes a typed row
// asks it, so that no row is lost on one click.

namespace app {

// True when the user answers OK.
bool AskRecordDelete();

}  // namespace app
