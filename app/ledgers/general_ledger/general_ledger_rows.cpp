/*
 * Turns journal lines into the printed rows of a ledger: opening balance, lines with a running
 * balance, month sums and a total. A build first reads the charts into maps, then reads the
 * journal once into a compact store and sorts line indexes into buckets by account. For one ledger
 * at a time it takes the lines back with their names, runs LedgerRows over them and hands the rows
 * to the table WTBL2 or, in the account and group builds, to a Sink when one is set. The build
 * request comes in through TLedgerState, which is also updated with the account last built. The
 * charts must be read before lines are named, since names and group flags come from them.
 */
#include "app/ledgers/general_ledger/general_ledger_rows.h"

#include "app/ledgers/general_ledger/general_ledger_line_store.h"

#include <cmath>
#include <cstdio>

#include "app/core/amount_sum.h"
#include "app/core/text_helpers.h"
#include "app/ledgers/general_ledger/general_ledger_sql.h"
#include "app/ledgers/ledger_months.h"
#include "app/masters/charts/chart_records.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/params.h"
#include "platform/os/cp932.h"

namespace app {

namespace {

// The sibling product that shows the group ledgers.
constexpr char kGroupLedgerProductCode[] = "vesM7K3";

std::string LedgerRowsName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

const Cp932String& LedgerCompoundCounterName() {
  static const Cp932String name = Cp932String::FromUtf8("諸　口");
  return name;
}

// A null pointer, as for a column the table lacks, counts the same as a null value, so callers can
// pass a FindField result straight in.
std::optional<TCurrency> LedgerCurrencyOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsCurrency();
}

std::optional<int> LedgerIntegerOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return static_cast<int>(field->AsInteger());
}

// Drops the time of day, 45000.75 becoming 45000, so that lines of one day compare equal in
// LedgerRows.
std::optional<platform::TDateTime> LedgerDayOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return std::floor(field->AsDateTime());
}

// Flg 1 is set on month rows and on no other row LedgerRows makes. The date and voucher number
// stay unset.
TLedgerRow LedgerMonthRow(int sno, int month, TCurrency debit, TCurrency credit, TCurrency balance,
                    const Cp932String& key) {
  TLedgerRow row;
  row.SNo = sno;
  row.Flg = 1;
  row.tekiyou1 = LedgerMonthText(month);
  row.Lkingaku = debit;
  row.Rkingaku = credit;
  row.zandaka = balance;
  row.Bumonmei = key;
  return row;
}

}  // namespace

// Acts only on text of exactly 40 bytes; shorter and longer text comes back unchanged. With 39
// single-byte characters and then a lead byte the result is 39 bytes. Twenty double-byte
// characters stay whole, because byte 39 is then a second byte and no boundary.
Cp932String CutHalfCharacterAt40(const Cp932String& text) {
  const std::string& bytes = text.bytes();
  if (bytes.size() != 40) return text;
  // The 40th byte begins a character when the bytes before it end on a
  // character boundary; a lead byte there is half a character.
  if (platform::IsCp932CharBoundary(bytes, 39) && platform::IsCp932LeadByte(static_cast<unsigned char>(bytes[39])))
    return Cp932String(bytes.substr(0, 39));
  return text;
}

// The fixed parts take 15 bytes in CP932, so a name of up to 25 bytes after its spaces are removed
// fits whole. A name of 13 double-byte characters gives 41 bytes; offset 40 falls inside the last
// character, so the cut moves back to 39 and that character goes entirely.
Cp932String AllAccountsOpeningText(const Cp932String& name) {
  const Cp932String whole(Cp932String::FromUtf8("【").bytes() + RemoveSpaces(name).bytes() +
                          Cp932String::FromUtf8("】   繰り越し").bytes());
  const std::string& bytes = whole.bytes();
  if (bytes.size() <= 40) return whole;
  std::size_t cut = 40;
  if (!platform::IsCp932CharBoundary(bytes, cut)) cut = 39;
  return Cp932String(bytes.substr(0, cut));
}

// Decides by the two voucher modes together: a line must pass both. AdjustVoucherMode 1 leaves out
// lines with FlgU 1 and mode 2 keeps nothing but those; other mode values filter nothing.
bool LedgerShowsLine(const TLedgerLine& line, const TLedgerModes& modes) {
  if (modes.UnsettledVoucherMode == 1 && line.FlgV == 1) return false;
  if (modes.AdjustVoucherMode == 1 && line.FlgU == 1) return false;
  if (modes.AdjustVoucherMode == 2 && line.FlgU != 1) return false;
  return true;
}

