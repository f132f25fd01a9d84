#include "app/upkeep/backup_model.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/core/failure_message.h"
#include "app/core/folders.h"
#include "app/program/program.h"
#include "app/tables/data_folder.h"
#include "app/tables/property_items.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/file_path.h"
#include "platform/ui/folder_picker.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

namespace fs = std::filesystem;

Cp932String BackupUtf8(const std::string& text) { return Cp932String::FromUtf8(text); }

bool BackupIsSeparator(char c) { return c == '/' || c == '\\'; }

// The byte offset of the first single-byte separator followed by another
// (a "\" that ends a double-byte character is none), or npos.
std::size_t BackupFirstDoubledSeparator(const std::string& bytes) {
  bool previous = false;
  for (std::size_t i = 0; i < bytes.size();) {
    if (platform::IsCp932DoubleByteAt(bytes, i)) {
      previous = false;
      i += 2;
      continue;
    }
    const bool separator = BackupIsSeparator(bytes[i]);
    if (separator && previous) return i - 1;
    previous = separator;
    ++i;
  }
  return std::string::npos;
}

bool BackupEndsWithSeparator(const std::string& bytes) {
  bool last = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const bool pair = platform::IsCp932DoubleByteAt(bytes, i);
    last = !pair && BackupIsSeparator(bytes[i]);
    i += pair ? 2 : 1;
  }
  return last;
}

// The number of characters of a CP932 text.
std::size_t BackupCharacterCount(const std::string& bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++count) i += platform::IsCp932DoubleByteAt(bytes, i) ? 2 : 1;
  return count;
}

std::string BackupTwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::optional<std::string> BackupOsFolder(const Cp932String& path) {
  std::optional<std::string> folder = platform::ResolveFilePath(path.bytes());
  if (folder && !folder->empty() && folder->back() != '/') *folder += '/';
  return folder;
}

// `destination` (final separator) with " (2)", " (3)" ... before its final
// separator until it names no existing entry.
Cp932String BackupUnusedDestination(const Cp932String& destination, const std::string& program_dir) {
  const std::string stem = destination.bytes().substr(0, destination.size() - 1);
  Cp932String candidate = destination;
  for (int n = 2;; ++n) {
    const std::optional<std::string> folder = BackupOsFolder(AbsoluteDataPath(candidate, program_dir));
    std::error_code error;
    if (!folder || !fs::exists(*folder, error)) return candidate;
    candidate = Cp932String(stem + "(" + std::to_string(n) + ")/");
  }
}

// The name of the data folder's copy: the last part of `source`.
std::string BackupSourceName(const Cp932String& source) {
  const std::optional<std::string> folder = platform::ResolveFilePath(source.bytes());
  return folder ? fs::path(*folder).filename().string() : std::string();
}

}  // namespace

Cp932String DefaultBackupFolder() {
  const char* home = std::getenv("HOME");
  std::string folder = home != nullptr && *home != '\0' ? home : "/tmp";
  if (folder.back() != '/') folder += '/';
  try {
    return Cp932String::FromUtf8(folder + "会計データBackup/");
  } catch (const platform::ECp932ConversionError&) {
    return Cp932String::FromUtf8("/tmp/会計データBackup/");
  }
}

Cp932String BackupDestination(const Cp932String& folder, int mode, const platform::LocalDateTime& now,
                              const Cp932String& default_folder) {
  std::string d = folder.bytes();
  if (const std::size_t doubled = BackupFirstDoubledSeparator(d); doubled != std::string::npos) d.erase(doubled, 1);
  if (d.empty()) d = default_folder.bytes();
  if (!BackupEndsWithSeparator(d)) d += '/';
  if (mode == kTimeSeriesBackup) {
    d += BackupUtf8(std::to_string(now.Year) + "年" + BackupTwoDigits(now.Month) + "月" + BackupTwoDigits(now.Day) + "日" +
              BackupTwoDigits(now.Hour) + "時" + BackupTwoDigits(now.Minute) + "分")
             .bytes();
  }
  return Cp932String(d);
}

