/*
 * Fills the basic-fund schedule's table from the period's account totals. BuildBasicFundRows reads
 * the accounts, adds the rows that are missing, writes amounts into rows found by code and
 * Subcode, and recounts the totals. It then removes the blocks of assets that are no longer
 * selected and empties zero amounts. Rows are updated in place rather than recreated, which is
 * what lets the user's own entries survive a build. The helpers share one table cursor, and a
 * search or a scan moves it.
 */
#include "app/statements/schedules/basic_fund_rows.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "app/core/amount_sum.h"
#include "app/core/text_helpers.h"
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


// Matches on the code alone, so one execution removes a block's rows whatever their Subcode. A
// code without wildcards matches only itself.
constexpr char kDeleteBasicFundCode[] =
    "Delete From kihonkinmeisai"
    " where Code like:PM1";

std::string FundName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }
Cp932String FundText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// Keeps an empty amount apart from a stored zero. The last pass of the build depends on that
// difference; callers that only add use value_or(0).
std::optional<TCurrency> FundAmount(const TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsCurrency();
}

// A missing or empty flag becomes -1, which lies outside both ranges tested in FundAccounts, so
// such an account is left out.
int FundFlag(const TField* field) {
  return field == nullptr || field->IsNull() ? -1 : static_cast<int>(field->AsInteger());
}

// One selected account with its empty amounts already read as 0. FlgG decides which rows of the
// schedule the amounts go to.
struct TFundAccount {
  Cp932String code;
  Cp932String name;
  int FlgG = 0;
  TCurrency before = 0, debit = 0, credit = 0;
};

// The accounts the schedule takes, in code order: the fixed assets that
// moved in the period and the basic funds, of levels up to 2.
std::vector<TFundAccount> FundAccounts() {
  std::vector<TFundAccount> accounts;
  kura::TKuraTable kamoku;
  PointTable(kamoku, "WWW", "kamoku");
  kamoku.SetIndexFieldNames("code");
  kamoku.Open();
  const std::string name = FundName("科目名"), before = FundName("前残高"), debit = FundName("借方"),
                    credit = FundName("貸方");
  for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) {
    const int flg_g = FundFlag(kamoku.FindField("FlgG"));
    const int flg_a = FundFlag(kamoku.FindField("FlgA"));
    if (flg_g < 800 || flg_g > 804 || flg_a < 0 || flg_a > 2) continue;
    TFundAccount account;
    account.code = kamoku.FieldByName("code")->AsString();
    account.name = kamoku.FieldByName(name)->AsString();
    account.FlgG = flg_g;
    const std::optional<TCurrency> d = FundAmount(kamoku.FindField(debit));
    const std::optional<TCurrency> c = FundAmount(kamoku.FindField(credit));
    // Only assets are dropped for lack of movement; the funds stay because their carried balance
    // is shown as well. Debit and credit are tested apart, so an asset with 500 on each side is
    // kept although its subtotal is 0.
    if (flg_g == 800 && d.value_or(0) == 0 && c.value_or(0) == 0) continue;
    account.before = FundAmount(kamoku.FindField(before)).value_or(0);
    account.debit = d.value_or(0);
    account.credit = c.value_or(0);
    accounts.push_back(account);
  }
  kamoku.Close();
  return accounts;
}

// Edits rows by their (code, Subcode) key. Each method searches first and so moves the cursor of
// the shared table, which makes it unfit for use inside a First/Next loop over that table. The
// table must be open and must outlive this object. Setting a row that does not exist does nothing,
// so rows have to be ensured beforehand.
class TFundRows {
 public:
  explicit TFundRows(kura::TKuraTable& table) : table_(table) {}

