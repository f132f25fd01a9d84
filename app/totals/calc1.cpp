#include "app/totals/calc1.h"

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/core/flag_is.h"
#include "app/program/data_module.h"
#include "app/tables/layout_tables.h"
#include "app/tables/scratch_layouts.h"
#include "app/tables/table_access.h"
#include "app/totals/field_bytes.h"
#include "app/totals/key_index.h"
#include "app/totals/level_roll_up.h"
#include "app/totals/text_index.h"
#include "app/totals/totals_description.h"
#include "app/totals/work_journal.h"
#include "app/totals/work_tables.h"
#include "engine/components/stored_field.h"
#include "platform/data/database_error.h"
#include "platform/data/date_time_field.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"

namespace app {

namespace {

using platform::TCurrency;
using platform::TField;
using platform::TVariant;
using Amount = std::optional<TCurrency>;
using FlagValue = std::optional<int>;

// The sixteen amount columns of the work chart that the roll-ups sum, in
// this order.
enum Column {
  kOriginalBudget,
  kBudget = 6,        // 予算
  kOpening = 9,       // 期首繰越
  kBefore,            // 前残高
  kDebit,             // 借方
  kCredit,            // 貸方
  kMovement,          // 残高
  kBalance,           // 残高合計
  kDifference,        // 差異
  kColumnCount
};
constexpr const char* kColumnNames[kColumnCount] = {
    "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５", "予算",   "前年度予算",
    "予算増減額", "期首繰越", "前残高",   "借方",     "貸方",     "残高",     "残高合計", "差異"};

// Special-line codes of the work chart (`FlgG`).
constexpr int kBalanceSheetDifference = 110;
constexpr int kCarriedFromPreviousYear = 119;
constexpr int kCarriedToNextYear = 120;

struct TAccount {
  std::string code;  // CP932
  FlagValue FlgA, FlgB, FlgC, FlgE, FlgG;
  std::array<Amount, kColumnCount> amounts;
  std::optional<double> ratio;
};

struct TSubAccount {
  std::optional<std::size_t> account;  // the parent row, when the chart has it
  Amount opening, before, debit, credit, movement, balance, difference;
};

// One row of the totals by description.
using TDescriptionKey = std::tuple<std::string, FlagValue, std::string>;  // code, FlgC, description
struct TDescriptionTotals {
  int count = 0;
  TCurrency before = 0, debit = 0, credit = 0;  // kin0, kinL, kinR
};

TCurrency AmountValue(const Amount& amount) { return amount.value_or(0); }
void AddTo(Amount& amount, TCurrency value) { amount = CurrencySum(AmountValue(amount), value); }

Amount ReadAmountField(const TField& field) { return field.IsNull() ? Amount() : Amount(field.AsCurrency()); }
FlagValue ReadFlagField(const TField& field) { return field.IsNull() ? FlagValue() : FlagValue(field.AsInteger()); }
void WriteAmountField(TField& field, const Amount& amount) {
  if (amount) {
    field.SetAsCurrency(*amount);
  } else {
    field.Clear();
  }
}
void WriteFlagField(TField& field, const FlagValue& flag) {
  if (flag) {
    field.SetAsInteger(*flag);
  } else {
    field.Clear();
  }
}

// The whole day of a date value, so that a time of day never moves a line
// across a period bound.
double WholeDay(platform::TDateTime value) { return std::floor(value); }

// A journal line's amount (empty: 0), date (empty: 0) or flag: read from
// the bytes of a scanned record where the field is stored in the form its
// type reads directly, else with one read of the field each, where IsNull
// and the value read it twice: the totals read them for every line. A
// float amount converts as the field's AsCurrency does, a date field's day
// count as its AsDateTime does; other fields, and an amount past what a
// currency holds (which AsCurrency refuses), go through the field, which
// shows the scanned record during the scan.
class TLineNumber {
 public:
  TLineNumber(kura::TKuraTable& journal, const char* name)
      : field_(*journal.FieldByName(name)),
        stored_(journal.StoredFieldOf(name)),
        float_(dynamic_cast<const platform::TFloatField*>(&field_) != nullptr &&
               (field_.DataType() == platform::ftFloat || field_.DataType() == platform::ftCurrency)),
        date_(dynamic_cast<const platform::TDateTimeField*>(&field_) != nullptr &&
              field_.DataType() == platform::ftDate) {}

