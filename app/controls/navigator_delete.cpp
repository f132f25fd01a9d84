/*
 * Asks for confirmation in a message box and turns the answer into a bool; any result but OK
 * counts as a refusal.
 */
#include "app/controls/navigator_delete.h"

#include "platform/os/cp932.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_result.h"

namespace app {

bool AskRecordDelete() {
  return platform::MessageDlg(platform::Cp932String::FromUtf8("レコードを削除しますか？"),
                              platform::TMsgDlgType::mtConfirmation,
                              platform::mbOK | platform::mbCancel) == platform::mrOk;
}

}  // namespace app
