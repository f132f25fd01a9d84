/*
 * Makes the next fiscal year's data folder and moves the program into it. FormShow proposes a path
 * and a boundary date; BitBtn1Click then checks, asks, makes the folder, copies the files, opens
 * the copy and carries the balances over inside it. Until the carry-over has ended, a failure or a
 * cancel removes what was made, and once the copy has been opened the old folder is opened again
 * first. Registering the folder and resetting the report period come last, and their failures are
 * told without undoing the new year.
 */
#include "app/upkeep/new_fiscal_year_model.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/core/failure_message.h"
#include "app/core/folders.h"
#include "app/program/program.h"
#include "app/program/work_period.h"
#include "app/tables/data_folder.h"
#include "app/tables/table_access.h"
#include "app/totals/calc1.h"
#include "app/totals/carry_over.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_gauge.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using platform::TDateTime;

constexpr std::size_t kNewYearLabelBytes = 50;
constexpr char kNewYearStopped[] = "新年度更新処理を中止しました。新年度のデータフォルダは作成されませんでした。";

Cp932String NewYearUtf8(const char* text) { return Cp932String::FromUtf8(text); }

// An operating-system path that CP932 cannot express becomes an empty text. The callers rely on
// that: NewYearPathAcceptable refuses an empty path, and CopyOldFolder treats an empty name as a
// failed copy.
Cp932String NewYearPathText(const std::string& os_path) {
  try {
    return Cp932String::FromUtf8(os_path);
  } catch (const platform::ECp932ConversionError&) {
    return Cp932String();
  }
}

void NewYearWarn(const char* text, platform::TMsgDlgButtons buttons = platform::mbOK) {
  platform::MessageDlg(NewYearUtf8(text), platform::TMsgDlgType::mtWarning, buttons);
}

// The characters a folder name may not hold here ("/" and "\" separate
// folders).
bool NewYearPathAcceptable(const Cp932String& path) {
  const std::string& bytes = path.bytes();
  if (bytes.empty()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Double-byte characters are stepped over whole, so a trail byte is not compared with the
    // forbidden characters.
    if (platform::IsCp932DoubleByteAt(bytes, i)) {
      ++i;
      continue;
    }
    if (bytes[i] == '*' || bytes[i] == ';' || bytes[i] == '<' || bytes[i] == '>' || bytes[i] == '?') return false;
  }
  return true;
}

// The outermost folder of `folder` that does not exist yet (empty when it
// exists): removing it takes away everything the run made.
fs::path NewYearFirstMissingFolder(const fs::path& folder) {
  std::error_code error;
  fs::path missing;
  // Climbs from the folder towards the root and remembers the last level that was missing. With
  // only "/a" present, "/a/b/c" gives "/a/b".
  for (fs::path level = folder; !level.empty() && level != level.root_path(); level = level.parent_path()) {
    if (fs::exists(level, error)) break;
    missing = level;
  }
  return missing;
}

void NewYearRemoveMadeFolder(const std::string& created) {
  // Nothing was made when the name is empty. Errors of the removal are dropped, so that the caller
  // can still tell the reason for the stop.
  if (created.empty()) return;
  std::error_code ignored;
  fs::remove_all(created, ignored);
}

// The plain files of `folder` by name; sub-folders are not part of a data
// folder's copy.
std::vector<std::string> NewYearPlainFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) names.push_back(it->path().filename().string());
  }
  // A folder that cannot be listed in full must not pass for a shorter list, or the copy would
  // lack files unnoticed. BitBtn1Click catches this and removes the new folder.
  if (error) throw std::system_error(error, "reading " + folder);
  std::sort(names.begin(), names.end());
  return names;
}

