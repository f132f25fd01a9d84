/*
 * Drives the entry of journal lines without touching widgets: the key handlers read and write a
 * line's texts in the screen's buffer, look codes up through four queries and answer which field
 * gets the focus next. KeyDown sends Enter to the handler of the field and hands the other keys to
 * Arrow. The frequent-account lists and the learning box pass their choice through the program's
 * account pick, so a handler stores the pick before opening one and reads it again afterwards.
 * L1Enter and R1Enter must run when the cursor enters a code, since AmountEnter compares the code
 * they remember with the one CodeEnter chose. The exit handlers write the work tables from which
 * ChooseAccount later offers its lists.
 */
#include "app/journal/entry/line_keys.h"

#include <cstdio>
#include <vector>

#include "app/core/amount_text.h"
#include "app/core/text_helpers.h"
#include "app/journal/entry/voucher_save_check.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace line_keys_parts {

constexpr std::size_t kCodeLength = 5;  // a complete account code (ChartKind)
// A shorter sub-account code makes SubEnter open the picker.
constexpr std::size_t kSubCodeLength = 3;
// LearnDebit cuts its list to this many rows; the credit lists have no such limit.
constexpr int kDebitListRows = 21;

// The Japanese column name has to be in CP932 for the database, so the constructor passes this
// text and the next through KeyText; the all-ASCII statements are used as they stand.
constexpr char kFindAccount[] = "Select FlgA, FlgB, FlgD, FlgF, FlgH, 科目名 From kamoku Where code=:code";
constexpr char kFindSubAccount[] = "Select 補助科目名 From hojokamoku Where kamoku_CD=:code And hojo_CD=:sub";
constexpr char kFindTaxClass[] = "Select zeiID From syohizei Where zeiID=:id";
constexpr char kDebitList[] = "Select renNo, code1, F From WKTBL0 Order By renNo";
constexpr char kCreditList[] = "Select renNo, code2, F From WKTBL1 Where code1=:code1 Order By renNo";
// Clears the whole table, whereas the credit statement below clears the rows of one debit account
// only.
constexpr char kEmptyDebitList[] = "Delete From WKTBL0";
constexpr char kEmptyCreditList[] = "Delete From WKTBL1 Where code1=:code1";
constexpr char kAddDebit[] = "Insert Into WKTBL0 (renNo, code1, F) Values (:renNo, :code1, :F)";
constexpr char kAddCredit[] = "Insert Into WKTBL1 (code1, renNo, code2, F) Values (:code1, :renNo, :code2, :F)";
// A row without its mark F keeps none.
constexpr char kAddDebitUnmarked[] = "Insert Into WKTBL0 (renNo, code1) Values (:renNo, :code1)";
constexpr char kAddCreditUnmarked[] = "Insert Into WKTBL1 (code1, renNo, code2) Values (:code1, :renNo, :code2)";

Cp932String KeyText(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }
// Null becomes empty text, so callers cannot tell the two apart; other values are trimmed because
// they are compared with trimmed codes.
Cp932String KeyFieldText(platform::TField& field) { return field.IsNull() ? Cp932String() : TrimSpaces(field.AsString()); }
// A field that holds nothing but spaces counts as empty.
bool KeyFilled(const Cp932String& text) { return !TrimSpaces(text).empty(); }

void KeyPrepare(kura::TKuraQuery& query, const char* database) {
  query.SetSessionName("BBB");
  query.SetDatabaseName(database);
}

// A list's rows after `code` is used: first, the others in their order.
struct TKeyListRow {
  Cp932String Code;
  // Empty when the column was null; the rewrite then uses the insert without F, so null does not
  // turn into 0.
  std::optional<int> F;
};
// Works on its own copy of the rows. A known code moves to the front and keeps its F: A, B, C with
// C used gives C, A, B. An unknown code enters at the front without F and makes the list one row
// longer; an empty list becomes that single row.
std::vector<TKeyListRow> KeyMovedToFront(std::vector<TKeyListRow> rows, const Cp932String& code) {
  TKeyListRow used{code, {}};
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    if (it->Code == code) {
      used = *it;
      // The row is copied before it is erased, and the loop ends at once because erasing
      // invalidates the iterator.
      rows.erase(it);
      break;
    }
  }
  rows.insert(rows.begin(), used);
  return rows;
}

}  // namespace line_keys_parts

using namespace line_keys_parts;