// Makes one pass over the lines, which must come in date order, because month rows, printed dates
// and blanked balances all depend on comparing neighbours. Lines are held by pointer, so the
// caller keeps them alive during the call; the returned rows are copies. The three cases are an
// account ledger, a sub-account ledger when SubAccountCode is set, and a group ledger when Group
// is not 0.
TLedger LedgerRows(const TLedgerInput& input, const TLedgerModes& modes) {
  TLedger ledger;
  std::vector<TLedgerRow>& rows = ledger.Rows;
  const Cp932String key(input.AccountCode.bytes() + input.SubAccountCode.bytes());
  const bool sub_ledger = !input.SubAccountCode.empty();
  TCurrency balance = 0;
  // Without an opening the balance starts at 0 and no opening row is made. An opening of 0 still
  // gets its row.
  if (input.Opening) {
    TLedgerRow opening;
    opening.SNo = 0;
    opening.Bumonmei = key;
    opening.tekiyou1 = input.OpeningText;
    opening.zandaka = *input.Opening;
    balance = *input.Opening;
    rows.push_back(std::move(opening));
  }

  const std::vector<const TLedgerLine*>& lines = input.Lines;
  const int count = static_cast<int>(lines.size());
  // The next line the voucher modes keep, for the same-date look-ahead: a
  // line left out must not blank the balance of the last line shown.
  std::vector<int> next_shown(count, -1);
  // Runs backwards so that the next shown line is already known. With three lines of which the
  // middle one is hidden, next_shown becomes 2, 2, -1: the first line looks past the hidden one to
  // the third.
  for (int i = count - 1, next = -1; i >= 0; --i) {
    next_shown[i] = next;
    if (LedgerShowsLine(*lines[i], modes)) next = i;
  }

  // base + i numbers the rows in rising order with gaps. Two lines in one month and a third in the
  // next give 2, 4, then 5 for the month row and 7 for the third line; the closing month row gets
  // 8 and the total 9. The opening row keeps 0.
  int base = 1;
  int previous_month = 0;
  std::optional<platform::TDateTime> previous_date;
  TCurrency month_debit = 0, month_credit = 0;
  for (int i = 0; i < count; ++i) {
    const TLedgerLine& line = *lines[i];
    if (!LedgerShowsLine(line, modes)) continue;
    const int month = LedgerMonthOf(line.hizuke);
    if (month != previous_month) {
      // Before the first shown line there is no month to close. Months whose lines are all hidden
      // get no row either, since hidden lines were skipped above.
      if (ledger.Count > 0) {
        rows.push_back(LedgerMonthRow(base + i, previous_month, month_debit, month_credit, balance, key));
        month_debit = month_credit = 0;
        ++base;
      }
      previous_month = month;
    }
    ++base;
    TLedgerRow row;
    row.SNo = base + i;
    ++ledger.Count;
    row.Denpyou_No = line.SNo;
    row.Sub_No = line.Sub_No;
    row.Bumonmei = key;
    // The date is set on the first shown line of a day and left unset on the following ones.
    if (!previous_date || *previous_date != line.hizuke) row.hizuke = line.hizuke;
    // The debit side's value wins when both sides have one.
    if (line.LflgS)
      row.zei = Cp932String(std::to_string(*line.LflgS));
    else if (line.RflgS)
      row.zei = Cp932String(std::to_string(*line.RflgS));
    // Texts of a sub-account ledger go out uncut; in the others a half character left at the 40th
    // byte is removed.
    row.tekiyou1 = sub_ledger ? line.tekiyou1 : CutHalfCharacterAt40(line.tekiyou1);
    row.tekiyou2 = sub_ledger ? line.tekiyou2 : CutHalfCharacterAt40(line.tekiyou2);

    // When the two sides differ, say 1,000 against 1,080, no single counter account matches the
    // amount, so the row names the compound counter and leaves its code empty. A null amount
    // counts as 0.
    const bool same_amounts = line.Lkingaku.value_or(0) == line.Rkingaku.value_or(0);
    bool debit = false, credit = false;
    // A group ledger matches by the accounts' FlgG, so several accounts feed one ledger. Otherwise
    // the code must match, and in a sub-account ledger the sub-account code on the same side as
    // well.
    if (input.Group != 0) {
      debit = line.LFlgG == input.Group;
      credit = line.RFlgG == input.Group;
    } else {
      debit = line.Lcode == input.AccountCode && (!sub_ledger || line.LHcode == input.SubAccountCode);
      credit = line.Rcode == input.AccountCode && (!sub_ledger || line.RHcode == input.SubAccountCode);
    }
    if (debit) {
      // A group ledger shows a debit of its accounts on the credit side.
      (input.Group != 0 ? row.Rkingaku : row.Lkingaku) = line.Lkingaku;
      row.Ahojokamoku = line.LHkamokumei;
      row.Bhojokamoku = line.RHkamokumei;
      row.aitekamoku = same_amounts ? RemoveSpaces(line.Rkamokumei) : LedgerCompoundCounterName();
      row.aiteCode = same_amounts ? line.Rcode : Cp932String();
    }
    // Not an else: a line may name the account on both sides. Both amounts then stay in the row
    // and cancel in the balance if equal, while the names set for the debit side are replaced by
    // those of the credit side.
    if (credit) {
      (input.Group != 0 ? row.Lkingaku : row.Rkingaku) = line.Rkingaku;
      row.Ahojokamoku = line.RHkamokumei;
      row.Bhojokamoku = line.LHkamokumei;
      row.aitekamoku = same_amounts ? RemoveSpaces(line.Lkamokumei) : LedgerCompoundCounterName();
      row.aiteCode = same_amounts ? line.Lcode : Cp932String();
    }

    // Taken from the row, not the line, so the swapped sides of a group ledger carry through to
    // the balance and the sums.
    const TCurrency debit_amount = row.Lkingaku.value_or(0);
    const TCurrency credit_amount = row.Rkingaku.value_or(0);
    // Every running sum is checked: one beyond what an amount holds raises
    // EAmountTooLarge rather than print a wrapped figure.
    if (input.Side.bytes() == "0") balance = CurrencySum(balance, CurrencyDifference(debit_amount, credit_amount));
    if (input.Side.bytes() == "1") balance = CurrencySum(balance, CurrencyDifference(credit_amount, debit_amount));
    row.zandaka = balance;
    previous_date = line.hizuke;
    // The balance prints once a day, on the day's last shown line. Only the row's copy is cleared;
    // the running balance goes on.
    if (next_shown[i] >= 0 && lines[next_shown[i]]->hizuke == line.hizuke) row.zandaka.reset();

    month_debit = CurrencySum(month_debit, debit_amount);
    month_credit = CurrencySum(month_credit, credit_amount);
    ledger.Debit = CurrencySum(ledger.Debit, debit_amount);
    ledger.Credit = CurrencySum(ledger.Credit, credit_amount);
    rows.push_back(std::move(row));
  }
  // Closes the last month, and is added even when no line was shown: it then has month 0, zero
  // sums and the opening balance. The result therefore has at least one row.
  rows.push_back(LedgerMonthRow(base + count, previous_month, month_debit, month_credit, balance, key));
  if (input.Group == 0) {
    TLedgerRow total;
    total.SNo = base + count + 1;
    total.tekiyou1 = Cp932String::FromUtf8("　　　　合　　　計");
    total.Lkingaku = ledger.Debit;
    total.Rkingaku = ledger.Credit;
    total.zandaka = balance;
    total.Bumonmei = key;
    rows.push_back(std::move(total));
  }
  ledger.Balance = balance;
  return ledger;
}