// Field names with Japanese characters are looked up by their CP932 bytes; plain ASCII names such
// as "PM1" need no conversion.
std::string NewYearField(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// `Head.会計期首` and `Head.PM1` of the data folder the program works on.
struct TNewYearHead {
  TDateTime FiscalStart = 0;
  int HeadPM1 = 0;
};

TNewYearHead ReadNewYearHead(TDM& dm) {
  kura::TKuraTable& head = *dm.MHead;
  TClosingTables closing{&head};
  head.Open();
  TNewYearHead settings;
  platform::TField* start = head.FieldByName(NewYearField("会計期首"));
  platform::TField* pm1 = head.FieldByName("PM1");
  // A null field leaves the default 0 in the result.
  if (!start->IsNull()) settings.FiscalStart = start->AsDateTime();
  if (!pm1->IsNull()) settings.HeadPM1 = pm1->AsInteger();
  return settings;
}


}  // namespace

Cp932String NewFiscalYearManualAddress(const Cp932String& site) {
  std::string address = site.bytes();
  if (address.empty() || address.back() != '/') address += '/';
  return Cp932String(address + "ves_shinnendo.pdf");
}

Cp932String FiscalYearLabel(const Cp932String& typed) {
  // The suffix is joined before the cut, so a long path loses part of the suffix first. A typed
  // text of 44 bytes makes 53 with the suffix; the whole characters that fit end at byte 49,
  // because the next one would reach 51.
  const std::string full = typed.bytes() + NewYearUtf8(" 年度会計").bytes();
  std::size_t end = 0;
  for (std::size_t i = 0; i < full.size();) {
    const std::size_t width = platform::IsCp932DoubleByteAt(full, i) ? 2 : 1;
    if (i + width > kNewYearLabelBytes) break;
    i += width;
    end = i;
  }
  return Cp932String(full.substr(0, end));
}

TDateTime NextFiscalStart(TDateTime start) {
  int year = 0, month = 0, day = 0;
  TDateTime next = 0;
  // A start that cannot be decoded is returned unchanged.
  if (!platform::TryDecodeDate(start, year, month, day)) return start;
  // 29 February 2024 has no counterpart in 2025, so the first attempt fails and the second, with
  // day 28, gives 28 February 2025.
  if (!platform::TryEncodeDate(year + 1, month, day, next)) platform::TryEncodeDate(year + 1, month, day - 1, next);
  return next;
}

NewFiscalYearModel::NewFiscalYearModel(TProgram& program, TFileCopier copy_file)
    : program_(program), copy_file_(std::move(copy_file)) {
  // An empty std::function throws when called, so the default copier takes its place here.
  if (!copy_file_) copy_file_ = CopyFileToFolder;
}

std::string ProposedNewYearFolder(const std::string& data_path, int old_year, int new_year) {
  fs::path folder(data_path);
  // A path ending in '/' has no file name; parent_path then drops just the separator, and the last
  // folder's name can be taken.
  if (!folder.has_filename()) folder = folder.parent_path();
  const std::string name = folder.filename().string();
  if (name.empty()) return data_path;
  // The folder named after its fiscal year ("2024", "学校会計2024年度")
  // gets the new year in its place; any other name the new year after it.
  const std::string old_text = std::to_string(old_year);
  const std::string new_text = std::to_string(new_year);
  std::string proposed = name + "_" + new_text;
  // The last occurrence is replaced, and the text around it stays. From 2024 to 2025, "2024"
  // becomes "2025" and "kaikei" becomes "kaikei_2025".
  if (const std::size_t at = name.rfind(old_text); at != std::string::npos)
    proposed = name.substr(0, at) + new_text + name.substr(at + old_text.size());
  const fs::path parent = folder.parent_path();
  std::error_code error;
  std::string candidate = (parent / proposed).string();
  // The search ends at "(999)", which is returned even when it is taken; CheckBeforeChange refuses
  // an existing folder in any case.
  for (int n = 2; fs::exists(candidate, error) && n < 1000; ++n)
    candidate = (parent / (proposed + "(" + std::to_string(n) + ")")).string();
  return candidate + "/";
}