// Pads on the left up to 17 characters: "22,500" has 6 and gets 11 spaces. A longer figure is kept
// whole rather than cut.
std::string FormatTotal(Yen total) {
  std::string grouped = AmountShownText(total).bytes();
  if (grouped.size() < 17) grouped.insert(0, 17 - grouped.size(), ' ');
  return grouped;
}

// For "." the same text comes back, which still counts as a result and so tells the key handlers
// to swallow the character. "/" works on the text, not on a number: "12" becomes "12000".
std::optional<Cp932String> AmountAfterKey(const Cp932String& text, char key) {
  if (key == '.') return text;
  if (key == '/') return Cp932String(text.bytes() + "000");
  return std::nullopt;
}

// The program and the state are held by reference and the owner by pointer, so they have to
// outlive this object.
LineKeys::LineKeys(TProgram& program, TEntryScreenState& state, QWidget* owner)
    : program_(program), state_(state), owner_(owner) {
  KeyPrepare(accounts_, "WWW");
  KeyPrepare(sub_accounts_, "WWW");
  KeyPrepare(tax_classes_, "AAA");
  KeyPrepare(lists_, "WWW");
  // The three lookups get their SQL once and later change only their parameters; lists_ gets its
  // SQL at each use because it serves both work tables.
  accounts_.SetSQL(KeyText(kFindAccount).bytes());
  sub_accounts_.SetSQL(KeyText(kFindSubAccount).bytes());
  tax_classes_.SetSQL(kFindTaxClass);
}

LineKeys::~LineKeys() {
  for (kura::TKuraQuery* query : {&accounts_, &sub_accounts_, &tax_classes_, &lists_}) query->Close();
}

// No result means an empty code, for which no query runs, or a code the chart lacks. The answer
// holds copies of the fields, so it stays valid after the query is closed.
std::optional<LineKeys::TFoundAccount> LineKeys::FindAccount(const Cp932String& code) {
  if (code.empty()) return std::nullopt;
  accounts_.Close();
  accounts_.ParamByName("code").SetAsString(code);
  accounts_.Open();
  std::optional<TFoundAccount> found;
  if (!accounts_.Eof()) {
    auto f = [this](const char* name) { return KeyFieldText(*accounts_.FieldByName(name)); };
    // The values must follow the member order of TFoundAccount; they share one type, so a swap
    // would still compile.
    found = TFoundAccount{f("FlgA"), f("FlgB"), f("FlgD"), f("FlgF"), f("FlgH"),
                          KeyFieldText(*accounts_.FieldByName(KeyText("科目名").bytes()))};
  }
  accounts_.Close();
  return found;
}

// False both for a code the chart lacks and for a heading or total. It queries the chart on each
// call, which is why the exit handlers test the code's length first.
bool LineKeys::PostingAccount(const Cp932String& code) {
  const std::optional<TFoundAccount> found = FindAccount(code);
  return found && !found->Total();
}

// Empty text can mean a missing code, no matching row or a blank name; the caller gets no hint
// which.
Cp932String LineKeys::SubAccountName(const Cp932String& code, const Cp932String& sub) {
  if (code.empty() || sub.empty()) return {};
  sub_accounts_.Close();
  sub_accounts_.ParamByName("code").SetAsString(code);
  sub_accounts_.ParamByName("sub").SetAsString(sub);
  sub_accounts_.Open();
  Cp932String name;
  if (!sub_accounts_.Eof()) name = KeyFieldText(*sub_accounts_.FieldByName(KeyText("補助科目名").bytes()));
  sub_accounts_.Close();
  return name;
}

// Text that gives no whole number counts as not stored, and no query runs for it.
bool LineKeys::TaxClassStored(const Cp932String& class_text) {
  const std::optional<long long> id = WholeNumberText(class_text);
  if (!id) return false;
  tax_classes_.Close();
  tax_classes_.ParamByName("id").SetAsInteger(static_cast<int>(*id));
  tax_classes_.Open();
  const bool found = !tax_classes_.Eof();
  tax_classes_.Close();
  return found;
}

// Takes the name from the program's list in memory, with the class number as index: of 4 names,
// number 3 gives the last and 4 gives empty text. The list may name a class that has no row in the
// table, so ShowTaxClassNames asks TaxClassStored as well.
Cp932String LineKeys::TaxClassNameOf(const Cp932String& class_text) const {
  const std::optional<long long> id = WholeNumberText(class_text);
  const auto& names = program_.Tax().TaxClassNames;
  if (!id || *id >= static_cast<long long>(names.size())) return {};
  return names[static_cast<std::size_t>(*id)];
}

