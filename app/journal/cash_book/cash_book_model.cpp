/*
 * Keeps the rows of one cash account, department and period in memory, lets the grid edit them,
 * and writes changed ones back as voucher lines. LoadRows fills rows_ and a snapshot in stored_;
 * WriteRows compares the two and stores the differences after the checks. The grid works on
 * positions in visible_, which index rows_, so RebuildVisible has to follow whatever adds or
 * removes rows. Header changes, new rows and the voucher screen write pending rows first and stop
 * if that fails. Reads share query_, which is closed before another method uses it.
 */
#include "app/journal/cash_book/cash_book_model.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>

#include "app/core/lib_mail.h"
#include "app/core/text_helpers.h"
#include "app/journal/cash_book/cash_book_sql.h"
#include "app/journal/entry/journal_rules.h"
#include "app/journal/entry/voucher_line.h"
#include "app/journal/entry/entry_sql.h"
#include "app/journal/learning/learning_box_model.h"
#include "app/masters/charts/picker_model.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "engine/components/kura_database.h"
#include "platform/data/field.h"
#include "platform/os/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/modal_screens.h"
#include "app/controls/grid_xlsx.h"
#include "app/controls/grid_csv.h"
#include "app/controls/written_sheet.h"

namespace app {

namespace cash_book_parts {

// Counted in characters, not bytes: thirty full-width characters take 60 bytes.
constexpr std::size_t kKamokumeiChars = 30;
// Days between the start of the period and today when the screen opens.
constexpr int kDayPeriod = 60;

Cp932String Text(const std::string& utf8) { return Cp932String::FromUtf8(utf8); }
// A null field reads as an empty text, and other values lose blanks at both ends, so codes read
// here can serve as map keys.
Cp932String FieldText(platform::TField& field) { return field.IsNull() ? Cp932String() : TrimSpaces(field.AsString()); }
// Null and blank text both give 0. The text is looked at first, so a column holding just blanks
// never reaches the numeric conversion; a value such as 2.6 rounds to 3.
int FieldInt(platform::TField& field) {
  if (field.IsNull()) return 0;
  const std::string text = TrimSpaces(field.AsString()).bytes();
  return text.empty() ? 0 : static_cast<int>(std::lround(field.AsFloat()));
}
// Unlike FieldInt, null stays apart from 0 here: a missing amount is no amount, while a stored 0
// is one.
std::optional<Yen> FieldYen(platform::TField& field) {
  if (field.IsNull()) return std::nullopt;
  return static_cast<Yen>(std::llround(field.AsFloat()));
}

platform::TDateTime Today() {
  const platform::LocalDateTime now = platform::GetLocalTime();
  platform::TDateTime today = 0;
  platform::TryEncodeDate(now.Year, now.Month, now.Day, today);
  return today;
}

// Leading blanks stay, trailing ones go. A max_bytes of 0 means no limit; otherwise the text is
// cut to that many bytes after trimming. An empty result leaves the parameter cleared instead of
// holding an empty string.
void SetText(platform::TParam& param, const Cp932String& text, std::size_t max_bytes = 0) {
  const Cp932String trimmed = TrimSpaces(text, "R");
  param.SetAsString(max_bytes ? Cp932String(platform::Cp932Cut(trimmed.bytes(), max_bytes)) : trimmed);
  if (trimmed.empty()) param.Clear();
}

// No amount clears the parameter, so that it can be told from an amount of 0 when FieldYen reads
// the column back.
void SetAmount(platform::TParam& param, const std::optional<Yen>& amount) {
  param.SetAsFloat(amount ? static_cast<double>(*amount) : 0);
  if (!amount) param.Clear();
}

// Up to `count` characters of CP932 text, cut on a character boundary.
Cp932String FirstChars(const Cp932String& text, std::size_t count) {
  // For "a表b" and a count of 2, the offset goes from 0 to 1 past "a", then to 3 past both bytes of
  // "表", and three bytes come back. A lead byte that ends the text counts as one character, which
  // keeps the offset within the text.
  const std::string& bytes = text.bytes();
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < bytes.size(); ++n) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    at += lead && at + 1 < bytes.size() ? 2 : 1;
  }
  return Cp932String(bytes.substr(0, at));
}

// Decides whether WriteRows may skip a row. A row still marked NewVoucher is never the same, so it
// goes through the numbering check even if its contents match.
bool SameRow(const TCashRow& a, const TCashRow& b) {
  return a.SNo == b.SNo && a.Sub_No == b.Sub_No && a.hizuke == b.hizuke && a.ACode == b.ACode &&
         a.AHCode == b.AHCode && a.BCode == b.BCode && a.BHcode == b.BHcode && a.Okingaku == b.Okingaku &&
         a.Ikingaku == b.Ikingaku && a.tekiyou1 == b.tekiyou1 && a.tekiyou2 == b.tekiyou2 && a.FlgT == b.FlgT &&
         !a.NewVoucher && !b.NewVoucher;
}

// One transaction around many single statements: one flush instead of one
// per statement. What was done stays when the owner commits early.
class TBatch {
 public:
  // Takes ownership only when no transaction is open. Inside another transaction the batch does
  // nothing and leaves the commit to whoever started it; a null database is accepted too.
  explicit TBatch(kura::TKuraDatabase* database) : database_(database) {
    if (database_ && !database_->InTransaction()) {
      database_->StartTransaction();
      own_ = true;
    }
  }
  // Commits on an early return or an exception as well, so statements that succeeded before a
  // failure are kept. Nothing may escape from here, since an exception leaving a destructor ends
  // the program.
  ~TBatch() {
    try {
      Commit();
    } catch (const std::exception&) {
      // The statements already ran; a failed flush is the engine's to report.
    }
  }
  void Commit() {
    if (own_ && database_->InTransaction()) database_->Commit();
    own_ = false;
  }

 private:
  kura::TKuraDatabase* database_;
  bool own_ = false;
};

// AHCode is left out on purpose of the test: AppendBlankRow fills it so that the row passes the
// visible filter, and the row must still count as blank. A row from FillCreatedRow has a number
// and so is not blank.
bool Blank(const TCashRow& row) {
  return row.SNo == 0 && row.Sub_No == 0 && row.hizuke == 0 && row.BCode.empty() && row.BHcode.empty() &&
         !row.Okingaku && !row.Ikingaku && row.tekiyou1.empty() && row.tekiyou2.empty();
}

}  // namespace cash_book_parts

