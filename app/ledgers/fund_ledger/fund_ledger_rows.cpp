/*
 * Turns the period's journal into fund-ledger rows in two stages that meet in the work table
 * `WTBL2`. BuildFundMoves reads the chart, the accounts and the journal, routes voucher sides onto
 * fund lines through FundMoves and stores the movements. BuildFundLedger reads `WTBL2` back, so it
 * has to run after that; it picks the lines the build mode asks for, frames each through
 * FundLedgerRows and writes the result to `WTBL2B`. FundMoves and FundLedgerRows touch no table
 * and work on plain vectors. In both stages an opening row is known by its `SNo` of 0.
 */
#include "app/ledgers/fund_ledger/fund_ledger_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>

#include "app/core/amount_sum.h"
#include "app/ledgers/general_ledger/general_ledger_sql.h"
#include "app/ledgers/ledger_months.h"
#include "app/program/data_module.h"
#include "app/program/program.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/work_tables.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/params.h"

namespace app {

namespace {

// Field names are looked up as CP932 bytes, so a UTF-8 literal such as `前残高` is converted before
// it is used as a name.
std::string FundName(const char* utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// Keeps null apart from zero: an empty field, or the null pointer FindField gives for a field the
// table lacks, becomes an empty optional, and the caller chooses the default. The two helpers
// below follow the same rule.
std::optional<TCurrency> FundCurrencyOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsCurrency();
}

std::optional<int> FundIntegerOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return static_cast<int>(field->AsInteger());
}

// Floors away the time of day, so that two vouchers of one date compare equal in FundLedgerRows.
std::optional<platform::TDateTime> FundDayOf(const platform::TField* field) {
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return std::floor(field->AsDateTime());
}

// Adjust mode 1 drops the lines with `FlgU` 1, mode 2 keeps only those, and any other value does
// not look at `FlgU`. The unsettled test applies on top: with adjust mode 2 and unsettled mode 1,
// a line with both flags set is hidden.
bool FundLedgerShowsLine(const TFundJournalLine& line, const TLedgerModes& modes) {
  if (modes.UnsettledVoucherMode == 1 && line.FlgV == 1) return false;
  if (modes.AdjustVoucherMode == 1 && line.FlgU == 1) return false;
  if (modes.AdjustVoucherMode == 2 && line.FlgU != 1) return false;
  return true;
}

// The chart's lines in (`FlgC`, `code`) order, lines without a side first
// as empty values sort in the index.
std::vector<std::size_t> SideCodeOrder(const std::vector<TFundLedgerLine>& lines) {
  // Sorts positions instead of the lines themselves, because the chart's look-ups store positions.
  // `SNo` settles lines of equal side and code.
  std::vector<std::size_t> order(lines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&lines](std::size_t i) {
    return std::make_tuple(lines[i].FlgC.value_or(-1), lines[i].code.bytes(), lines[i].SNo);
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  return order;
}

// A name's position here is the field index used in WriteFundRows and BuildFundLedger, so a change
// of order has to be made in all three places. `Flg` must stay last: `WTBL2` is made without it,
// and the code for that table stops after 14 names. Positions 11 and 12 are looked up but not
// filled from a row.
const char* const kFundFields[] = {"Code",     "SNo",      "kamoku",  "Denpyou_No", "denpyou_Sub",
                                   "hizuke",   "tekiyou1", "tekiyou2", "Lkingaku",   "Rkingaku",
                                   "zandaka",  "aiteCode", "aitekamoku", "FlgC",     "Flg"};

// Drops and creates the table instead of emptying it, so it has the layout `with_flg` asks for
// whatever stood there before.
void RecreateFundTable(const char* name, bool with_flg) {
  kura::TKuraTable table;
  PointTable(table, "WWW", name);
  try {
    table.DeleteTable();
  } catch (const platform::EDatabaseError&) {
    // Not there yet: creating it says more if the folder is unusable.
  }
  DefineTable(table, FundLedgerLayout(name, with_flg));
  table.CreateTable();
}

void WriteFundRows(const char* name, bool with_flg, const std::vector<TFundLedgerRow>& rows) {
  kura::TKuraTable table;
  PointTable(table, "WWW", name);
  // Appends to a table no one else has open take no record locks.
  OpenPreferringExclusive(table);
  const int count = with_flg ? 15 : 14;
  platform::TField* f[15] = {};
  for (int i = 0; i < count; ++i) f[i] = table.FieldByName(kFundFields[i]);
  // A field that is not set stays null. An empty optional in a row is therefore read back as an
  // empty optional by BuildFundLedger, while an amount of 0 is stored as 0.
  auto text = [](platform::TField* field, const Cp932String& value) {
    if (!value.empty()) field->SetAsString(value);
  };
  auto amount = [](platform::TField* field, const std::optional<TCurrency>& value) {
    if (value) field->SetAsCurrency(*value);
  };
  auto integer = [](platform::TField* field, const std::optional<int>& value) {
    if (value) field->SetAsInteger(*value);
  };
  for (const TFundLedgerRow& row : rows) {
    table.Append();
    f[0]->SetAsInteger(row.Code);
    // Written even when it is 0, since that value marks the opening row.
    f[1]->SetAsInteger(row.SNo);
    text(f[2], row.kamoku);
    integer(f[3], row.Denpyou_No);
    integer(f[4], row.denpyou_Sub);
    if (row.hizuke) f[5]->SetAsDateTime(*row.hizuke);
    text(f[6], row.tekiyou1);
    text(f[7], row.tekiyou2);
    amount(f[8], row.Lkingaku);
    amount(f[9], row.Rkingaku);
    amount(f[10], row.zandaka);
    integer(f[13], row.FlgC);
    if (with_flg) integer(f[14], row.Flg);
    table.Post();
  }
  table.Close();
}

}  // namespace

TFundLedgerChart MakeFundLedgerChart(std::vector<TFundLedgerLine> lines) {
  TFundLedgerChart chart;
  // The sort has to come before the look-ups are filled: they hold positions in `chart.lines`, and
  // reordering the lines later would make them point at other lines.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TFundLedgerLine& a, const TFundLedgerLine& b) { return a.SNo < b.SNo; });
  chart.lines = std::move(lines);
  for (const std::size_t i : SideCodeOrder(chart.lines)) {
    const TFundLedgerLine& line = chart.lines[i];
    // A line without `FlgC` or `FlgH` gets no entry under that key. Where several lines share a
    // `FlgH`, the one first in side and code order is entered first.
    if (line.FlgC) chart.by_side_code.emplace(std::make_pair(*line.FlgC, line.code.bytes()), i);
    if (line.FlgH) chart.by_flgh.emplace(*line.FlgH, i);
  }
  return chart;
}

Cp932String JoinedFundDescription(const Cp932String& tekiyou1, const Cp932String& tekiyou2) {
  const std::string joined = tekiyou1.bytes() + Cp932String::FromUtf8("　").bytes() + tekiyou2.bytes();
  if (joined.size() <= 40) return Cp932String(joined);
  std::size_t cut = 40;
  // Byte 40 may fall inside a double-byte character. One single-byte letter, 19 double-byte
  // characters and the blank take 41 bytes, so a cut at 40 would split the blank; the cut moves
  // back to 39 and drops it whole.
  if (!platform::IsCp932CharBoundary(joined, cut)) cut = 39;
  return Cp932String(joined.substr(0, cut));
}

std::vector<TFundLedgerRow> FundMoves(const TFundLedgerChart& chart,
                                      const std::map<std::string, TRoutedAccount>& accounts,
                                      const std::vector<TFundJournalLine>& journal, const TLedgerModes& modes,
                                      std::vector<TUnroutedAmount>& unrouted) {
  std::vector<TFundLedgerRow> rows;
  // Each fund line gets an opening row with `SNo` left at 0, so a line that nothing books on still
  // reaches `WTBL2` with its name and opening balance.
  for (const std::size_t i : SideCodeOrder(chart.lines)) {
    const TFundLedgerLine& line = chart.lines[i];
    TFundLedgerRow opening;
    opening.Code = line.SNo;
    opening.kamoku = line.name;
    opening.zandaka = line.opening;
    rows.push_back(std::move(opening));
  }
  // Answers for codes the accounts do not hold, with its flags at their defaults. It lives outside
  // the lambda because account_of returns a reference to it.
  const TRoutedAccount missing;
  auto account_of = [&](const Cp932String& code) -> const TRoutedAccount& {
    const auto found = accounts.find(code.bytes());
    return found == accounts.end() ? missing : found->second;
  };
  int counter = 0;
  for (const TFundJournalLine& line : journal) {
    if (!FundLedgerShowsLine(line, modes)) continue;
    const TCurrency left = line.Lkingaku.value_or(0), right = line.Rkingaku.value_or(0);
    // The comparison tells the routing whether the line is compound, as 60000 against 0 is. An
    // empty amount counts as 0 here.
    const TFundRoute route = RouteFundLine(chart, line.Lcode.bytes(), line.Rcode.bytes(), left != right,
                                           account_of(line.Lcode), account_of(line.Rcode));
    if (!route.counts) continue;
    // Handles one side of the journal line, with three outcomes: nothing when the route gives it
    // no side, an `unrouted` entry when the side is known but no fund line was found, and
    // otherwise a movement row.
    auto post = [&](const TFundSide& side, bool credit) {
      if (!side.side) return;
      if (!side.line) {
        // A side of no amount leaves nothing out.
        if ((credit ? right : left) == 0) return;
        unrouted.push_back({line.SNo, line.Sub_No, credit, (credit ? line.Rcode : line.Lcode).bytes(), side.target,
                            side.sought_flgh, credit ? right : left});
        return;
      }
      const TFundLedgerLine& target = chart.lines[*side.line];
      TFundLedgerRow row;
      row.Code = target.SNo;
      row.SNo = ++counter;
      row.kamoku = target.name;
      row.Denpyou_No = line.SNo;
      row.denpyou_Sub = line.Sub_No;
      row.hizuke = line.hizuke;
      // Stores the side the routing chose, which FundLedgerRows later reads to decide whether a
      // credit raises or lowers the balance.
      row.FlgC = *side.side;
      (credit ? row.Rkingaku : row.Lkingaku) = credit ? line.Rkingaku : line.Lkingaku;
      // An activity line keeps both descriptions on its receipt sides.
      if (!route.through_funds && *side.side == kFundReceipts) {
        row.tekiyou1 = line.tekiyou1;
        row.tekiyou2 = line.tekiyou2;
      } else {
        row.tekiyou1 = JoinedFundDescription(line.tekiyou1, line.tekiyou2);
      }
      rows.push_back(std::move(row));
    };
    post(route.debit, false);
    post(route.credit, true);
  }
  return rows;
}

TFundLedger FundLedgerRows(int code, const std::vector<const TFundLedgerRow*>& moves) {
  TFundLedger ledger;
  std::vector<TFundLedgerRow>& rows = ledger.Rows;
  int sno = 0;
  TCurrency balance = 0;
  std::size_t first = 0;
  TFundLedgerRow opening;
  // Only a first row numbered 0 is taken as the opening. Without one the ledger still gets an
  // opening row, with a blank name, and the balance counts from 0.
  if (!moves.empty() && moves[0]->SNo == 0) {
    opening = *moves[0];
    first = 1;
  }
  opening.Code = code;
  opening.SNo = sno;
  opening.tekiyou1 = Cp932String::FromUtf8("繰り越し");
  balance = opening.zandaka.value_or(0);
  rows.push_back(opening);

  // Reads `balance` by reference at the moment of the call, so a month must be closed before the
  // next month's first movement changes it.
  auto month_row = [&](int month, TCurrency debit, TCurrency credit) {
    TFundLedgerRow row;
    row.Code = code;
    row.SNo = ++sno;
    row.kamoku = opening.kamoku;
    row.tekiyou1 = LedgerMonthText(month);
    row.Lkingaku = debit;
    row.Rkingaku = credit;
    row.zandaka = balance;
    row.Flg = 1;
    return row;
  };

  // Stays 0 when the line has no movement, and the month row written after the loop then reads 00.
  int previous_month = 0;
  std::optional<platform::TDateTime> previous_date;
  TCurrency month_debit = 0, month_credit = 0;
  for (std::size_t i = first; i < moves.size(); ++i) {
    const TFundLedgerRow& move = *moves[i];
    const platform::TDateTime day = move.hizuke.value_or(0);
    const int month = LedgerMonthOf(day);
    // `Count` is still 0 at the first movement, which keeps a month row from being written ahead
    // of it.
    if (ledger.Count > 0 && month != previous_month) {
      rows.push_back(month_row(previous_month, month_debit, month_credit));
      month_debit = month_credit = 0;
    }
    previous_month = month;
    TFundLedgerRow row = move;
    row.Code = code;
    row.SNo = ++sno;
    // Movements of one day show the date on the first row and the balance on the last. From 5000
    // on a receipts line, a credit of 1000 and a debit of 300 on the same day show a blank balance
    // and then 5700. `balance` itself takes in both.
    if (previous_date && *previous_date == day) row.hizuke.reset();
    const TCurrency debit = move.Lkingaku.value_or(0), credit = move.Rkingaku.value_or(0);
    // Every running sum is checked: one beyond what an amount holds raises
    // EAmountTooLarge rather than print a wrapped figure.
    balance = CurrencySum(balance, move.FlgC.value_or(0) == kFundReceipts ? CurrencyDifference(credit, debit)
                                                                          : CurrencyDifference(debit, credit));
    row.zandaka = balance;
    if (i + 1 < moves.size() && moves[i + 1]->hizuke.value_or(0) == day) row.zandaka.reset();
    previous_date = day;
    month_debit = CurrencySum(month_debit, debit);
    month_credit = CurrencySum(month_credit, credit);
    ledger.Debit = CurrencySum(ledger.Debit, debit);
    ledger.Credit = CurrencySum(ledger.Credit, credit);
    ++ledger.Count;
    rows.push_back(std::move(row));
  }
  // No later movement closes the last month, so it is closed here. Together with the opening and
  // total rows this gives every ledger at least three rows.
  rows.push_back(month_row(previous_month, month_debit, month_credit));
  TFundLedgerRow total;
  total.Code = code;
  total.SNo = ++sno;
  total.kamoku = opening.kamoku;
  total.tekiyou1 = Cp932String::FromUtf8("　　　　合　　　計");
  total.Lkingaku = ledger.Debit;
  total.Rkingaku = ledger.Credit;
  total.zandaka = balance;
  rows.push_back(std::move(total));
  ledger.Balance = balance;
  return ledger;
}

// ---- FundLedgerBuilder ----

FundLedgerBuilder::FundLedgerBuilder(TProgram& program) : program_(program) {}

void FundLedgerBuilder::BuildFundMoves() {
  // Routing finishes before the table is dropped, so an exception while reading leaves the
  // previous `WTBL2` in place.
  const std::vector<TFundLedgerRow> rows = RouteFundMoves();
  RecreateFundTable("WTBL2", false);
  WriteFundRows("WTBL2", false, rows);
}

std::vector<TFundLedgerRow> FundLedgerBuilder::RouteFundMoves() {
  // The fund chart and the accounts' routing flags.
  std::vector<TFundLedgerLine> lines;
  {
    kura::TKuraTable kamoku2;
    PointTable(kamoku2, "WWW", "kamoku2");
    kamoku2.Open();
    const std::string name_field = FundName("科目名"), opening_field = FundName("前残高");
    for (kamoku2.First(); !kamoku2.Eof(); kamoku2.Next()) {
      TFundLedgerLine line;
      line.SNo = FundIntegerOf(kamoku2.FieldByName("SNo")).value_or(0);
      line.code = kamoku2.FieldByName("code")->AsString();
      line.name = kamoku2.FieldByName(name_field)->AsString();
      // The flags and the opening balance go through FindField, so a chart without one of these
      // fields gives an empty flag or an opening of 0.
      line.FlgA = FundIntegerOf(kamoku2.FindField("FlgA"));
      line.FlgC = FundIntegerOf(kamoku2.FindField("FlgC"));
      line.FlgH = FundIntegerOf(kamoku2.FindField("FlgH"));
      line.opening = FundCurrencyOf(kamoku2.FindField(opening_field)).value_or(0);
      lines.push_back(std::move(line));
    }
    kamoku2.Close();
  }
  const TFundLedgerChart chart = MakeFundLedgerChart(std::move(lines));
  std::map<std::string, TRoutedAccount> accounts;
  {
    kura::TKuraTable kamoku;
    PointTable(kamoku, "WWW", "kamoku");
    kamoku.Open();
    for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) {
      accounts[kamoku.FieldByName("code")->AsString().bytes()] = {
          FundIntegerOf(kamoku.FindField("FlgB")), FundIntegerOf(kamoku.FindField("FlgG")),
          FundIntegerOf(kamoku.FindField("FlgH"))};
    }
    kamoku.Close();
  }

