#include "app/masters/charts/chart_sync.h"

#include <exception>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "app/masters/charts/chart_records.h"
#include "app/masters/charts/chart_sync_sql.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_gauge.h"

namespace app {

namespace {

using platform::Cp932String;
using platform::TVariant;

// The structure columns the sync copies besides the key: the name and the
// flags FlgA to FlgI.
constexpr const char* kCopiedFlags[] = {"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH", "FlgI"};

// An engine error while working on a table, told with the table's name.
struct EStepFailed {
  std::string table;
  std::string message;
};

std::unique_ptr<kura::TKuraTable> DataTable(const char* name) {
  auto table = std::make_unique<kura::TKuraTable>();
  PointTable(*table, "AAA", EngineName(name));
  return table;
}

// Runs `work` and turns any error into EStepFailed naming `table`.
template <class Work>
void OnTable(const char* table, Work work) {
  try {
    work();
  } catch (const EStepFailed&) {
    throw;
  } catch (const std::exception& error) {
    throw EStepFailed{table, error.what()};
  }
}

void Exec(const char* sql) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL(Cp932String::FromUtf8(sql).bytes());
  query.ExecSQL();
}

std::string Text(kura::TKuraTable& table, const char* field) {
  return table.FieldByName(EngineName(field))->AsString().bytes();
}

void CopyField(kura::TKuraTable& from, kura::TKuraTable& to, const char* field) {
  const std::string name = EngineName(field);
  CopyFieldValue(*from.FieldByName(name), *to.FieldByName(name));
}

// Edits the row at `key` or appends one, lets `fill` write it, posts.
template <class Fill>
void Upsert(kura::TKuraTable& table, const std::vector<TVariant>& key, TChartSyncCounts& counts, Fill fill) {
  if (table.FindKey(key)) table.Edit();
  else table.Append();
  fill();
  table.Post();
  ++counts.Posts;
}

// Steps 2 and 4: the structure of every master row into each named
// department's rows, keyed by the department and `key_field`.
void SyncRows(const char* master_name, const char* dept_name, const char* key_field,
              const std::vector<const char*>& copied, const std::vector<int>& depts, TChartSyncCounts& counts) {
  OnTable(dept_name, [&] {
    auto master = DataTable(master_name);
    auto dept_table = DataTable(dept_name);
    TClosingTables closing{master.get(), dept_table.get()};
    master->SetIndexFieldNames(key_field);
    master->Open();
    dept_table->Open();
    platform::ScopedProgress progress(Cp932String::FromUtf8("部門別科目を更新しています"), kDeptCount - 1);
    for (const int dept : depts) {
      for (master->First(); !master->Eof(); master->Next()) {
        const std::vector<TVariant> key{TVariant(dept), master->FieldByName(key_field)->Value()};
        Upsert(*dept_table, key, counts, [&] {
          dept_table->FieldByName("B_ID")->SetAsInteger(dept);
          for (const char* field : copied) CopyField(*master, *dept_table, field);
        });
      }
      progress.gauge().Step();
    }
  });
}

std::vector<const char*> WithFlags(std::initializer_list<const char*> first) {
  std::vector<const char*> fields(first);
  for (const char* flag : kCopiedFlags) fields.push_back(flag);
  return fields;
}

enum class TSubRule { Sync, Gentle };

// Step 5 and the gentle refresh: the master sub-accounts into each named
// department.
void SyncSubAccounts(const std::vector<int>& depts, TSubRule rule, bool dept_names_on, TChartSyncCounts& counts) {
  OnTable("Mhojokamoku", [&] {
    auto master = DataTable("hojokamoku");
    auto dept_table = DataTable("Mhojokamoku");
    TClosingTables closing{master.get(), dept_table.get()};
    master->Open();
    dept_table->Open();
    platform::ScopedProgress progress(Cp932String::FromUtf8("部門別補助科目を更新しています"), kDeptCount - 1);
    const std::string name_field = EngineName("補助科目名");
    for (const int dept : depts) {
      for (master->First(); !master->Eof(); master->Next()) {
        const std::string sub_code = Text(*master, "hojo_CD");
        const std::vector<TVariant> key{TVariant(dept), master->FieldByName("kamoku_CD")->Value(),
                                        master->FieldByName("hojo_CD")->Value()};
        const bool found = dept_table->FindKey(key);
        if (found) {
          const bool named = !dept_table->FieldByName(name_field)->AsString().empty();
          const bool keep = rule == TSubRule::Gentle ? named
                                                     : dept_names_on && named && sub_code < kMasterNamedSubCodeFrom;
          if (keep) continue;
          dept_table->Edit();
        } else {
          dept_table->Append();
          dept_table->FieldByName("B_ID")->SetAsInteger(dept);
        }
        for (const char* field : {"kamoku_CD", "hojo_CD", "補助科目名"}) CopyField(*master, *dept_table, field);
        dept_table->Post();
        ++counts.Posts;
      }
      progress.gauge().Step();
    }
  });
}

// Step 6: department sub-accounts without their master go, in every
// department.
void DeleteOrphanSubAccounts(TChartSyncCounts& counts) {
  OnTable("Mhojokamoku", [&] {
    auto master = DataTable("hojokamoku");
    auto dept_table = DataTable("Mhojokamoku");
    TClosingTables closing{master.get(), dept_table.get()};
    master->Open();
    dept_table->Open();
    dept_table->First();
    while (!dept_table->Eof()) {
      const std::vector<TVariant> key{dept_table->FieldByName("kamoku_CD")->Value(),
                                      dept_table->FieldByName("hojo_CD")->Value()};
      if (master->FindKey(key)) {
        dept_table->Next();
      } else {
        dept_table->Delete();  // stands on the next row afterwards
        ++counts.Deletes;
      }
    }
  });
}

struct TDoomedSub {
  std::string account, sub;
};

// The master sub-accounts step 7 would delete, and the accounts (code and
// name) of those that hold a balance or a voucher line.
std::pair<std::vector<TDoomedSub>, std::map<std::string, std::string>> DoomedSubAccounts() {
  std::vector<TDoomedSub> doomed;
  std::map<std::string, std::string> guarded_accounts;
  OnTable("hojokamoku", [&] {
    auto master = DataTable("hojokamoku");
    auto accounts = DataTable("kamoku");
    TClosingTables closing{master.get(), accounts.get()};
    master->Open();
    accounts->Open();
    for (master->First(); !master->Eof(); master->Next()) {
      const bool marked = accounts->FindKey({master->FieldByName("kamoku_CD")->Value()}) &&
                          !accounts->FieldByName("FlgD")->IsNull() && accounts->FieldByName("FlgD")->AsInteger() == 1;
      if (!marked) doomed.push_back({Text(*master, "kamoku_CD"), Text(*master, "hojo_CD")});
    }
  });
  if (doomed.empty()) return {doomed, guarded_accounts};
  OnTable("Mhojokamoku", [&] {
    auto dept_table = DataTable("Mhojokamoku");
    auto accounts = DataTable("kamoku");
    TClosingTables closing{dept_table.get(), accounts.get()};
    dept_table->Open();
    accounts->Open();
    kura::TKuraQuery uses;
    uses.SetSessionName("BBB");
    uses.SetDatabaseName("AAA");
    uses.SetSQL(chart_sync_sql::kCountVoucherUses);
    const std::string opening = EngineName("期首繰越");
    for (const TDoomedSub& sub : doomed) {
      bool guarded = false;
      for (int dept = 0; dept <= TProgram::MaxDeptCount && !guarded; ++dept) {
        if (!dept_table->FindKey({TVariant(dept), TVariant(Cp932String(sub.account)), TVariant(Cp932String(sub.sub))}))
          continue;
        const platform::TField& field = *dept_table->FieldByName(opening);
        guarded = !field.IsNull() && field.AsString().bytes() != "0";
      }
      if (!guarded) {
        uses.Close();
        uses.ParamByName("PM1").SetAsString(Cp932String(sub.account));
        uses.ParamByName("PM2").SetAsString(Cp932String(sub.sub));
        uses.ParamByName("PM3").SetAsString(Cp932String(sub.account));
        uses.ParamByName("PM4").SetAsString(Cp932String(sub.sub));
        uses.Open();
        guarded = uses.FieldByName("N")->AsInteger() > 0;
        uses.Close();
      }
      if (!guarded) continue;
      std::string name;
      if (accounts->FindKey({TVariant(Cp932String(sub.account))}))
        name = accounts->FieldByName(EngineName("科目名"))->AsString().bytes();
      guarded_accounts[sub.account] = name;
    }
  });
  return {doomed, guarded_accounts};
}

Cp932String GuardQuestion(const std::map<std::string, std::string>& accounts) {
  std::string text = Cp932String::FromUtf8("補助科目を使わない設定にした次の科目の補助科目に、期首残高または仕訳があります。").bytes();
  text += "\r\n";
  for (const auto& [code, name] : accounts) text += code + " " + name + "\r\n";
  text += Cp932String::FromUtf8("これらの補助科目を削除してもよいですか？（いいえ：次回まで残します）").bytes();
  return Cp932String(text);
}

// Step 7.
void DeleteUnmarkedSubAccounts() {
  const auto [doomed, guarded] = DoomedSubAccounts();
  if (doomed.empty()) return;
  if (!guarded.empty() &&
      platform::MessageDlg(GuardQuestion(guarded), platform::TMsgDlgType::mtConfirmation, platform::mbYesNo) !=
          platform::mrYes)
    return;
  OnTable("hojokamoku", [] { Exec(chart_sync_sql::kDeleteUnmarkedSubAccounts); });
}

// The engine's messages are UTF-8; one that is not is shown as it came.
Cp932String EngineMessage(const std::string& message) {
  try {
    return Cp932String::FromUtf8(message);
  } catch (const std::exception&) {
    return Cp932String(message);
  }
}

TChartSyncResult Failed(const EStepFailed& failure) {
  std::string text = Cp932String::FromUtf8("部門別科目の更新を中断しました。次回の終了時にやり直します。").bytes();
  text += "\r\n" + failure.table + ": " + EngineMessage(failure.message).bytes();
  platform::MessageDlg(Cp932String(text), platform::TMsgDlgType::mtError, platform::mbOK);
  return TChartSyncResult::Failed;
}

}  // namespace