// ---- Codes. ----

Cp932String LineKeys::ChooseAccount(const Cp932String& typed, bool credit, const Cp932String& debit_code) {
  // A full code goes back unchecked, as CodeEnter looks it up anyway. A part such as 501 goes
  // straight to the picker; only an empty field tries the frequent accounts first.
  if (typed.size() >= kCodeLength) return typed;
  if (typed.empty()) {
    lists_.Close();
    lists_.SetSQL(credit ? kCreditList : kDebitList);
    // Only the credit statement has this parameter: counter accounts are kept per debit account.
    if (credit) lists_.ParamByName("code1").SetAsString(debit_code);
    lists_.Open();
    const bool listed = !lists_.Eof();
    lists_.Close();
    if (listed) {
      // The former choice is blanked first, so that a list which sets none gives back empty text
      // and not the account of an earlier line.
      TAccountPick pick = program_.Pick();
      (credit ? pick.PickCode2 : pick.PickCode) = Cp932String();
      (credit ? pick.PickName2 : pick.PickName) = Cp932String();
      // The counter list shows the accounts learned with this line's debit.
      if (credit) pick.PickCode = debit_code;
      // `pick` is a copy; the list sees the change only once it is stored.
      program_.SetPick(pick);
      platform::ShowModalScreen(credit ? "TWKTBL1" : "TWKTBL0", owner_);
      // Read from the program again, because the local copy does not hold what the list has stored
      // since.
      return credit ? program_.Pick().PickCode2 : program_.Pick().PickCode;
    }
  }
  // Reached with part of a code, or with an empty one when there is no frequent account to offer.
  TPicker picker(program_, TPickerKind::Accounts);
  picker.Position(typed);
  const std::optional<TPickedRow> row = picker.Show(owner_);
  // No chosen row gives an empty code, which CodeEnter takes as a cleared field.
  return row ? TrimSpaces(row->code) : Cp932String();
}

// Settles the code, then brings the line and the pick into step. An accepted account fills in its
// name and moves the focus to the sub-account or the amount. A refused code stays on the line with
// the focus on it. An empty choice clears code and name and leaves the focus where it is.
TLineFocus LineKeys::CodeEnter(int index, bool credit) {
  TDenpyou3& line = Line(index);
  Cp932String& code = credit ? line.Rcode : line.Lcode;
  const Cp932String typed = TrimSpaces(code);
  // The debit code goes along for either side, but only the credit list uses it.
  const Cp932String chosen = ChooseAccount(typed, credit, TrimSpaces(line.Lcode));

  // Must be read after ChooseAccount, which may have stored a new pick; an older copy would write
  // the former values back.
  TAccountPick pick = program_.Pick();
  Cp932String& pick_code = credit ? pick.PickCode2 : pick.PickCode;
  Cp932String& pick_name = credit ? pick.PickName2 : pick.PickName;
  pick_code = chosen;
  TLineFocus focus{index, credit ? TLineField::R1 : TLineField::L1};
  const std::optional<TFoundAccount> found = FindAccount(chosen);
  if (found) {
    (credit ? pick.PickFlgA2 : pick.PickFlgA) = found->FlgA;
    (credit ? pick.PickFlgD2 : pick.PickFlgD) = found->FlgD;
    (credit ? pick.PickFlgF2 : pick.PickFlgF) = found->FlgF;
    // FlgH without a number counts as 0 and so lies outside the range. With FlgB 2, the values 21
    // and 49 are still restricted, 20 and 50 are not.
    const long long fund = WholeNumberText(found->FlgH).value_or(0);
    const bool restricted = found->FlgB.bytes() == "2" && fund >= 21 && fund <= 49;
    if (found->FlgA.bytes() == "0" && !restricted) {
      pick_name = found->Name;
    } else {
      pick_code = Cp932String();
      pick_name = Cp932String();
    }
    // FlgD 1 asks for a sub-account next. Otherwise the sub-account fields are emptied, or the
    // line would keep one that belongs to the account it held before.
    if (found->FlgD.bytes() == "1") {
      focus.Field = credit ? TLineField::R3 : TLineField::L3;
    } else {
      focus.Field = credit ? TLineField::R5 : TLineField::L5;
      (credit ? line.RHcode : line.LHcode) = Cp932String();
      (credit ? line.RHkamoku : line.LHkamoku) = Cp932String();
    }
  } else {
    pick_code = Cp932String();
    pick_name = Cp932String();
  }
  // An account not found proposes no class of the account found before it.
  (credit ? line.RflgF : line.LflgF) = found ? found->FlgF : Cp932String();
  // A heading or total line takes no voucher line: the statements add its
  // figure up from the posting lines beneath it.
  const bool total = found && found->Total();
  // An empty choice is no mistake and gets no message; it falls through to the code below, which
  // clears the line's account.
  if ((!found || total) && !chosen.empty()) {
    // A typed code the chart lacks, or a total, is told and stays in the
    // field to be corrected; the focus stays with it.
    const char* why = total ? "」は見出しか合計の科目ですので、仕訳には使えません。" : "」は科目にないコードです。";
    platform::ShowMessage(Cp932String(KeyText("「").bytes() + chosen.bytes() + KeyText(why).bytes()));
    focus.Field = credit ? TLineField::R1 : TLineField::L1;
    (credit ? line.Rkamoku : line.Lkamoku) = Cp932String();
    picked_code_ = Cp932String();
    // A counter account picked for the former debit no longer fits once the debit side is entered
    // anew.
    if (!credit) pick.PickCode2 = Cp932String();
    program_.SetPick(pick);
    return focus;
  }
  // `code` refers to the line's own field, so a typed part is replaced here by the full code
  // chosen.
  code = pick_code;
  (credit ? line.Rkamoku : line.Lkamoku) = RemoveSpaces(pick_name);
  // AmountEnter compares this with entered_code_ to tell a new account from one merely passed
  // through.
  picked_code_ = pick_code;
  if (!credit) pick.PickCode2 = Cp932String();
  program_.SetPick(pick);
  // Comes after the line has its code, because OpenBudgetPopup reads the account from the line.
  if (state_.BudgetPopupChecked) OpenBudgetPopup(index, credit);
  return focus;
}

