/*
 * Asks the user, writes the older books into the data folder and reports what came of it.
 * RunOlderConversion takes books already read, checks the written journal afterwards and folds
 * failed templates, failure details and breaches into one message box. It does not itself look for
 * existing vouchers; that is DataFolderIsNew, a separate call to be made before it.
 */
#include "app/upkeep/older_conversion.h"

#include "app/core/failure_message.h"
#include "app/tables/table_access.h"
#include "app/upkeep/older_journal_check.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_table.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

platform::Cp932String OlderMessage(const std::string& utf8) { return platform::Cp932String::FromUtf8(utf8); }

}  // namespace

bool DataFolderIsNew() {
  kura::TKuraTable journal;
  PointTable(journal, "AAA", "denpyou1");
  journal.Open();
  const bool empty = journal.RecordCount() == 0;
  // Closed before the message, so the journal is not held open while the user reads.
  journal.Close();
  if (!empty) {
    platform::ShowMessage(OlderMessage(
        "このデータフォルダには既に既存のデータがありますので、この処理は実行できません。\n\n"
        "[データパス名]の設定画面で、新規のデータパス名を設定してください。"));
  }
  return empty;
}

std::string TrimmedFolder(const std::string& text) {
  std::string folder = text;
  // One separator at most is cut: "/data//" becomes "/data/". Testing the last byte works because
  // the text is UTF-8, where no byte of a longer character equals '\', as the second byte of a
  // CP932 character can.
  if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

bool RunOlderConversion(const TOlderBooks& books, const std::string& question, const std::string& details,
                        const std::string& generation) {
  const std::string text = details.empty() ? question : question + "\n\n" + details;
  // No and Cancel both leave here, before anything is written.
  if (platform::MessageDlg(OlderMessage(text), platform::TMsgDlgType::mtWarning,
                           platform::mbYes | platform::mbNo | platform::mbCancel) != platform::mrYes)
    return false;
  TOlderBooksResult result;
  TOlderJournalBreaches breaches;
  {
    // The check reads the journal that WriteOlderBooks has just written, so it must come second.
    // The scope ends the busy cursor before the box opens.
    platform::ScopedBusyCursor busy;
    result = WriteOlderBooks(books);
    breaches = ConvertedJournalBreaches();
  }
  std::string done = generation +
                     "版ソフトのデータはX9版ソフトのデータに変換されました。\n\n"
                     "「部門登録画面」に入り、”実行”を押して「勘定科目設定」の画面に入って、"
                     "そのまま出るとX9版ソフトのデータとして運用できます。";
  // A failed template does not fail the run: it is only named, and the result is still true.
  if (!result.FailedTemplates.empty()) {
    done += "\n\n変換できなかった伝票テンプレート（" + std::to_string(result.FailedTemplates.size()) + "件）：";
    for (const std::string& name : result.FailedTemplates) done += "\n" + name;
  }
  platform::MessageRequest request;
  // The failures' own words (UTF-8, or the engine's CP932 bytes) and the
  // list of breaches lie behind the box's details.
  std::string told_details;
  for (const std::string& failure : result.FailureDetails) told_details += FailureDetails({{}, failure}).bytes() + "\r\n";
  if (breaches.Count > 0) {
    // Kept as the older books had them, but told.
    done += "\n\n変換した伝票のうち、伝票の決まりに合わない行があります（" + std::to_string(breaches.Count) +
            "件）。伝票入力画面で訂正してください。\n" + breaches.Listed;
    told_details += OlderMessage(breaches.All).bytes();
  }
  request.Details = platform::Cp932String(told_details);
  request.Text = OlderMessage(done);
  platform::ShowMessageBox(request);
  return true;
}

}  // namespace app
