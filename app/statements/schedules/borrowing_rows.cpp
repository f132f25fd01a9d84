/*
 * Rebuilds the stored borrowing rows in place from the work folder's accounts and journal. A build
 * first makes sure the table has the current layout, then writes balances by key, removes lenders
 * that have gone, and finally sums the journal into the movement fields of the rows that are left.
 * Rows are edited rather than recreated, which is how the user's three texts survive. The steps
 * share one open table and hand on two things: the list of accounts, which tells where transfers
 * go, and the set of kept rows, which must get no movements.
 */
#include "app/statements/schedules/borrowing_rows.h"

#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "app/core/amount_sum.h"
#include "app/core/table_copy.h"
#include "app/core/text_helpers.h"
#include "app/program/data_module.h"
#include "app/statements/schedules/borrowing_schedule_sql.h"
#include "app/tables/layout_tables.h"
#include "app/tables/statement_layouts.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"
#include "platform/ui/message_box.h"

namespace app {

namespace {

using platform::TCurrency;
using platform::TField;
using platform::TVariant;

std::string BorrowingName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// The name is a parameter because the same layout is created both under the final name and under
// the temporary name of a move.
void CreateBorrowingTable(const std::string& table) {
  kura::TKuraQuery create;
  create.SetSessionName("BBB");
  create.SetDatabaseName("AAA");
  create.SetSQL(CreateTableScript(BorrowingScheduleLayout(table)).bytes());
  create.ExecSQL();
}

bool LayoutIsOld() {
  // A field missing, or a text of another size.
  for (const TColumn& column : BorrowingScheduleLayout(kBorrowingTable).Columns) {
    // A negative size means that the field is missing. Sizes are compared only where the layout
    // gives one: a `tekiyou1` stored with 10 against 20 makes the table old. Further fields in the
    // stored table are not noticed.
    const int stored = FieldSizeOf("AAA", kBorrowingTable, column.Name);
    if (stored < 0 || (column.Size > 0 && stored != column.Size)) return true;
  }
  return false;
}

// Empty and 0 are kept apart here and in `SetBorrowingAmount`, so that an amount nobody entered is
// not stored as 0.
std::optional<TCurrency> BorrowingAmount(const TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsCurrency();
}

void SetBorrowingAmount(TField& field, const std::optional<TCurrency>& value) {
  if (value)
    field.SetAsCurrency(*value);
  else
    field.Clear();
}

int BorrowingFlag(const TField* field) { return field == nullptr || field->IsNull() ? 0 : static_cast<int>(field->AsInteger()); }

Cp932String BorrowingText(const TField* field) { return field == nullptr ? Cp932String() : field->AsString(); }

bool FindBorrowingRow(kura::TKuraTable& table, const Cp932String& code, const Cp932String& sub) {
  // The values must come in the order of the key, account first. When found, the table stands on
  // that row, which the callers then edit or delete.
  return table.FindKey({TVariant(code), TVariant(sub)});
}

// Leaves the table in edit or insert state, so the caller has to post. Fields the caller does not
// set keep their values in a row that was found, among them the user's texts.
void FindOrAppend(kura::TKuraTable& table, const Cp932String& code, const Cp932String& sub) {
  if (FindBorrowingRow(table, code, sub)) {
    table.Edit();
  } else {
    table.Append();
  }
  table.FieldByName("kamoku_CD")->SetAsString(code);
  table.FieldByName("hojo_CD")->SetAsString(sub);
}

// Last run's movements must not outlive the balances they belonged to; `AddMovements` fills in the
// new ones later.
void EmptyMovements(kura::TKuraTable& table) {
  for (const char* field : {"Lkin", "Rkin", "Lkin2", "Rkin2"}) table.FieldByName(field)->Clear();
}

struct TBorrowingAccount {
  Cp932String code;
  int FlgH = 0;
};

// A field that no line reached stays empty, so that a row without
// transfers prints nothing on its transfer lines.
struct TMovements {
  std::optional<TCurrency> Lkin, Lkin2, Rkin, Rkin2;
};

// The first amount turns an empty sum into a number, even when that amount is 0.
void AddTo(std::optional<TCurrency>& sum, TCurrency amount) { sum = sum.value_or(0) + amount; }

// An account's amount less what its lenders hold; empty stays empty when no
// lender holds anything.
std::optional<TCurrency> Without(const std::optional<TCurrency>& account, TCurrency lenders) {
  if (!account && lenders == 0) return std::nullopt;
  // An account of 300,000 whose lenders hold 100,000 keeps 200,000; an empty account whose lenders
  // hold 50,000 gives −50,000.
  return CurrencyDifference(account.value_or(0), lenders);
}

}  // namespace

TBorrowingScope ReadBorrowingScope(TProgram& program) {
  TBorrowingScope scope;
  scope.modes = program.VoucherModes();
  kura::TKuraTable& head = *program.DM().head;
  // The header table belongs to the program's data module, so it is opened only when closed and
  // left open or closed as it was found. Its cursor does move to the first row.
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  if (!head.IsEmpty()) {
    // A missing or empty date leaves 0 in the scope. With both dates at 0, only a line of day 0
    // would lie in the period.
    if (const TField* start = head.FindField(BorrowingName("自期日")); start && !start->IsNull())
      scope.start = start->AsDateTime();
    if (const TField* end = head.FindField(BorrowingName("至期日")); end && !end->IsNull())
      scope.end = end->AsDateTime();
  }
  if (!was_open) head.Close();
  return scope;
}

namespace {

// Writes the account rows and the lender rows of every borrowing account;
// returns the accounts in code order.
std::vector<TBorrowingAccount> WriteBalanceRows(kura::TKuraTable& table) {
  std::vector<TBorrowingAccount> accounts;
  kura::TKuraTable kamoku;
  PointTable(kamoku, "WWW", "kamoku");
  // This index gives the code order in which the accounts are returned.
  kamoku.SetIndexFieldNames("code");
  kamoku.SetFilterText(Cp932String(kBorrowingAccountsFilter));
  kamoku.SetFiltered(true);
  kamoku.Open();
  const std::string name = BorrowingName("科目名"), before = BorrowingName("前残高"),
                    closing = BorrowingName("残高合計"), sub_name = BorrowingName("補助科目名");
  kura::TKuraQuery subs;
  subs.SetSessionName("BBB");
  subs.SetDatabaseName("WWW");
  subs.SetSQL(kBorrowingSubAccountsSql);
  for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) {
    TBorrowingAccount account{kamoku.FieldByName("code")->AsString(), BorrowingFlag(kamoku.FindField("FlgH"))};
    accounts.push_back(account);
    // Summed anew for each account, over its lenders only; the transfer account's own row below is
    // reduced by them.
    TCurrency lenders_before = 0, lenders_closing = 0;
    // One query serves all accounts: it is closed, given the next code and opened again.
    subs.Close();
    subs.ParamByName("PM1").SetAsString(account.code);
    subs.Open();
    for (subs.First(); !subs.Eof(); subs.Next()) {
      FindOrAppend(table, account.code, subs.FieldByName("hojo_CD")->AsString());
      // `FlgD` 1 is set on lender rows; the account row below takes its flags from the account
      // instead.
      table.FieldByName("FlgD")->SetAsInteger(1);
      // Two full-width blanks indent the lender under its account. `WriteBorrowingPrintRows`
      // strips them again for the print.
      table.FieldByName("kamoku")->SetAsString(
          Cp932String(Cp932String::FromUtf8("　　").bytes() + BorrowingText(subs.FindField(sub_name)).bytes()));
      const std::optional<TCurrency> lender_before = BorrowingAmount(subs.FindField(before));
      const std::optional<TCurrency> lender_closing = BorrowingAmount(subs.FindField(closing));
      SetBorrowingAmount(*table.FieldByName("kisyukin"), lender_before);
      SetBorrowingAmount(*table.FieldByName("zankin"), lender_closing);
      lenders_before = CurrencySum(lenders_before, lender_before.value_or(0));
      lenders_closing = CurrencySum(lenders_closing, lender_closing.value_or(0));
      EmptyMovements(table);
      table.Post();
    }
    subs.Close();
    // The account row of the transfer account prints beside its lenders'
    // rows and is summed with them: it keeps only what no lender holds.
    if (account.FlgH == 221) {
      // "999" is also the sub-account that `AddMovements` gives to lines without one, so such
      // lines on this account land on this row. The two must stay the same.
      FindOrAppend(table, account.code, Cp932String("999"));
      for (const char* flag : {"FlgA", "FlgB", "FlgC", "FlgD", "FlgE", "FlgF", "FlgG", "FlgH"}) {
        const TField* from = kamoku.FindField(flag);
        TField* to = table.FieldByName(flag);
        if (from == nullptr || from->IsNull())
          to->Clear();
        else
          to->SetAsInteger(from->AsInteger());
      }
      table.FieldByName("kamoku")->SetAsString(RemoveSpaces(BorrowingText(kamoku.FindField(name))));
      EmptyMovements(table);
      SetBorrowingAmount(*table.FieldByName("kisyukin"),
                         Without(BorrowingAmount(kamoku.FindField(before)), lenders_before));
      SetBorrowingAmount(*table.FieldByName("zankin"),
                         Without(BorrowingAmount(kamoku.FindField(closing)), lenders_closing));
      table.FieldByName("ruikeikubun")->SetAsInteger(0);
      table.FieldByName("ruikei")->SetAsCurrency(0);
      table.Post();
    }
  }
  kamoku.Close();
  return accounts;
}

// Texts of blanks only do not count as the user's, so such a row goes without a question.
bool HasUserText(const platform::TDataSet& rows) {
  for (const char* field : {"tekiyou1", "tekiyou2", "tekiyou3"})
    if (!TrimSpaces(BorrowingText(rows.FindField(field))).bytes().empty()) return true;
  return false;
}

// Deletes the rows of lenders that left the data folder's sub-account
// master; rows with the user's text only after the user agrees.
std::vector<std::string> DeleteVanishedLenders(kura::TKuraTable& table,
                                               std::set<std::pair<std::string, std::string>>& kept) {
  // The keys are collected first and the query is closed before anything is deleted, so the table
  // does not change under the open result.
  std::vector<std::pair<Cp932String, Cp932String>> plain, with_text;
  std::vector<std::string> names;
  {
    kura::TKuraQuery vanished;
    vanished.SetSessionName("BBB");
    vanished.SetDatabaseName("AAA");
    vanished.SetSQL(kVanishedLendersSql);
    vanished.Open();
    for (vanished.First(); !vanished.Eof(); vanished.Next()) {
      std::pair<Cp932String, Cp932String> key{vanished.FieldByName("kamoku_CD")->AsString(),
                                             vanished.FieldByName("hojo_CD")->AsString()};
      if (HasUserText(vanished)) {
        // The name is built before the key is moved into `with_text` below; the other way round
        // the key would already be emptied.
        names.push_back(key.first.ToUtf8() + "-" + key.second.ToUtf8() + " " +
                        TrimSpaces(vanished.FieldByName("kamoku")->AsString()).ToUtf8());
        with_text.push_back(std::move(key));
      } else {
        plain.push_back(std::move(key));
      }
    }
    vanished.Close();
  }
  bool delete_text = false;
  if (!with_text.empty()) {
    std::string question = "補助科目から削除された借入先の行を削除します。\n";
    for (const std::string& name : names) question += name + "\n";
    question += "これらの行の利率・返済期限・摘要名も削除されます。よろしいですか？";
    // One question covers all the rows named. Any answer but Yes, closing the box included, keeps
    // them all.
    delete_text = platform::MessageDlg(Cp932String::FromUtf8(question), platform::TMsgDlgType::mtConfirmation,
                                       platform::mbYesNo) == platform::mrYes;
  }
  if (delete_text) {
    // After Yes these rows are deleted like the plain ones, and the emptied `names` tells the
    // caller that nothing was kept.
    plain.insert(plain.end(), with_text.begin(), with_text.end());
    with_text.clear();
    names.clear();
  }
  for (const auto& [code, sub] : plain)
    if (FindBorrowingRow(table, code, sub)) table.Delete();
  // Kept with the user's text: without amounts (and without movements
  // later) they leave the print.
  for (const auto& [code, sub] : with_text) {
    // Entered even if the row is not found below: `AddMovements` skips every key in this set, so
    // the amounts cleared here stay empty.
    kept.emplace(code.bytes(), sub.bytes());
    if (!FindBorrowingRow(table, code, sub)) continue;
    table.Edit();
    for (const char* field : {"kisyukin", "zankin"}) table.FieldByName(field)->Clear();
    EmptyMovements(table);
    table.Post();
  }
  return names;
}

void AddMovements(kura::TKuraTable& table, const std::vector<TBorrowingAccount>& accounts,
                  const TBorrowingScope& scope, const std::set<std::pair<std::string, std::string>>& kept) {
  std::set<std::string> transfer_accounts;
  for (const TBorrowingAccount& account : accounts)
    if (account.FlgH == 221) transfer_accounts.insert(account.code.bytes());

  // Every row's movements are summed anew.
  std::map<std::pair<std::string, std::string>, TMovements> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    std::pair<std::string, std::string> key{table.FieldByName("kamoku_CD")->AsString().bytes(),
                                            table.FieldByName("hojo_CD")->AsString().bytes()};
    // `operator[]` enters the row with empty sums. From here on the map is the list of rows that
    // may receive movements; a journal line whose key is not in it is passed over.
    if (kept.count(key) == 0) rows[key];
  }