using namespace cash_book_parts;

// The two writing queries get their statement once and keep it, while query_ receives a new one
// from Prepare for each read.
CashBookModel::CashBookModel(TProgram& program, QWidget* owner) : program_(program), owner_(owner) {
  for (kura::TKuraQuery* query : {&query_, &update_, &insert_}) {
    query->SetSessionName("BBB");
    query->SetDatabaseName("AAA");
  }
  update_.SetSQL(cash_book_sql::kUpdateLine);
  insert_.SetSQL(cash_book_sql::kInsertLine);
}

void CashBookModel::Changed() {
  if (OnChanged) OnChanged();
}

void CashBookModel::Prepare(kura::TKuraQuery& query, const char* sql) {
  query.Close();
  query.SetSQL(Text(sql).bytes());
}

// An empty text gives 0, the entry ReadMasters names 自動按分, for which GridEnter accepts
// apportionable accounts only.
int CashBookModel::Dept() const {
  const std::string& text = state_.CashDeptText.bytes();
  return text.empty() ? 0 : std::atoi(text.c_str());
}

// Returns null for an unknown code. The pointer leads into accounts_, so it must not be kept
// across a call to ReadMasters, which empties the map.
const TCashAccount* CashBookModel::Account(const Cp932String& code) const {
  auto found = accounts_.find(TrimSpaces(code).bytes());
  return found == accounts_.end() ? nullptr : &found->second;
}

// Refills the lookups that the header, the grid names and the posting checks rely on. Codes are
// trimmed before they become keys, so lookups have to trim their side as well.
void CashBookModel::ReadMasters() {
  accounts_.clear();
  Prepare(query_, cash_book_sql::kAccounts);
  query_.Open();
  for (query_.First(); !query_.Eof(); query_.Next()) {
    TCashAccount account;
    account.code = FieldText(*query_.FieldByName("code"));
    account.name = FieldText(*query_.FieldByName(Text("科目名").bytes()));
    account.FlgC = FieldInt(*query_.FieldByName("FlgC"));
    account.KeepsSubAccounts = FieldInt(*query_.FieldByName("FlgD")) == 1;
    account.Cash = FieldInt(*query_.FieldByName("FlgG")) == 1;
    account.Apportionable = FieldInt(*query_.FieldByName("A00")) == 100;
    accounts_[account.code.bytes()] = account;
  }
  query_.Close();
  sub_names_.clear();
  Prepare(query_, cash_book_sql::kSubAccounts);
  query_.Open();
  for (query_.First(); !query_.Eof(); query_.Next())
    sub_names_[{FieldText(*query_.FieldByName("kamoku_CD")).bytes(), FieldText(*query_.FieldByName("hojo_CD")).bytes()}] =
        FieldText(*query_.FieldByName(Text("補助科目名").bytes()));
  query_.Close();
  // Both lists get a slot for each possible code, so a department's position in the list is its
  // code. Codes without a record keep an empty name and kind 0.
  dept_names_.assign(kDeptCount, Cp932String());
  dept_kinds_.assign(kDeptCount, 0);
  Prepare(query_, cash_book_sql::kDepartments);
  query_.Open();
  for (query_.First(); !query_.Eof(); query_.Next()) {
    const int code = FieldInt(*query_.FieldByName("code"));
    // A code outside the list would write past its end, so such a record is skipped.
    if (code < 0 || code >= kDeptCount) continue;
    dept_names_[code] = FieldText(*query_.FieldByName("Bumonmei"));
    dept_kinds_[code] = FieldInt(*query_.FieldByName("F1"));
  }
  query_.Close();
  // Comes after the loop so that this name wins over a record with code 0; the kind read for that
  // code stays.
  dept_names_[0] = Text("自動按分");
}

// ---- Opening and the header. ----

void CashBookModel::FormShow() {
  // The order matters from here on: the masters are needed to find a cash account, the account to
  // find its sub-account, and all three header values to load the rows.
  dept_enabled_ = program_.Settings().DeptPasswordMode != 1;
  state_ = TCashBookState{};
  to_ = Today();
  from_ = to_ - kDayPeriod;
  ReadMasters();
  const int dept = std::max(0, program_.Department().DeptIndex);
  state_.CashDeptText = Cp932String(std::to_string(dept));
  program_.DM().LoadDeptChart(dept);
  program_.DM().LoadDeptSubAccountNames(dept);
  for (const auto& [code, account] : accounts_)
    if (account.Cash) {
      state_.CashCode = account.code;
      break;
    }
  ChooseFirstSubAccount();
  LoadRows();
}

void CashBookModel::ChooseFirstSubAccount() {
  state_.CashSubCode = Cp932String();
  const TCashAccount* account = Account(state_.CashCode);
  if (!account || !account->KeepsSubAccounts) return;
  // The empty second part sorts before other sub-account codes, so this lands on the account's
  // first one. If the account has none, it lands on a later account's entry or the end, hence the
  // check of the first part.
  auto first = sub_names_.lower_bound({state_.CashCode.bytes(), std::string()});
  if (first != sub_names_.end() && first->first.first == state_.CashCode.bytes())
    state_.CashSubCode = Cp932String(first->first.second);
}

int CashBookModel::DepartmentPosition() const { return Dept(); }

std::vector<TCashAccount> CashBookModel::CashAccounts() const {
  std::vector<TCashAccount> list;
  for (const auto& [code, account] : accounts_)
    if (account.Cash) list.push_back(account);
  return list;
}

std::vector<std::pair<Cp932String, Cp932String>> CashBookModel::SubAccounts() const {
  std::vector<std::pair<Cp932String, Cp932String>> list;
  for (auto at = sub_names_.lower_bound({state_.CashCode.bytes(), std::string()});
       at != sub_names_.end() && at->first.first == state_.CashCode.bytes(); ++at)
    list.emplace_back(Cp932String(at->first.second), at->second);
  return list;
}

// Pending rows are written under the old header before apply changes it, because afterwards they
// would be dropped by the reload. When the writing fails, the header stays as it was and Changed
// lets the screen show that again. Returns true once the new rows are loaded.
bool CashBookModel::HeaderChange(const std::function<void()>& apply) {
  if (!WriteRows()) {
    Changed();
    return false;
  }
  apply();
  // Makes PostRow ignore the grid until LoadRows has finished.
  state_.RowsLoaded = 0;
  LoadRows();
  return true;
}