  bool Find(const char* code, const char* sub) { return Find(Cp932String(code), Cp932String(sub)); }
  bool Find(const Cp932String& code, const Cp932String& sub) {
    return table_.FindKey({TVariant(code), TVariant(sub)});
  }
  // Appends (code, sub) with `text` when it is missing.
  void Ensure(const Cp932String& code, const char* sub, const char* utf8_text) {
    // An existing row is left untouched, so its text is not reset to the default.
    if (Find(code, Cp932String(sub))) return;
    table_.Append();
    table_.FieldByName("code")->SetAsString(code);
    table_.FieldByName("Subcode")->SetAsString(Cp932String(sub));
    table_.FieldByName("kamoku")->SetAsString(FundText(utf8_text));
    table_.Post();
  }
  // Writes 要組入高 and 組入高 of an existing row; nullopt empties.
  void SetAmounts(const Cp932String& code, const char* sub, std::optional<TCurrency> required,
                  std::optional<TCurrency> incorporated) {
    if (!Find(code, Cp932String(sub))) return;
    table_.Edit();
    Set("kumiireyou", required);
    Set("kumiire", incorporated);
    table_.Post();
  }
  void SetIncorporated(const Cp932String& code, const char* sub, TCurrency incorporated) {
    if (!Find(code, Cp932String(sub))) return;
    table_.Edit();
    Set("kumiire", incorporated);
    table_.Post();
  }
  void SetText(const Cp932String& code, const char* sub, const Cp932String& text) {
    if (!Find(code, Cp932String(sub))) return;
    table_.Edit();
    table_.FieldByName("kamoku")->SetAsString(text);
    table_.Post();
  }
  // An older key gets the new one, or goes when the new one is there.
  void Rekey(const Cp932String& code, const char* old_sub, const Cp932String& new_code, const char* new_sub) {
    if (!Find(code, Cp932String(old_sub))) return;
    if (Find(new_code, Cp932String(new_sub))) {
      // The search for the new key has moved the cursor onto the new row. Without going back,
      // Delete would remove that row instead of the older one.
      Find(code, Cp932String(old_sub));
      table_.Delete();
      return;
    }
    // Finds the old row again, since the failed search for the new key may not have left the
    // cursor on it.
    Find(code, Cp932String(old_sub));
    table_.Edit();
    table_.FieldByName("code")->SetAsString(new_code);
    table_.FieldByName("Subcode")->SetAsString(Cp932String(new_sub));
    table_.Post();
  }

 private:
  // The row must already be in edit state. An empty optional clears the field, so it differs from
  // writing 0.
  void Set(const char* field, std::optional<TCurrency> value) {
    if (value)
      table_.FieldByName(field)->SetAsCurrency(*value);
    else
      table_.FieldByName(field)->Clear();
  }
  kura::TKuraTable& table_;
};

// An amount of 0 typed into kumiiremi still counts as the user's, because only null is taken as
// empty. A tekiyou made of spaces alone does not count.
bool RowHasUserText(const kura::TKuraTable& table) {
  return !table.FieldByName("kumiiremi")->IsNull() ||
         !TrimSpaces(table.FieldByName("tekiyou")->AsString()).bytes().empty();
}

// Deletes the blocks of assets (codes strictly between 11000 and 12000)
// that are no longer selected; one with the user's text only after the
// user agrees. Returns the names of the blocks kept.
std::vector<std::string> DeleteLeftBlocks(kura::TKuraTable& table, const std::set<std::string>& selected) {
  std::map<std::string, bool> left;  // code -> carries the user's text
  std::map<std::string, std::string> names;
  for (table.First(); !table.Eof(); table.Next()) {
    const std::string code = table.FieldByName("code")->AsString().bytes();
    char* end = nullptr;
    const long number = std::strtol(code.c_str(), &end, 10);
    // Skips codes that do not start with a number, codes outside the open range and blocks still
    // in the schedule. 11000 and 12000 themselves are never touched.
    if (code.empty() || end == code.c_str() || number <= 11000 || number >= 12000 || selected.count(code)) continue;
    // A new entry starts as false and is then combined over the block's rows, so one row with the
    // user's text marks the whole block.
    bool& with_text = left[code];
    with_text = with_text || RowHasUserText(table);
    // The heading row "100" gives the name shown in the question. Until it is met, the first row
    // seen stands in, so a block without a heading still has a name.
    if (table.FieldByName("Subcode")->AsString().bytes() == "100" || names.count(code) == 0)
      names[code] = TrimSpaces(table.FieldByName("kamoku")->AsString()).ToUtf8();
  }
  std::vector<std::string> kept;
  for (const auto& [code, with_text] : left)
    if (with_text) kept.push_back(code + " " + names[code]);
  // With no user text at stake the blocks are deleted without asking. Otherwise one answer covers
  // all the listed blocks: Yes empties the list, anything else keeps every one of them.
  if (!kept.empty()) {
    std::string question = "当期に増減のない固定資産の行を削除します。\n";
    for (const std::string& name : kept) question += name + "\n";
    question += "これらの行の未組入高・摘要も削除されます。よろしいですか？";
    if (platform::MessageDlg(Cp932String::FromUtf8(question), platform::TMsgDlgType::mtConfirmation,
                             platform::mbYesNo) == platform::mrYes)
      kept.clear();
  }
  std::set<std::string> keep_codes;
  for (const auto& [code, with_text] : left)
    if (with_text && !kept.empty()) keep_codes.insert(code);
  // The deletion runs as SQL through a separate query, so the table is closed meanwhile and
  // reopened to see the rows that remain.
  table.Close();
  kura::TKuraQuery remove;
  remove.SetSessionName("BBB");
  remove.SetDatabaseName("AAA");
  remove.SetSQL(kDeleteBasicFundCode);
  for (const auto& [code, with_text] : left) {
    if (keep_codes.count(code)) continue;
    remove.ParamByName("PM1").SetAsString(Cp932String(code));
    remove.ExecSQL();
  }
  table.Open();
  // Kept: the builder's amounts go, the user's stay.
  for (table.First(); !table.Eof(); table.Next()) {
    if (!keep_codes.count(table.FieldByName("code")->AsString().bytes())) continue;
    table.Edit();
    table.FieldByName("kumiireyou")->Clear();
    table.FieldByName("kumiire")->Clear();
    table.Post();
  }
  return kept;
}

}  // namespace