void NewFiscalYearModel::FormShow() {
  current_path_ = NewYearPathText(program_.Folders().DataPath);
  const TDateTime start = ReadNewYearHead(program_.DM()).FiscalStart;
  const TDateTime next = NextFiscalStart(start);
  // floor drops the time of day, and one day less gives the last day of the old year: a start on 1
  // April 2024 proposes 31 March 2025.
  const TDateTime boundary = std::floor(next) - 1;
  if (!platform::TryDecodeDate(boundary, year_, month_, day_)) year_ = month_ = day_ = 1;
  // A folder the run accepts: the current one is always refused.
  int old_year = 0, new_year = 0, month = 0, day = 0;
  // The current path stays in the field when no usable proposal can be made, and the run then
  // refuses it because it exists.
  new_path_ = current_path_;
  if (platform::TryDecodeDate(start, old_year, month, day) && platform::TryDecodeDate(next, new_year, month, day)) {
    const Cp932String proposed = NewYearPathText(ProposedNewYearFolder(program_.Folders().DataPath, old_year, new_year));
    if (NewYearPathAcceptable(proposed) && proposed.size() <= kMaxDataPathBytes) new_path_ = proposed;
  }
}

std::string NewFiscalYearModel::Caption() const { return "データパス名【" + program_.Folders().DataPath + "】"; }

void NewFiscalYearModel::SetBoundary(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
}

void NewFiscalYearModel::ManualLabelDblClick() {
  TLibMail& mail = program_.DM().LibMail1;
  mail.HomePageAddress = NewFiscalYearManualAddress(program_.Installation().HomePageAddress);
  mail.OpenHomePage();
}

// Fills `closing` and `folder` for the run; both are meaningful only when the result is true. The
// cheap checks of the path and date come before the tables are read.
bool NewFiscalYearModel::CheckBeforeChange(QWidget* owner, TDateTime& closing, std::string& folder) {
  (void)owner;
  // The length is measured with the final separator, because Register stores the path in that
  // form.
  const Cp932String typed = WithFinalPathSeparator(new_path_);
  if (!NewYearPathAcceptable(new_path_) || typed.size() > kMaxDataPathBytes) {
    NewYearWarn("データパス名に誤りがありますので、訂正してください。", platform::mbYes);
    return false;
  }
  folder = DataFolderOf(typed, program_.Folders().ProgramDir);
  if (folder.empty()) {
    NewYearWarn("データパス名に誤りがありますので、訂正してください。", platform::mbYes);
    return false;
  }
  std::error_code error;
  // Anything already at this path refuses the run, even an empty folder. The later clean-up
  // deletes recursively and must not meet older files.
  if (fs::exists(folder, error)) {
    NewYearWarn("同名のデータフォルダが既に存在しますので、実行できません。");
    return false;
  }
  // The encoding also rejects days the month does not have, such as 31 April.
  if (year_ < 1 || year_ > 2999 || !platform::TryEncodeDate(year_, month_, day_, closing)) {
    NewYearWarn("会計期末期日が正しくありませんので、確かめてください。");
    return false;
  }
  const TNewYearHead head = ReadNewYearHead(program_.DM());
  // Tested against the old folder's data, so that renumbering that cannot work is found before any
  // file is copied.
  if (const auto refusal = CheckVoucherRenumbering(closing, head.HeadPM1)) {
    platform::MessageDlg(refusal->Message(), platform::TMsgDlgType::mtWarning, platform::mbOK);
    return false;
  }
  return true;
}