BackupModel::BackupModel(TProgram& program, TFolderCopier copy_folder, Cp932String default_folder)
    : program_(program), copy_folder_(std::move(copy_folder)), default_folder_(std::move(default_folder)) {
  if (!copy_folder_) copy_folder_ = CopyFolder;
}

void BackupModel::FormShow() {
  std::string source = program_.Folders().DataPath;
  while (source.size() > 1 && source.back() == '/') source.pop_back();
  try {
    source_ = Cp932String::FromUtf8(source);
  } catch (const platform::ECp932ConversionError&) {
    source_ = Cp932String();
  }
  kura::TKuraTable& head_m = *program_.DM().HeadM;
  TClosingTables closing{&head_m};
  head_m.Open();
  folder_ = head_m.FieldByName("PathName2")->AsString();
  platform::TField* mode = head_m.FieldByName("PM13");
  save_mode_ = !mode->IsNull() && mode->AsInteger() == kOverwriteBackup ? kOverwriteBackup : kTimeSeriesBackup;
  if (folder_.empty()) folder_ = default_folder_;
  Recompute();
}

void BackupModel::SetFolder(const Cp932String& folder) {
  folder_ = folder;
  Recompute();
}

void BackupModel::SetSaveMode(int mode) {
  save_mode_ = mode == kOverwriteBackup ? kOverwriteBackup : kTimeSeriesBackup;
  Recompute();
}

void BackupModel::Recompute() {
  destination_ = BackupDestination(folder_, save_mode_, platform::GetLocalTime(), default_folder_);
}

void BackupModel::BrowseClick(QWidget* owner) {
  const std::optional<Cp932String> chosen = platform::PickFolder(BackupUtf8("フォルダ参照"), folder_, owner);
  if (!chosen) return;
  std::string path = chosen->bytes();
  std::optional<std::string> program_dir;
  try {
    program_dir = Cp932String::FromUtf8(program_.Folders().ProgramDir).bytes();
  } catch (const platform::ECp932ConversionError&) {
  }
  if (program_dir && !program_dir->empty() && path.size() > program_dir->size() &&
      path.compare(0, program_dir->size(), *program_dir) == 0)
    path.erase(0, program_dir->size());
  SetFolder(Cp932String(path + "/"));
}

bool BackupModel::RunClick(QWidget* owner) {
  // The time stamp is the moment the copy starts, not when the screen last
  // computed it.
  Recompute();
  if (BackupCharacterCount(folder_.bytes()) < 2 || BackupCharacterCount(destination_.bytes()) < 2 || source_.empty()) {
    platform::MessageDlg(BackupUtf8("保存先のデータパス名が正しくないので、確かめてください。"),
                         platform::TMsgDlgType::mtWarning, platform::mbOK);
    return false;
  }
  // Two time-series backups in one minute go to folders of their own.
  if (save_mode_ == kTimeSeriesBackup)
    destination_ = BackupUnusedDestination(WithFinalPathSeparator(destination_), program_.Folders().ProgramDir);
  const Cp932String target = AbsoluteDataPath(destination_, program_.Folders().ProgramDir);
  const std::optional<std::string> os_target = target.empty() ? std::nullopt : BackupOsFolder(target);
  int os_error = 0;
  if (os_target && CopyAsBackup(owner, *os_target, os_error)) {
    // The property inventory's items live in the work folder beside every
    // year's books; the backup carries them inside its copy of the data
    // folder, from where the inventory screen takes them back.
    std::string copied = WithFinalPathSeparator(target).bytes();
    const std::string source = source_.bytes();
    const std::size_t name_at = source.find_last_of("/\\");
    copied += name_at == std::string::npos ? source : source.substr(name_at + 1);
    try {
      BackUpPropertyItems(Cp932String::FromUtf8(program_.Folders().WorkDir), Cp932String(copied));
    } catch (const platform::ECp932ConversionError&) {
      // A work folder whose name CP932 cannot hold has no items to carry.
    }
    platform::MessageDlg(BackupUtf8("データのバックアップは終わりました。\n保存先は　" + destination_.ToUtf8() +
                              "　のフォルダの中です。"),
                         platform::TMsgDlgType::mtInformation, platform::mbOK);
    return true;
  }
  if (os_target && os_error == 0) return false;  // the previous backup kept
  if (IsDiskFull(os_error)) {
    platform::MessageDlg(BackupUtf8("バックアップコピーが出来ませんでした。コピーしかけたデータは残していません。\n" +
                                    DiskFullCause(folder_.ToUtf8())),
                         platform::TMsgDlgType::mtError, platform::mbOK);
    return false;
  }
  platform::MessageDlg(BackupUtf8("データパス名が間違っていますので、バックアップコピーが出来ませんでした。"),
                       platform::TMsgDlgType::mtError, platform::mbOK);
  return false;
}

