// The voucher check: the lines in date order against the work-folder chart
// (the department's view), the failures written to WTBL10 in the work
// folder, made anew at every run.

#include "app/journal/tools/voucher_check.h"

#include <exception>

#include "app/core/text_helpers.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "platform/data/field.h"
#include "platform/ui/message_box.h"

namespace app {

namespace voucher_check_parts {

// Memos are written here as UTF-8, while the rows hold CP932 bytes like the texts read from the
// tables.
std::string U(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

constexpr char kInsertRow[] =
    "INSERT INTO WTBL10 (BumonCD, denpyoNo, denpyoSub, LkamokuCD, RkamokuCD, LHkamokuCD, RHkamokuCD, hizuke, Memo) "
    "VALUES (:BumonCD, :denpyoNo, :denpyoSub, :LkamokuCD, :RkamokuCD, :LHkamokuCD, :RHkamokuCD, :hizuke, :Memo)";
constexpr char kChart[] = "SELECT code, FlgA, FlgB, FlgH, FlgD, FlgF FROM kamoku";
constexpr char kSubAccounts[] = "SELECT kamoku_CD, hojo_CD FROM hojokamoku";
// This order carries through to the result: lines are checked, and their rows inserted, in the
// sequence read here.
constexpr char kLines[] =
    "SELECT SNo, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku, LflgS, RflgS, FlgT "
    "FROM denpyou1 ORDER BY hizuke, SNo, Sub_No";
constexpr char kClearDebit[] = "UPDATE denpyou1 SET LflgS = NULL WHERE SNo = :SNo AND Sub_No = :Sub_No";
constexpr char kClearCredit[] = "UPDATE denpyou1 SET RflgS = NULL WHERE SNo = :SNo AND Sub_No = :Sub_No";

// NULL, blank and empty all become an empty string, so the checks have one state to test for a
// missing code.
std::string Text(platform::TField& field) {
  return field.IsNull() ? std::string() : TrimSpaces(field.AsString()).bytes();
}
// Keeps NULL apart from 0, which a plain integer read could not do.
std::optional<int> Whole(platform::TField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsInteger();
}

// Fills what every finding shares. The account and sub-account fields keep their defaults until
// the check that found the fault sets its own side.
TCheckRow RowOf(const TCheckLine& line, const char* memo) {
  TCheckRow row;
  row.BumonCD = line.FlgT;
  row.denpyoNo = line.SNo;
  row.denpyoSub = line.Sub_No;
  row.hizuke = line.hizuke;
  row.Memo = U(memo);
  return row;
}

// One side of a line: its code, sub-account, amount and tax class, and the
// row fields it fills.
struct TSide {
  // These refer to the checked line's own strings, so a TSide must not outlive that line.
  const std::string& code;
  const std::string& sub;
  bool has_amount;
  bool has_tax;
  // Member pointers let one loop body write to either the debit or the credit fields of a row.
  std::string TCheckRow::*code_field;
  std::string TCheckRow::*sub_field;
};

// Any FlgA other than "0", an empty one included, is enough. With FlgA "0" and FlgB "2", FlgH 21
// to 49 also counts, both ends included: 49 is caught, while 50 or NULL is not.
bool NotPosting(const TCheckAccount& a) {
  if (a.FlgA != "0") return true;
  return a.FlgB == "2" && a.FlgH && *a.FlgH >= 21 && *a.FlgH <= 49;
}

}  // namespace voucher_check_parts

using namespace voucher_check_parts;

// Appends its findings to `rows` and returns the sides whose tax class has to go; the database is
// left to the caller. Each check runs over both sides before the next begins, so a line's rows are
// grouped by check, debit first. One side can give several rows, for instance a non-posting
// account that also lacks its sub-account.
TClearedSides CheckLine(const TCheckLine& line, const TCheckChart& chart, std::vector<TCheckRow>& rows) {
  const TSide sides[2] = {
      {line.Lcode, line.LHcode, line.LHasAmount, line.LHasTax, &TCheckRow::LkamokuCD, &TCheckRow::LHkamokuCD},
      {line.Rcode, line.RHcode, line.RHasAmount, line.RHasTax, &TCheckRow::RkamokuCD, &TCheckRow::RHkamokuCD}};
  // Gives null for an empty code as well as an unknown one, so a check that must tell them apart
  // also looks at the code itself.
  auto account = [&](const TSide& s) -> const TCheckAccount* {
    auto it = chart.accounts.find(s.code);
    return s.code.empty() || it == chart.accounts.end() ? nullptr : &it->second;
  };
  TClearedSides cleared;
  // The tax classes first: a side whose account keeps no default class has
  // none, and the clearing is listed so that the user sees what changed.
  for (int i = 0; i < 2; ++i) {
    const TCheckAccount* a = account(sides[i]);
    if (a && a->FlgF.empty() && sides[i].has_tax) {
      (i == 0 ? cleared.debit : cleared.credit) = true;
      TCheckRow row = RowOf(line, "税区分を解除");
      row.*sides[i].code_field = sides[i].code;
      rows.push_back(row);
    }
  }
  for (const TSide& s : sides) {
    if (!s.code.empty() && !account(s)) {
      TCheckRow row = RowOf(line, "不正な科目コード1");
      row.*s.code_field = s.code + "(?" "?)";
      rows.push_back(row);
    } else if (s.code.empty() && s.has_amount) {
      // An amount without an account is counted nowhere: list it.
      rows.push_back(RowOf(line, "科目コードなし"));
    }
  }
  for (const TSide& s : sides) {
    const TCheckAccount* a = account(s);
    if (a && NotPosting(*a)) {
      TCheckRow row = RowOf(line, "不正な科目コード2");
      row.*s.code_field = s.code + "(?" "?)";
      rows.push_back(row);
    }
  }
  for (const TSide& s : sides) {
    const TCheckAccount* a = account(s);
    // Only accounts with FlgD 1 need a sub-account; a NULL FlgD differs from 1 and is skipped as
    // well.
    if (!a || a->FlgD != 1) continue;
    const char* memo = s.sub.empty() ? "補助科目がない" : !chart.HasSub(s.code, s.sub) ? "補助科目が不正です" : nullptr;
    if (!memo) continue;
    TCheckRow row = RowOf(line, memo);
    row.*s.code_field = s.code;
    row.*s.sub_field = "???";
    rows.push_back(row);
  }
  return cleared;
}

// Chart reads and result rows go through WWW, journal reads and updates through AAA. The insert
// statement is set once because every row reuses it with new parameters.
VoucherCheckModel::VoucherCheckModel(TProgram& program, TEntryScreenState& state)
    : program_(program), state_(state) {
  for (kura::TKuraQuery* q : {&work_, &insert_}) {
    q->SetSessionName("BBB");
    q->SetDatabaseName("WWW");
  }
  for (kura::TKuraQuery* q : {&data_, &write_}) {
    q->SetSessionName("BBB");
    q->SetDatabaseName("AAA");
  }
  insert_.SetSQL(kInsertRow);
}

const char* VoucherCheckModel::Hint() {
  return "「点検」ボタンを押してください。リストアップされなければ正常です。";
}

// Loads the accounts and sub-accounts into memory, so that CheckLine needs no query per line.
// Codes are trimmed as the journal's are, since the lookups compare them exactly; of two accounts
// with the same trimmed code, the later one read stays.
TCheckChart VoucherCheckModel::ReadChart() {
  TCheckChart chart;
  work_.Close();
  work_.SetSQL(kChart);
  work_.Open();
  for (work_.First(); !work_.Eof(); work_.Next()) {
    TCheckAccount a;
    a.FlgA = Text(*work_.FieldByName("FlgA"));
    a.FlgB = Text(*work_.FieldByName("FlgB"));
    a.FlgH = Whole(*work_.FieldByName("FlgH"));
    a.FlgD = Whole(*work_.FieldByName("FlgD"));
    a.FlgF = Text(*work_.FieldByName("FlgF"));
    chart.accounts[Text(*work_.FieldByName("code"))] = a;
  }
  work_.Close();
  work_.SetSQL(kSubAccounts);
  work_.Open();
  for (work_.First(); !work_.Eof(); work_.Next())
    chart.sub_accounts[{Text(*work_.FieldByName("kamoku_CD")), Text(*work_.FieldByName("hojo_CD"))}] = true;
  work_.Close();
  return chart;
}

// Must run before the first WriteRow, which inserts into this table. A failed drop is ignored
// whatever its cause, but an exception from the create reaches the caller.
void VoucherCheckModel::MakeResultTable() {
  work_.Close();
  try {
    work_.SetSQL("DROP TABLE WTBL10");
    work_.ExecSQL();
  } catch (const std::exception&) {
    // Not there yet (the first run in this work folder).
  }
  work_.SetSQL(CreateTableScript(VoucherCheckLayout()).bytes());
  work_.ExecSQL();
}

// Runs one UPDATE per cleared side, so a line with both sides cleared takes two and the class of a
// side not cleared stays as it was.
void VoucherCheckModel::ClearTax(const TCheckLine& line, TClearedSides sides) {
  for (int i = 0; i < 2; ++i) {
    if (!(i == 0 ? sides.debit : sides.credit)) continue;
    write_.Close();
    write_.SetSQL(i == 0 ? kClearDebit : kClearCredit);
    write_.ParamByName("SNo").SetAsInteger(line.SNo);
    write_.ParamByName("Sub_No").SetAsInteger(line.Sub_No);
    write_.ExecSQL();
  }
}

void VoucherCheckModel::WriteRow(const TCheckRow& row) {
  insert_.Close();
  insert_.ParamByName("BumonCD").SetAsInteger(row.BumonCD);
  insert_.ParamByName("denpyoNo").SetAsInteger(row.denpyoNo);
  insert_.ParamByName("denpyoSub").SetAsInteger(row.denpyoSub);
  insert_.ParamByName("LkamokuCD").SetAsString(Cp932String(row.LkamokuCD));
  insert_.ParamByName("RkamokuCD").SetAsString(Cp932String(row.RkamokuCD));
  insert_.ParamByName("LHkamokuCD").SetAsString(Cp932String(row.LHkamokuCD));
  insert_.ParamByName("RHkamokuCD").SetAsString(Cp932String(row.RHkamokuCD));
  insert_.ParamByName("hizuke").SetAsDate(row.hizuke);
  insert_.ParamByName("Memo").SetAsString(Cp932String(row.Memo));
  insert_.ExecSQL();
}

// Reads all lines into memory and closes the query before checking, because ClearTax updates the
// same table the lines come from. The findings go both to rows_, which RowClick uses, and to
// WTBL10.
void VoucherCheckModel::BitBtn10Click() {
  rows_.clear();
  MakeResultTable();
  const TCheckChart chart = ReadChart();
  std::vector<TCheckLine> lines;
  data_.Close();
  data_.SetSQL(kLines);
  data_.Open();
  for (data_.First(); !data_.Eof(); data_.Next()) {
    TCheckLine l;
    l.SNo = data_.FieldByName("SNo")->AsInteger();
    l.Sub_No = data_.FieldByName("Sub_No")->AsInteger();
    // A line without a department is listed under 0, and RowClick later passes that 0 on.
    l.FlgT = Whole(*data_.FieldByName("FlgT")).value_or(0);
    l.hizuke = data_.FieldByName("hizuke")->AsDateTime();
    l.Lcode = Text(*data_.FieldByName("Lcode"));
    l.Rcode = Text(*data_.FieldByName("Rcode"));
    l.LHcode = Text(*data_.FieldByName("LHcode"));
    l.RHcode = Text(*data_.FieldByName("RHcode"));
    // Only NULL counts as no amount: an entry of 0 without an account code is still listed.
    l.LHasAmount = !data_.FieldByName("Lkingaku")->IsNull();
    l.RHasAmount = !data_.FieldByName("Rkingaku")->IsNull();
    l.LHasTax = !data_.FieldByName("LflgS")->IsNull();
    l.RHasTax = !data_.FieldByName("RflgS")->IsNull();
    lines.push_back(std::move(l));
  }
  data_.Close();
  for (const TCheckLine& line : lines) {
    // CheckLine appends to the rows of all earlier lines, so this marks where the current line's
    // begin. If rows_ grows from 3 to 5, only rows 3 and 4 are inserted; starting at 0 would write
    // the earlier ones again.
    const std::size_t first = rows_.size();
    const TClearedSides cleared = CheckLine(line, chart, rows_);
    ClearTax(line, cleared);
    for (std::size_t i = first; i < rows_.size(); ++i) WriteRow(rows_[i]);
  }
  insert_.Close();
  // Empty also means that no tax class was cleared, since each clearing adds a row. The voucher to
  // open is then reset and the department box goes back to the entry screen's department.
  if (rows_.empty()) {
    platform::ShowMessage(
        Cp932String::FromUtf8("点検の結果、不正な伝票はありませんでした。ただし、仕訳の間違いなどは点検の対象外です。"));
    program_.SetOpenVoucherNo(Cp932String());
    if (DepartmentBox) DepartmentBox(state_.VoucherDept);
  }
}

// The index counts in rows_ as the last run left it, and one outside the list, such as -1, does
// nothing. The voucher number is set before DepartmentBox is called, and that callback may be
// unset.
void VoucherCheckModel::RowClick(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  const TCheckRow& row = rows_[index];
  program_.SetOpenVoucherNo(Cp932String(std::to_string(row.denpyoNo)));
  if (DepartmentBox) DepartmentBox(row.BumonCD);
}

}  // namespace app
