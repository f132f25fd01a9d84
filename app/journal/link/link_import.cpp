/*
 * Turns the product's vouchers and budgets into rows of one department of this program and writes
 * them. MapProductLines replaces codes and numbers and keeps each line's product number beside it,
 * so that later messages can name the voucher the user knows. DeptZeroBreaks, FindKeyClashes and
 * FindRuleBreaches only read; the last two return an empty string when nothing is wrong, and their
 * texts say that no data was changed, so they belong before ApplyDeptImport. ApplyDeptImport does
 * all the writing inside one InJournalTransaction call.
 */
#include "app/journal/link/link_import.h"

#include <cmath>
#include <set>
#include <utility>

#include "app/core/text_helpers.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/transfer/journal_rows.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

// An absent column and a null value both become empty text, so callers may pass the result of
// FindField unchecked.
Cp932String ImportText(platform::TField* f) {
  return f == nullptr || f->IsNull() ? Cp932String() : TrimSpaces(f->AsString());
}
std::optional<double> ImportAmount(platform::TField* f) {
  if (f == nullptr || f->IsNull()) return std::nullopt;
  return f->AsFloat();
}
// A missing amount is written as null and not as 0, which keeps the difference ImportAmount made
// when reading.
void ImportSetAmount(platform::TField& f, const std::optional<double>& v) {
  if (v)
    f.SetAsFloat(*v);
  else
    f.Clear();
}
void ImportSetText(platform::TField& f, const Cp932String& v) {
  if (v.empty())
    f.Clear();
  else
    f.SetAsString(v);
}

TBudgetColumns ImportReadBudget(platform::TDataSet& d) {
  TBudgetColumns b;
  for (std::size_t i = 0; i < kBudgetAmountFields.size(); ++i)
    b.Amounts[i] = ImportAmount(d.FindField(Cp932Name(kBudgetAmountFields[i])));
  b.Note1 = ImportText(d.FindField(Cp932Name("注記")));
  b.Note2 = ImportText(d.FindField(Cp932Name("注記２")));
  return b;
}
void ImportWriteBudget(platform::TDataSet& d, const TBudgetColumns& b) {
  for (std::size_t i = 0; i < kBudgetAmountFields.size(); ++i)
    ImportSetAmount(*d.FieldByName(Cp932Name(kBudgetAmountFields[i])), b.Amounts[i]);
  ImportSetText(*d.FieldByName(Cp932Name("注記")), b.Note1);
  ImportSetText(*d.FieldByName(Cp932Name("注記２")), b.Note2);
}

// The SQL is written in UTF-8 here and converted to CP932 before it is handed over, which matters
// for Japanese names.
void ImportPoint(kura::TKuraQuery& q, const std::string& database, const std::string& sql) {
  q.SetSessionName("BBB");
  q.SetDatabaseName(database);
  q.SetSQL(Cp932String::FromUtf8(sql).bytes());
}

}  // namespace

// Amounts are summed with missing ones as 0, so every amount is set afterwards, even where both
// sides were empty. The notes are replaced by the other side's, not joined.
void TBudgetColumns::Add(const TBudgetColumns& other) {
  for (std::size_t i = 0; i < Amounts.size(); ++i)
    Amounts[i] = Amounts[i].value_or(0) + other.Amounts[i].value_or(0);
  Note1 = other.Note1;
  Note2 = other.Note2;
}

void TDeptChartRows::CopyFundsToAccounts() {
  for (const auto& [sno, fund] : Funds) {
    // Accounts are found by the fund line's code. When several fund lines share a code, each
    // replaces the whole budget, so the last one visited stays; nothing is added up.
    const auto account = Accounts.find(fund.code);
    if (account != Accounts.end()) account->second.Budget = fund.Budget;
  }
}

