/*
 * Repairs and compacts the listed tables of two folders, then renumbers one list and tells the
 * outcome. Work fills results_ with one entry a table, and the probe for tables held elsewhere,
 * the repairs and the closing message all walk it. One component serves each folder and is pointed
 * at table after table, so the probe must leave it closed and not exclusive. A failed repair is
 * recorded in its entry and does not stop the others.
 */
#include "app/upkeep/re_index.h"

#include <set>
#include <stdexcept>

#include "app/core/failure_message.h"
#include "app/tables/table_access.h"
#include "engine/foundation/engine_error.h"
#include "platform/data/field.h"
#include "platform/data/index_defs.h"
#include "platform/ui/message_box.h"

namespace app {

using platform::Cp932String;

const std::vector<const char*> kRepairDataTables = {"denpyou1",   "kamoku",     "Mkamoku",    "kamoku2",
                                                    "Mkamoku2",   "hojokamoku", "Mhojokamoku"};

const std::vector<const char*> kRepairWorkTables = {
    "Bumonbetu2.DAT", "Bumonbetu.DAT",   "denpyou1.DAT",    "DMem.DAT",  "DMemH.DAT",
    "Head.DAT",       "hojokamoku.DAT",  "kamoku2.DAT",     "kamoku.DAT", "kariiremeisai.DAT",
    "koteimeisai.DAT", "meisai.DAT",     "TEKIYOU.DAT",     "tukibetu.DAT", "WK05.DAT",
    "wkdenpyo.DAT",   "WKTBL0.DAT",      "WKTBL1.DAT",      "zaisan2A.DAT", "zaisan2B.DAT"};

namespace {

Cp932String RepairText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// The lowest and highest number a SMALLINT key can hold: the list's field.
constexpr int kListNumberMin = -32768;
constexpr int kListNumberMax = 32767;

// Another program has the table open (or is opening it).
bool HeldElsewhere(const kura::EKuraEngineError& error) {
  return error.ErrorCode == kura::KURA_LOCKED || error.ErrorCode == kura::KURA_LOCKTIMEOUT ||
         error.ErrorCode == kura::KURA_NEEDEXCLACCESS || error.ErrorCode == kura::KURA_OSEACCES;
}

// `count` numbers that none of `taken` is and that lie outside 1 to
// `count`, negatives first.
std::vector<int> FreeNumbers(const std::set<int>& taken, int count) {
  std::vector<int> free;
  // For {3, 7, 20} and count 3 this gives -1, -2, -3; for {-32768, -1, 32767} it skips -1 and
  // gives -2, -3, -4.
  for (int v = -1; static_cast<int>(free.size()) < count && v >= kListNumberMin; --v)
    if (!taken.count(v)) free.push_back(v);
  // Reached with work to do only when the negatives do not suffice. It starts past `count` because
  // 1 to `count` are the final numbers: a row parked on one would block the row that is to get it.
  for (int v = count + 1; static_cast<int>(free.size()) < count && v <= kListNumberMax; ++v)
    if (!taken.count(v)) free.push_back(v);
  if (static_cast<int>(free.size()) < count) throw std::runtime_error("the list is too long to be numbered");
  return free;
}

void SetListNumber(kura::TKuraTable& table, const std::string& field, const platform::TVariant& key, int number) {
  if (!table.FindKey({key})) throw std::runtime_error("a row of the list went missing while it was numbered");
  table.Edit();
  table.FieldByName(field)->SetAsInteger(number);
  table.Post();
}

}  // namespace

// The keys are gathered before the first change, since changing a key moves its row and would
// upset the walk. The first pass moves the rows out of the way and the second gives the final
// numbers: 3, 7, 20 become -1, -2, -3 and then 1, 2, 3. A single pass could meet a number still in
// use: with -5, 0, 2, 3 the second row would want 2, which the third still holds.
void RenumberList(kura::TKuraTable& table, const std::string& field) {
  table.SetIndexName("");
  table.Open();
  try {
    std::vector<platform::TVariant> keys;
    std::set<int> taken;
    for (table.First(); !table.Eof(); table.Next()) {
      platform::TField* number = table.FieldByName(field);
      keys.push_back(number->Value());
      // A null number blocks none of the free ones, but its row is counted and moved like the
      // rest.
      if (!number->IsNull()) taken.insert(number->AsInteger());
    }
    const int count = static_cast<int>(keys.size());
    const std::vector<int> moved = FreeNumbers(taken, count);
    for (int i = 0; i < count; ++i) SetListNumber(table, field, keys[i], moved[i]);
    for (int i = 0; i < count; ++i) SetListNumber(table, field, platform::TVariant(moved[i]), i + 1);
  } catch (...) {
    if (table.State() == platform::dsEdit) table.Cancel();
    table.Close();
    throw;
  }
  table.Close();
}

TReIndex::TReIndex() {
  PointTable(data_table_, "AAA", "");
  PointTable(work_table_, "WWW", "");
}

// Opens each present table exclusively for a moment. The names come from results_, which must be
// filled first, and the first table found held ends the search.
bool TReIndex::AnyTableHeldElsewhere() {
  for (TRepairedTable& result : results_) {
    kura::TKuraTable& table = result.Database == "AAA" ? data_table_ : work_table_;
    table.SetTableName(result.Table);
    if (!table.Exists()) continue;
    table.SetExclusive(true);
    try {
      table.Open();
      table.Close();
    } catch (const kura::EKuraEngineError& error) {
      table.Close();
      if (HeldElsewhere(error)) {
        table.SetExclusive(false);
        return true;
      }
      // A table too damaged to open is the repair's to mend.
    }
    // Shared mode is set again on both ways out, since the same component goes on to other tables
    // and to the repair.
    table.SetExclusive(false);
  }
  return false;
}

void TReIndex::RepairOne(kura::TKuraTable& table, TRepairedTable& result) {
  table.SetTableName(result.Table);
  try {
    if (!table.Exists()) {
      result.Status = TRepairStatus::Missing;
      return;
    }
    const bool sound = table.RepairTable(true);
    // The compaction runs whatever the repair found, and if it raises, the table counts as Failed
    // even though the repair went through.
    table.OptimizeTable("", true);
    result.Status = sound ? TRepairStatus::Sound : TRepairStatus::Repaired;
  } catch (const std::exception& error) {
    result.Status = TRepairStatus::Failed;
    result.Error = error.what();
    result.Cause = RepairFailureCause(error);
  }
}

void TReIndex::Work() {
  refused_ = false;
  results_.clear();
  for (const char* name : kRepairDataTables) results_.push_back({"AAA", name, TRepairStatus::Missing, {}, {}});
  for (const char* name : kRepairWorkTables) results_.push_back({"WWW", name, TRepairStatus::Missing, {}, {}});
  if (AnyTableHeldElsewhere()) {
    refused_ = true;
    results_.clear();
    platform::ShowMessage(RepairText("他のユーザーが編集中なので実行できません。"));
    return;
  }

  for (TRepairedTable& result : results_) {
    if (result.Database != "AAA") continue;
    RepairOne(data_table_, result);
  }
  try {
    data_table_.SetTableName("Mkamoku");
    data_table_.AddIndex("", "B_ID;code", platform::ixPrimary);
  } catch (const std::exception&) {
    // The key is there already (the usual case) or the table is missing,
    // which its repair above has told.
  }
  for (TRepairedTable& result : results_) {
    if (result.Database != "WWW") continue;
    RepairOne(work_table_, result);
  }

  work_table_.SetTableName("WKTBL0.DAT");
  // Comes after the repairs, as it needs a list that can be opened. An error here leaves Work
  // before ShowOutcome, so no closing message appears.
  RenumberList(work_table_, "RenNo");
  ShowOutcome();
}

void TReIndex::ShowOutcome() const {
  std::string failed;
  std::string details;
  for (const TRepairedTable& result : results_) {
    if (result.Status != TRepairStatus::Failed) continue;
    const char* folder = result.Database == "AAA" ? "データフォルダの " : "作業フォルダの ";
    // `failed` gathers CP932 bytes, so the UTF-8 pieces are converted before they are joined. Each
    // table gives two lines, its name and its indented cause.
    failed += RepairText(folder).bytes() + result.Table + "\r" + RepairText("　").bytes() +
              Cp932String::FromUtf8(result.Cause).bytes() + "\r";
    details += result.Table + ": " + result.Error + "\n";
  }
  if (failed.empty()) {
    platform::ShowMessage(RepairText("データ修復及びインデックスの再構築が終わりました。"));
    return;
  }
  platform::MessageRequest request;
  request.Type = platform::TMsgDlgType::mtWarning;
  request.Text = Cp932String(RepairText("次のテーブルは修復できませんでした。\r").bytes() + failed);
  request.Details = FailureDetails({{}, details});
  platform::ShowMessageBox(request);
}

std::string RepairFailureCause(const std::exception& error) {
  constexpr char kFromBackup[] = "修復では直せませんので、障害が起きる前に取ったバックアップのデータで戻してください。";
  if (const auto* engine = dynamic_cast<const kura::EKuraEngineError*>(&error)) {
    // Only codes of a damaged file are answered here, with the advice to restore a backup; other
    // codes, and errors that are not the engine's, go to DescribeFailure.
    switch (engine->ErrorCode) {
      case kura::KURA_OLDVERSION:
        return std::string("ファイルの形式（版）を示す部分が壊れています。") + kFromBackup;
      case kura::KURA_HEADERCORRUPT:
        return std::string("ファイルの先頭（見出し）の部分が壊れています。") + kFromBackup;
      case kura::KURA_READERR:
        return std::string("ファイルが短すぎるか壊れていて、表として読み取れません。") + kFromBackup;
      case kura::KURA_FILECORRUPT:
      case kura::KURA_MEMOCORRUPT:
      case kura::KURA_INDEXCORRUPT:
        return std::string("ファイルの中身が壊れています。") + kFromBackup;
      default:
        break;
    }
  }
  return DescribeFailure(error).Cause;
}

}  // namespace app