bool CashBookModel::ComboBox1Change(int position) {
  if (position < 0 || position >= kDeptCount) return false;
  if (!WriteRows()) {
    Changed();
    return false;
  }
  // Kinds above 1 are subtotal departments, which take no entries. The pending rows have been
  // written by this point, even though the choice is refused.
  if (dept_kinds_[position] > 1) {
    platform::ShowMessage(Text("小計には入力できません。"));
    Changed();
    return false;
  }
  state_.CashDeptText = Cp932String(std::to_string(position));
  state_.RowsLoaded = 0;
  LoadRows();
  return true;
}

bool CashBookModel::DBLookupComboBox1Change(const Cp932String& code) {
  return HeaderChange([this, code] {
    // The sub-account has to be chosen anew, since the old code belongs to the previous account.
    state_.CashCode = TrimSpaces(code);
    ChooseFirstSubAccount();
  });
}

bool CashBookModel::DBLookupComboBox2Change(const Cp932String& sub) {
  return HeaderChange([this, sub] { state_.CashSubCode = TrimSpaces(sub); });
}

bool CashBookModel::ChangePeriod(platform::TDateTime from, platform::TDateTime to) {
  return HeaderChange([this, from, to] {
    from_ = from;
    to_ = to;
  });
}

Cp932String CashBookModel::Caption() const {
  return Text("データパス名【" + program_.Folders().DataPath + "】");
}

// ---- Loading and writing. ----

void CashBookModel::RebuildVisible() {
  visible_.clear();
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
    if (TrimSpaces(rows_[i].AHCode) == state_.CashSubCode) visible_.push_back(i);
  // Keeps the cursor within the shorter list; with no visible row it becomes -1, which the callers
  // test for.
  if (current_ >= RowCount()) current_ = RowCount() - 1;
}

// Replaces everything in memory with what the database holds, so unsaved edits are lost unless
// WriteRows ran before. The cursor goes to the last visible row. SuppressStart stays 1 meanwhile,
// so that AppendBlankRow notes no starting row, and RowsLoaded is set at the end to let PostRow
// work again.
void CashBookModel::LoadRows() {
  state_.SuppressStart = 1;
  rows_.clear();
  if (!state_.CashCode.empty()) {
    Prepare(query_, cash_book_sql::kLoadLines);
    query_.ParamByName("FlgT").SetAsInteger(Dept());
    query_.ParamByName("Code1").SetAsString(state_.CashCode);
    query_.ParamByName("Code2").SetAsString(state_.CashCode);
    query_.ParamByName("Start").SetAsDate(from_);
    query_.ParamByName("End").SetAsDate(to_);
    query_.Open();
    for (query_.First(); !query_.Eof(); query_.Next()) {
      auto f = [this](const char* name) -> platform::TField& { return *query_.FieldByName(name); };
      VoucherLine line;
      line.SNo = FieldInt(f("SNo"));
      line.Sub_No = FieldInt(f("Sub_No"));
      line.hizuke = f("hizuke").IsNull() ? 0 : f("hizuke").AsDateTime();
      line.Lcode = FieldText(f("Lcode"));
      line.Rcode = FieldText(f("Rcode"));
      line.LHcode = FieldText(f("LHcode"));
      line.RHcode = FieldText(f("RHcode"));
      line.Lkingaku = FieldYen(f("Lkingaku"));
      line.Rkingaku = FieldYen(f("Rkingaku"));
      line.tekiyou1 = FieldText(f("tekiyou1"));
      line.tekiyou2 = FieldText(f("tekiyou2"));
      line.FlgT = FieldInt(f("FlgT"));
      // The free LoadRow turns a two-sided voucher line into a row seen from the cash account; a
      // line for which it gives nothing is left out.
      if (auto row = LoadRow(line, state_.CashCode, state_.CashSubCode)) rows_.push_back(*row);
    }
    query_.Close();
  }
  // The snapshot covers rows_ as a whole, hidden sub-accounts included, and is keyed by voucher
  // and line number. WriteRows uses it to tell unchanged, corrected and new rows apart.
  stored_.clear();
  for (const TCashRow& row : rows_) stored_[{row.SNo, row.Sub_No}] = row;
  RebuildVisible();
  current_ = RowCount() - 1;
  StoreWorkTable();
  state_.SuppressStart = 0;
  state_.RowsLoaded = 1;
  Changed();
}

// Works from the highest stored number, 0 when there is none, counted within the department when
// HeadPM1 is 1. Nothing reserves the result, so another writer may take it before the row is
// saved; RenumberIfTaken checks again at that point. On failure the user has already been told.
std::optional<int> CashBookModel::NextNumber() {
  const bool by_dept = program_.Settings().HeadPM1 == 1;
  Prepare(query_, by_dept ? entry_sql::kDeptLastVoucher : entry_sql::kLastVoucher);
  if (by_dept) query_.ParamByName("FlgT").SetAsInteger(Dept());
  query_.Open();
  platform::TField& last = *query_.FieldByName("LastNo");
  const int highest = query_.Eof() || last.IsNull() ? 0 : last.AsInteger();
  query_.Close();
  const TVoucherNumber next = NextVoucherNo(Dept(), program_.Settings().HeadPM1, highest);
  if (!next.Ok()) {
    platform::MessageDlg(next.Error, platform::TMsgDlgType::mtWarning, platform::mbOK);
    return std::nullopt;
  }
  return next.Number;
}

