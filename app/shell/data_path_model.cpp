/*
 * Turns a typed or browsed path into the program's data folder. OKClick adds the final separator,
 * checks the length and resolves the operating-system folder; an existing folder is then tested
 * for writing and ownership, while a missing one is created after a question. Both ways end in
 * Accept, which stores the path in headM, enters it in the register and switches the program over.
 * Each access to headM opens and closes its own table.
 */
#include "app/shell/data_path_model.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/core/folder_writes.h"
#include "app/core/folders.h"
#include "app/program/program.h"
#include "app/tables/data_folder.h"
#include "app/shell/path_register_model.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/folder_picker.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

Cp932String PathUtf8(const char* text) { return Cp932String::FromUtf8(text); }

Cp932String PathYearText(const char* prefix_utf8, int year, const char* suffix) {
  char digits[16];
  // Pads the year to four digits: an empty prefix, 2016 and "/" give "2016/".
  std::snprintf(digits, sizeof digits, "%.4d", year);
  return Cp932String(PathUtf8(prefix_utf8).bytes() + digits + suffix);
}

void PathPointAtHeadM(kura::TKuraTable& table) {
  table.SetName("Table1");
  PointTable(table, "HM", "headM");
}

Cp932String PathStoredName1() {
  kura::TKuraTable table1;
  PathPointAtHeadM(table1);
  table1.Open();
  Cp932String path;
  try {
    path = table1.FieldByName("PathName1")->AsString();
  } catch (...) {
    table1.Close();
    throw;
  }
  table1.Close();
  return path;
}

bool PathIsFolder(const std::string& folder) {
  std::error_code error;
  // With an error code, is_directory answers false for a path it cannot examine instead of
  // throwing.
  return !folder.empty() && std::filesystem::is_directory(folder, error);
}

}  // namespace

bool DataPathFits(const Cp932String& path) {
  // Counts CP932 bytes, not characters: 50 full-width characters and a final '/' make 101 bytes
  // and are refused.
  if (path.bytes().size() <= kMaxDataPathBytes) return true;
  platform::MessageDlg(PathUtf8("データパス名が長すぎます。100バイト以内にしてください。"),
                       platform::TMsgDlgType::mtWarning, platform::mbOK);
  return false;
}

bool DataFolderWritable(const std::string& folder) {
  const std::optional<std::string> refusal = FolderWriteRefusal(folder);
  if (!refusal) return true;
  // The refusal is the middle of a sentence, such as "は読み取り専用です", which the text around it
  // completes.
  platform::MessageDlg(PathUtf8(("データフォルダ「" + folder + "」" + *refusal +
                                 "ので、データパスには使えません。書き込めるフォルダを選んでください。")
                                    .c_str()),
                       platform::TMsgDlgType::mtWarning, platform::mbOK);
  return false;
}

void StorePathName1(const Cp932String& path) {
  kura::TKuraTable table1;
  PathPointAtHeadM(table1);
  table1.Open();
  try {
    table1.Edit();
    table1.FieldByName("PathName1")->SetAsString(path);
    table1.Post();
  } catch (...) {
    // Edit may have failed before any change began, so only a record still being edited or
    // inserted is cancelled. The table is closed either way and the error passed on.
    if (table1.State() == platform::dsEdit || table1.State() == platform::dsInsert) table1.Cancel();
    table1.Close();
    throw;
  }
  table1.Close();
}

const std::string& DataPathModel::ProgramDir() const { return program_.Folders().ProgramDir; }

void DataPathModel::FormActivate() {
  const int year = CurrentFiscalYear();
  examples_ = {PathYearText("(例１) ", year, "/"), PathYearText("(例２) /media/usb/kaikei/", year, "/"),
               PathYearText("(例３) /mnt/server/kaikei/", year, "/")};
  path_text_ = PathStoredName1();
  // The year's folder is only offered here; nothing is stored until a folder is accepted.
  if (path_text_.empty()) path_text_ = PathYearText("", year, "/");
}

