/*
 * Copies the vouchers of a date range from another data folder into the books in use. FormActivate
 * and FormClose restore and store the folder and period, and Button2Click lets the user pick the
 * folder. Button1Click reads the source lines, gives them new voucher numbers, checks them against
 * the journal rules and warns of entries already present. Appending comes last, so a refusal or a
 * declined question leaves the journal untouched.
 */
#include "app/journal/transfer/voucher_load_model.h"

#include <exception>
#include <filesystem>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "app/core/failure_message.h"
#include "app/core/text_helpers.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/program/regist_row.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/file_path.h"
#include "platform/ui/message_box.h"

namespace app {
namespace {

// FormActivate and FormClose must use the same ID, since it finds the row holding the folder (S1)
// and the period (D1, D2).
constexpr int kLoadVoucherLoadRegistId = 220;
constexpr char kLoadSourceDatabase[] = "LOADSRC";
// The repair of the main menu mends only the data folder in use: a damaged
// source folder is mended there after choosing it as the data folder.
constexpr char kLoadDamagedSource[] =
    "このフォルダは今使っているデータではないため、このままでは「破損ファイルの修復」で直せません。"
    "「会計の登録＆変更」でこのフォルダを選んでから「補助作業メニュー」の「破損ファイルの修復」を実行し、"
    "元のデータパスに戻してから、もう一度読み込んでください。";

// What makes two lines the same entry, whatever their numbers.
using TLoadEntryKey = std::tuple<double, std::string, std::string, std::string, std::string, long long, long long,
                             std::string, int>;

// Codes and description are trimmed so that padding does not hide a match. A missing amount
// becomes -1 and therefore differs from a real 0. The department flag is part of the key, so equal
// lines in two departments count as different entries.
TLoadEntryKey LoadEntryKey(const VoucherLine& v) {
  return {v.hizuke,
          TrimSpaces(v.Lcode).bytes(),
          TrimSpaces(v.Rcode).bytes(),
          TrimSpaces(v.LHcode).bytes(),
          TrimSpaces(v.RHcode).bytes(),
          v.Lkingaku.value_or(-1),
          v.Rkingaku.value_or(-1),
          TrimSpaces(v.tekiyou1).bytes(),
          v.FlgT};
}

void LoadRefuse(const std::string& utf8) {
  platform::MessageDlg(TransferText(utf8), platform::TMsgDlgType::mtError, platform::mbOK);
}

// The sort keeps the lines of a voucher next to each other within a date, which the renumbering
// relies on.
const char kLoadSelectOne[] =
    "Select * From denpyou1 where hizuke>=:PM1 and hizuke<=:PM2 Order By hizuke,SNo,Sub_No";
const char kLoadSelectDept[] =
    "Select * From denpyou1 where FlgT=:PM3 and hizuke>=:PM1 and hizuke<=:PM2 Order By hizuke,SNo,Sub_No";

}  // namespace

VoucherLoadModel::VoucherLoadModel(TProgram& program, TTransferFolderChooser chooser)
    : program_(program), chooser_(std::move(chooser)) {}

// The period starts as today on both ends. A stored row counts only when D1 is filled; otherwise
// its folder is ignored too. An empty D2 leaves the end date at today.
void VoucherLoadModel::FormActivate() {
  FromDate = ToDate = TodayDate();
  kura::TKuraTable& reg = *program_.DM().RegTB;
  reg.Open();
  if (reg.Locate("ID", platform::TVariant(kLoadVoucherLoadRegistId), 0) && !reg.FieldByName("D1")->IsNull()) {
    Folder = reg.FieldByName("S1")->AsString();
    FromDate = reg.FieldByName("D1")->AsDateTime();
    if (!reg.FieldByName("D2")->IsNull()) ToDate = reg.FieldByName("D2")->AsDateTime();
  }
  reg.Close();
}

void VoucherLoadModel::FormClose() {
  WriteRegistRow(program_.DM(), kLoadVoucherLoadRegistId, [&](kura::TKuraTable& reg) {
    SetTextOrClear(*reg.FieldByName("S1"), Folder);
    reg.FieldByName("D1")->SetAsDateTime(FromDate);
    reg.FieldByName("D2")->SetAsDateTime(ToDate);
  });
}

// Cancelling keeps the current Folder. A folder below the program folder is stored relative to it,
// and the result ends with '/': with the program in "/app/", choosing "/app/data" stores "data/".
void VoucherLoadModel::Button2Click() {
  const std::optional<Cp932String> chosen = chooser_();
  if (!chosen) return;
  std::string folder = chosen->bytes();
  std::string base = program_.Folders().ProgramDir;  // ends with '/'
  try {
    // The chosen path is in CP932 bytes, so the program folder must be in the same encoding before
    // the two are compared.
    base = Cp932String::FromUtf8(base).bytes();
  } catch (const std::exception&) {
    // A program folder CP932 cannot name holds no chosen folder.
  }
  // The slash ending base keeps "/app2/data" from matching "/app/". The program folder itself is
  // not longer than base, so it stays a full path.
  if (folder.size() > base.size() && folder.compare(0, base.size(), base) == 0) folder = folder.substr(base.size());
  if (folder.empty() || folder.back() != '/') folder += '/';
  Folder = Cp932String(folder);
}

// Returns the number of journal lines appended, or 0 when the load is declined, refused or finds
// nothing in the period.
int VoucherLoadModel::Button1Click() {
  if (platform::MessageDlg(TransferText("この処理を実行すると、読込先データから期間指定された伝票を読込ます。実行する前には必ず、"
                             "バックアップを取ってください。実行してもよいですか。"),
                           platform::TMsgDlgType::mtWarning, platform::mbYesNoCancel) != platform::mrYes)
    return 0;
  // A relative folder is read from the program folder, never from the
  // current folder.
  std::string folder = TrimSpaces(Folder).bytes();
  // A folder that cannot be resolved leaves the path empty, which fails the directory test below.
  // The error_code form of that test reports failure without throwing.
  const std::optional<std::string> os_folder = platform::ResolveFilePath(folder);
  std::filesystem::path path = os_folder ? std::filesystem::path(*os_folder) : std::filesystem::path();
  if (!path.empty() && path.is_relative()) path = std::filesystem::path(program_.Folders().ProgramDir) / path;
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(path, error)) {
    LoadRefuse("読込先のデータフォルダ「" + Folder.ToUtf8() + "」がありません。");
    return 0;
  }
  kura::TKuraDatabase source;
  source.SetSessionName("BBB");
  // TableExists and ReadJournalLines reach the source by this name, so the name and directory are
  // set before the first of them runs.
  source.SetDatabaseName(kLoadSourceDatabase);
  source.SetDirectory(path.string() + "/");
  if (!TableExists(kLoadSourceDatabase, "denpyou1")) {
    LoadRefuse("読込先のデータフォルダに伝票（denpyou1）がありません。");
    return 0;
  }