  // The period's journal, read once.
  std::vector<TFundJournalLine> journal;
  kura::TKuraTable& head = *program_.DM().head;
  // `head` belongs to the data module and is left open or closed as it was found, though its
  // position moves to the first record. If it is empty there are no dates, the journal is not
  // read, and the result is the opening rows alone.
  const bool head_open = head.Active();
  if (!head_open) head.Open();
  head.First();
  const std::optional<platform::TDateTime> from =
      head.IsEmpty() ? std::nullopt : FundDayOf(head.FindField(FundName("自期日")));
  const std::optional<platform::TDateTime> to =
      head.IsEmpty() ? std::nullopt : FundDayOf(head.FindField(FundName("至期日")));
  if (!head_open) head.Close();
  if (from && to) {
    kura::TKuraQuery query;
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
    query.SetSQL(general_ledger_sql::kPeriodLines);
    query.ParamByName("KS").SetAsDate(*from);
    query.ParamByName("KE").SetAsDate(*to);
    query.Open();
    const platform::TField* f[11];
    const char* names[11] = {"SNo",      "Sub_No",   "hizuke",   "Lcode", "Rcode", "Lkingaku",
                             "Rkingaku", "tekiyou1", "tekiyou2", "FlgU",  "FlgV"};
    // The field pointers are taken once after Open and reused for each record, which spares eleven
    // look-ups by name per journal line.
    for (int i = 0; i < 11; ++i) f[i] = query.FieldByName(names[i]);
    for (query.First(); !query.Eof(); query.Next()) {
      TFundJournalLine line;
      line.SNo = FundIntegerOf(f[0]).value_or(0);
      line.Sub_No = FundIntegerOf(f[1]).value_or(0);
      line.hizuke = FundDayOf(f[2]).value_or(0);
      line.Lcode = f[3]->AsString();
      line.Rcode = f[4]->AsString();
      line.Lkingaku = FundCurrencyOf(f[5]);
      line.Rkingaku = FundCurrencyOf(f[6]);
      line.tekiyou1 = f[7]->AsString();
      line.tekiyou2 = f[8]->AsString();
      line.FlgU = FundIntegerOf(f[9]).value_or(0);
      line.FlgV = FundIntegerOf(f[10]).value_or(0);
      journal.push_back(std::move(line));
    }
    query.Close();
  }
  // Counts what the query returned, before FundMoves hides lines by voucher mode.
  lines_read_ = static_cast<int>(journal.size());