// Tests the shown number and, while it is taken, the one NextVoucherNo gives after it: if 12 is
// taken and 13 follows, 13 is tested next. Gives up after kNumberTries rounds. On failure the rows
// keep their number.
bool CashBookModel::RenumberIfTaken(TCashRow& row) {
  const int shown = row.SNo;
  int number = shown;
  for (int tries = 0; tries < kNumberTries; ++tries) {
    Prepare(query_, entry_sql::kVoucherTaken);
    query_.ParamByName("SNo").SetAsInteger(number);
    query_.Open();
    const bool taken = !query_.Eof();
    query_.Close();
    if (!taken) {
      // The row passed in is itself an element of rows_ and still marked NewVoucher, so the loop
      // below renumbers it too. A copy passed to this method would keep the taken number.
      if (number != shown) {
        // The voucher's other new rows follow it to the free number.
        for (TCashRow& other : rows_)
          if (other.NewVoucher && other.SNo == shown) other.SNo = number;
        platform::ShowMessage(Text("伝票番号【" + std::to_string(shown) + "】は他で使われましたので、伝票番号【" +
                                   std::to_string(number) + "】で書き込みました。"));
      }
      return true;
    }
    const TVoucherNumber next = NextVoucherNo(Dept(), program_.Settings().HeadPM1, number);
    if (!next.Ok()) {
      platform::MessageDlg(next.Error, platform::TMsgDlgType::mtWarning, platform::mbOK);
      return false;
    }
    number = next.Number;
  }
  platform::MessageDlg(Text("空いている伝票番号が見つかりませんので、書き込めません。"),
                       platform::TMsgDlgType::mtWarning, platform::mbOK);
  return false;
}

// A line added to an existing voucher whose number another writer took in
// the meantime goes to the voucher's next free line instead of overwriting
// theirs.
bool CashBookModel::MoveToFreeLineIfTaken(TCashRow& row) {
  Prepare(query_, cash_book_sql::kVoucherLines);
  query_.ParamByName("PM1").SetAsInteger(row.SNo);
  query_.Open();
  bool taken = false;
  int highest = 0;
  for (; !query_.Eof(); query_.Next()) {
    const int sub_no = FieldInt(*query_.FieldByName("Sub_No"));
    taken = taken || sub_no == row.Sub_No;
    highest = std::max(highest, sub_no);
  }
  query_.Close();
  if (!taken) return true;
  const std::string voucher = std::to_string(row.SNo);
  // The next line would exceed the voucher's limit, so the row is refused and keeps its number.
  if (highest >= kVoucherLineCount) {
    platform::MessageDlg(Text(voucher + "-" + std::to_string(row.Sub_No) +
                              "は他で使われ、空いている枝番号がありませんので、書き込めません。"),
                         platform::TMsgDlgType::mtWarning, platform::mbOK);
    return false;
  }
  const int shown = row.Sub_No;
  row.Sub_No = highest + 1;
  platform::ShowMessage(Text(voucher + "-" + std::to_string(shown) + "は他で使われましたので、" + voucher + "-" +
                             std::to_string(row.Sub_No) + "で書き込みました。"));
  return true;
}

// Settles the row's key first, then stores it. May change SNo or Sub_No, so callers must read the
// key again afterwards. Returns false when no free number was found, with the message already
// shown; database errors come out as exceptions.
bool CashBookModel::WriteRow(TCashRow& row, bool stored) {
  if (row.NewVoucher) {
    if (!RenumberIfTaken(row)) return false;
    // The voucher is about to exist, so its remaining rows must no longer look for a free voucher
    // number: they would find their own taken and split off. They are treated as added lines from
    // now on.
    for (TCashRow& other : rows_)
      if (other.SNo == row.SNo) other.NewVoucher = false;
  } else if (!stored && !MoveToFreeLineIfTaken(row)) {
    return false;
  }
  VoucherLine line;
  ::app::WriteRow(row, line);
  // A stored line is corrected, or added again when another writer deleted
  // it; a new line is only ever added.
  const std::vector<kura::TKuraQuery*> queries =
      stored ? std::vector<kura::TKuraQuery*>{&update_, &insert_} : std::vector<kura::TKuraQuery*>{&insert_};
  // One set of bindings serves both statements, so the update and the insert have to name the same
  // parameters.
  for (kura::TKuraQuery* query : queries) {
    kura::TKuraQuery& q = *query;
    q.ParamByName("SNo").SetAsInteger(line.SNo);
    q.ParamByName("Sub_No").SetAsInteger(line.Sub_No);
    q.ParamByName("FlgT").SetAsInteger(line.FlgT);
    q.ParamByName("hizuke").SetAsDate(line.hizuke);
    SetText(q.ParamByName("Lcode"), line.Lcode);
    SetText(q.ParamByName("LHcode"), line.LHcode);
    SetText(q.ParamByName("Rcode"), line.Rcode);
    SetText(q.ParamByName("RHcode"), line.RHcode);
    SetAmount(q.ParamByName("Lkingaku"), line.Lkingaku);
    SetAmount(q.ParamByName("Rkingaku"), line.Rkingaku);
    SetText(q.ParamByName("tekiyou1"), line.tekiyou1, kDescriptionBytes);
    SetText(q.ParamByName("tekiyou2"), line.tekiyou2, kDescriptionBytes);
    q.ExecSQL();
    // An update that touched a line ends the loop; one that touched none goes on to the insert.
    if (q.RowsAffected() > 0) break;
  }
  return true;
}