  // `record`: the scanned record's bytes, nullptr for the field's record.
  TCurrency Amount(const std::uint8_t* record) const {
    double value = 0;
    if (record != nullptr && stored_.Kind == kura::TStoredKind::kFloat) {
      if (!kura::StoredFloat(stored_, record, value)) return 0;
    } else if (!float_) {
      return field_.IsNull() ? 0 : field_.AsCurrency();
    } else if (!field_.GetData(&value)) {
      return 0;
    }
    const double scaled = std::round(value * platform::kCurrencyScale);
    if (!(scaled > -9.2e18 && scaled < 9.2e18)) return field_.AsCurrency();
    return static_cast<TCurrency>(scaled);
  }

  platform::TDateTime Date(const std::uint8_t* record) const {
    if (record != nullptr && (stored_.Kind == kura::TStoredKind::kDate || stored_.Kind == kura::TStoredKind::kTime ||
                              stored_.Kind == kura::TStoredKind::kDateTime)) {
      platform::TDateTime value = 0;
      kura::StoredDateTime(stored_, record, value);
      return value;
    }
    if (!date_) return field_.IsNull() ? 0 : field_.AsDateTime();
    std::int32_t days = 0;
    return field_.GetData(&days) ? platform::DayCountToDateTime(days) : 0;
  }

  FlagValue Flag(const std::uint8_t* record) const {
    if (record != nullptr &&
        (stored_.Kind == kura::TStoredKind::kSmallInt || stored_.Kind == kura::TStoredKind::kWord ||
         stored_.Kind == kura::TStoredKind::kInteger)) {
      std::int64_t value = 0;
      return kura::StoredInteger(stored_, record, value) ? FlagValue(static_cast<int>(value)) : FlagValue();
    }
    return ReadFlagField(field_);
  }

 private:
  const TField& field_;
  kura::TStoredField stored_;
  bool float_;
  bool date_;
};

std::array<TField*, kColumnCount> AmountFields(kura::TKuraTable& table) {
  std::array<TField*, kColumnCount> fields{};
  for (int i = 0; i < kColumnCount; ++i) fields[i] = table.FieldByName(EngineName(kColumnNames[i]));
  return fields;
}

// The work chart in code order, reset for a run: special lines moved from
// `FlgE` to `FlgG`, `前残高` from the opening balance, the period columns
// empty; the balance-sheet difference line starts from 0 and the line
// carried from the previous year from the opening balance of the last
// difference line before it.
std::vector<TAccount> ReadResetChart(kura::TKuraTable& kamoku) {
  std::vector<TAccount> rows;
  kamoku.SetIndexName("");
  OpenPreferringExclusive(kamoku);
  TField* code = kamoku.FieldByName("code");
  TField* flg_a = kamoku.FieldByName("FlgA");
  TField* flg_b = kamoku.FieldByName("FlgB");
  TField* flg_c = kamoku.FieldByName("FlgC");
  TField* flg_e = kamoku.FieldByName("FlgE");
  TField* flg_g = kamoku.FieldByName("FlgG");
  const std::array<TField*, kColumnCount> amounts = AmountFields(kamoku);
  TCurrency carried = 0;  // the opening balance of the last difference line
  for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) {
    TAccount row;
    row.code = code->AsString().bytes();
    row.FlgA = ReadFlagField(*flg_a);
    row.FlgB = ReadFlagField(*flg_b);
    row.FlgC = ReadFlagField(*flg_c);
    row.FlgE = ReadFlagField(*flg_e);
    row.FlgG = ReadFlagField(*flg_g);
    for (int i = 0; i < kColumnCount; ++i) row.amounts[i] = ReadAmountField(*amounts[i]);
    if (row.FlgE && *row.FlgE >= 2) {
      row.FlgG = 100 + *row.FlgE;
      row.FlgE.reset();
    }
    row.amounts[kBefore] = row.amounts[kOpening];
    for (int i = kDebit; i < kColumnCount; ++i) row.amounts[i].reset();
    if (FlagIs(row.FlgG, kBalanceSheetDifference)) {
      row.amounts[kBefore] = 0;
      carried = AmountValue(row.amounts[kOpening]);
    }
    if (FlagIs(row.FlgG, kCarriedFromPreviousYear)) row.amounts[kBefore] = carried;
    rows.push_back(std::move(row));
  }
  kamoku.Close();
  return rows;
}

// The positions of the chart's rows in the order (`FlgC`, `FlgB`, `code`)
// of the chart's own index, which the roll-ups follow.
std::vector<std::size_t> RollUpOrder(kura::TKuraTable& kamoku,
                                     const std::unordered_map<std::string, std::size_t>& by_code) {
  std::vector<std::size_t> order;
  kamoku.SetIndexName("FlgCBcode");
  OpenPreferringExclusive(kamoku);
  TField* code = kamoku.FieldByName("code");
  for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) order.push_back(by_code.at(code->AsString().bytes()));
  kamoku.Close();
  kamoku.SetIndexName("");
  return order;
}