// Keeps the code as it was before any typing. Both sides share entered_code_, so it belongs to the
// code field entered last.
void LineKeys::L1Enter(int line) { entered_code_ = TrimSpaces(Line(line).Lcode); }
void LineKeys::R1Enter(int line) { entered_code_ = TrimSpaces(Line(line).Rcode); }

// An emptied code takes its side of the line with it; a complete code is learned as a frequent
// debit account.
void LineKeys::L1Exit(int index) {
  TDenpyou3& line = Line(index);
  if (!KeyFilled(line.Lcode)) {
    // An amount left behind without its account would still count in ShowTotals.
    for (Cp932String* field : {&line.Lkamoku, &line.LHcode, &line.LHkamoku, &line.Lkingaku, &line.LflgS, &line.LkubunS})
      *field = Cp932String();
  }
  // Only a posting account of the chart is learned, not a code typed wrong.
  const Cp932String code = TrimSpaces(line.Lcode);
  if (code.size() == kCodeLength && PostingAccount(code)) LearnDebit(code);
}

// Clears the credit side like L1Exit does the debit side, but learns only when both codes are
// complete posting accounts, since a counter account is stored under its debit account.
void LineKeys::R1Exit(int index) {
  TDenpyou3& line = Line(index);
  if (!KeyFilled(line.Rcode)) {
    for (Cp932String* field : {&line.Rkamoku, &line.RHcode, &line.RHkamoku, &line.Rkingaku, &line.RflgS, &line.RkubunS})
      *field = Cp932String();
  }
  const Cp932String debit = TrimSpaces(line.Lcode), credit = TrimSpaces(line.Rcode);
  if (debit.size() == kCodeLength && credit.size() == kCodeLength && PostingAccount(debit) && PostingAccount(credit))
    LearnPair(debit, credit);
}