std::vector<int> NamedDepartments() {
  std::vector<int> depts;
  OnTable("BUMON", [&] {
    auto bumon = DataTable("BUMON");
    TClosingTables closing{bumon.get()};
    bumon->Open();
    std::set<int> named;
    for (bumon->First(); !bumon->Eof(); bumon->Next()) {
      const platform::TField& code = *bumon->FieldByName("code");
      if (code.IsNull()) continue;
      const int dept = code.AsInteger();
      if (dept < 0 || dept > TProgram::MaxDeptCount) continue;
      if (!bumon->FieldByName("Bumonmei")->AsString().empty()) named.insert(dept);
    }
    depts.assign(named.begin(), named.end());
  });
  return depts;
}

TChartSyncResult ChartSync::Run(const TChartSyncOptions& options) {
  if (options.TemplateMode) return TChartSyncResult::Skipped;
  try {
    const std::vector<int> depts = NamedDepartments();
    SyncRows("kamoku", "Mkamoku", "code", WithFlags({"code", "科目名"}), depts, counts_);
    OnTable("Mkamoku", [] { Exec(chart_sync_sql::kDeleteGoneAccounts); });
    SyncRows("kamoku2", "Mkamoku2", "SNo", WithFlags({"SNo", "code", "科目名"}), depts, counts_);
    OnTable("Mkamoku2", [] { Exec(chart_sync_sql::kDeleteGoneFundLines); });
    SyncSubAccounts(depts, TSubRule::Sync, options.DeptNamesOn, counts_);
    DeleteOrphanSubAccounts(counts_);
    DeleteUnmarkedSubAccounts();
    const int selected = program_.Department().DeptIndex;
    OnTable("kamoku", [&] { program_.DM().LoadDeptChart(selected >= 0 ? selected : 1); });
  } catch (const EStepFailed& failure) {
    return Failed(failure);
  }
  return TChartSyncResult::Done;
}

TChartSyncResult ChartSync::GentleRefresh() {
  try {
    SyncSubAccounts(NamedDepartments(), TSubRule::Gentle, true, counts_);
  } catch (const EStepFailed& failure) {
    return Failed(failure);
  }
  return TChartSyncResult::Done;
}

}  // namespace app