  const TLedgerModes modes{program_.VoucherModes().AdjustVoucherMode, program_.VoucherModes().UnsettledVoucherMode};
  // FundMoves appends to the list it is given, so the entries of an earlier run have to go first.
  unrouted_.clear();
  return FundMoves(chart, accounts, journal, modes, unrouted_);
}

void FundLedgerBuilder::BuildFundLedger(TFundLedgerState& state, TLedgerTotalsText& totals) {
  // The mode is taken and reset at once, so it is back to 0 even if this build throws.
  const int build_mode = state.FundLedgerBuildMode;
  state.FundLedgerBuildMode = 0;

  // The movements of every line, bucketed by line in `SNo` order.
  std::map<int, std::vector<TFundLedgerRow>> moves;
  {
    kura::TKuraTable table;
    PointTable(table, "WWW", "WTBL2");
    table.Open();
    const platform::TField* f[15] = {};
    for (int i = 0; i < 14; ++i) f[i] = table.FieldByName(kFundFields[i]);
    for (table.First(); !table.Eof(); table.Next()) {
      TFundLedgerRow row;
      row.Code = FundIntegerOf(f[0]).value_or(0);
      row.SNo = FundIntegerOf(f[1]).value_or(0);
      row.kamoku = f[2]->AsString();
      row.Denpyou_No = FundIntegerOf(f[3]);
      row.denpyou_Sub = FundIntegerOf(f[4]);
      row.hizuke = FundDayOf(f[5]);
      row.tekiyou1 = f[6]->AsString();
      row.tekiyou2 = f[7]->AsString();
      row.Lkingaku = FundCurrencyOf(f[8]);
      row.Rkingaku = FundCurrencyOf(f[9]);
      row.zandaka = FundCurrencyOf(f[10]);
      row.FlgC = FundIntegerOf(f[13]);
      moves[row.Code].push_back(std::move(row));
    }
    table.Close();
  }
  // The order of the table is not relied on. Sorting by `SNo` brings the opening row, numbered 0,
  // to the front, where FundLedgerRows looks for it.
  for (auto& [code, rows] : moves)
    std::stable_sort(rows.begin(), rows.end(), [](const TFundLedgerRow& a, const TFundLedgerRow& b) { return a.SNo < b.SNo; });

  // The lines of the build, in `SNo` order.
  struct TTarget {
    int SNo;
    std::optional<int> FlgC, FlgA;
    bool operator<(const TTarget& other) const { return SNo < other.SNo; }
  };
  std::vector<TTarget> targets;
  {
    kura::TKuraTable kamoku2;
    PointTable(kamoku2, "WWW", "kamoku2");
    kamoku2.Open();
    for (kamoku2.First(); !kamoku2.Eof(); kamoku2.Next())
      targets.push_back({FundIntegerOf(kamoku2.FieldByName("SNo")).value_or(0), FundIntegerOf(kamoku2.FindField("FlgC")),
                         FundIntegerOf(kamoku2.FindField("FlgA"))});
    kamoku2.Close();
  }
  std::stable_sort(targets.begin(), targets.end());
  // Text that does not begin with a number gives 0, and mode 0 then matches only a line numbered
  // 0.
  const int shown = std::atoi(state.FundLineNo.bytes().c_str());
  std::vector<TTarget> chosen;
  for (const TTarget& target : targets) {
    if (build_mode == 0 && target.SNo != shown) continue;
    if (build_mode == 2 && (target.SNo < state.RangeStartNo || target.SNo > state.RangeEndNo)) continue;
    chosen.push_back(target);
  }

  // Recreated before any line is framed, so a build that chooses no line leaves an empty table and
  // not the rows of the last build.
  RecreateFundTable("WTBL2B", true);
  std::vector<TFundLedgerRow> rows;
  for (const TTarget& target : chosen) {
    const int code = target.SNo;
    const std::optional<int>& side = target.FlgC;
    // Points into `moves`, which must not change while these pointers are in use.
    std::vector<const TFundLedgerRow*> line_moves;
    if (const auto found = moves.find(code); found != moves.end())
      for (const TFundLedgerRow& row : found->second) line_moves.push_back(&row);
    // Set before KeepLine is asked, so the state ends on the last line chosen, whereas `totals`
    // ends on the last ledger kept.
    state.FundLineNo = Cp932String(std::to_string(code));
    state.FundLineSide = side ? Cp932String(std::to_string(*side)) : Cp932String();
    TFundLedger ledger = FundLedgerRows(code, line_moves);
    if (KeepLine) {
      TFundLedgerSummary summary{code, target.FlgA, static_cast<int>(ledger.Rows.size()), 0};
      // The total row is the last one FundLedgerRows adds, so its balance is the closing balance.
      if (!ledger.Rows.empty()) summary.Closing = ledger.Rows.back().zandaka.value_or(0);
      if (!KeepLine(summary)) continue;
    }
    totals = {LedgerYenText(ledger.Debit), LedgerYenText(ledger.Credit), LedgerYenText(ledger.Balance),
              Cp932String(std::to_string(ledger.Count))};
    rows.insert(rows.end(), std::make_move_iterator(ledger.Rows.begin()), std::make_move_iterator(ledger.Rows.end()));
  }
  // All ledgers go out in one write, in line order, so `WTBL2B` is opened once however many lines
  // were chosen.
  WriteFundRows("WTBL2B", true, rows);
}

}  // namespace app