// Rewrites the whole list: the rows are read into memory, reordered, deleted from the table and
// inserted again with numbers from 1, so the numbers have no gaps or duplicates.
void LineKeys::LearnDebit(const Cp932String& code) {
  std::vector<TKeyListRow> rows;
  lists_.Close();
  lists_.SetSQL(kDebitList);
  lists_.Open();
  for (lists_.First(); !lists_.Eof(); lists_.Next()) {
    platform::TField& f = *lists_.FieldByName("F");
    rows.push_back({KeyFieldText(*lists_.FieldByName("code1")), f.IsNull() ? std::nullopt : std::optional(f.AsInteger())});
  }
  lists_.Close();
  // With 21 rows stored, a new code makes 22 and the last one is dropped below; a code already
  // listed leaves the count at 21.
  rows = KeyMovedToFront(rows, code);
  // The list keeps its most recent accounts only.
  if (static_cast<int>(rows.size()) > kDebitListRows) rows.resize(kDebitListRows);
  lists_.SetSQL(kEmptyDebitList);
  lists_.ExecSQL();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Chosen row by row, because the statement without F has no such parameter to fill.
    lists_.SetSQL(rows[i].F ? kAddDebit : kAddDebitUnmarked);
    lists_.ParamByName("renNo").SetAsInteger(static_cast<int>(i) + 1);
    lists_.ParamByName("code1").SetAsString(rows[i].Code);
    if (rows[i].F) lists_.ParamByName("F").SetAsInteger(*rows[i].F);
    lists_.ExecSQL();
  }
}

// The same rewrite as in LearnDebit, limited to the rows of one debit account; the lists of other
// debit accounts stay as they are, and no row is cut off.
void LineKeys::LearnPair(const Cp932String& debit, const Cp932String& credit) {
  std::vector<TKeyListRow> rows;
  lists_.Close();
  lists_.SetSQL(kCreditList);
  lists_.ParamByName("code1").SetAsString(debit);
  lists_.Open();
  for (lists_.First(); !lists_.Eof(); lists_.Next()) {
    platform::TField& f = *lists_.FieldByName("F");
    rows.push_back({KeyFieldText(*lists_.FieldByName("code2")), f.IsNull() ? std::nullopt : std::optional(f.AsInteger())});
  }
  lists_.Close();
  rows = KeyMovedToFront(rows, credit);
  lists_.SetSQL(kEmptyCreditList);
  // The parameter is given again for each new statement, here and in the loop.
  lists_.ParamByName("code1").SetAsString(debit);
  lists_.ExecSQL();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    lists_.SetSQL(rows[i].F ? kAddCredit : kAddCreditUnmarked);
    lists_.ParamByName("code1").SetAsString(debit);
    lists_.ParamByName("renNo").SetAsInteger(static_cast<int>(i) + 1);
    lists_.ParamByName("code2").SetAsString(rows[i].Code);
    if (rows[i].F) lists_.ParamByName("F").SetAsInteger(*rows[i].F);
    lists_.ExecSQL();
  }
}

// ---- Sub-accounts, amounts, classes, descriptions. ----

TLineFocus LineKeys::SubEnter(int index, bool credit) {
  TDenpyou3& line = Line(index);
  // The line's own account, whatever another line chose last.
  const Cp932String account = TrimSpaces(credit ? line.Rcode : line.Lcode);
  Cp932String sub = TrimSpaces(credit ? line.RHcode : line.LHcode);
  // A complete code needs no picker. A shorter one, empty included, opens it at the line's
  // account; the typed part plays no role in the search.
  if (sub.size() < kSubCodeLength) {
    TPicker picker(program_, TPickerKind::SubAccounts);
    picker.Position(account);
    const std::optional<TPickedRow> row = picker.Show(owner_);
    sub = row ? TrimSpaces(row->code) : Cp932String();
  }
  // A code without a match gives an empty name; the code itself still goes on the line and the
  // focus moves on.
  const Cp932String name = SubAccountName(account, sub);
  TAccountPick pick = program_.Pick();
  (credit ? pick.PickSubCode2 : pick.PickSubCode) = sub;
  (credit ? pick.PickSubName2 : pick.PickSubName) = name;
  program_.SetPick(pick);
  (credit ? line.RHkamoku : line.LHkamoku) = RemoveSpaces(name);
  (credit ? line.RHcode : line.LHcode) = sub;
  return {index, credit ? TLineField::R5 : TLineField::L5};
}