// Level totals (level_roll_up.h); the line carried from the previous year
// counts negated.
void RollUp(std::vector<TAccount>& rows, const std::vector<std::size_t>& order) {
  RollUpLevels(rows, order, kColumnCount, [](const TAccount& row, int column) {
    const TCurrency v = AmountValue(row.amounts[column]);
    return FlagIs(row.FlgG, kCarriedFromPreviousYear) ? CurrencyDifference(0, v) : v;
  });
}

// The balance-sheet difference line takes the balance sheet's excess of
// debits; the line carried to the next year the activity side's excess of
// credits, each with its balance before the period. The sums are kept wide
// and checked as they are carried: only what a line receives must fit.
void Balance(std::vector<TAccount>& rows) {
  __int128 pb = 0, db = 0, cb = 0, pa = 0, da = 0, ca = 0;
  for (const TAccount& row : rows) {
    if (!FlagIs(row.FlgA, 0)) continue;
    const TCurrency before = AmountValue(row.amounts[kBefore]);
    const TCurrency debit = AmountValue(row.amounts[kDebit]);
    const TCurrency credit = AmountValue(row.amounts[kCredit]);
    if (FlagIs(row.FlgB, 1) && (FlagIs(row.FlgC, 0) || FlagIs(row.FlgC, 1))) {
      pb += FlagIs(row.FlgC, 0) ? before : -before;
      db += debit;
      cb += credit;
    } else if (FlagIs(row.FlgB, 2)) {
      if (FlagIs(row.FlgG, kCarriedFromPreviousYear) || FlagIs(row.FlgC, 1)) {
        pa += before;
      } else if (FlagIs(row.FlgC, 0)) {
        pa -= before;
      } else {
        continue;
      }
      da += debit;
      ca += credit;
    }
  }
  for (TAccount& row : rows) {
    if (FlagIs(row.FlgG, kBalanceSheetDifference)) {
      row.amounts[kCredit] = CheckedCurrency(db - cb);
      row.amounts[kBefore] = CheckedCurrency(pb);
    } else if (FlagIs(row.FlgG, kCarriedToNextYear)) {
      row.amounts[kDebit] = CheckedCurrency(ca - da);
      row.amounts[kBefore] = CheckedCurrency(pa);
    }
  }
}

// The period's movement in the row's own sign, the balance at the period
// end and the difference (to the start for the balance sheet, to the budget
// otherwise). Rows of neither side are left as they are.
void RowBalances(TAccount& row) {
  if (!SetMovementAndBalance(row, kDebit, kCredit, kBefore, kMovement, kBalance)) return;
  const TCurrency balance = AmountValue(row.amounts[kBalance]);
  row.amounts[kDifference] = FlagIs(row.FlgB, 1) ? CurrencyDifference(balance, AmountValue(row.amounts[kBefore]))
                                             : CurrencyDifference(AmountValue(row.amounts[kBudget]), balance);
}

// The positions of the codes met (account or sub-account codes), by their
// texts. Where a scanned record keeps a code in at most seven bytes, those
// bytes are read as one number and the text looked up once per number: a
// line's look-up then hashes one number and compares no text.
struct TCodePositions {
  TTextIndex texts;
  TKeyIndex packed;
  std::vector<int> text_of_packed;

  // The position in `texts` of the code `field` holds (`record`: the
  // scanned record's bytes, nullptr for the field's record).
  int Of(const TFieldBytes& field, const std::uint8_t* record) {
    TFieldBytes::TBuffer buffer;
    if (record == nullptr || !field.Packs()) return texts.FindOrAdd(field.View(buffer, record));
    const int at = packed.FindOrAdd(field.Packed(record));
    if (at == static_cast<int>(text_of_packed.size()))
      text_of_packed.push_back(texts.FindOrAdd(field.View(buffer, record)));
    return text_of_packed[static_cast<std::size_t>(at)];
  }
};