// Works on an open table, so it can also be run apart from a build. A read-only table is left as
// it is and gives false. On success the cursor ends on the first row, not where the caller had it.
bool RecountBasicFundTotals(kura::TKuraTable& table) {
  if (table.ReadOnly()) return false;
  TCurrency carried = 0, movement = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    const std::string code = table.FieldByName("code")->AsString().bytes();
    const std::string sub = table.FieldByName("Subcode")->AsString().bytes();
    const TCurrency incorporated = FundAmount(table.FieldByName("kumiire")).value_or(0);
    const bool fund = code == "31011" || code == "31021" || code == "31031";
    const long number = std::strtol(code.c_str(), nullptr, 10);
    const bool asset = number > 11000 && number < 12000;
    if ((fund && sub == "200") || (code == "00001" && sub == "001")) carried = CurrencySum(carried, incorporated);
    // An asset counts by its subtotal row alone: 1,000,000 in "200" and -200,000 in "300" are
    // already the 800,000 in "400". A fund has no subtotal, so both its rows count, and its
    // decreases are stored negative.
    if ((fund && (sub == "300" || sub == "400")) || (asset && sub == "400"))
      movement = CurrencySum(movement, incorporated);
  }
  TFundRows rows(table);
  const Cp932String totals("90000");
  // A sum of 0 becomes an empty amount, in line with the other rows of the schedule.
  auto shown = [](TCurrency sum) { return sum == 0 ? std::optional<TCurrency>() : std::optional<TCurrency>(sum); };
  auto set = [&](const char* sub, TCurrency sum) {
    if (!rows.Find(totals, Cp932String(sub))) return;
    table.Edit();
    if (shown(sum))
      table.FieldByName("kumiire")->SetAsCurrency(sum);
    else
      table.FieldByName("kumiire")->Clear();
    table.Post();
  };
  set("200", carried);
  set("300", movement);
  set("400", CurrencySum(carried, movement));
  // The wording follows the sign on each recount, so the row can change back. A movement of
  // exactly 0 reads as an increase.
  rows.SetText(totals, "300", FundText(movement < 0 ? "　当期取崩高" : "　当期組入高"));
  table.First();
  return true;
}

