/*
 * Turns the answer to a yes, no or cancel warning into whether the caller may close, running the
 * save only on yes.
 */
#include "app/controls/unsaved_question.h"

#include "platform/ui/message_box.h"

namespace app {

bool SettleUnsavedData(const std::function<bool()>& save) {
  const platform::TModalResult answer =
      platform::MessageDlg(platform::Cp932String::FromUtf8("入力されたデータはまだ保存されていませんので、保存します。"),
                           platform::TMsgDlgType::mtWarning, platform::mbYesNoCancel);
  if (answer == platform::mrYes) return save();
  return answer == platform::mrNo;
}

}  // namespace app