TLedgerTotalsText LedgerTotalsText(const TLedger& ledger) {
  return {LedgerYenText(ledger.Debit), LedgerYenText(ledger.Credit), LedgerYenText(ledger.Balance),
          Cp932String(std::to_string(ledger.Count))};
}

// ---- LedgerBuilder ----

LedgerBuilder::LedgerBuilder(TProgram& program) : program_(program) {}

// Asks the KeepLedger callback, if there is one, whether a finished ledger goes out. Closing can
// be read from the last row because LedgerRows ends with a month or total row, and both carry the
// balance.
bool LedgerBuilder::Keeps(const TLedger& ledger, const std::string& code, const std::string& sub,
                          const TAccount& account) const {
  if (!KeepLedger) return true;
  TLedgerSummary summary;
  summary.AccountCode = Cp932String(code);
  summary.SubAccountCode = Cp932String(sub);
  summary.Rows = static_cast<int>(ledger.Rows.size());
  if (!ledger.Rows.empty()) summary.Closing = ledger.Rows.back().zandaka.value_or(0);
  summary.FlgB = account.FlgB;
  summary.FlgG = account.FlgG;
  return KeepLedger(summary);
}

namespace {

// The tab keeps different pairs apart: 1 with 01 and 10 with 1 would otherwise both become 101.
std::string SubAccountKey(std::string_view code, std::string_view sub) {
  std::string key;
  key.reserve(code.size() + 1 + sub.size());
  key += code;
  key += '\t';
  key += sub;
  return key;
}

}  // namespace