// The work chart and sub-accounts of one run, summed in memory.
struct TTotals {
  std::vector<TAccount> rows;
  std::unordered_map<std::string, std::size_t> by_code;
  std::vector<TSubAccount> subs;
  // Per chart row its sub-accounts (the code's position in `sub_codes`,
  // position in `subs`), the first of a code first: an account has few, so
  // a look-up walks them.
  TCodePositions sub_codes;
  std::vector<std::vector<std::pair<int, std::size_t>>> subs_of_row;
  // The totals by description per chart row and description, at the
  // positions of `row_descriptions` (keyed by the row and the description's
  // position in `description_texts`); written in the order of
  // TDescriptionKey.
  TTextIndex description_texts;
  TPairIndex row_descriptions;
  struct TRowDescription {
    std::size_t row;
    int description;
  };
  std::vector<TRowDescription> row_description_keys;
  std::vector<TDescriptionTotals> description_totals;
  // Each `tekiyou1` met, with the position of its description: most lines
  // repeat a text, which is then cut to its description once.
  TTextIndex line_texts;
  std::vector<int> description_of_text;
  // Each pair of codes met, at the positions of its two codes among the
  // codes met (`pair_codes`), with its sums for the fund totals per bucket
  // and whether the two amounts differ: kept here while the journal is read
  // and handed over at its end (HandOverFundPairs). A line touches its
  // pair's cell, its bits and its bucket's sums: each in an array of its
  // own, so that the parts a run touches stay small enough for the
  // processor's cache (a line before the period is rare in most runs).
  static constexpr std::int32_t kNoRow = -1;
  TCodePositions line_codes;
  std::vector<std::int32_t> row_of_code;
  TPairIndex pair_codes;
  std::vector<std::uint8_t> pair_fund_met;  // a bit per bucket and inequality
  std::array<std::vector<std::array<TPairAmounts, 2>>, 2> pair_fund;  // [bucket][pair][unequal]
  // Every counted line per pair of accounts, for the fund totals; the sums
  // of each pair as first met, the order they are handed over in.
  TAccountPairSums* fund_pairs = nullptr;
  struct TFundSums {
    int pair;
    int bucket;
    bool unequal;
  };
  std::vector<TFundSums> fund_sums_met;

  void IndexRows() {
    for (std::size_t i = 0; i < rows.size(); ++i) by_code.emplace(rows[i].code, i);
    subs_of_row.assign(rows.size(), {});
  }

  std::int32_t RowOf(std::string_view code) const {
    const auto found = by_code.find(std::string(code));
    return found == by_code.end() ? kNoRow : static_cast<std::int32_t>(found->second);
  }

  // The position among `line_codes` of the code a line's field holds.
  int CodeOf(const TFieldBytes& field, const std::uint8_t* record) {
    const int at = line_codes.Of(field, record);
    if (at == static_cast<int>(row_of_code.size())) row_of_code.push_back(RowOf(line_codes.texts.Text(at)));
    return at;
  }

  // The pair's position in `pair_codes`.
  int PairOf(int debit_at, int credit_at) {
    const int at = pair_codes.FindOrAdd(debit_at, credit_at);
    if (at == static_cast<int>(pair_fund_met.size())) {
      pair_fund_met.push_back(0);
      for (auto& sums : pair_fund) sums.emplace_back();
    }
    return at;
  }

  // The fund totals' sums of every pair, in the order first met, as the
  // count would have added them line by line.
  void HandOverFundPairs() const {
    if (!fund_pairs) return;
    for (const TFundSums& met : fund_sums_met) {
      fund_pairs->SumsOf(met.bucket, line_codes.texts.Text(pair_codes.First(met.pair)),
                         line_codes.texts.Text(pair_codes.Second(met.pair)), met.unequal) =
          pair_fund[static_cast<std::size_t>(met.bucket)][static_cast<std::size_t>(met.pair)][met.unequal ? 1 : 0];
    }
  }

  int DescriptionOf(std::string_view tekiyou1) {
    const int text = line_texts.FindOrAdd(tekiyou1);
    if (text == static_cast<int>(description_of_text.size()))
      description_of_text.push_back(
          description_texts.FindOrAdd(TotalsDescription(platform::Cp932String(std::string(tekiyou1))).bytes()));
    return description_of_text[static_cast<std::size_t>(text)];
  }

  // The position in `description_totals` of a row's totals of a description.
  std::int32_t DescriptionTotalsOf(std::size_t row, int description) {
    const int at = row_descriptions.FindOrAdd(static_cast<int>(row), description);
    if (at == static_cast<int>(description_totals.size())) {
      row_description_keys.push_back({row, description});
      description_totals.emplace_back();
    }
    return at;
  }