TMappedJournal MapProductLines(const std::vector<TProductJournal>& product,
                               const std::map<Cp932String, Cp932String>& account_links, int dept,
                               TLinkNumbering numbering,
                               const std::function<void(int, const Cp932String&)>& on_skip) {
  TMappedJournal mapped;
  // Gives an empty code both when no link exists and when the link has no school code, so the
  // checks below treat the two alike.
  auto target = [&](const Cp932String& code) {
    const auto found = account_links.find(TrimSpaces(code));
    return found == account_links.end() ? Cp932String() : found->second;
  };
  int running = 0;
  std::optional<std::pair<int, int>> previous;  // (product department, product number) last written
  for (const TProductJournal& journal : product) {
    for (const VoucherLine& line : journal.Lines) {
      const Cp932String debit = target(line.Lcode);
      const Cp932String credit = target(line.Rcode);
      // A line with equal amounts needs both codes. With 500 on the debit side and nothing on the
      // credit side the amounts differ, so the line is kept even if a code is missing, and may be
      // counted under EmptyCode further down.
      if (line.Lkingaku.value_or(0) == line.Rkingaku.value_or(0) && (debit.empty() || credit.empty())) {
        ++mapped.Tally.Skipped;
        if (on_skip) on_skip(line.SNo, TrimSpaces(line.Rcode));
        continue;
      }
      VoucherLine v = line;
      v.FlgT = dept;
      v.Lcode = debit;
      v.Rcode = credit;
      if (numbering == TLinkNumbering::ProductNumber) {
        // Keeps the last four digits and puts the department in front: product number 20045 for
        // department 3 becomes 30045. Numbers that differ only above those digits therefore fall
        // together, which FindKeyClashes detects when their line numbers match too.
        v.SNo = line.SNo % 10000 + dept * 10000;
      } else {
        // A new number whenever the product's voucher changes, so that a
        // voucher whose first line was skipped never joins the one before.
        const std::pair<int, int> key{journal.ProductDept, line.SNo};
        // For department 3 the first written line gets 30001, and each change of key adds one. The
        // key includes the product department, so voucher 7 of one department and voucher 7 of the
        // next get different numbers.
        running = !previous ? dept * 10000 + 1 : (*previous != key ? running + 1 : running);
        previous = key;
        v.SNo = running;
      }
      if (v.HasAmount() && ((v.Lkingaku && debit.empty()) || (v.Rkingaku && credit.empty())))
        ++mapped.Tally.EmptyCode;
      // Lines counted under EmptyCode are counted here as well, so the two tallies overlap.
      ++mapped.Tally.Imported;
      mapped.Lines.push_back(std::move(v));
      // Must grow together with Lines, because the checks use one index for both. It takes the
      // number from line, since v already carries the new one.
      mapped.ProductNumbers.push_back(line.SNo);
    }
  }
  return mapped;
}

std::vector<int> DeptZeroBreaks(const TMappedJournal& mapped) {
  std::set<Cp932String> apportionable;
  kura::TKuraQuery q;
  ImportPoint(q, "AAA", "Select code, A00 From kamoku");
  q.Open();
  // Collects the account codes whose A00 is 100; the check below needs one of them on either side
  // of the line.
  for (q.First(); !q.Eof(); q.Next())
    if (!q.FieldByName("A00")->IsNull() && q.FieldByName("A00")->AsInteger() == 100)
      apportionable.insert(ImportText(q.FieldByName("code")));
  q.Close();
  std::set<int> breaks;
  for (std::size_t i = 0; i < mapped.Lines.size(); ++i) {
    const VoucherLine& v = mapped.Lines[i];
    if (v.FlgT != 0) continue;
    const bool single = v.SingleEntry();
    const bool apportioned = apportionable.count(v.Lcode) > 0 || apportionable.count(v.Rcode) > 0;
    // A department 0 line passes only if it is a single entry and has such an account. The set
    // lists a voucher once, in ascending order, however many of its lines fail.
    if (!single || !apportioned) breaks.insert(mapped.ProductNumbers[i]);
  }
  return {breaks.begin(), breaks.end()};
}