// Completes and checks the amount, then settles the tax class by the account's default. Enter on
// the debit side leads to L6 or R1, on the credit side to R6 or Teki1.
std::optional<TLineFocus> LineKeys::AmountEnter(int index, bool credit) {
  TDenpyou3& line = Line(index);
  if (credit) {
    // Fills a blank credit amount only; one already typed is left alone, so a line may have
    // unequal sides.
    if (KeyFilled(line.Lcode) && !KeyFilled(line.Rkingaku)) line.Rkingaku = line.Lkingaku;
    // Values are compared, not texts: "△1,000" equals "-1000", while 1000 against 900 is refused.
    // The refusal returns before the class and the totals are touched.
    if (state_.VoucherDept == 0 && AmountValue(line.Rkingaku) != AmountValue(line.Lkingaku)) {
      platform::ShowMessage(KeyText("自動按分仕訳では複合仕訳は出来ません。単一仕訳にしてください。"));
      return TLineFocus{index, TLineField::R5};
    }
  }
  // The FlgF that CodeEnter stored on the line; blank until an account with a class has been
  // entered.
  const Cp932String& default_class = credit ? line.RflgF : line.LflgF;
  Cp932String& tax_class = credit ? line.RflgS : line.LflgS;
  TLineFocus focus{index, credit ? TLineField::Teki1 : TLineField::R1};
  if (KeyFilled(default_class)) {
    // Only an account just chosen proposes its class, and only into an
    // empty one: a class typed or kept on the line stays.
    if (entered_code_ != picked_code_ && !KeyFilled(tax_class)) tax_class = default_class;
    focus.Field = credit ? TLineField::R6 : TLineField::L6;
  } else {
    // An account without a default class carries none, so a class left on the line is removed and
    // its field is skipped.
    tax_class = Cp932String();
  }
  // Comes last, because the steps above may have changed the class and the credit amount.
  ShowTaxClassNames(index);
  ShowTotals();
  return focus;
}

// True tells the caller to drop the character. The footer totals are not redone here; Enter on the
// amount does that.
bool LineKeys::L5KeyPress(int line, char key) {
  if (auto amount = AmountAfterKey(Line(line).Lkingaku, key)) {
    Line(line).Lkingaku = *amount;
    return true;
  }
  return false;
}

bool LineKeys::R5KeyPress(int line, char key) {
  if (auto amount = AmountAfterKey(Line(line).Rkingaku, key)) {
    Line(line).Rkingaku = *amount;
    return true;
  }
  return false;
}

// On the first line there is nothing to copy, so "*" is left to the field there, like other
// characters.
std::optional<TLineFocus> LineKeys::L1KeyPress(int index, char key) {
  if (key != '*' || index == 0) return std::nullopt;
  const TDenpyou3& above = Line(index - 1);
  TDenpyou3& line = Line(index);
  // Only the members named here are copied, so a field added to TDenpyou3 stays behind until it is
  // listed. The list needs pointers of one type, which is why flgU follows on its own.
  for (auto member : {&TDenpyou3::Lcode, &TDenpyou3::Rcode, &TDenpyou3::LHcode, &TDenpyou3::RHcode,
                      &TDenpyou3::Lkamoku, &TDenpyou3::Rkamoku, &TDenpyou3::LHkamoku, &TDenpyou3::RHkamoku,
                      &TDenpyou3::Lkingaku, &TDenpyou3::Rkingaku, &TDenpyou3::LflgS, &TDenpyou3::RflgS,
                      &TDenpyou3::LkubunS, &TDenpyou3::RkubunS, &TDenpyou3::flgT, &TDenpyou3::LflgF,
                      &TDenpyou3::RflgF, &TDenpyou3::tekiyou1, &TDenpyou3::tekiyou2})
    line.*member = above.*member;
  line.flgU = above.flgU;
  ShowTaxClassNames(index);
  ShowTotals();
  return TLineFocus{index, TLineField::Teki1};
}

void LineKeys::OpenBudgetPopup(int index, bool credit) {
  const TDenpyou3& line = Line(index);
  state_.BudgetPopup.TargetCode = TrimSpaces(credit ? line.Rcode : line.Lcode);
  // In entry mode 0 the line names its own department in flgT, and text without a number counts as
  // 0; in the other modes the program's chosen department applies.
  state_.BudgetPopup.TargetDept = program_.VoucherModes().EntryMode == 0
                                      ? static_cast<int>(WholeNumberText(line.flgT).value_or(0))
                                      : program_.Department().DeptIndex;
  platform::ShowModalScreen(kBudgetPopupScreen, owner_);
}

// A double click opens the popup whether or not BudgetPopupChecked is set; only CodeEnter asks for
// that.
void LineKeys::L2DblClick(int line) { OpenBudgetPopup(line, false); }
void LineKeys::R2DblClick(int line) { OpenBudgetPopup(line, true); }