  // Sub-accounts, reset: `前残高` from the opening balance, the period
  // columns empty (the difference stays until its account is balanced).
  void ReadSubAccounts(kura::TKuraTable& hojokamoku) {
    TField* account = hojokamoku.FieldByName("kamoku_CD");
    TField* sub = hojokamoku.FieldByName("hojo_CD");
    TField* opening = hojokamoku.FieldByName(EngineName("期首繰越"));
    TField* difference = hojokamoku.FieldByName(EngineName("差異"));
    for (hojokamoku.First(); !hojokamoku.Eof(); hojokamoku.Next()) {
      TSubAccount row;
      const std::string code = account->AsString().bytes();
      if (const auto found = by_code.find(code); found != by_code.end()) {
        row.account = found->second;
        auto& of_row = subs_of_row[found->second];
        const int sub_code = sub_codes.texts.FindOrAdd(sub->AsString().bytes());
        const bool known = std::any_of(of_row.begin(), of_row.end(),
                                       [sub_code](const auto& entry) { return entry.first == sub_code; });
        if (!known) of_row.emplace_back(sub_code, subs.size());
      }
      row.opening = ReadAmountField(*opening);
      row.before = row.opening;
      row.difference = ReadAmountField(*difference);
      subs.push_back(row);
    }
  }

  // The sub-account of a chart row whose code a line's field holds.
  TSubAccount* SubAccountOf(std::size_t row, const TFieldBytes& field, const std::uint8_t* record) {
    const int sub_code = sub_codes.Of(field, record);
    for (const auto& [code, at] : subs_of_row[row])
      if (code == sub_code) return &subs[at];
    return nullptr;
  }

  // The fields of a work journal line that the totals read, from a
  // scanned record's bytes or the current record (TLineNumber).
  struct TLineFields {
    TLineNumber hizuke, lkingaku, rkingaku, flg_u, flg_v;
    TFieldBytes tekiyou1, lcode, rcode, lhcode, rhcode;
    explicit TLineFields(kura::TKuraTable& journal)
        : hizuke(journal, "hizuke"),
          lkingaku(journal, "Lkingaku"),
          rkingaku(journal, "Rkingaku"),
          flg_u(journal, "FlgU"),
          flg_v(journal, "FlgV"),
          tekiyou1(Text(journal, "tekiyou1")),
          lcode(Text(journal, "Lcode")),
          rcode(Text(journal, "Rcode")),
          lhcode(Text(journal, "LHcode")),
          rhcode(Text(journal, "RHcode")) {}
    static TFieldBytes Text(kura::TKuraTable& journal, const char* name) {
      return TFieldBytes(*journal.FieldByName(name), journal.StoredFieldOf(name));
    }
  };

  // One pass over the work journal: every line counted (CountLine) from
  // its stored bytes. The lines come in the order the table's file keeps
  // them, which no sum depends on (the totals by description are written
  // in key order).
  void CountJournal(kura::TKuraTable& journal, const TCountedRange& counting) {
    const TLineFields line(journal);
    journal.ScanRecordBytes([&](const std::uint8_t* record) { CountLine(line, record, counting); });
  }