// Reloads both charts from scratch. The two indexes hold pointers to the map entries, so they are
// cleared before the maps and filled again only when both maps are complete; changing the maps
// later would need new indexes.
void LedgerBuilder::ReadCharts() {
  account_index_.clear();
  sub_account_index_.clear();
  accounts_.clear();
  sub_accounts_.clear();
  kura::TKuraTable chart;
  PointTable(chart, "WWW", "kamoku");
  chart.Open();
  const std::string name_field = LedgerRowsName("科目名");
  const std::string opening_field = LedgerRowsName("前残高");
  for (chart.First(); !chart.Eof(); chart.Next()) {
    TAccount account;
    account.name = chart.FieldByName(name_field)->AsString();
    account.FlgA = LedgerIntegerOf(chart.FieldByName("FlgA")).value_or(0);
    // A null FlgC gives an empty side rather than 0, which would mean a debit-side balance to
    // LedgerRows.
    const std::optional<int> side = LedgerIntegerOf(chart.FieldByName("FlgC"));
    account.side = side ? Cp932String(std::to_string(*side)) : Cp932String();
    account.FlgG = LedgerIntegerOf(chart.FindField("FlgG")).value_or(0);
    account.FlgB = LedgerIntegerOf(chart.FindField("FlgB")).value_or(0);
    account.opening = LedgerCurrencyOf(chart.FindField(opening_field)).value_or(0);
    accounts_[chart.FieldByName("code")->AsString().bytes()] = std::move(account);
  }
  chart.Close();

  kura::TKuraTable subs;
  PointTable(subs, "WWW", "hojokamoku");
  subs.Open();
  const std::string sub_name_field = LedgerRowsName("補助科目名");
  for (subs.First(); !subs.Eof(); subs.Next()) {
    TSubAccount sub;
    sub.name = subs.FieldByName(sub_name_field)->AsString();
    const std::optional<TCurrency> opening = LedgerCurrencyOf(subs.FindField(opening_field));
    sub.opening = opening.value_or(0);
    // opening turns a null into 0, so this flag preserves the difference.
    sub.opening_null = !opening;
    sub_accounts_[{subs.FieldByName("kamoku_CD")->AsString().bytes(), subs.FieldByName("hojo_CD")->AsString().bytes()}] =
        std::move(sub);
  }
  subs.Close();
  for (const auto& [code, account] : accounts_) account_index_.emplace(code, &account);
  for (const auto& [key, sub] : sub_accounts_) sub_account_index_.emplace(SubAccountKey(key.first, key.second), &sub);
}