// Goes through the visible rows in order and stops at the first one that cannot be stored, after
// telling the user why. Rows written before it stay written, because the batch commits when it
// goes out of scope. RowIncomplete and SubAccountInvalid tell the callers the kind of stop.
bool CashBookModel::WriteRows() {
  state_.SubAccountInvalid = 0;
  // An untouched blank row of the grid goes as the grid leaves it.
  const auto blank = std::remove_if(rows_.begin(), rows_.end(), Blank);
  if (blank != rows_.end()) {
    rows_.erase(blank, rows_.end());
    RebuildVisible();
  }
  // Created at the first changed row, so a call with nothing to write does not load the rules.
  std::optional<TJournalRules> rules;
  TBatch batch(program_.DM().KuraDatabase1);
  for (int index : visible_) {
    TCashRow& row = rows_[index];
    auto stored = stored_.find({row.SNo, row.Sub_No});
    if (stored != stored_.end() && SameRow(stored->second, row)) {
      state_.RowIncomplete = 0;
      continue;
    }
    const TCashRowStop stop = CheckRowForWrite(row, program_.Settings().FiscalStart);
    // An invalid sub-account leaves this flag at 0 and is reported through SubAccountInvalid
    // instead.
    state_.RowIncomplete = stop == TCashRowStop::Incomplete ? 1 : 0;
    if (stop == TCashRowStop::InvalidSubAccount) state_.SubAccountInvalid = 1;
    // A row the writing cannot store counts as incomplete for the callers.
    if (stop == TCashRowStop::BothAmounts || stop == TCashRowStop::BeforeFiscalStart) state_.RowIncomplete = 1;
    if (stop != TCashRowStop::None) {
      platform::ShowMessage(CashRowStopMessage(row, stop));
      return false;
    }
    // The line as it would be stored obeys the books' rules: its codes in
    // the chart, its sub-accounts, its department.
    if (!rules) rules = TJournalRules::Of("AAA");
    VoucherLine line;
    ::app::WriteRow(row, line);
    // Checked on the converted line, since the rules speak of debit and credit sides. Breach
    // columns count from 1, hence the minus one when the field name is looked up.
    const std::vector<TJournalBreach> breaches = rules->Check({line});
    if (!breaches.empty()) {
      state_.RowIncomplete = 1;
      platform::ShowMessage(Text(JournalBreachText(breaches, [&](std::size_t, int column) {
        return std::to_string(row.SNo) + "-" + std::to_string(row.Sub_No) + "の" +
               kJournalFieldNames[static_cast<std::size_t>(column - 1)] + "「" + JournalFieldText(line, column) + "」";
      })));
      return false;
    }
    bool written = false;
    try {
      written = WriteRow(row, stored != stored_.end());
    } catch (const std::exception&) {
      // The rows before stay written; this one and the rest are not, and the
      // caller stops as for an incomplete row.
      query_.Close();
      platform::ShowMessage(Text(std::to_string(row.SNo) + "-" + std::to_string(row.Sub_No) +
                                 "は書き込めませんでした。"));
    }
    // Reached both when WriteRow refused the row and when it threw, so the two cases look the same
    // to the caller.
    if (!written) {
      state_.RowIncomplete = 1;
      return false;
    }
    // The key is taken from the row again because WriteRow may have moved it to another voucher or
    // line number.
    stored_[{row.SNo, row.Sub_No}] = row;
  }
  return true;
}

bool CashBookModel::Button2Click() { return WriteRows(); }

// Looks at hidden rows too and compares just the fields a person fills in. A row without a
// snapshot counts once it has a counter account, an amount or a description. Its date alone does
// not count, as FillCreatedRow fills that in; an amount of 0 does, since the optional then holds a
// value.
bool CashBookModel::HoldsUnsavedRows() const {
  const auto typed = [](const TCashRow& row) {
    return std::tie(row.hizuke, row.BCode, row.BHcode, row.Okingaku, row.Ikingaku, row.tekiyou1, row.tekiyou2);
  };
  for (const TCashRow& row : rows_) {
    const auto stored = stored_.find({row.SNo, row.Sub_No});
    if (stored != stored_.end() ? typed(row) != typed(stored->second)
                                : !row.BCode.empty() || row.Okingaku || row.Ikingaku || !row.tekiyou1.empty() ||
                                      !row.tekiyou2.empty())
      return true;
  }
  return false;
}

void CashBookModel::Button4Click() {
  if (current_ < 0 || current_ >= RowCount()) return;
  // A copy, because the row is removed from rows_ further down.
  const TCashRow row = Row(current_);
  const Cp932String question =
      Text(std::to_string(row.SNo) + "-" + std::to_string(row.Sub_No) + "の伝票を削除してもよいですか？");
  const bool yes = platform::MessageDlg(question, platform::TMsgDlgType::mtConfirmation, platform::mbYesNo) ==
                   platform::mrYes;
  state_.RowIncomplete = 0;
  if (!yes) return;
  Prepare(query_, cash_book_sql::kDeleteLine);
  query_.ParamByName("SNo").SetAsInteger(row.SNo);
  query_.ParamByName("Sub_No").SetAsInteger(row.Sub_No);
  query_.ParamByName("FlgT").SetAsInteger(row.FlgT);
  query_.ExecSQL();
  stored_.erase({row.SNo, row.Sub_No});
  // The grid position is turned into an index of rows_ here, before RebuildVisible replaces the
  // list. The snapshot entry goes as well, so the key no longer counts as stored.
  rows_.erase(rows_.begin() + visible_[current_]);
  RebuildVisible();
  Changed();
}

// ---- Created rows. ----

bool CashBookModel::FillCreatedRow(TCashRow& row, int voucher, int line) {
  if (state_.KeepNumber == 0) {
    if (state_.NewRowDate == 0) state_.NewRowDate = Today();
    line = 0;
    const std::optional<int> number = NextNumber();
    if (!number) return false;
    voucher = *number;
    row.NewVoucher = true;
  }
  row.SNo = voucher;
  row.Sub_No = line + 1;
  row.hizuke = state_.NewRowDate;
  row.FlgT = Dept();
  row.ACode = state_.CashCode;
  // Set to the chosen sub-account, without which RebuildVisible would hide the new row.
  row.AHCode = state_.CashSubCode;
  // The noted start and date are used up by one row; left in place they would steer the next one.
  state_.StartVoucherNo = 0;
  state_.NewRowDate = 0;
  return true;
}

void CashBookModel::AppendBlankRow() {
  // Notes the row the user came from, so that Button5Click can extend its voucher later. An
  // earlier note is kept while StartVoucherNo is set. The reference is not used after this block,
  // because push_back may move the rows.
  if (state_.SuppressStart != 1 && state_.StartVoucherNo == 0 && RowCount() > 0 && current_ >= 0) {
    const TCashRow& at = Row(current_);
    state_.StartVoucherNo = at.SNo;
    state_.StartLineNo = at.Sub_No;
    state_.NewRowDate = at.hizuke;
  }
  // Has no voucher number yet, which makes GridEnter ask how to number it. If it is left
  // untouched, WriteRows drops it.
  TCashRow blank;
  blank.AHCode = state_.CashSubCode;
  rows_.push_back(blank);
  RebuildVisible();
  current_ = RowCount() - 1;
  focus_column_ = kColSNo;
  Changed();
}

// Starts a new voucher. Pending rows are stored first because NextNumber sees only stored
// vouchers; otherwise two unsaved ones could be given the same number.
void CashBookModel::Button3Click() {
  if (!WriteRows()) {
    Changed();
    return;
  }
  state_.KeepNumber = 0;
  current_ = RowCount() - 1;
  // The new voucher takes the date of the last visible row; with no row the 0 makes FillCreatedRow
  // use today.
  state_.NewRowDate = current_ >= 0 ? Row(current_).hizuke : 0;
  TCashRow row;
  if (!FillCreatedRow(row, state_.TargetVoucherNo, 0)) {
    Changed();
    return;
  }
  rows_.push_back(row);
  RebuildVisible();
  current_ = RowCount() - 1;
  focus_column_ = kColDate;
  Changed();
}