bool NewFiscalYearModel::CopyOldFolder(const std::string& folder, const std::string& created) {
  const std::string& old_folder = program_.Folders().DataPath;
  const Cp932String from = NewYearPathText(old_folder);
  const Cp932String to = NewYearPathText(folder);
  const std::vector<std::string> names = NewYearPlainFiles(old_folder);
  platform::ScopedProgress progress(NewYearUtf8("データをコピーしています"), static_cast<int>(names.size()));
  for (const std::string& name : names) {
    const Cp932String file = NewYearPathText(name);
    // One file that cannot be named or copied ends the whole run, since a folder lacking a table
    // is no usable copy.
    if (file.empty() || from.empty() || to.empty() || !copy_file_(from, to, file)) {
      NewYearRemoveMadeFolder(created);
      const std::string shown = file.empty() ? std::string("（名前を表示できないファイル）") : name;
      platform::MessageDlg(NewYearUtf8(("ファイル「" + shown +
                                 "」をコピーできませんでした。新年度のデータフォルダは作成されませんでした。")
                                    .c_str()),
                           platform::TMsgDlgType::mtError, platform::mbOK);
      return false;
    }
    progress.gauge().Step(1);
    // Asked after each file, so a cancel during the last one still counts.
    if (progress.gauge().Cancelled()) {
      NewYearRemoveMadeFolder(created);
      NewYearWarn(kNewYearStopped);
      return false;
    }
  }
  return true;
}

bool NewFiscalYearModel::CarryOver(TDateTime closing) {
  TDM& dm = program_.DM();
  // The program already works in the copy, so this reads the new folder's Head, which still holds
  // the old fiscal start.
  const TNewYearHead head = ReadNewYearHead(dm);
  TCalc1 calc(dm);
  {
    platform::ScopedProgress progress(NewYearUtf8("繰越処理をしています"), TProgram::MaxDeptCount + 1);
    // One read of the journal serves every department, department 0 from
    // its own rows over the whole journal, whatever the work folder held.
    const TCarryJournalSums sums(dm, head.FiscalStart, closing);
    // Every department's carried chart rows go into the new folder in one
    // transaction: a commit per department would sync the chart tables and
    // their journals to the disk twenty-one times. A stop or failure rolls
    // it back, and the new folder goes whole anyway.
    TBatchedWrites chart_rows(*dm.KuraDatabase1);
    // Both ends are included: department 0 and the numbers up to MaxDeptCount, which is why the
    // gauge was given MaxDeptCount + 1 steps.
    for (int dept = 0; dept <= TProgram::MaxDeptCount; ++dept) {
      CarryDepartment(dm, calc, sums, dept);
      progress.gauge().Step(1);
      if (progress.gauge().Cancelled()) return false;
    }
    // Must be reached for the chart rows to stay; the return above leaves without it.
    chart_rows.Finish();
  }
  // Comes after the departments, because their sums had to be taken from the journal before it is
  // cut at `closing`.
  calc.CalcB2(closing, head.HeadPM1);

  kura::TKuraTable& head_table = *dm.MHead;
  TClosingTables closing_tables{&head_table};
  head_table.Open();
  head_table.Edit();
  // Moved last and computed from the value read at the start, since the sums above needed the old
  // fiscal start.
  head_table.FieldByName(NewYearField("会計期首"))->SetAsDateTime(NextFiscalStart(head.FiscalStart));
  head_table.Post();
  return true;
}

void NewFiscalYearModel::Register(const Cp932String& typed) {
  const Cp932String with_separator = WithFinalPathSeparator(typed);
  {
    kura::TKuraTable path_rec;
    path_rec.SetName("PathRec");
    PointTable(path_rec, "HM", "PathRec");
    TClosingTables closing{&path_rec};
    path_rec.Open();
    path_rec.Last();
    // Bof and Eof together mean an empty table, so the first entry gets No 1; after a last row
    // with No 7 the new one gets 8.
    const int last = path_rec.Eof() && path_rec.Bof() ? 0 : path_rec.FieldByName("No")->AsInteger();
    path_rec.Append();
    path_rec.FieldByName("No")->SetAsInteger(last + 1);
    path_rec.FieldByName(NewYearField("会計年度"))->SetAsString(FiscalYearLabel(typed));
    path_rec.FieldByName(NewYearField("データパス名"))->SetAsString(with_separator);
    path_rec.Post();
  }
  kura::TKuraTable& head_m = *program_.DM().HeadM;
  TClosingTables closing{&head_m};
  head_m.Open();
  // HeadM may still be without a record, and Edit needs one; otherwise the existing record is
  // overwritten.
  if (head_m.RecordCount() == 0) {
    head_m.Append();
  } else {
    head_m.Edit();
  }
  head_m.FieldByName("PathName1")->SetAsString(with_separator);
  head_m.Post();
}