  kura::TKuraTable journal;
  PointTable(journal, "WWW", "denpyou1");
  journal.Open();
  // The field pointers are fetched once and read the current line as the loop moves on. The two
  // marks may be missing from the journal and then count as 0.
  const TField* hizuke = journal.FieldByName("hizuke");
  const TField* lcode = journal.FieldByName("Lcode");
  const TField* rcode = journal.FieldByName("Rcode");
  const TField* lhcode = journal.FieldByName("LHcode");
  const TField* rhcode = journal.FieldByName("RHcode");
  const TField* lkingaku = journal.FieldByName("Lkingaku");
  const TField* rkingaku = journal.FieldByName("Rkingaku");
  const TField* flg_u = journal.FindField("FlgU");
  const TField* flg_v = journal.FindField("FlgV");
  for (journal.First(); !journal.Eof(); journal.Next()) {
    if (hizuke->IsNull() || !BorrowingLineCounts(hizuke->AsDateTime(), BorrowingFlag(flg_u), BorrowingFlag(flg_v), scope)) continue;
    const std::string credit = rcode->AsString().bytes();
    // The credit account decides for both sides of the line. A line of 200,000 from lender
    // 21000-201 on the debit side to 22010 on the credit side adds 200,000 to the lender's `Lkin2`
    // and to the `Rkin2` of 22010-999.
    const bool to_transfer_account = transfer_accounts.count(credit) != 0;
    auto sub_of = [](const TField* field) {
      const std::string sub = field->AsString().bytes();
      // Accounts other than the transfer account get no "999" row from `WriteBalanceRows`, so a
      // line on them without a lender normally finds nothing.
      return sub.empty() ? std::string("999") : sub;
    };
    // The two sides are looked up independently: a line can reach two rows, one or none.
    if (auto row = rows.find({lcode->AsString().bytes(), sub_of(lhcode)}); row != rows.end()) {
      const TCurrency amount = BorrowingAmount(lkingaku).value_or(0);
      AddTo(to_transfer_account ? row->second.Lkin2 : row->second.Lkin, amount);
    }
    if (auto row = rows.find({credit, sub_of(rhcode)}); row != rows.end()) {
      const TCurrency amount = BorrowingAmount(rkingaku).value_or(0);
      AddTo(to_transfer_account ? row->second.Rkin2 : row->second.Rkin, amount);
    }
  }
  journal.Close();