  // The line of `record` (a scanned record's bytes; nullptr: the one the
  // fields show), when counted under the voucher modes, goes into the
  // balance before the period or the period's debits and credits of its
  // accounts and sub-accounts, and into the totals by description (which
  // place a line by its date alone).
  void CountLine(const TLineFields& line, const std::uint8_t* record, const TCountedRange& counting) {
    const TVoucherModes& modes = counting.modes;
    const bool unsettled = modes.UnsettledVoucherMode == 1 && FlagIs(line.flg_v.Flag(record), 1);
    const bool adjusting = modes.AdjustVoucherMode != 0 && FlagIs(line.flg_u.Flag(record), 1);
    int adjust = 0;  // 1 left out, 2 counted before the period
    if (modes.AdjustVoucherMode == 1) adjust = adjusting ? 1 : 0;
    if (modes.AdjustVoucherMode == 2) adjust = adjusting ? 0 : 2;
    const double day = WholeDay(line.hizuke.Date(record));
    if (day < counting.counting_day || day > counting.end_day || unsettled ||
        (adjust != 0 && modes.AdjustVoucherMode != 2))
      return;
    const bool before = adjust == 2 || day < counting.start_day;
    const bool dated_before = day < counting.start_day;  // the totals by description go by date alone
    TFieldBytes::TBuffer text;
    const int debit_at = CodeOf(line.lcode, record);
    const int credit_at = CodeOf(line.rcode, record);
    const std::int32_t pair_rows[2] = {row_of_code[static_cast<std::size_t>(debit_at)],
                                       row_of_code[static_cast<std::size_t>(credit_at)]};
    const TCurrency amounts[2] = {line.lkingaku.Amount(record), line.rkingaku.Amount(record)};
    if (fund_pairs) {
      const int pair_at = PairOf(debit_at, credit_at);
      const int bucket = before ? kPairBefore : kPairInPeriod;
      const int unequal = amounts[0] != amounts[1] ? 1 : 0;
      const unsigned met = 1u << (bucket * 2 + unequal);
      std::uint8_t& pair_met = pair_fund_met[static_cast<std::size_t>(pair_at)];
      if ((pair_met & met) == 0) {
        pair_met = static_cast<std::uint8_t>(pair_met | met);
        fund_sums_met.push_back({pair_at, bucket, unequal == 1});
      }
      auto& sums = pair_fund[static_cast<std::size_t>(bucket)][static_cast<std::size_t>(pair_at)];
      TAccountPairSums::AddTo(sums[static_cast<std::size_t>(unequal)], amounts[0], amounts[1]);
    }
    if (pair_rows[0] == kNoRow && pair_rows[1] == kNoRow) return;
    const int description = DescriptionOf(line.tekiyou1.View(text, record));

    // side 0 the debit, 1 the credit.
    for (int side = 0; side < 2; ++side) {
      if (pair_rows[side] == kNoRow) continue;
      const std::size_t at = static_cast<std::size_t>(pair_rows[side]);
      TAccount& row = rows[at];
      const TCurrency amount = amounts[side];
      // Before the period the amount moves the balance in the account's
      // own sign: a debit raises a debit-natured account, a credit a
      // credit-natured one.
      const int own_side = side;
      const int other_side = 1 - side;

      TDescriptionTotals& by_description =
          description_totals[static_cast<std::size_t>(DescriptionTotalsOf(at, description))];
      ++by_description.count;
      if (dated_before) {
        by_description.before = FlagIs(row.FlgC, other_side) ? CurrencyDifference(by_description.before, amount)
                                                             : CurrencySum(by_description.before, amount);
      } else {
        TCurrency& moved = side == 0 ? by_description.debit : by_description.credit;
        moved = CurrencySum(moved, amount);
      }

      TSubAccount* sub_row =
          subs_of_row[at].empty() ? nullptr : SubAccountOf(at, side == 0 ? line.lhcode : line.rhcode, record);
      if (before) {
        if (FlagIs(row.FlgC, 0) || FlagIs(row.FlgC, 1)) {
          const TCurrency signed_amount = FlagIs(row.FlgC, own_side) ? amount : CurrencyDifference(0, amount);
          AddTo(row.amounts[kBefore], signed_amount);
          if (sub_row) AddTo(sub_row->before, signed_amount);
        }
      } else {
        AddTo(row.amounts[side == 0 ? kDebit : kCredit], amount);
        if (sub_row) AddTo(side == 0 ? sub_row->debit : sub_row->credit, amount);
      }
    }
  }

  // The totals by description, every amount shown (0 when nothing came).
  void WriteDescriptions(kura::TKuraTable& wtbl7, TBatchedWrites& batch) const {
    TField* code = wtbl7.FieldByName("code");
    TField* flg_c = wtbl7.FieldByName("FlgC");
    TField* name = wtbl7.FieldByName("tekiyoumei");
    TField* kin0 = wtbl7.FieldByName("kin0");
    TField* kin_l = wtbl7.FieldByName("kinL");
    TField* kin_r = wtbl7.FieldByName("kinR");
    TField* kin1 = wtbl7.FieldByName("kin1");
    TField* kin2 = wtbl7.FieldByName("kin2");
    TField* cnt = wtbl7.FieldByName("Cnt");
    // In the order of (code, FlgC, description), in which texts that the
    // key takes as one fall to the first.
    std::map<TDescriptionKey, TDescriptionTotals> ordered;
    for (std::size_t i = 0; i < description_totals.size(); ++i) {
      const TRowDescription& key = row_description_keys[i];
      ordered.emplace(TDescriptionKey(rows[key.row].code, rows[key.row].FlgC, description_texts.Text(key.description)),
                      description_totals[i]);
    }
    for (const auto& [key, totals] : ordered) {
      const auto& [account, side, description] = key;
      const TVariant side_value = side ? TVariant(*side) : TVariant::Null();
      const std::vector<TVariant> lookup{TVariant(platform::Cp932String(account)), side_value,
                                         TVariant(platform::Cp932String(description))};
      // Texts the table's key takes as one (the engine's comparison) share
      // one row.
      TDescriptionTotals sum = totals;
      batch.Step();
      if (wtbl7.FindKey(lookup)) {
        sum.count += cnt->AsInteger();
        sum.before = CurrencySum(sum.before, kin0->AsCurrency());
        sum.debit = CurrencySum(sum.debit, kin_l->AsCurrency());
        sum.credit = CurrencySum(sum.credit, kin_r->AsCurrency());
        wtbl7.Edit();
      } else {
        wtbl7.Append();
        code->SetAsString(platform::Cp932String(account));
        WriteFlagField(*flg_c, side);
        name->SetAsString(platform::Cp932String(description));
      }
      const TCurrency end = FlagIs(side, 1) ? CurrencyDifference(CurrencySum(sum.before, sum.credit), sum.debit)
                                            : CurrencyDifference(CurrencySum(sum.before, sum.debit), sum.credit);
      kin0->SetAsCurrency(sum.before);
      kin_l->SetAsCurrency(sum.debit);
      kin_r->SetAsCurrency(sum.credit);
      kin1->SetAsCurrency(end);
      kin2->SetAsCurrency(CurrencyDifference(end, sum.before));
      cnt->SetAsInteger(sum.count);
      wtbl7.Post();
    }
  }