bool NewFiscalYearModel::BitBtn1Click(QWidget* owner) {
  // What would be refused is told before the question: a "Yes" answered for
  // a run that then cannot start asks for nothing.
  TDateTime closing = 0;
  std::string folder;
  if (!CheckBeforeChange(owner, closing, folder)) return false;
  if (platform::MessageDlg(NewYearUtf8("新年度更新処理を実行しますが、実行してもよろしいでしょうか？"),
                           platform::TMsgDlgType::mtWarning, platform::mbYes | platform::mbNo) != platform::mrYes)
    return false;

  platform::ScopedBusyCursor busy;
  // Must be found before ForceFolder, after which no level is missing any more. When the folder
  // text ends in '/', parent_path drops only that separator, so the new folder itself is the first
  // level examined.
  const fs::path missing = NewYearFirstMissingFolder(fs::path(folder).parent_path());
  const std::string created = missing.string();
  ForceFolder(NewYearPathText(folder));
  std::error_code error;
  // The result on disk decides whether the folder was made. Parents that were created on the way
  // are removed as well.
  if (!fs::is_directory(folder, error)) {
    NewYearRemoveMadeFolder(created);
    NewYearWarn("新年度のデータフォルダを作成できませんでした。データパス名を確かめてください。");
    return false;
  }
  try {
    // On false, CopyOldFolder has already told the user and removed the folder.
    if (!CopyOldFolder(folder, created)) return false;
  } catch (const std::exception&) {
    NewYearRemoveMadeFolder(created);
    NewYearWarn("データフォルダを読めませんでした。新年度のデータフォルダは作成されませんでした。");
    return false;
  }

  // Both paths are copied before the switch, so the way back does not depend on what Folders()
  // holds afterwards.
  const std::string old_folder = program_.Folders().DataPath;
  const std::string work_dir = program_.Folders().WorkDir;
  program_.OpenDataFolder(folder, work_dir);
  try {
    if (!CarryOver(closing)) {
      // Stopped: the half-carried folder goes, and the program works in the
      // old one as before.
      program_.OpenDataFolder(old_folder, work_dir);
      NewYearRemoveMadeFolder(created);
      NewYearWarn(kNewYearStopped);
      return false;
    }
  } catch (const std::exception& failure) {
    // The old folder is opened before the new one is deleted, so that the program is not left
    // working in a folder that is gone.
    program_.OpenDataFolder(old_folder, work_dir);
    NewYearRemoveMadeFolder(created);
    ShowFailure(failure, NewYearUtf8("新年度の繰越処理ができませんでした。新年度のデータフォルダは作成されませんでした。"));
    return false;
  }
  try {
    // From here on the new folder is complete and in use, so a failure is only told and the result
    // stays true.
    Register(new_path_);
  } catch (const std::exception& failure) {
    ShowFailure(failure, NewYearUtf8("新年度のデータフォルダはできましたが、会計の登録に記録できませんでした。"));
  }
  try {
    // The period dialogs propose the new year, not the old one's dates.
    ResetWorkPeriod(program_.DM());
  } catch (const std::exception& failure) {
    ShowFailure(failure, NewYearUtf8("新年度のデータフォルダはできましたが、集計期間を新年度に改められませんでした。"));
  }
  return true;
}

}  // namespace app