// Reads the period's lines for one sub-account, one account or, with an empty account, the whole
// journal; a sub-account given without an account is ignored. The order of the query's result is
// kept, and LedgerRows relies on it.
TLedgerLineStore LedgerBuilder::ReadLines(const Cp932String& account, const Cp932String& sub) {
  kura::TKuraTable& head = *program_.DM().head;
  const bool head_open = head.Active();
  // The shared head table is closed again below only if it was opened here. Its cursor is left on
  // the first record when it was already open.
  if (!head_open) head.Open();
  head.First();
  const std::optional<platform::TDateTime> from =
      head.IsEmpty() ? std::nullopt : LedgerDayOf(head.FindField(LedgerRowsName("自期日")));
  const std::optional<platform::TDateTime> to = head.IsEmpty() ? std::nullopt : LedgerDayOf(head.FindField(LedgerRowsName("至期日")));
  if (!head_open) head.Close();
  TLedgerLineStore lines;
  lines_read_ = 0;
  // Without both ends of the period there is nothing to ask for; the store is empty and
  // lines_read_ is 0.
  if (!from || !to) return lines;

  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  if (account.empty()) {
    query.SetSQL(general_ledger_sql::kPeriodLines);
  } else if (sub.empty()) {
    query.SetSQL(general_ledger_sql::kAccountLines);
    query.ParamByName("Code1").SetAsString(account);
    query.ParamByName("Code2").SetAsString(account);
  } else {
    query.SetSQL(general_ledger_sql::kSubAccountLines);
    query.ParamByName("Code1").SetAsString(account);
    query.ParamByName("Code2").SetAsString(account);
    query.ParamByName("Hojo1").SetAsString(sub);
    query.ParamByName("Hojo2").SetAsString(sub);
  }
  query.ParamByName("KS").SetAsDate(*from);
  query.ParamByName("KE").SetAsDate(*to);
  query.Open();
  const platform::TField* f[15];
  const char* names[15] = {"SNo",      "Sub_No",   "hizuke",   "Lcode", "Rcode", "LHcode", "RHcode", "Lkingaku",
                           "Rkingaku", "tekiyou1", "tekiyou2", "LflgS", "RflgS", "FlgU",   "FlgV"};
  // Fields are looked up once, not per record. The numbers used in the loop are positions in
  // names, so a new column must be added at the end or the numbers changed with it.
  for (int i = 0; i < 15; ++i) f[i] = query.FieldByName(names[i]);
  for (query.First(); !query.Eof(); query.Next()) {
    TLedgerLine line;
    line.SNo = LedgerIntegerOf(f[0]).value_or(0);
    line.Sub_No = LedgerIntegerOf(f[1]).value_or(0);
    line.hizuke = LedgerDayOf(f[2]).value_or(0);
    line.Lcode = f[3]->AsString();
    line.Rcode = f[4]->AsString();
    line.LHcode = f[5]->AsString();
    line.RHcode = f[6]->AsString();
    // Amounts keep null apart from 0, while a null FlgU or FlgV becomes 0 and so counts as a line
    // without that mark.
    line.Lkingaku = LedgerCurrencyOf(f[7]);
    line.Rkingaku = LedgerCurrencyOf(f[8]);
    line.tekiyou1 = f[9]->AsString();
    line.tekiyou2 = f[10]->AsString();
    line.LflgS = LedgerIntegerOf(f[11]);
    line.RflgS = LedgerIntegerOf(f[12]);
    line.FlgU = LedgerIntegerOf(f[13]).value_or(0);
    line.FlgV = LedgerIntegerOf(f[14]).value_or(0);
    lines.Add(line);
  }
  query.Close();
  lines_read_ = static_cast<int>(lines.size());
  return lines;
}

// Rebuilds a full line from the store and adds what the charts know. A code missing from the chart
// leaves the account name and FlgG as they came from the store; a missing or empty sub-account
// code gives an empty name. ReadCharts must have run first.
TLedgerLine LedgerBuilder::NamedLine(const TLedgerLineStore& lines, std::size_t index) const {
  TLedgerLine line = lines.Line(index);
  auto account_of = [this](const Cp932String& code) -> const TAccount* {
    const auto found = account_index_.find(code.bytes());
    return found == account_index_.end() ? nullptr : found->second;
  };
  auto sub_name_of = [this](const Cp932String& code, const Cp932String& sub_code) {
    if (sub_code.empty()) return Cp932String();
    const auto found = sub_account_index_.find(SubAccountKey(code.bytes(), sub_code.bytes()));
    return found == sub_account_index_.end() ? Cp932String() : found->second->name;
  };
  if (const TAccount* debit = account_of(line.Lcode)) {
    line.Lkamokumei = debit->name;
    line.LFlgG = debit->FlgG;
  }
  if (const TAccount* credit = account_of(line.Rcode)) {
    line.Rkamokumei = credit->name;
    line.RFlgG = credit->FlgG;
  }
  line.LHkamokumei = sub_name_of(line.Lcode, line.LHcode);
  line.RHkamokumei = sub_name_of(line.Rcode, line.RHcode);
  return line;
}

// Keeps the order of the indexes, so a bucket filled in journal order yields lines in journal
// order.
std::vector<TLedgerLine> LedgerBuilder::NamedLines(const TLedgerLineStore& lines,
                                                   const std::vector<std::uint32_t>& indexes) const {
  std::vector<TLedgerLine> named;
  named.reserve(indexes.size());
  for (const std::uint32_t index : indexes) named.push_back(NamedLine(lines, index));
  return named;
}