// Redoes both sides of the line. A class without a row in the table gets an empty name even if the
// program's list has one for it.
void LineKeys::ShowTaxClassNames(int index) {
  TDenpyou3& line = Line(index);
  line.LkubunS = TaxClassStored(line.LflgS) ? TaxClassNameOf(line.LflgS) : Cp932String();
  line.RkubunS = TaxClassStored(line.RflgS) ? TaxClassNameOf(line.RflgS) : Cp932String();
}

// Adds the whole buffer up again instead of keeping a running sum; amounts that are blank or
// cannot be read count as 0.
void LineKeys::ShowTotals() {
  Yen debits = 0, credits = 0;
  for (const TDenpyou3& line : state_.VoucherBuffer) {
    debits += AmountValue(line.Lkingaku).value_or(0);
    credits += AmountValue(line.Rkingaku).value_or(0);
  }
  debit_total_ = FormatTotal(debits);
  credit_total_ = FormatTotal(credits);
}

// ---- Keys. ----

TLineFocus LineKeys::Below(int line, TLineField field) {
  // Moving down leaves the beginning of the grid, so the next Up on the first line stops there
  // once before it leads to the day field.
  at_beginning_ = false;
  // The last line has none below it: of 20 lines, index 18 goes to 19 and 19 stays.
  return {line + 1 < kVoucherLineCount ? line + 1 : line, field};
}

TLineFocus LineKeys::Above(int line, TLineField field) {
  // The first Up here only sets the flag; Arrow sends the next one from L1 to the day field.
  if (line == 0) {
    at_beginning_ = true;
    return {0, field};
  }
  return {line - 1, field};
}

// Gives the neighbour of a field. Down stops at a sub-account or class only if the line has one.
// KeyDown keeps Enter out, so a key that is not Up, Down or Left is Right. No result leaves the
// key to the field itself, for instance to move the caret in a text.
std::optional<TLineFocus> LineKeys::Arrow(int line, TLineField field, TLineKey key, bool ctrl_alone) {
  using F = TLineField;
  const TDenpyou3& l = Line(line);
  auto at = [line](F f) { return TLineFocus{line, f}; };
  switch (field) {
    case F::L1:
      if (key == TLineKey::Up) {
        // The third value sets Day, which sends the focus out of the grid.
        if (at_beginning_) return TLineFocus{0, F::L1, true};
        return Above(line, F::L1);
      }
      if (key == TLineKey::Down) return KeyFilled(l.LHcode) ? at(F::L3) : Below(line, F::L1);
      if (key == TLineKey::Right) return at(F::L5);
      return std::nullopt;
    case F::L3:
      if (key == TLineKey::Up) return at(F::L1);
      // Goes to the code of the next line, not its sub-account, which may be empty; L6, R3 and R6
      // return to their main field in the same way.
      if (key == TLineKey::Down) return Below(line, F::L1);
      return at(key == TLineKey::Left ? F::L1 : F::L5);
    case F::L5:
      if (key == TLineKey::Up) return Above(line, F::L5);
      if (key == TLineKey::Down) return KeyFilled(l.LflgS) ? at(F::L6) : Below(line, F::L5);
      return at(key == TLineKey::Left ? F::L1 : F::R1);
    case F::L6:
      if (key == TLineKey::Up) return at(F::L5);
      if (key == TLineKey::Down) return Below(line, F::L5);
      return at(key == TLineKey::Left ? F::L5 : F::R1);
    case F::R1:
      if (key == TLineKey::Up) return Above(line, F::R1);
      if (key == TLineKey::Down) return KeyFilled(l.RHcode) ? at(F::R3) : Below(line, F::R1);
      return at(key == TLineKey::Left ? F::L5 : F::R5);
    case F::R3:
      if (key == TLineKey::Up) return at(F::R1);
      if (key == TLineKey::Down) return Below(line, F::R1);
      return at(key == TLineKey::Left ? F::R1 : F::R5);
    case F::R5:
      if (key == TLineKey::Up) return Above(line, F::R5);
      if (key == TLineKey::Down) return KeyFilled(l.RflgS) ? at(F::R6) : Below(line, F::R5);
      return at(key == TLineKey::Left ? F::R1 : F::Teki1);
    case F::R6:
      if (key == TLineKey::Up) return at(F::R5);
      if (key == TLineKey::Down) return Below(line, F::R5);
      return at(key == TLineKey::Left ? F::R5 : F::Teki1);
    case F::Teki1:
      if (key == TLineKey::Up) return Above(line, F::Teki1);
      if (key == TLineKey::Down) return at(F::Teki2);
      // Ctrl with Left stays in the description instead of leaving it for the credit amount.
      if (key == TLineKey::Left && !ctrl_alone) return at(F::R5);
      return std::nullopt;
    case F::Teki2:
      if (key == TLineKey::Up) return at(F::Teki1);
      if (key == TLineKey::Down) return Below(line, F::Teki1);
      if (key == TLineKey::Left && !ctrl_alone) return at(F::R5);
      return std::nullopt;
  }
  return std::nullopt;
}