std::string FindKeyClashes(const std::vector<VoucherLine>& lines, int dept) {
  std::set<std::pair<int, int>> taken;
  kura::TKuraQuery q;
  // The target department's own rows are left out, because ApplyDeptImport deletes them before it
  // writes the new ones.
  ImportPoint(q, "AAA", "Select SNo, Sub_No From denpyou1 Where FlgT <> :PM1");
  q.ParamByName("PM1").SetAsInteger(dept);
  q.Open();
  for (q.First(); !q.Eof(); q.Next())
    taken.insert({q.FieldByName("SNo")->AsInteger(), q.FieldByName("Sub_No")->AsInteger()});
  q.Close();
  std::set<std::pair<int, int>> mine;
  std::set<std::pair<int, int>> clashes;
  for (const VoucherLine& v : lines) {
    const std::pair<int, int> key{v.SNo, v.Sub_No};
    // A key clashes if another department holds it or if an earlier line of this import already
    // used it; insert reports the second case by returning false.
    if (taken.count(key) > 0 || !mine.insert(key).second) clashes.insert(key);
  }
  if (clashes.empty()) return {};
  std::string list;
  int shown = 0;
  for (const auto& [sno, sub] : clashes) {
    // Ten keys are listed, then an ellipsis. With 12 clashes the text shows ten, while the count
    // in the message still says 12.
    if (shown++ == 10) {
      list += " …";
      break;
    }
    if (!list.empty()) list += "、";
    list += std::to_string(sno) + "-" + std::to_string(sub);
  }
  return "伝票番号と行番号が他の部門の仕訳または読込先の別の伝票と重なるため、インポートできません（" +
         std::to_string(clashes.size()) + " 行: " + list + "）。部門のデータは変更していません。";
}

std::string FindRuleBreaches(const TMappedJournal& mapped) {
  const std::vector<TJournalBreach> breaches = TJournalRules::Of("AAA").Check(mapped.Lines);
  if (breaches.empty()) return {};
  return "帳簿の決まりに合わない仕訳があるため、インポートできません。部門のデータは変更していません。\n" +
         JournalBreachText(breaches, [&](std::size_t index, int column) {
           const VoucherLine& v = mapped.Lines[index];
           // The column number starts at 1 and the name array at 0, hence the subtraction. For
           // column 1 the product's number is shown, since v.SNo may have been renumbered.
           return "社会福祉法人会計の伝票番号【" + std::to_string(mapped.ProductNumbers[index]) + "】の " +
                  std::to_string(v.Sub_No) + " 行目の" + kJournalFieldNames[static_cast<std::size_t>(column - 1)] +
                  "「" + (column == 1 ? std::to_string(mapped.ProductNumbers[index]) : JournalFieldText(v, column)) +
                  "」";
         });
}

// Reads the department's present budgets, funds by SNo and accounts by trimmed code, in the shape
// that ApplyDeptImport writes back. FlgB is set only where the table has a value.
TDeptChartRows ReadDeptChartRows(int dept) {
  TDeptChartRows rows;
  kura::TKuraQuery funds;
  ImportPoint(funds, "AAA", "Select * From Mkamoku2 Where B_ID = :PM1 Order By SNo");
  funds.ParamByName("PM1").SetAsInteger(dept);
  funds.Open();
  for (funds.First(); !funds.Eof(); funds.Next())
    rows.Funds[funds.FieldByName("SNo")->AsInteger()] = {ImportText(funds.FieldByName("code")), ImportReadBudget(funds)};
  funds.Close();
  kura::TKuraQuery accounts;
  ImportPoint(accounts, "AAA", "Select * From Mkamoku Where B_ID = :PM1 Order By code");
  accounts.ParamByName("PM1").SetAsInteger(dept);
  accounts.Open();
  for (accounts.First(); !accounts.Eof(); accounts.Next()) {
    TDeptChartRows::Account a;
    platform::TField* flg_b = accounts.FieldByName("FlgB");
    if (!flg_b->IsNull()) a.FlgB = flg_b->AsInteger();
    a.Budget = ImportReadBudget(accounts);
    a.Opening = ImportAmount(accounts.FieldByName(Cp932Name("期首繰越")));
    a.LastYear = ImportAmount(accounts.FieldByName(Cp932Name("前年実績")));
    rows.Accounts[ImportText(accounts.FieldByName("code"))] = a;
  }
  accounts.Close();
  return rows;
}