void LedgerBuilder::RecreateTable() {
  kura::TKuraTable table;
  PointTable(table, "WWW", "WTBL2");
  try {
    table.DeleteTable();
  } catch (const platform::EDatabaseError&) {
    // Not there yet: creating it says more if the folder is unusable.
  }
  DefineTable(table, GeneralLedgerLayout());
  table.CreateTable();
}

// Keeps an existing table's definition and removes just its rows; a missing table is created
// first.
void LedgerBuilder::EmptyTable() {
  if (!TableExists("WWW", "WTBL2")) {
    RecreateTable();
    return;
  }
  kura::TKuraTable table;
  PointTable(table, "WWW", "WTBL2");
  table.EmptyTable();
}

// Appends ledgers to `WTBL2` one at a time, so that a build of every account
// holds one ledger's rows, not all of them.
class LedgerBuilder::TRowWriter {
 public:
  TRowWriter() {
    PointTable(table_, "WWW", "WTBL2");
    // Appends to a table no one else has open take no record locks.
    OpenPreferringExclusive(table_);
    // The order fixes the positions that Write uses, so both must change together.
    const char* names[16] = {"SNo",      "Denpyou_No", "hizuke",  "tekiyou1",   "tekiyou2", "Ahojokamoku",
                             "Lkingaku", "Rkingaku",   "zandaka", "aitekamoku", "aiteCode", "Bhojokamoku",
                             "Flg",      "Sub_No",     "Bumonmei", "zei"};
    for (int i = 0; i < 16; ++i) f_[i] = table_.FieldByName(names[i]);
  }
  ~TRowWriter() { table_.Close(); }

  void Write(const std::vector<TLedgerRow>& rows) {
    // Empty texts and unset amounts are not assigned, so a blank balance is not stored as 0.
    auto text = [](platform::TField* field, const Cp932String& value) {
      if (!value.empty()) field->SetAsString(value);
    };
    auto amount = [](platform::TField* field, const std::optional<TCurrency>& value) {
      if (value) field->SetAsCurrency(*value);
    };
    for (const TLedgerRow& row : rows) {
      table_.Append();
      f_[0]->SetAsInteger(row.SNo);
      if (row.Denpyou_No) f_[1]->SetAsInteger(*row.Denpyou_No);
      if (row.hizuke) f_[2]->SetAsDateTime(*row.hizuke);
      text(f_[3], row.tekiyou1);
      text(f_[4], row.tekiyou2);
      text(f_[5], row.Ahojokamoku);
      amount(f_[6], row.Lkingaku);
      amount(f_[7], row.Rkingaku);
      amount(f_[8], row.zandaka);
      text(f_[9], row.aitekamoku);
      text(f_[10], row.aiteCode);
      text(f_[11], row.Bhojokamoku);
      if (row.Flg) f_[12]->SetAsInteger(*row.Flg);
      if (row.Sub_No) f_[13]->SetAsInteger(*row.Sub_No);
      text(f_[14], row.Bumonmei);
      text(f_[15], row.zei);
      table_.Post();
    }
  }

 private:
  kura::TKuraTable table_;
  platform::TField* f_[16] = {};
};

void LedgerBuilder::WriteRows(const std::vector<TLedgerRow>& rows) {
  TRowWriter writer;
  writer.Write(rows);
}

// Returns false to stop the build, which only a Sink can ask for. Without a Sink, writer must not
// be null.
bool LedgerBuilder::Output(const std::vector<TLedgerRow>& rows, TRowWriter* writer) {
  if (Sink != nullptr) return Sink->Take(rows);
  writer->Write(rows);
  return true;
}