bool BackupModel::CopyAsBackup(QWidget* owner, const std::string& target, int& os_error) {
  const std::string name = BackupSourceName(source_);
  std::error_code error;
  // Time-series: the stamped folder is new and takes its name at the end.
  // Overwrite: the data folder's copy takes the place of the previous one
  // at the end.
  const bool fresh = save_mode_ == kTimeSeriesBackup;
  const fs::path final_path = fresh ? fs::path(target).parent_path() : fs::path(target) / name;
  const fs::path staging = fresh ? final_path.parent_path() / ("." + final_path.filename().string() + ".copying")
                                 : fs::path(target) / ".backup.copying";
  if (!fresh && fs::exists(final_path, error)) {
    platform::MessageRequest question;
    question.Type = platform::TMsgDlgType::mtWarning;
    question.Text = BackupUtf8("「" + final_path.string() + "」は既にあります。置き換えますか？");
    question.Buttons = platform::mbYesNo;
    question.Owner = owner;
    if (platform::ShowMessageBox(question) != platform::mrYes) return false;
  }
  fs::remove_all(staging, error);
  const auto give_up = [&](int cause) {
    os_error = cause;
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return false;
  };
  Cp932String staging_text;
  try {
    staging_text = Cp932String::FromUtf8(staging.string() + "/");
  } catch (const platform::ECp932ConversionError&) {
    return give_up(EINVAL);
  }
  int copy_error = 0;
  if (!copy_folder_(owner, source_, staging_text, &copy_error)) return give_up(copy_error != 0 ? copy_error : EIO);
  if (fresh) {
    fs::rename(staging, final_path, error);
    return error ? give_up(error.value()) : true;
  }
  // The previous backup goes aside into the staging folder, removed with it
  // once the new copy has its place, and back to its place when that fails.
  const fs::path previous = staging / ".previous";
  bool set_aside = false;
  if (fs::exists(final_path, error)) {
    fs::rename(final_path, previous, error);
    set_aside = !error;
  }
  if (!error) fs::rename(staging / name, final_path, error);
  if (error) {
    std::error_code restored;
    if (set_aside) fs::rename(previous, final_path, restored);
    if (!restored) return give_up(error.value());
    // Never removed with the staging folder: the previous backup stays there.
    os_error = error.value();
    return false;
  }
  fs::remove_all(staging, error);
  return true;
}

void BackupModel::FormClose() {
  kura::TKuraTable& head_m = *program_.DM().HeadM;
  TClosingTables closing{&head_m};
  head_m.Open();
  if (head_m.RecordCount() == 0) {
    head_m.Append();
  } else {
    head_m.Edit();
  }
  head_m.FieldByName("PM13")->SetAsInteger(save_mode_);
  head_m.FieldByName("PathName2")->SetAsString(folder_);
  head_m.Post();
}

}  // namespace app