  const bool per_dept = program_.Settings().HeadPM1 == 1;
  std::vector<VoucherLine> rows;
  std::vector<int> source_numbers;  // each row's voucher number in the source
  // Numbers vouchers upward from highest, moving on whenever the source number changes: with
  // highest 120, source numbers 5, 5, 9 become 121, 121, 122. The started flag lets a first
  // voucher numbered 0 also get a new number. Both vectors grow together, so one index fits a row
  // and its source number.
  auto number_lines = [&](const std::vector<VoucherLine>& lines, int highest) {
    int number = highest;
    int previous = 0;
    bool started = false;
    for (const VoucherLine& line : lines) {
      if (!started || line.SNo != previous) ++number;
      started = true;
      previous = line.SNo;
      VoucherLine v = line;
      v.SNo = number;
      rows.push_back(std::move(v));
      source_numbers.push_back(line.SNo);
    }
  };
  auto bind_period = [&](kura::TKuraQuery& q) {
    q.ParamByName("PM1").SetAsDate(FromDate);
    q.ParamByName("PM2").SetAsDate(ToDate);
  };
  try {
    if (!per_dept) {
      number_lines(ReadJournalLines(kLoadSourceDatabase, kLoadSelectOne, bind_period), HighestVoucherNo("AAA", std::nullopt));
    } else {
      for (int d = 0; d < kDeptCount; ++d) {
        const auto lines = ReadJournalLines(kLoadSourceDatabase, kLoadSelectDept, [&](kura::TKuraQuery& q) {
          bind_period(q);
          q.ParamByName("PM3").SetAsInteger(d);
        });
        // Besides saving work, this guarantees that rows.back() below exists and belongs to
        // department d.
        if (lines.empty()) continue;
        int highest = HighestVoucherNo("AAA", d);
        // A department with no vouchers yet starts just above its offset: an offset of 20000 makes
        // the first one 20001.
        if (highest == 0) highest = DepartmentVoucherOffset(d);
        number_lines(lines, highest);
        // The last row carries the department's highest new number. With an offset of 20000, 29999
        // passes and 30000 refuses the whole load, including departments already read. Department
        // 0 has no such limit.
        if (rows.back().SNo >= DepartmentVoucherOffset(d) + 10000 && d != 0) {
          LoadRefuse("部門 " + std::to_string(d) + " の伝票番号の範囲を超えるため、読み込みませんでした。");
          return 0;
        }
      }
    }
  } catch (const std::exception& bad) {
    ShowFailure(DescribeSourceFailure(bad, (path / "").string(), kLoadDamagedSource), TransferText("読込先の伝票を読めないので、読み込みませんでした。"));
    return 0;
  }

