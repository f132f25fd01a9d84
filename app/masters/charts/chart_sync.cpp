#include "app/masters/charts/chart_sync.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "app/core/failure_message.h"
#include "app/masters/charts/chart_records.h"
#include "app/masters/charts/chart_sync_sql.h"
#include "app/masters/charts/chart_usage.h"
#include "app/core/text_helpers.h"
#include "app/program/department_names.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_database.h"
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

// The rows written in one transaction: the data folder syncs the disk at
// each commit, several times per table, so each step's rows go in one
// commit on any chart the program keeps (21 departments of a few thousand
// rows: a few megabytes held until the commit). Beyond that, a step
// commits every this many rows.
constexpr int kRowsPerTransaction = 100000;

// A failure while working on a table: told for the user, the table's name
// with the failure's own words behind 詳細.
struct EStepFailed {
  std::string table;
  TFailureMessage failure;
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
    throw EStepFailed{table, DescribeFailure(error)};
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

// The columns a sync copies from a master row into a department row, each
// field looked up once for the whole walk.
struct TCopiedField {
  platform::TField* from;
  platform::TField* to;
};

std::vector<TCopiedField> CopiedFields(kura::TKuraTable& from, kura::TKuraTable& to,
                                       const std::vector<const char*>& names) {
  std::vector<TCopiedField> fields;
  for (const char* name : names) {
    const std::string engine_name = EngineName(name);
    fields.push_back({from.FieldByName(engine_name), to.FieldByName(engine_name)});
  }
  return fields;
}

void CopyValues(const std::vector<TCopiedField>& fields) {
  for (const TCopiedField& field : fields) CopyFieldValue(*field.from, *field.to);
}

// True when the department row holds the master's value in every copied
// column already: writing it would change nothing, so it is left alone (on
// a close after a small edit of the chart almost every row is so).
bool HoldsMasterValues(const std::vector<TCopiedField>& fields) {
  for (const TCopiedField& field : fields) {
    if (field.from->DataType() != field.to->DataType() || field.from->Size() != field.to->Size()) return false;
    if (field.from->Value() != field.to->Value()) return false;
  }
  return true;
}

// Puts the department table on its row with `key` (read from the master).
// Both walk in key order, so the row after the current one is tried first
// and FindKey runs only when that is not the row: a row whose key fields
// hold exactly these values is the one FindKey finds.
bool SeekDeptRow(kura::TKuraTable& table, const std::vector<platform::TField*>& key_fields,
                 const std::vector<TVariant>& key) {
  bool exact = std::none_of(key.begin(), key.end(), [](const TVariant& value) { return value.IsNull(); });
  if (exact) {
    table.Next();
    for (std::size_t i = 0; exact && i < key.size(); ++i) exact = !table.Eof() && key_fields[i]->Value() == key[i];
    if (exact) return true;
  }
  return table.FindKey(key);
}

// Steps 2 and 4: the structure of every master row into each named
// department's rows, keyed by the department and `key_field`: the row is
// edited when found (and differs), else appended, and posted.
// The data folder forces every write to the disk: alone, each post would
// write and sync the table's files and its journal, which after a renaming
// of the whole chart is tens of thousands of syncs. In transactions the
// engine writes and syncs them once a batch.
void SyncRows(kura::TKuraDatabase& database, const char* master_name, const char* dept_name, const char* key_field,
              const std::vector<const char*>& copied, const std::vector<int>& depts, TChartSyncCounts& counts) {
  OnTable(dept_name, [&] {
    auto master = DataTable(master_name);
    auto dept_table = DataTable(dept_name);
    TClosingTables closing{master.get(), dept_table.get()};
    master->SetIndexFieldNames(key_field);
    master->Open();
    dept_table->Open();
    const std::vector<TCopiedField> fields = CopiedFields(*master, *dept_table, copied);
    platform::TField& master_key = *master->FieldByName(key_field);
    platform::TField& dept_id = *dept_table->FieldByName("B_ID");
    const std::vector<platform::TField*> dept_key{&dept_id, dept_table->FieldByName(key_field)};
    platform::ScopedProgress progress(Cp932String::FromUtf8("部門別科目を更新しています"), kDeptCount - 1);
    TBatchedWrites batch(database, kRowsPerTransaction);
    for (const int dept : depts) {
      for (master->First(); !master->Eof(); master->Next()) {
        if (SeekDeptRow(*dept_table, dept_key, {TVariant(dept), master_key.Value()})) {
          if (HoldsMasterValues(fields)) continue;
          batch.Step();
          dept_table->Edit();
        } else {
          batch.Step();
          dept_table->Append();
          dept_id.SetAsInteger(dept);
        }
        CopyValues(fields);
        dept_table->Post();
        ++counts.Posts;
      }
      progress.gauge().Step();
    }
    batch.Finish();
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
void SyncSubAccounts(kura::TKuraDatabase& database, const std::vector<int>& depts, TSubRule rule, bool dept_names_on,
                     TChartSyncCounts& counts) {
  OnTable("Mhojokamoku", [&] {
    auto master = DataTable("hojokamoku");
    auto dept_table = DataTable("Mhojokamoku");
    TClosingTables closing{master.get(), dept_table.get()};
    master->Open();
    dept_table->Open();
    platform::ScopedProgress progress(Cp932String::FromUtf8("部門別補助科目を更新しています"), kDeptCount - 1);
    const std::vector<TCopiedField> fields = CopiedFields(*master, *dept_table, {"kamoku_CD", "hojo_CD", "補助科目名"});
    platform::TField& master_account = *master->FieldByName("kamoku_CD");
    platform::TField& master_sub = *master->FieldByName("hojo_CD");
    platform::TField& dept_id = *dept_table->FieldByName("B_ID");
    platform::TField& dept_name = *dept_table->FieldByName(EngineName("補助科目名"));
    const std::vector<platform::TField*> dept_key{&dept_id, dept_table->FieldByName("kamoku_CD"),
                                                  dept_table->FieldByName("hojo_CD")};
    TBatchedWrites batch(database, kRowsPerTransaction);
    for (const int dept : depts) {
      for (master->First(); !master->Eof(); master->Next()) {
        if (SeekDeptRow(*dept_table, dept_key, {TVariant(dept), master_account.Value(), master_sub.Value()})) {
          const bool named = !dept_name.AsString().empty();
          const bool keep = rule == TSubRule::Gentle
                                ? named
                                : dept_names_on && named && master_sub.AsString().bytes() < kMasterNamedSubCodeFrom;
          if (keep || HoldsMasterValues(fields)) continue;
          batch.Step();
          dept_table->Edit();
        } else {
          batch.Step();
          dept_table->Append();
          dept_id.SetAsInteger(dept);
        }
        CopyValues(fields);
        dept_table->Post();
        ++counts.Posts;
      }
      progress.gauge().Step();
    }
    batch.Finish();
  });
}

// Steps 3, 4 and 6: the department rows without their master row go, in
// every department. The master is looked up by its primary key, which is
// the department table's `key_fields` (its key without `B_ID`). A walk with
// keyed lookups does what "Delete From <table> where <key> Not In (Select
// <key> from <master>)" does, without running the sub-select once per row;
// as there, a row whose key is empty goes. Each department repeats the
// master's keys, so the lookup's answer is kept per key (by its exact
// values).
void DeleteRowsWithoutMaster(kura::TKuraDatabase& database, const char* master_name, const char* dept_name,
                             const std::vector<const char*>& key_fields, TChartSyncCounts& counts) {
  OnTable(dept_name, [&] {
    auto master = DataTable(master_name);
    auto dept_table = DataTable(dept_name);
    TClosingTables closing{master.get(), dept_table.get()};
    master->Open();
    dept_table->Open();
    std::vector<platform::TField*> fields;
    for (const char* name : key_fields) fields.push_back(dept_table->FieldByName(name));
    std::unordered_map<std::string, bool> has_master;
    TBatchedWrites batch(database, kRowsPerTransaction);
    dept_table->First();
    std::string exact;
    while (!dept_table->Eof()) {
      exact.clear();
      for (platform::TField* field : fields) {
        if (field->IsNull()) {
          exact += '\1';
        } else {
          exact += '\2';
          exact += field->AsString().bytes();
          exact += '\0';
        }
      }
      auto known = has_master.find(exact);
      if (known == has_master.end()) {
        // The lookup's key only for a key not met yet.
        std::vector<TVariant> key;
        for (platform::TField* field : fields) key.push_back(field->Value());
        known = has_master.emplace(exact, master->FindKey(key)).first;
      }
      if (known->second) {
        dept_table->Next();
      } else {
        batch.Step();
        dept_table->Delete();  // stands on the next row afterwards
        ++counts.Deletes;
      }
    }
    batch.Finish();
  });
}

// The accounts (code and name) whose master sub-accounts step 7 would
// delete: missing, or not marked for sub-accounts.
std::map<std::string, Cp932String> UnmarkedAccountsWithSubAccounts() {
  std::map<std::string, Cp932String> unmarked;
  OnTable("hojokamoku", [&] {
    auto master = DataTable("hojokamoku");
    auto accounts = DataTable("kamoku");
    TClosingTables closing{master.get(), accounts.get()};
    master->Open();
    accounts->Open();
    for (master->First(); !master->Eof(); master->Next()) {
      const bool found = accounts->FindKey({master->FieldByName("kamoku_CD")->Value()});
      const bool marked =
          found && !accounts->FieldByName("FlgD")->IsNull() && accounts->FieldByName("FlgD")->AsInteger() == 1;
      if (marked) continue;
      unmarked[Text(*master, "kamoku_CD")] =
          found ? TrimSpaces(accounts->FieldByName(EngineName("科目名"))->AsString()) : Cp932String();
    }
  });
  return unmarked;
}

// Step 7. The sub-accounts of an account that lost its mark go, unless the
// books use them (voucher lines, opening balances): those stay, and the
// user is told by what, as the chart's 削除 tells, to set the mark again.
void DeleteUnmarkedSubAccounts() {
  const std::map<std::string, Cp932String> unmarked = UnmarkedAccountsWithSubAccounts();
  if (unmarked.empty()) return;
  std::vector<std::string> free;
  std::string told;
  OnTable("denpyou1", [&] {
    std::vector<Cp932String> dept_names;
    for (const auto& [code, name] : unmarked) {
      const std::vector<TChartUse> uses = SubAccountsUses(Cp932String(code));
      if (uses.empty()) {
        free.push_back(code);
        continue;
      }
      if (dept_names.empty()) {
        kura::TKuraTable bumon;
        PointTable(bumon, "AAA", "BUMON");
        dept_names = ReadDepartmentNames(bumon);
      }
      const Cp932String shown = name.empty() ? Cp932String(code) : name;
      const std::string lead = Cp932String::FromUtf8("「").bytes() + shown.bytes() +
                               Cp932String::FromUtf8("」の補助科目は次の部門で使われていますので、削除しませんでした。").bytes();
      told += (told.empty() ? "" : "\r\n") + InUseMessageLed(Cp932String(lead), uses, dept_names).bytes();
    }
  });
  OnTable("hojokamoku", [&] {
    if (free.size() == unmarked.size()) {
      Exec(chart_sync_sql::kDeleteUnmarkedSubAccounts);
      return;
    }
    kura::TKuraQuery query;
    query.SetSessionName("BBB");
    query.SetDatabaseName("AAA");
    query.SetSQL(chart_sync_sql::kDeleteAccountsSubAccounts);
    for (const std::string& code : free) {
      query.ParamByName("PM1").SetAsString(Cp932String(code));
      query.ExecSQL();
    }
  });
  if (!told.empty()) {
    told += "\r\n" + Cp932String::FromUtf8("補助科目を使う科目は、補助科目の欄を1に戻してください。").bytes();
    platform::MessageDlg(Cp932String(told), platform::TMsgDlgType::mtWarning, platform::mbOK);
  }
}

TChartSyncResult Failed(const EStepFailed& failure) {
  TFailureMessage told = failure.failure;
  told.Details = failure.table + ": " + (told.Details.empty() ? told.Cause : told.Details);
  ShowFailure(told, Cp932String::FromUtf8("部門別科目の更新を中断しました。次回の終了時にやり直します。"));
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
    kura::TKuraDatabase& database = *program_.DM().KuraDatabase1;
    SyncRows(database, "kamoku", "Mkamoku", "code", WithFlags({"code", "科目名"}), depts, counts_);
    DeleteRowsWithoutMaster(database, "kamoku", "Mkamoku", {"code"}, counts_);
    SyncRows(database, "kamoku2", "Mkamoku2", "SNo", WithFlags({"SNo", "code", "科目名"}), depts, counts_);
    DeleteRowsWithoutMaster(database, "kamoku2", "Mkamoku2", {"SNo"}, counts_);
    SyncSubAccounts(database, depts, TSubRule::Sync, options.DeptNamesOn, counts_);
    DeleteRowsWithoutMaster(database, "hojokamoku", "Mhojokamoku", {"kamoku_CD", "hojo_CD"}, counts_);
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
    SyncSubAccounts(*program_.DM().KuraDatabase1, NamedDepartments(), TSubRule::Gentle, true, counts_);
  } catch (const EStepFailed& failure) {
    return Failed(failure);
  }
  return TChartSyncResult::Done;
}

}  // namespace app