// The one way in for the fields' keys; the handlers named after a field only fill in `field`.
std::optional<TLineFocus> LineKeys::KeyDown(int line, TLineField field, TLineKey key, bool ctrl_alone) {
  if (key != TLineKey::Enter) return Arrow(line, field, key, ctrl_alone);
  switch (field) {
    case TLineField::L1: return CodeEnter(line, false);
    case TLineField::R1: return CodeEnter(line, true);
    case TLineField::L3: return SubEnter(line, false);
    case TLineField::R3: return SubEnter(line, true);
    case TLineField::L5: return AmountEnter(line, false);
    case TLineField::R5: return AmountEnter(line, true);
    case TLineField::L6:
      // The class may have been changed by hand since AmountEnter set the name, so the name is
      // looked up again before moving on.
      ShowTaxClassNames(line);
      return TLineFocus{line, TLineField::R1};
    case TLineField::R6:
      ShowTaxClassNames(line);
      return TLineFocus{line, TLineField::Teki1};
    case TLineField::Teki1: {
      TDenpyou3& l = Line(line);
      // A description already there is kept, and a line without any account gives the box nothing
      // to go by; in both cases Enter just moves on.
      if (!KeyFilled(l.tekiyou1) && (KeyFilled(l.Lcode) || KeyFilled(l.Rcode))) {
        TAccountPick pick = program_.Pick();
        // Emptied first, so that a box which sets no text leaves the description empty instead of
        // repeating an earlier one.
        pick.PickText = Cp932String();
        pick.PickCode = TrimSpaces(l.Lcode);
        pick.PickCode2 = TrimSpaces(l.Rcode);
        program_.SetPick(pick);
        platform::ShowModalScreen(kLearningBoxScreen, owner_);
        l.tekiyou1 = program_.Pick().PickText;
      }
      return TLineFocus{line, TLineField::Teki2};
    }
    // The last field of a line: Enter goes on to the debit code of the next one.
    case TLineField::Teki2: return Below(line, TLineField::L1);
  }
  return std::nullopt;
}

// These pass no ctrl_alone, which only the two description fields look at.
std::optional<TLineFocus> LineKeys::L1KeyDown(int line, TLineKey key) { return KeyDown(line, TLineField::L1, key); }
std::optional<TLineFocus> LineKeys::L3KeyDown(int line, TLineKey key) { return KeyDown(line, TLineField::L3, key); }
std::optional<TLineFocus> LineKeys::L5KeyDown(int line, TLineKey key) { return KeyDown(line, TLineField::L5, key); }
std::optional<TLineFocus> LineKeys::L6KeyDown(int line, TLineKey key) { return KeyDown(line, TLineField::L6, key); }
std::optional<TLineFocus> LineKeys::R1KeyDown(int line, TLineKey key) { return KeyDown(line, TLineField::R1, key); }
std::optional<TLineFocus> LineKeys::R3KeyDown(int line, TLineKey key) { return KeyDown(line, TLineField::R3, key); }
std::optional<TLineFocus> LineKeys::R5KeyDown(int line, TLineKey key) { return KeyDown(line, TLineField::R5, key); }
std::optional<TLineFocus> LineKeys::R6KeyDown(int line, TLineKey key) { return KeyDown(line, TLineField::R6, key); }
std::optional<TLineFocus> LineKeys::teki1KeyDown(int line, TLineKey key, bool ctrl_alone) {
  return KeyDown(line, TLineField::Teki1, key, ctrl_alone);
}
std::optional<TLineFocus> LineKeys::teki2KeyDown(int line, TLineKey key, bool ctrl_alone) {
  return KeyDown(line, TLineField::Teki2, key, ctrl_alone);
}

}  // namespace app