  // Written back once per row, in the order read.
  void WriteChart(kura::TKuraTable& kamoku, TBatchedWrites& batch) const {
    TField* code = kamoku.FieldByName("code");
    TField* flg_e = kamoku.FieldByName("FlgE");
    TField* flg_g = kamoku.FieldByName("FlgG");
    TField* ratio = kamoku.FieldByName(EngineName("比"));
    const std::array<TField*, kColumnCount> amounts = AmountFields(kamoku);
    for (kamoku.First(); !kamoku.Eof(); kamoku.Next()) {
      const auto found = by_code.find(code->AsString().bytes());
      if (found == by_code.end()) continue;
      const TAccount& row = rows[found->second];
      batch.Step();
      kamoku.Edit();
      WriteFlagField(*flg_e, row.FlgE);
      WriteFlagField(*flg_g, row.FlgG);
      for (int i = 0; i < kColumnCount; ++i) WriteAmountField(*amounts[i], row.amounts[i]);
      if (row.ratio) {
        ratio->SetAsFloat(*row.ratio);
      } else {
        ratio->Clear();
      }
      kamoku.Post();
    }
  }

  void WriteSubAccounts(kura::TKuraTable& hojokamoku, TBatchedWrites& batch) const {
    TField* before = hojokamoku.FieldByName(EngineName("前残高"));
    TField* debit = hojokamoku.FieldByName(EngineName("借方"));
    TField* credit = hojokamoku.FieldByName(EngineName("貸方"));
    TField* movement = hojokamoku.FieldByName(EngineName("残高"));
    TField* balance = hojokamoku.FieldByName(EngineName("残高合計"));
    TField* difference = hojokamoku.FieldByName(EngineName("差異"));
    std::size_t i = 0;
    for (hojokamoku.First(); !hojokamoku.Eof() && i < subs.size(); hojokamoku.Next(), ++i) {
      const TSubAccount& sub = subs[i];
      batch.Step();
      hojokamoku.Edit();
      WriteAmountField(*before, sub.before);
      WriteAmountField(*debit, sub.debit);
      WriteAmountField(*credit, sub.credit);
      WriteAmountField(*movement, sub.movement);
      WriteAmountField(*balance, sub.balance);
      WriteAmountField(*difference, sub.difference);
      hojokamoku.Post();
    }
  }
};

}  // namespace

TCalc1::TCalc1(TDM& dm, platform::TComponent* owner) : platform::TComponent(owner), dm_(dm) {
  SetName("Calc1");
  KamokuTB = MakeWorkTable("KamokuTB", "kamoku");
  HojokamokuTB = MakeWorkTable("HojokamokuTB", "hojokamoku");
  Denpyou1TB = MakeWorkTable("Denpyou1TB", "denpyou1");
  WTBL7TB = MakeWorkTable("WTBL7TB", "WTBL7");
  WTBLTB = MakeWorkTable("WTBLTB", "WTBL");
}

TCalc1::~TCalc1() = default;

kura::TKuraTable* TCalc1::MakeWorkTable(const char* name, const char* table) {
  auto* component = new kura::TKuraTable(this);
  component->SetName(name);
  PointTable(*component, "WWW", table);
  return component;
}

void TCalc1::RemakeWtbl7() {
  WTBL7TB->Close();
  try {
    WTBL7TB->DeleteTable();
  } catch (const platform::EDatabaseError&) {
    // A table that is not there yet (or cannot go): creating it says more.
  }
  DefineTable(*WTBL7TB, DescriptionTotalsLayout());
  WTBL7TB->CreateTable();
  OpenPreferringExclusive(*WTBL7TB);
}

