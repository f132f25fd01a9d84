#include "app/totals/work_journal.h"

#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/totals/field_bytes.h"
#include "app/totals/scanned_line_field.h"
#include "app/totals/text_index.h"
#include "app/totals/work_tables.h"
#include "engine/components/stored_field.h"

namespace app {

namespace {

// Amounts read as the program always read them: an empty amount is 0.
TCurrency AmountOf(const platform::TField& field) { return field.IsNull() ? 0 : field.AsCurrency(); }

// Whether a common line split by `percentages` can leave department `dept`
// a share, or fail to split. Percentages each of 0 to 100, together at most
// 100, give a department without one nothing on either side, and no share
// beyond the line's amount.
bool MayConcern(const TDeptPercentages& percentages, int dept) {
  if (percentages[dept - 1] != 0) return true;
  int sum = 0;
  for (const int percentage : percentages) {
    if (percentage < 0 || percentage > 100) return true;
    sum += percentage;
  }
  return sum > 100;
}

}  // namespace

TDeptLineRule::TDeptLineRule(int dept, const TPercentagesByCode& percentages) : dept_(dept) {
  if (dept == 0) return;
  for (const auto& [code, of_code] : percentages) {
    codes_.FindOrAdd(code);
    TAccountSplit split{of_code};
    int sum = 0, largest = 0;
    split.plain = true;
    for (int d = 1; d <= 20; ++d) {
      const int percentage = of_code[d - 1];
      if (percentage < 0 || percentage > 100) split.plain = false;
      sum += percentage;
      if (percentage > largest) {
        largest = percentage;
        split.remainder_dept = d;
      }
    }
    if (sum > 100) split.plain = false;
    splits_.push_back(split);
  }
}

const TDeptLineRule::TAccountSplit* TDeptLineRule::SplitOf(const TFieldBytes& code) const {
  TFieldBytes::TBuffer buffer;
  const int at = codes_.Find(code.View(buffer));
  return at == TTextIndex::kNone ? nullptr : &splits_[static_cast<std::size_t>(at)];
}

TCurrency TDeptLineRule::ShareOf(TCurrency amount, const TAccountSplit& split) const {
  // Plain percentages on an amount whose products fit 64 bits give the
  // department its share without the split's 128-bit sums, and never a
  // share the split would refuse as too large: the department's own
  // product, and for the remainder department what the others leave.
  constexpr TCurrency kLargest = INT64_MAX / 100;
  if (!split.plain || amount > kLargest || amount < -kLargest)
    return SplitByPercentages(amount, split.percentages).Share[dept_];
  constexpr TCurrency kYen = platform::kCurrencyScale;
  auto share = [amount](int percentage) { return amount * percentage / (100 * kYen) * kYen; };
  if (dept_ != split.remainder_dept) return share(split.percentages[dept_ - 1]);
  TCurrency others = 0;
  for (int d = 1; d <= 20; ++d)
    if (d != dept_) others += share(split.percentages[d - 1]);
  return amount - others;
}

std::optional<TLineAmounts> TDeptLineRule::KeepsOfCommon(const TFieldBytes& lcode, const TFieldBytes& rcode,
                                                         const platform::TField& lkingaku,
                                                         const platform::TField& rkingaku, bool& split) const {
  split = false;
  const TAccountSplit* governing = nullptr;
  if (dept_ != 0) {
    // The debit account's percentages govern when both sides are activity
    // accounts.
    governing = SplitOf(lcode);
    if (governing == nullptr) governing = SplitOf(rcode);
    // A line whose percentages leave the department nothing is passed by
    // before its amounts are read (MayConcern by the governing account).
    if (governing != nullptr && !MayConcern(governing->percentages, dept_)) return std::nullopt;
  }
  TLineAmounts amounts{AmountOf(lkingaku), AmountOf(rkingaku)};
  if (governing != nullptr) {
    amounts = {ShareOf(amounts.Debit, *governing), ShareOf(amounts.Credit, *governing)};
    split = true;
  }
  // A common line that keeps nothing on either side is left out.
  if (amounts.Debit == 0 && amounts.Credit == 0) return std::nullopt;
  return amounts;
}

std::map<std::string, TDeptPercentages> ReadPercentages(kura::TKuraTable& activity_accounts) {
  std::map<std::string, TDeptPercentages> by_code;
  activity_accounts.Open();
  std::array<platform::TField*, 20> columns{};
  for (int dept = 1; dept <= 20; ++dept) {
    const std::string name = (dept < 10 ? "A0" : "A") + std::to_string(dept);
    columns[dept - 1] = activity_accounts.FieldByName(name);
  }
  platform::TField* code = activity_accounts.FieldByName("code");
  for (activity_accounts.First(); !activity_accounts.Eof(); activity_accounts.Next()) {
    TDeptPercentages& percentages = by_code[code->AsString().bytes()];
    for (int i = 0; i < 20; ++i) percentages[i] = columns[i]->IsNull() ? 0 : columns[i]->AsInteger();
  }
  activity_accounts.Close();
  return by_code;
}

const TDeptPercentages* PercentagesOf(const TPercentagesByCode& by_code, const std::string& code) {
  const auto found = by_code.find(code);
  return found == by_code.end() ? nullptr : &found->second;
}

TCommonLineShares CommonLineShares(const TLineAmounts& line, const TDeptPercentages* debit,
                                   const TDeptPercentages* credit) {
  TCommonLineShares shares;
  const TDeptPercentages* governing = debit != nullptr ? debit : credit;
  if (governing == nullptr) {
    shares.fill(line);
    return shares;
  }
  const DeptShares debits = SplitByPercentages(line.Debit, *governing);
  const DeptShares credits = SplitByPercentages(line.Credit, *governing);
  for (std::size_t dept = 1; dept < shares.size(); ++dept) shares[dept] = {debits.Share[dept], credits.Share[dept]};
  return shares;
}

TLineAmounts DeptAmountsOfCommonLine(const TLineAmounts& line, const TDeptPercentages* debit,
                                     const TDeptPercentages* credit, int dept) {
  const TDeptPercentages* governing = debit != nullptr ? debit : credit;
  if (governing == nullptr) return line;
  return CommonLineShares(line, debit, credit)[dept];
}

void BuildWorkJournal(TDM& dm, int dept, const TWorkLineEvent& each_line) {
  kura::TKuraTable& source = *dm.den1TB;
  kura::TKuraTable& work = *dm.Wden1TB;
  TClosingTables closing{&source, dm.AnbunTB};
  TRefilledTable refilled(work);
  const std::map<std::string, TDeptPercentages> percentages =
      dept == 0 ? std::map<std::string, TDeptPercentages>{} : ReadPercentages(*dm.AnbunTB);
  // The journal is read whole in the order its file keeps it: one read of
  // each stored record, where a filtered walk of the index read each record
  // for the filter and again for the copy. The work journal's index gives
  // the voucher order, whatever order the lines are added in.
  source.Close();
  source.SetFilterText(platform::Cp932String());
  source.SetFiltered(false);
  source.Open();
  const int columns = std::min(source.FieldCount(), work.FieldCount());
  platform::TField* lkingaku = source.FieldByName("Lkingaku");
  platform::TField* rkingaku = source.FieldByName("Rkingaku");
  const TScannedLineField flgt(source, "FlgT");
  const TFieldBytes lcode(*source.FieldByName("Lcode"));
  const TFieldBytes rcode(*source.FieldByName("Rcode"));
  const TDeptLineRule rule(dept, percentages);
  platform::TField* work_lkingaku = work.FieldByName("Lkingaku");
  platform::TField* work_rkingaku = work.FieldByName("Rkingaku");
  platform::TField* work_flgt = work.FieldByName("FlgT");

  // Filled in bulk, the work journal takes no transaction and its lines are
  // appended whole; else its rows are committed in batches.
  TRefillRows rows(refilled, *dm.KuraDatabase2);
  source.ScanRecordBytes([&](const std::uint8_t* record) {
    const std::optional<int> line_dept = flgt.Integer(record);
    bool split = false;
    std::optional<TLineAmounts> amounts;
    if (line_dept == 0) {
      amounts = rule.KeepsOfCommon(lcode, rcode, *lkingaku, *rkingaku, split);
      if (!amounts) return;
    } else if (!rule.TakesOwn(line_dept)) {
      return;
    }
    rows.Step();
    rows.NewRowFrom(source, columns);
    if (split) {
      work_lkingaku->SetAsCurrency(amounts->Debit);
      work_rkingaku->SetAsCurrency(amounts->Credit);
    }
    work_flgt->SetAsInteger(dept);
    rows.Post();
    if (each_line) each_line(work);
  });
  rows.Finish();
}

void TDM::BuildWorkJournal(int dept) { app::BuildWorkJournal(*this, dept); }

}  // namespace app
