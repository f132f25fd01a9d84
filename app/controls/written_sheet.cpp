/*
 * Tries to open a written file on the desktop and reports its path either way, as information or
 * as a warning.
 */
#include "app/controls/written_sheet.h"

#include "platform/os/cp932.h"
#include "platform/ui/desktop_open.h"
#include "platform/ui/message_box.h"

namespace app {

void ShowWrittenSheet(const std::string& path) {
  const std::string written = "Ｅｘｃｅｌファイルを書き出しました。\r\n\r\n" + path;
  // Opening comes before any message, because its result decides which of the two texts the user
  // sees.
  if (platform::OpenDocument(path) == platform::OpenResult::Opened) {
    platform::MessageDlg(platform::Cp932String::FromUtf8(written), platform::TMsgDlgType::mtInformation,
                         platform::mbOK);
    return;
  }
  platform::MessageDlg(platform::Cp932String::FromUtf8(written + "\r\n\r\nこのファイルを開くプログラムが見つかりませんでした。"
                                                                 "表計算ソフトを起動して、このファイルを開いてください。"),
                       platform::TMsgDlgType::mtWarning, platform::mbOK);
}

}  // namespace app