// Adds a line to an existing voucher. The date, target number and current key are noted before
// WriteRows, which may drop the blank row under the cursor and so change what current_ points to.
// A start noted by AppendBlankRow goes before the current row's own number.
void CashBookModel::Button5Click() {
  state_.KeepNumber = 1;
  const bool any = current_ >= 0 && current_ < RowCount();
  if (state_.NewRowDate == 0 && any) state_.NewRowDate = Row(current_).hizuke;
  state_.TargetVoucherNo = state_.StartVoucherNo != 0 ? state_.StartVoucherNo : (any ? Row(current_).SNo : 0);
  const std::pair<int, int> noted = any ? std::pair(Row(current_).SNo, Row(current_).Sub_No) : std::pair(0, 0);
  if (!WriteRows()) {
    Changed();
    return;
  }
  if (RowCount() == 0) {
    platform::ShowMessage(Text("伝票がありませんので伝票新規ボタンをクリックしてください。"));
    state_.TargetVoucherNo = 0;
    state_.NewRowDate = 0;
    Changed();
    return;
  }
  // The highest line comes from the database, not from the grid, because the voucher may have
  // lines on other accounts or sub-accounts that are not shown here.
  state_.StartLineNo = 0;
  Prepare(query_, cash_book_sql::kVoucherLines);
  query_.ParamByName("PM1").SetAsInteger(state_.TargetVoucherNo);
  query_.Open();
  for (query_.First(); !query_.Eof(); query_.Next())
    state_.StartLineNo = std::max(state_.StartLineNo, FieldInt(*query_.FieldByName("Sub_No")));
  query_.Close();
  if (state_.StartLineNo >= kVoucherLineCount) {
    platform::ShowMessage(Text("枝番号が20を超えますので、新規作成になります。"));
    // A full voucher cannot take another line; Button3Click sets KeepNumber back to 0 and opens a
    // new voucher instead.
    Button3Click();
    return;
  }
  state_.SuppressStart = 1;
  TCashRow row;
  // The result needs no check: KeepNumber is 1 here, and that path always returns true.
  FillCreatedRow(row, state_.TargetVoucherNo, state_.StartLineNo);
  // After the voucher's row with the highest line, or the noted row.
  auto key_at = [this](int sno, int sub) {
    for (int i = 0; i < RowCount(); ++i)
      if (Row(i).SNo == sno && Row(i).Sub_No == sub) return i;
    return -1;
  };
  // RowCount is above 0 here, so a last row exists. It serves directly when it belongs to the
  // voucher; otherwise the voucher's highest line is tried, then the noted row, then the last row
  // again.
  int after = RowCount() - 1;
  if (Row(after).SNo != row.SNo) {
    after = key_at(row.SNo, state_.StartLineNo);
    if (after < 0) after = key_at(noted.first, noted.second);
    if (after < 0) after = RowCount() - 1;
  }
  // With visible_ {0, 2} and after 0, the row goes in at index 1 and visible_ becomes {0, 1, 3}.
  // The new row passes the filter, so its grid position is after + 1.
  rows_.insert(rows_.begin() + visible_[after] + 1, row);
  RebuildVisible();
  current_ = after + 1;
  state_.SuppressStart = 0;
  focus_column_ = kColBCode;
  Changed();
}

// ---- Posting checks. ----

void CashBookModel::PostRow(int index) {
  if (state_.RowsLoaded != 1 || index < 0 || index >= RowCount()) return;
  TCashRow& row = EditRow(index);
  const std::string key = std::to_string(row.SNo) + "-" + std::to_string(row.Sub_No);
  if (const TCashAccount* account = Account(row.BCode)) {
    const Cp932String sub = TrimSpaces(row.BHcode);
    if (!account->KeepsSubAccounts && !sub.empty()) {
      platform::ShowMessage(Text(key + " この科目には補助コードはありませんので、補助コードを削除します。"));
      row.BHcode = Cp932String();
    } else if (account->KeepsSubAccounts) {
      auto first = sub_names_.lower_bound({account->code.bytes(), std::string()});
      const bool any = first != sub_names_.end() && first->first.first == account->code.bytes();
      // An account that keeps sub-accounts but has none in the master is let through. Where there
      // are some, an empty code is looked up like any other and normally fails.
      if (any && !sub_names_.count({account->code.bytes(), sub.bytes()})) {
        platform::ShowMessage(Text(key + "不正な補助コードです。もしくは補助コードがありません。"));
        row.BHcode = Cp932String(kInvalidSubAccount);
        Changed();
        return;
      }
    }
  }
  Prepare(query_, cash_book_sql::kVoucherLines);
  query_.ParamByName("PM1").SetAsInteger(row.SNo);
  query_.Open();
  int lines = 0;
  platform::TDateTime first_date = 0;
  for (query_.First(); !query_.Eof(); query_.Next()) {
    if (lines == 0) first_date = query_.FieldByName("hizuke")->AsDateTime();
    ++lines;
  }
  query_.Close();
  // With several stored lines the date must agree with the first one read, so a different date is
  // put back and the cursor sent to it. A voucher with at most one stored line may still change
  // its date.
  if (lines > 1 && first_date != row.hizuke) {
    platform::ShowMessage(Text(key + "同じ伝票番号には同じ日付で入力してください。"));
    row.hizuke = first_date;
    focus_column_ = kColDate;
  }
  Changed();
}

// Blanks are removed before the cut, so they do not use up the character limit. An unknown account
// gives an empty name.
Cp932String CashBookModel::Kamokumei(const TCashRow& row) const {
  const TCashAccount* account = Account(row.BCode);
  return account ? FirstChars(RemoveSpaces(account->name), kKamokumeiChars) : Cp932String();
}

Cp932String CashBookModel::Hojomei(const TCashRow& row) const {
  auto found = sub_names_.find({TrimSpaces(row.BCode).bytes(), TrimSpaces(row.BHcode).bytes()});
  return found == sub_names_.end() ? Cp932String() : found->second;
}

