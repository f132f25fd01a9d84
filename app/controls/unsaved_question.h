#pragma once
// The one question a screen asks when it is closed holding typed data that
// no write has stored: 「入力されたデータはまだ保存されていませんので、保存します。」
// はい stores it, いいえ lets it go, キャンセル (or the box's close box) goes
// back to the screen with it.

#include <functional>

namespace app {

// Asks, and runs `save` on はい. True when the screen may close: the data
// was stored (`save` returned true) or let go; false keeps the screen open
// (キャンセル, or `save` refused what was typed and said why).
bool SettleUnsavedData(const std::function<bool()>& save);

}  // namespace app