  // Rows that no line reached are written too, with empty fields. Because the sums replace the
  // stored values, a second build over the same journal gives the same figures.
  for (const auto& [key, sums] : rows) {
    if (!FindBorrowingRow(table, Cp932String(key.first), Cp932String(key.second))) continue;
    table.Edit();
    SetBorrowingAmount(*table.FieldByName("Lkin"), sums.Lkin);
    SetBorrowingAmount(*table.FieldByName("Lkin2"), sums.Lkin2);
    SetBorrowingAmount(*table.FieldByName("Rkin"), sums.Rkin);
    SetBorrowingAmount(*table.FieldByName("Rkin2"), sums.Rkin2);
    table.Post();
  }
}

}  // namespace

bool PrepareBorrowingTable() {
  if (!TableExists("AAA", kBorrowingTable)) {
    CreateBorrowingTable(kBorrowingTable);
    // A table just created has nothing to move, so this does not count as a migration.
    return false;
  }
  if (!LayoutIsOld()) return false;
  const std::string new_name = UnusedTableName("AAA", "kariire$");
  CreateBorrowingTable(new_name);
  kura::TKuraTable old_table, new_table;
  PointTable(old_table, "AAA", kBorrowingTable);
  PointTable(new_table, "AAA", new_name);
  MigrateTable(old_table, new_table);
  return true;
}