// ---- The Enter flow. ----

void CashBookModel::SubAccountStep(TCashRow& row, int& column) {
  TPicker picker(program_, TPickerKind::SubAccounts);
  picker.Position(TrimSpaces(row.BCode));
  const std::optional<TPickedRow> picked = picker.Show(owner_);
  // Closing the picker without a choice empties the code. The column still moves on to an amount:
  // receipts when FlgC is 1, otherwise payments. With an unknown account it stays as the caller
  // set it.
  row.BHcode = picked ? TrimSpaces(picked->code) : Cp932String();
  if (const TCashAccount* account = Account(row.BCode)) column = account->FlgC == 1 ? kColIkingaku : kColOkingaku;
}

// Handles Enter in a column and returns the column to go to next, which is also kept in
// focus_column_. Pickers and the learning box open from here when a code or description is
// missing. An invalid cursor returns the column unchanged.
int CashBookModel::GridEnter(int column) {
  if (current_ < 0 || current_ >= RowCount()) return column;
  TCashRow& row = EditRow(current_);
  int next = column + 1;
  if (column == kColSNo && row.SNo == 0) {
    const bool yes = platform::MessageDlg(Text("枝番追加ですか？"), platform::TMsgDlgType::mtConfirmation,
                                          platform::mbYesNo) == platform::mrYes;
    // Both calls may add or remove rows, after which the row reference taken above is no longer
    // valid. That is why the method returns right after them.
    if (yes)
      Button5Click();
    else
      Button3Click();
    return focus_column_;
  }
  if (column == kColBCode) {
    Cp932String code = TrimSpaces(row.BCode);
    // Five bytes or more are taken as a complete code. Anything shorter opens the picker, placed
    // at what was typed or, for an empty cell, at the last counter account. Cancelling leaves the
    // cell empty.
    if (code.size() < 5) {
      TPicker picker(program_, TPickerKind::Accounts);
      picker.Position(code.empty() && !state_.LastCounterCode.empty() ? state_.LastCounterCode : code);
      const std::optional<TPickedRow> picked = picker.Show(owner_);
      code = picked ? TrimSpaces(picked->code) : Cp932String();
    }
    row.BCode = code;
    state_.LastCounterCode = code;
    next = kColKamokumei;
    if (const TCashAccount* account = Account(code)) {
      // Department 0 takes apportionable accounts only. The code is cleared and the cursor stays
      // in the column, so the user can pick again.
      if (state_.CashDeptText.bytes() == "0" && !account->Apportionable) {
        platform::ShowMessage(Text("この科目は按分対象科目ではありません。"));
        row.BCode = Cp932String();
        next = kColBCode;
      } else if (account->KeepsSubAccounts) {
        next = kColBHcode;
        SubAccountStep(row, next);
      } else {
        next = account->FlgC == 1 ? kColIkingaku : kColOkingaku;
      }
    }
  } else if (column == kColBHcode) {
    const TCashAccount* account = Account(row.BCode);
    next = kColIkingaku;
    // An empty cell opens the picker just for accounts that keep sub-accounts; a typed code is
    // left for PostRow to check.
    if (TrimSpaces(row.BHcode).empty() && account && account->KeepsSubAccounts) {
      next = kColBHcode;
      SubAccountStep(row, next);
    }
  } else if (column == kColTekiyou1) {
    state_.LastCounterCode = row.BCode;
    if (TrimSpaces(row.tekiyou1).empty() && !TrimSpaces(row.BCode).empty()) {
      // A payment puts the counter account first and cash second; a receipt turns them round. An
      // amount of 0 in Okingaku still counts as a payment.
      const bool payment = row.Okingaku.has_value();
      const int dept = Dept();
      // The learning box runs under the program's department, so that is brought in line with the
      // header before it opens.
      if (program_.Department().DeptIndex != dept && dept < static_cast<int>(dept_names_.size()))
        program_.ChooseDepartment(dept, dept_names_[dept]);
      TAccountPick pick = program_.Pick();
      pick.PickCode = payment ? TrimSpaces(row.BCode) : state_.CashCode;
      pick.PickCode2 = payment ? state_.CashCode : TrimSpaces(row.BCode);
      // Emptied so that a text left from an earlier pick cannot end up in this row.
      pick.PickText = Cp932String();
      program_.SetPick(pick);
      platform::ShowModalScreen(kLearningBoxName, owner_);
      row.tekiyou1 = program_.Pick().PickText;
    }
    next = kColTekiyou2;
  } else if (column == kColTekiyou2) {
    next = kColSNo;
  }
  // Keeps the cursor on an existing column when Enter is pressed in the last one.
  focus_column_ = std::min(next, kCashColumnCount - 1);
  Changed();
  return focus_column_;
}

// ---- Totals and the voucher screen. ----

Yen CashBookModel::Sum(const char* sql, platform::TDateTime from, platform::TDateTime to, bool sub) {
  Prepare(query_, sql);
  query_.ParamByName("PM1").SetAsString(state_.CashCode);
  query_.ParamByName("PM2").SetAsDate(from);
  query_.ParamByName("PM3").SetAsDate(to);
  query_.ParamByName("PM4").SetAsInteger(Dept());
  if (sub) query_.ParamByName("PM5").SetAsString(state_.CashSubCode);
  query_.Open();
  const Yen sum = query_.Eof() ? 0 : FieldYen(*query_.Fields()[0]).value_or(0);
  query_.Close();
  return sum;
}