void DataPathModel::BrowseClick(QWidget* owner) {
  std::optional<Cp932String> chosen;
  try {
    chosen = platform::PickFolder(PathUtf8("フォルダ参照"), Cp932String(), owner);
  } catch (const platform::ECp932ConversionError&) {
    platform::MessageDlg(PathUtf8("このフォルダ名は使えません。別のフォルダを選んでください。"),
                         platform::TMsgDlgType::mtWarning, platform::mbOK);
    return;
  }
  if (!chosen) return;
  std::string path = chosen->bytes();
  // The program folder's own name may not be CP932; then nothing is cut.
  try {
    std::string base = Cp932String::FromUtf8(ProgramDir()).bytes();
    if (!base.empty() && base.back() == '/') base.pop_back();
    // The '/' after the common part keeps siblings out: with base "/opt/app", "/opt/app/2027"
    // becomes "2027" but "/opt/app-old/2020" stays whole. The size test comes first so that the
    // index is valid.
    if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/')
      path = path.substr(base.size() + 1);
  } catch (const platform::ECp932ConversionError&) {
  }
  path_text_ = WithFinalPathSeparator(Cp932String(path));
}

bool DataPathModel::OKClick(QWidget* owner) {
  (void)owner;
  if (path_text_.empty()) return false;
  const Cp932String path = WithFinalPathSeparator(path_text_);
  // Checked after the separator is added, so the limit includes it, and before any folder is
  // touched.
  if (!DataPathFits(path)) return false;
  const std::string folder = DataFolderOf(path, ProgramDir());
  const Cp932String cannot_create = PathUtf8("データパス名が不正ですので、新規にデータフォルダの作成が出来ません。");
  if (PathIsFolder(folder)) {
    // Books that cannot be written would fail at the first voucher, with a
    // message that no longer says why.
    if (!DataFolderWritable(folder)) return false;
    // Claiming can write this product's code into an unowned folder, so it follows the writability
    // check and a refused folder keeps its state.
    switch (ClaimDataFolder(folder, program_.Settings().ProductCode)) {
      case TFolderOwnership::NotDataFolder:
        platform::MessageDlg(NotDataFolderMessage(), platform::TMsgDlgType::mtWarning, platform::mbOK);
        return false;
      case TFolderOwnership::Foreign:
        platform::MessageDlg(ForeignDataFolderMessage(), platform::TMsgDlgType::mtWarning, platform::mbOK);
        return false;
      case TFolderOwnership::Owned:
      case TFolderOwnership::Claimed:
        break;
    }
  } else {
    if (platform::MessageDlg(PathUtf8("新規にデータフォルダを作成しますがよろしいですか。"),
                             platform::TMsgDlgType::mtWarning, platform::mbYesNoCancel) != platform::mrYes)
      return false;
    // An empty folder name counts as no folder in PathIsFolder and therefore arrives here.
    if (folder.empty()) {
      platform::MessageDlg(cannot_create, platform::TMsgDlgType::mtWarning, platform::mbOK);
      return false;
    }
    ForceFolder(AbsoluteDataPath(path, ProgramDir()));
    // Success is judged by looking for the folder again.
    if (!PathIsFolder(folder)) {
      platform::MessageDlg(cannot_create, platform::TMsgDlgType::mtWarning, platform::mbOK);
      return false;
    }
  }
  Accept(path, folder);
  return true;
}

void DataPathModel::Accept(const Cp932String& path, const std::string& folder) {
  // Stored first: if this throws, the register, the edit's text and the program's data path all
  // stay as they were.
  StorePathName1(path);
  // The register of fiscal years takes the folder too, so that
  // 会計の登録＆変更 can bring the user back to it.
  try {
    // Receives the text as typed, before the separator is added. A failure here only warns,
    // because headM already holds the new path.
    RecordDataFolder(path_text_, ProgramDir());
  } catch (const std::exception&) {
    platform::MessageDlg(PathUtf8("データフォルダは設定しましたが、会計の登録に記録できませんでした。"),
                         platform::TMsgDlgType::mtWarning, platform::mbOK);
  }
  path_text_ = path;
  program_.SetDataPath(folder);
}

}  // namespace app