// Build mode 0 makes the ledger of state's account, 2 those in the code range and other values
// those of the whole chart. The rows of one ledger are passed on before the next is built, which
// bounds the memory used.
void LedgerBuilder::BuildAccountLedger(TLedgerState& state, TLedgerTotalsText& totals) {
  state.LedgerKind = 1;
  ReadCharts();
  const TLedgerModes modes{program_.VoucherModes().AdjustVoucherMode, program_.VoucherModes().UnsettledVoucherMode};
  const int build_mode = state.LedgerBuildMode;
  // The mode serves one build: unless the caller sets it again, the next build is for a single
  // account.
  state.LedgerBuildMode = 0;
  // The group ledgers belong to the sibling product only.
  if (program_.Settings().ProductCode.bytes() == kGroupLedgerProductCode) {
    const auto found = accounts_.find(state.LedgerAccountCode.bytes());
    if (found != accounts_.end() && (found->second.FlgG == flg_g::kGroupLedger12 || found->second.FlgG == flg_g::kGroupLedger13)) {
      BuildGroupLedger(state, totals, found->second.FlgG);
      return;
    }
  }
  // Comes after the group branch, which prepares the table itself, and before the accounts are
  // checked, so a build that finds none leaves an empty table.
  if (Sink == nullptr) RecreateTable();

  // The accounts of the build, in code order.
  std::vector<std::string> codes;
  if (build_mode == 0) {
    if (accounts_.count(state.LedgerAccountCode.bytes())) codes.push_back(state.LedgerAccountCode.bytes());
  } else {
    for (const auto& [code, account] : accounts_) {
      // Accounts with a nonzero FlgA are left out here, though mode 0 accepts them. The range
      // includes both ends and compares bytes, so 9 sorts after 10110.
      if (account.FlgA != 0) continue;
      if (build_mode == 2 && (code < state.RangeStartCode.bytes() || code > state.RangeEndCode.bytes())) continue;
      codes.push_back(code);
    }
  }
  if (codes.empty()) return;

  // The journal once: the one account's lines, or every line of the period
  // bucketed by the accounts it names.
  const TLedgerLineStore lines =
      ReadLines(build_mode == 0 ? state.LedgerAccountCode : Cp932String(), Cp932String());
  // (The codes are views into the store, which outlives the buckets.)
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> buckets;
  // A line from 10110 to 40100 goes into both accounts' buckets. One with the same account on both
  // sides goes in once, or LedgerRows would count it twice.
  for (std::uint32_t i = 0; i < lines.size(); ++i) {
    buckets[lines.DebitCode(i)].push_back(i);
    if (lines.CreditCode(i) != lines.DebitCode(i)) buckets[lines.CreditCode(i)].push_back(i);
  }

  std::optional<TRowWriter> writer;
  if (Sink != nullptr) {
    // The count is taken before KeepLedger has its say, so Take may be called fewer times.
    Sink->Begin(static_cast<int>(codes.size()));
  } else {
    writer.emplace();
  }
  TLedger last;
  for (const std::string& code : codes) {
    const TAccount& account = accounts_.at(code);
    TLedgerInput input;
    input.AccountCode = Cp932String(code);
    input.Side = account.side;
    input.Opening = account.opening;
    input.OpeningText = build_mode == 1 ? AllAccountsOpeningText(account.name) : Cp932String::FromUtf8("繰り越し");
    // Only this ledger's lines are taken back whole, with their names.
    std::vector<TLedgerLine> named;
    // An account without a bucket still gets a ledger, with its opening balance and closing rows.
    const auto bucket = buckets.find(code);
    if (bucket != buckets.end()) named = NamedLines(lines, bucket->second);
    for (const TLedgerLine& line : named) input.Lines.push_back(&line);
    state.LedgerAccountCode = input.AccountCode;
    state.LedgerSide = account.side;
    last = LedgerRows(input, modes);
    // A ledger that is not kept is skipped without ending the loop; a false from Output ends it.
    // The totals and state then describe the last ledger computed, even if it was not kept.
    if (Keeps(last, code, std::string(), account) && !Output(last.Rows, writer ? &*writer : nullptr)) break;
  }
  totals = LedgerTotalsText(last);
}

// Gathers the lines of a whole account group into one ledger, with the side and opening of state's
// account. The caller has read the charts and found that account, which at() relies on.
void LedgerBuilder::BuildGroupLedger(TLedgerState& state, TLedgerTotalsText& totals, int group) {
  if (Sink == nullptr) RecreateTable();
  const TLedgerModes modes{program_.VoucherModes().AdjustVoucherMode, program_.VoucherModes().UnsettledVoucherMode};
  const TLedgerLineStore lines = ReadLines(Cp932String(), Cp932String());
  const TAccount& account = accounts_.at(state.LedgerAccountCode.bytes());
  TLedgerInput input;
  input.AccountCode = state.LedgerAccountCode;
  input.Side = account.side;
  input.Opening = account.opening;
  input.OpeningText = Cp932String::FromUtf8("繰り越し");
  input.Group = group;
  std::vector<TLedgerLine> named;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Names come first because the group test needs the FlgG values they bring from the chart.
    TLedgerLine line = NamedLine(lines, i);
    if (line.LFlgG == group || line.RFlgG == group) named.push_back(std::move(line));
  }
  // Pointers are taken once named is full, since a growing vector could move its lines.
  for (const TLedgerLine& line : named) input.Lines.push_back(&line);
  state.LedgerSide = account.side;
  const TLedger ledger = LedgerRows(input, modes);
  if (Sink != nullptr) {
    Sink->Begin(1);
    Sink->Take(ledger.Rows);
  } else {
    WriteRows(ledger.Rows);
  }
  totals = LedgerTotalsText(ledger);
}