// Totals come from the database, so pending rows are written first. The result is not tested:
// after a stop the totals cover what is stored.
void CashBookModel::Button9Click() {
  const platform::TDateTime fiscal_start = program_.Settings().FiscalStart;
  WriteRows();
  const bool sub = !state_.CashSubCode.empty();
  Prepare(query_, sub ? cash_book_sql::kSubOpening : cash_book_sql::kOpening);
  query_.ParamByName("PM1").SetAsString(state_.CashCode);
  query_.ParamByName("PM2").SetAsInteger(Dept());
  if (sub) query_.ParamByName("PM3").SetAsString(state_.CashSubCode);
  query_.Open();
  const Yen opening = query_.Eof() ? 0 : FieldYen(*query_.Fields()[0]).value_or(0);
  query_.Close();
  // The carried-forward part ends the day before the period. With a fiscal start of 1 April and a
  // period from 1 June, these two sums run to 31 May and the next two start on 1 June, so no day
  // counts twice. Debits of the cash account are receipts, credits are payments.
  const Yen debits = Sum(sub ? cash_book_sql::kSubDebits : cash_book_sql::kDebits, fiscal_start, from_ - 1, sub);
  const Yen credits = Sum(sub ? cash_book_sql::kSubCredits : cash_book_sql::kCredits, fiscal_start, from_ - 1, sub);
  const Yen receipts = Sum(sub ? cash_book_sql::kSubDebits : cash_book_sql::kDebits, from_, to_, sub);
  const Yen payments = Sum(sub ? cash_book_sql::kSubCredits : cash_book_sql::kCredits, from_, to_, sub);
  totals_ = CashTotals(opening, debits, credits, receipts, payments);
  Changed();
}

// The member pointer selects which total to show. Before totals exist, the bare currency sign
// stands in for the amount.
std::string CashBookModel::TotalText(Yen TCashTotals::*amount) const {
  return totals_ ? CashAmountText((*totals_).*amount) : std::string("¥");
}

void CashBookModel::Button1Click() {
  if (!WriteRows()) {
    Changed();
    return;
  }
  // PostRow stays idle while the voucher screen is open. LoadRows reads everything again
  // afterwards, since vouchers may have been changed there.
  state_.RowsLoaded = 0;
  program_.SetEntryMode(1);
  platform::ShowModalScreen("TInput3", owner_);
  LoadRows();
}

void CashBookModel::Label4DblClick() {
  if (platform::MessageDlg(Text("インターネットへ接続　説明書を表示します。"), platform::TMsgDlgType::mtWarning,
                           platform::mbYes | platform::mbCancel) != platform::mrYes)
    return;
  // Trailing slashes go first, so that the joined address has a single one before the manual's
  // path.
  std::string site = program_.Installation().HomePageAddress.bytes();
  while (!site.empty() && site.back() == '/') site.pop_back();
  TLibMail& mail = program_.DM().LibMail1;
  mail.HomePageAddress = Cp932String(site + "/Manual/genyokin_input.pdf");
  // The component opens only an https address; anything else stays shut.
  mail.OpenHomePage();
}

// Replaces the work table's contents with the rows just loaded, hidden sub-accounts included. It
// uses a query of its own on the work database, and the emptying and the inserts share one batch.
void CashBookModel::StoreWorkTable() {
  kura::TKuraQuery work;
  work.SetSessionName("BBB");
  work.SetDatabaseName("WWW");
  TBatch batch(program_.DM().KuraDatabase2);
  work.SetSQL(cash_book_sql::kEmptyWorkTable);
  work.ExecSQL();
  work.SetSQL(cash_book_sql::kStoreWorkRow);
  for (const TCashRow& row : rows_) {
    // A row the grid started and nobody numbered has no key to store under.
    if (row.SNo == 0) continue;
    work.ParamByName("SNo").SetAsInteger(row.SNo);
    work.ParamByName("Sub_No").SetAsInteger(row.Sub_No);
    work.ParamByName("hizuke").SetAsDate(row.hizuke);
    SetText(work.ParamByName("ACode"), row.ACode);
    SetText(work.ParamByName("AHCode"), row.AHCode);
    SetText(work.ParamByName("BCode"), row.BCode);
    SetText(work.ParamByName("BHcode"), row.BHcode);
    SetAmount(work.ParamByName("Okingaku"), row.Okingaku);
    SetAmount(work.ParamByName("Ikingaku"), row.Ikingaku);
    SetText(work.ParamByName("tekiyou1"), row.tekiyou1, kDescriptionBytes);
    SetText(work.ParamByName("tekiyou2"), row.tekiyou2, kDescriptionBytes);
    work.ParamByName("FlgT").SetAsInteger(row.FlgT);
    work.ExecSQL();
  }
}

// The first line holds the titles, and the values below must keep their order. The column
// constants in Button8Click count on it too. Only visible rows are listed; a missing amount or a
// date of 0 becomes an empty cell.
std::vector<std::vector<Cp932String>> CashBookModel::ExportLines() const {
  std::vector<std::vector<Cp932String>> lines;
  lines.push_back({});
  for (const char* title : {"伝票番号", "枝番", "日付", "相手科目", "科目名", "補助", "補助科目", "収入金額",
                            "支出金額", "摘要名１", "摘要名２"})
    lines.back().push_back(Text(title));
  auto amount = [](const std::optional<Yen>& value) {
    return value ? Cp932String(std::to_string(*value)) : Cp932String();
  };
  for (int i = 0; i < RowCount(); ++i) {
    const TCashRow& row = Row(i);
    lines.push_back({Cp932String(std::to_string(row.SNo)), Cp932String(std::to_string(row.Sub_No)),
                     Cp932String(row.hizuke ? platform::FormatDateTime("yyyy/mm/dd", row.hizuke) : std::string()),
                     row.BCode, Kamokumei(row), row.BHcode, Hojomei(row), amount(row.Ikingaku),
                     amount(row.Okingaku), row.tekiyou1, row.tekiyou2});
  }
  return lines;
}

// Exports the grid as it stands, without writing pending rows first. The sheet is opened only
// after the file was written without an error.
void CashBookModel::Button8Click() {
  std::vector<TExportLine> lines;
  for (auto& fields : ExportLines()) {
    // The account and sub-account codes are the book's text, kept as text.
    std::vector<bool> from_text(fields.size(), false);
    // Applies to the title line as well, so each line needs enough columns for both indexes. The
    // flags are sized before the fields are moved away, as their count would be lost afterwards.
    from_text[kExportAccountCodeColumn] = from_text[kExportSubAccountCodeColumn] = true;
    lines.push_back(TExportLine{false, std::move(fields), std::move(from_text)});
  }
  const std::string path = program_.Folders().WorkDir + "/genyokin.xlsx";
  try {
    WriteGridXlsx(path, lines, TGridSheetStyle{});
  } catch (const std::exception&) {
    platform::ShowMessage(Text("Ｅｘｃｅｌ出力中にエラーが発生しました。"));
    return;
  }
  ShowWrittenSheet(path);
}

}  // namespace app