void TCalc1::CalcA(platform::TDateTime counting_start, platform::TDateTime period_start,
                   platform::TDateTime period_end, int dept, const TVoucherModes& modes) {
  const TCountedRange counting{WholeDay(counting_start), WholeDay(period_start), WholeDay(period_end), modes};
  fund_pairs_.Begin(counting);
  if (dept > 0) dm_.LoadDeptChart(dept);
  TClosingTables closing{KamokuTB, HojokamokuTB, Denpyou1TB, WTBL7TB};
  RemakeWtbl7();

  TTotals totals;
  totals.fund_pairs = &fund_pairs_;
  totals.rows = ReadResetChart(*KamokuTB);
  totals.IndexRows();
  const std::vector<std::size_t> roll_up_order = RollUpOrder(*KamokuTB, totals.by_code);
  OpenPreferringExclusive(*HojokamokuTB);
  totals.ReadSubAccounts(*HojokamokuTB);

  if (dept > 0) {
    // Each line is counted as it is written into the work journal, from
    // the work journal's own fields: the journal is not read again.
    std::optional<TTotals::TLineFields> line;
    BuildWorkJournal(dm_, dept, [&](kura::TKuraTable& work) {
      if (!line) line.emplace(work);
      totals.CountLine(*line, nullptr, counting);
    });
  } else {
    Denpyou1TB->SetIndexName("");
    OpenPreferringExclusive(*Denpyou1TB);
    totals.CountJournal(*Denpyou1TB, counting);
    Denpyou1TB->Close();
  }
  totals.HandOverFundPairs();
  {
    // The write-backs are batched (the tables were made and emptied
    // before): a commit per batch rather than one per row.
    TBatchedWrites batch(*dm_.KuraDatabase2);
    totals.WriteDescriptions(*WTBL7TB, batch);
    batch.Finish();
  }
  WTBL7TB->Close();

  Balance(totals.rows);
  for (TAccount& row : totals.rows) RowBalances(row);
  for (TSubAccount& sub : totals.subs) {
    if (!sub.account) continue;
    const FlagValue& side = totals.rows[*sub.account].FlgC;
    if (FlagIs(side, 0)) sub.movement = CurrencyDifference(AmountValue(sub.debit), AmountValue(sub.credit));
    if (FlagIs(side, 1)) sub.movement = CurrencyDifference(AmountValue(sub.credit), AmountValue(sub.debit));
    sub.balance = CurrencySum(AmountValue(sub.movement), AmountValue(sub.before));
    sub.difference = CurrencyDifference(AmountValue(sub.balance), AmountValue(sub.before));
  }
  RollUp(totals.rows, roll_up_order);
  for (TAccount& row : totals.rows) SetBudgetRatio(row, kBudget, kBalance);

  OpenPreferringExclusive(*KamokuTB);
  TBatchedWrites batch(*dm_.KuraDatabase2);
  totals.WriteChart(*KamokuTB, batch);
  totals.WriteSubAccounts(*HojokamokuTB, batch);
  batch.Finish();
  KamokuTB->Close();
  fund_pairs_.Complete();
}

void TCalc1::CalcC() {
  TClosingTables closing{KamokuTB};
  OpenPreferringExclusive(*KamokuTB);
  TField* flg_a = KamokuTB->FieldByName("FlgA");
  const std::array<TField*, kColumnCount> amounts = AmountFields(*KamokuTB);
  for (KamokuTB->First(); !KamokuTB->Eof(); KamokuTB->Next()) {
    const FlagValue level = ReadFlagField(*flg_a);
    KamokuTB->Edit();
    for (TField* field : amounts) {
      if (!level || *level == 9) {
        field->Clear();
      } else if (field->IsNull()) {
        field->SetAsInteger(0);
      }
    }
    KamokuTB->Post();
  }
}

void TCalc1::CalcC2() {
  TClosingTables closing{WTBLTB};
  WTBLTB->Open();
  TField* flg_a = WTBLTB->FieldByName("FlgA");
  std::vector<TField*> columns;
  for (const char* name : {"期首繰越", "前残高", "借方", "貸方", "残高", "残高合計", "差異", "比"})
    columns.push_back(WTBLTB->FieldByName(EngineName(name)));
  for (WTBLTB->First(); !WTBLTB->Eof(); WTBLTB->Next()) {
    const FlagValue level = ReadFlagField(*flg_a);
    WTBLTB->Edit();
    for (TField* field : columns) {
      if (!level || *level == 9) {
        field->Clear();
      } else if (field->IsNull()) {
        field->SetAsInteger(0);
      }
    }
    WTBLTB->Post();
  }
}

}  // namespace app