// Needs the account totals of the wanted period to be in the work folder already. The result names
// the blocks kept because the user declined their deletion. On an exception the table is closed
// and the error passed on.
TBasicFundBuild BuildBasicFundRows(TProgram& /*program: the work folder's totals are read*/) {
  CreateMissingTable("AAA", BasicFundScheduleLayout());
  const std::vector<TFundAccount> accounts = FundAccounts();
  kura::TKuraTable table;
  PointTable(table, "AAA", kBasicFundTable);
  table.Open();
  TBasicFundBuild build;
  try {
    TFundRows rows(table);
    // The skeleton, made only when missing: the user's texts stay.
    rows.Ensure(Cp932String("00000"), "001", "第１号基本金");
    rows.Ensure(Cp932String("00002"), "001", "　当期組入高");
    const struct {
      const char* code;
      const char* heading;
    } funds[] = {{"31011", "第２号基本金"}, {"31021", "第３号基本金"}, {"31031", "第４号基本金"}};
    for (const auto& fund : funds) {
      rows.Ensure(Cp932String(fund.code), "100", fund.heading);
      rows.Ensure(Cp932String(fund.code), "200", "　前期繰越高");
      rows.Ensure(Cp932String(fund.code), "300", "　当期組入高");
      rows.Ensure(Cp932String(fund.code), "400", "　当期取崩高");
    }

    std::set<std::string> selected;
    for (const TFundAccount& account : accounts) {
      selected.insert(account.code.bytes());
      const Cp932String& c = account.code;
      switch (account.FlgG) {
        case 800: {
          const char* old_subs[] = {"001", "002", "003", "004"};
          const char* new_subs[] = {"100", "200", "300", "400"};
          // Rows under the older sub-codes move first. If Ensure ran before this, it would create
          // fresh rows, and Rekey would then delete the older ones along with the user's entries.
          for (int k = 0; k < 4; ++k) rows.Rekey(c, old_subs[k], c, new_subs[k]);
          rows.Ensure(c, "100", "");
          // The heading is rewritten on every build, so a renamed account shows its present name.
          rows.SetText(c, "100", account.name);
          rows.Ensure(c, "200", "　　　当期増加額");
          rows.Ensure(c, "300", "　　　当期減少額");
          rows.Ensure(c, "400", "　　　　　小計");
          rows.SetAmounts(c, "200", account.debit, account.debit);
          rows.SetAmounts(c, "300", -account.credit, -account.credit);
          rows.SetAmounts(c, "400", account.debit - account.credit, account.debit - account.credit);
          break;
        }
        case 801:
          if (rows.Find("00001", "001")) {
            rows.SetAmounts(Cp932String("00001"), "001", account.before, account.before);
          }
          break;
        default: {
          // The fund's rows have fixed codes chosen by FlgG: 802 goes to 31011, 803 to 31021 and
          // 804 to 31031. The account's own code is not used here.
          const Cp932String code(account.FlgG == 802 ? "31011" : account.FlgG == 803 ? "31021" : "31031");
          // Only FlgG 804 gets a required amount, and only for the carried balance. With 500,000
          // carried, 300,000 credit and 50,000 debit, the incorporated amounts become 500,000,
          // 300,000 and -50,000.
          rows.SetAmounts(code, "200", account.FlgG == 804 ? std::optional<TCurrency>(account.before) : std::nullopt,
                          account.before);
          rows.SetAmounts(code, "300", std::nullopt, account.credit);
          rows.SetAmounts(code, "400", std::nullopt, -account.debit);
          break;
        }
      }
    }

    const Cp932String totals("90000");
    const char* old_totals[] = {"20000", "20001", "20002", "20003"};
    const char* total_subs[] = {"100", "200", "300", "400"};
    // Brings the older totals, one code per row, under the single code 90000: 20001/001 becomes
    // 90000/200. As with the assets, this has to come before Ensure.
    for (int k = 0; k < 4; ++k) rows.Rekey(Cp932String(old_totals[k]), "001", totals, total_subs[k]);
    rows.Ensure(totals, "100", "合　　　計");
    rows.Ensure(totals, "200", "　前期繰越高");
    rows.Ensure(totals, "300", "　当期組入高");
    rows.Ensure(totals, "400", "　当期末残高");
    RecountBasicFundTotals(table);

    build.kept = DeleteLeftBlocks(table, selected);

    // Zero amounts are stored empty.
    for (table.First(); !table.Eof(); table.Next()) {
      const std::optional<TCurrency> required = FundAmount(table.FieldByName("kumiireyou"));
      const std::optional<TCurrency> incorporated = FundAmount(table.FieldByName("kumiire"));
      // An empty optional is not equal to 0, so rows whose amounts are empty or non-zero are
      // passed over without an edit. Key fields stay unchanged below, so posting inside the loop
      // does not disturb the order of the scan.
      if (required != TCurrency(0) && incorporated != TCurrency(0)) continue;
      table.Edit();
      if (required == TCurrency(0)) table.FieldByName("kumiireyou")->Clear();
      if (incorporated == TCurrency(0)) table.FieldByName("kumiire")->Clear();
      table.Post();
    }
  } catch (...) {
    // Only a row still being edited or inserted needs cancelling. The table may also be closed
    // already, if the failure came while blocks were being deleted.
    if (table.Active() && (table.State() == platform::dsEdit || table.State() == platform::dsInsert)) table.Cancel();
    table.Close();
    throw;
  }
  table.Close();
  return build;
}

}  // namespace app