std::vector<TProductBudget> ReadProductBudgets(const std::string& database, const std::string& table,
                                               const std::string& dept_field, int dept, bool fund) {
  kura::TKuraQuery q;
  // Table and field names are joined into the text because an SQL parameter can stand only for a
  // value; the department goes in as one.
  ImportPoint(q, database, "Select * From " + table + " Where " + dept_field + " = :PM1" + (fund ? " Order By SNo" : " Order By code"));
  q.ParamByName("PM1").SetAsInteger(dept);
  q.Open();
  std::vector<TProductBudget> rows;
  for (q.First(); !q.Eof(); q.Next()) {
    TProductBudget r;
    // Only fund rows carry a line number and budget columns, with a null number read as 0; account
    // rows bring just the code and the opening balance.
    if (fund) r.SNo = q.FieldByName("SNo")->IsNull() ? 0 : q.FieldByName("SNo")->AsInteger();
    r.code = ImportText(q.FindField("code"));
    if (fund) r.Budget = ImportReadBudget(q);
    r.Opening = ImportAmount(q.FindField(Cp932Name("期首繰越")));
    rows.push_back(std::move(r));
  }
  q.Close();
  return rows;
}

void ApplyDeptImport(kura::TKuraDatabase& database, const TDeptImportPlan& plan,
                     const std::function<void(std::size_t)>& after_line) {
  InJournalTransaction(database, [&] {
    // With Journal set, the department's vouchers are deleted even if Lines is empty. Without it
    // they are not touched.
    if (plan.Journal) {
      kura::TKuraQuery del;
  ImportPoint(del, "AAA", "Delete From denpyou1 where FlgT = :PM1");
      del.ParamByName("PM1").SetAsInteger(plan.Dept);
      // The old rows go first, as the new lines may use the same voucher and line numbers.
      del.ExecSQL();
      kura::TKuraTable journal;
      PointTable(journal, "AAA", "denpyou1");
      journal.Open();
      const TVoucherLineFields fields(journal);
      for (std::size_t i = 0; i < plan.Lines.size(); ++i) {
        journal.Append();
        fields.Write(plan.Lines[i]);
        journal.Post();
        // Called after each posted line with its index from 0, still inside the transaction.
        if (after_line) after_line(i);
      }
      journal.Close();
    }
    if (plan.Chart) {
      kura::TKuraTable funds;
      PointTable(funds, "AAA", "Mkamoku2");
      funds.Open();
      for (const auto& [sno, fund] : plan.Chart->Funds) {
        // Only existing rows are updated: a line number missing from the table is passed over and
        // not added. The accounts below follow the same rule.
        if (!funds.FindKey({platform::TVariant(plan.Dept), platform::TVariant(sno)})) continue;
        funds.Edit();
        ImportWriteBudget(funds, fund.Budget);
        funds.Post();
      }
      funds.Close();
      kura::TKuraTable accounts;
      PointTable(accounts, "AAA", "Mkamoku");
      accounts.Open();
      for (const auto& [code, account] : plan.Chart->Accounts) {
        if (!accounts.FindKey({platform::TVariant(plan.Dept), platform::TVariant(code)})) continue;
        accounts.Edit();
        ImportWriteBudget(accounts, account.Budget);
        // Accounts also get the opening balance and last year's result, which fund rows do not
        // have; an unset one clears the field.
        ImportSetAmount(*accounts.FieldByName(Cp932Name("期首繰越")), account.Opening);
        ImportSetAmount(*accounts.FieldByName(Cp932Name("前年実績")), account.LastYear);
        accounts.Post();
      }
      accounts.Close();
    }
  });
}

std::string TallyMessage(const TLinkImportTally& tally) {
  std::string text = "インポートが終了しました。\n取り込んだ行: " + std::to_string(tally.Imported) +
                     "\nスキップした行: " + std::to_string(tally.Skipped) +
                     "\n科目コードが空の行: " + std::to_string(tally.EmptyCode);
  // The apportioning lines appear only if some voucher broke the condition, so an ordinary import
  // ends with the three counts.
  if (!tally.DeptZeroBreaks.empty()) {
    text += "\n自動按分の条件（単一仕訳で按分科目を含む）に合わない伝票:";
    for (int n : tally.DeptZeroBreaks) text += " " + std::to_string(n);
  }
  return text;
}

std::string SkipMessage(int product_number, const Cp932String& credit_code) {
  // Takes the product's own number and code, as MapProductLines hands them to on_skip, since a
  // skipped line never gets a number of this program.
  return "社会福祉法人会計の伝票番号【" + std::to_string(product_number) + "】の科目コード【" + credit_code.ToUtf8() +
         "】の相手科目が、学校法人会計への対応コードが設定されていませんのでスキップします。";
}

}  // namespace app