// Build mode 1 covers a range of sub-accounts; other values make the single one in state. Rows go
// to the table here, with or without a Sink.
void LedgerBuilder::BuildSubAccountLedger(TLedgerState& state, TLedgerTotalsText& totals) {
  state.LedgerKind = 2;
  ReadCharts();
  const TLedgerModes modes{program_.VoucherModes().AdjustVoucherMode, program_.VoucherModes().UnsettledVoucherMode};
  const int build_mode = state.LedgerBuildMode;
  state.LedgerBuildMode = 0;
  EmptyTable();

  struct TKey {
    std::string code, sub;
    Cp932String side;
  };
  std::vector<TKey> keys;
  if (build_mode == 1) {
    // Account and sub-account are joined for the comparison, so the range runs across accounts:
    // 10120 with 01 is compared as 1012001. Both ends are included.
    const std::string start = state.RangeStartCode.bytes() + state.RangeStartSubCode.bytes();
    const std::string end = state.RangeEndCode.bytes() + state.RangeEndSubCode.bytes();
    for (const auto& [key, sub] : sub_accounts_) {
      const auto account = accounts_.find(key.first);
      if (account == accounts_.end()) continue;  // the range joins each sub-account to its account
      const std::string joined = key.first + key.second;
      if (joined < start || joined > end) continue;
      keys.push_back({key.first, key.second, account->second.side});
    }
  } else {
    // The side comes from state, not from the chart, so the caller must have set it to suit the
    // account.
    keys.push_back({state.LedgerAccountCode.bytes(), state.LedgerSubAccountCode.bytes(), state.LedgerSide});
  }
  if (keys.empty()) return;

  const TLedgerLineStore lines = build_mode == 1
                                     ? ReadLines(Cp932String(), Cp932String())
                                     : ReadLines(state.LedgerAccountCode, state.LedgerSubAccountCode);
  std::map<std::pair<std::string, std::string>, std::vector<std::uint32_t>> buckets;
  // As in the account build, but keyed by account and sub-account together: a transfer between two
  // sub-accounts of one account goes into both buckets.
  for (std::uint32_t i = 0; i < lines.size(); ++i) {
    const std::pair<std::string, std::string> debit{std::string(lines.DebitCode(i)), std::string(lines.DebitSubCode(i))};
    const std::pair<std::string, std::string> credit{std::string(lines.CreditCode(i)),
                                                     std::string(lines.CreditSubCode(i))};
    buckets[debit].push_back(i);
    if (credit != debit) buckets[credit].push_back(i);
  }

  TRowWriter writer;
  TLedger last;
  for (const TKey& key : keys) {
    TLedgerInput input;
    input.AccountCode = Cp932String(key.code);
    input.SubAccountCode = Cp932String(key.sub);
    input.Side = key.side;
    const auto sub = sub_accounts_.find({key.code, key.sub});
    // A sub-account missing from the chart has no opening, so its ledger starts at 0 without an
    // opening row.
    if (sub != sub_accounts_.end()) input.Opening = sub->second.opening;
    input.OpeningText = Cp932String::FromUtf8("繰り越し");
    std::vector<TLedgerLine> named;
    const auto bucket = buckets.find({key.code, key.sub});
    if (bucket != buckets.end()) named = NamedLines(lines, bucket->second);
    for (const TLedgerLine& line : named) input.Lines.push_back(&line);
    state.LedgerAccountCode = input.AccountCode;
    state.LedgerSubAccountCode = input.SubAccountCode;
    state.LedgerSide = key.side;
    last = LedgerRows(input, modes);
    const auto account = accounts_.find(key.code);
    // A code missing from the chart is judged with a default TAccount.
    if (Keeps(last, key.code, key.sub, account == accounts_.end() ? TAccount() : account->second))
      writer.Write(last.Rows);
  }
  totals = LedgerTotalsText(last);
}

}  // namespace app