bool BorrowingLineCounts(platform::TDateTime day, int flg_u, int flg_v, const TBorrowingScope& scope) {
  // Dates are compared as whole days, so a line at 18:00 on the last day still counts.
  const double whole = std::floor(day);
  if (whole < std::floor(scope.start) || whole > std::floor(scope.end)) return false;
  // Only mode 1 looks at the unsettled mark; in the other modes marked lines count like the rest.
  if (scope.modes.UnsettledVoucherMode == 1 && flg_v == 1) return false;
  // As the totals: mode 1 leaves the adjustments out, mode 2 counts the
  // other lines before the period.
  if (scope.modes.AdjustVoucherMode == 1 && flg_u == 1) return false;
  // For a lender with 100,000 of ordinary debits and 9,000 of adjusting ones, mode 0 counts
  // 109,000, mode 1 counts 100,000 and mode 2 counts 9,000.
  if (scope.modes.AdjustVoucherMode == 2 && flg_u != 1) return false;
  return true;
}

TBorrowingBuild BuildBorrowingRows(TProgram& program) {
  TBorrowingBuild build;
  // Must come before the table is opened below, since a move replaces the table under this name.
  build.migrated = PrepareBorrowingTable();
  const TBorrowingScope scope = ReadBorrowingScope(program);
  kura::TKuraTable table;
  PointTable(table, "AAA", kBorrowingTable);
  table.Open();
  try {
    const std::vector<TBorrowingAccount> accounts = WriteBalanceRows(table);
    std::set<std::pair<std::string, std::string>> kept;
    // Runs after the balances: the work folder may still know a lender that the data folder's
    // master has lost, and deleting first would let `WriteBalanceRows` add it again. It also has
    // to precede `AddMovements`, which needs `kept`.
    build.kept = DeleteVanishedLenders(table, kept);
    AddMovements(table, accounts, scope, kept);
  } catch (...) {
    // A row still being edited is cancelled, so that closing cannot store it half filled. Rows
    // already posted are not taken back here, and the error goes on to the caller.
    if (table.Active() && (table.State() == platform::dsEdit || table.State() == platform::dsInsert)) table.Cancel();
    table.Close();
    throw;
  }
  table.Close();
  return build;
}

}  // namespace app