  // Every loaded voucher obeys the books' rules of this folder's chart.
  const std::vector<TJournalBreach> breaches = TJournalRules::Of("AAA").Check(rows);
  if (!breaches.empty()) {
    LoadRefuse("帳簿の決まりに合わない仕訳があるため、読み込みませんでした。\n" +
               JournalBreachText(breaches, [&](std::size_t index, int column) {
                 // The message names the source's voucher number, because the new number in rows
                 // means nothing to the user. Columns count from 1, hence the -1, and column 1 is
                 // the voucher number itself.
                 return "読込先の伝票番号 " + std::to_string(source_numbers[index]) + " の " +
                        std::to_string(rows[index].Sub_No) + " 行目の" +
                        kJournalFieldNames[static_cast<std::size_t>(column - 1)] + "「" +
                        (column == 1 ? std::to_string(source_numbers[index]) : JournalFieldText(rows[index], column)) +
                        "」";
               }));
    return 0;
  }

  // The same lines already in this year's period: loaded before?
  if (!rows.empty()) {
    std::set<TLoadEntryKey> here;
    for (const VoucherLine& v : ReadJournalLines("AAA", "SELECT * FROM denpyou1 WHERE hizuke>=:PM1 and hizuke<=:PM2",
                                                 bind_period))
      here.insert(LoadEntryKey(v));
    int same = 0;
    // Counts loaded lines, not distinct entries: two identical loaded lines matching one line here
    // count as 2.
    for (const VoucherLine& v : rows) same += here.count(LoadEntryKey(v)) ? 1 : 0;
    if (same > 0 &&
        platform::MessageDlg(TransferText("指定した期間には、読み込む仕訳と同じ仕訳が既に " + std::to_string(same) +
                               " 件あります。読み込むと重複します。読み込みますか？"),
                             platform::TMsgDlgType::mtWarning, platform::mbYesNo) != platform::mrYes)
      return 0;
  }

  InJournalTransaction(*program_.DM().KuraDatabase1, [&] {
    kura::TKuraTable journal;
    PointTable(journal, "AAA", "denpyou1");
    journal.Open();
    // Built once after Open and used for every appended line.
    const TVoucherLineFields fields(journal);
    for (const VoucherLine& v : rows) {
      journal.Append();
      fields.Write(v);
      journal.Post();
    }
    journal.Close();
  });
  platform::ShowMessage(TransferText(std::to_string(rows.size()) +
                          "件の仕訳の読み込みが完了しました。\n二度読み込みをすると、重複読込になりますのでご注意ください。"));
  // Lines, not vouchers: two vouchers with three lines between them return 3.
  return static_cast<int>(rows.size());
}

}  // namespace app
