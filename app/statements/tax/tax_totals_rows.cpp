#include "app/statements/tax/tax_totals_rows.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "app/core/text_helpers.h"

namespace app {

namespace {

// The sign of a side's amount: +1 on its account's own side, -1 on the
// other, 0 for an account of any other side.
int TaxSideSign(bool debit, std::optional<int> flg_c) {
  if (!flg_c || (*flg_c != 0 && *flg_c != 1)) return 0;
  const bool own = debit ? *flg_c == 0 : *flg_c == 1;
  return own ? 1 : -1;
}

// The tax factor as whole hundredths (105, 108, 110): a key that compares exactly.
long TaxFactorKey(double factor) { return std::lround(factor * 100); }

// `text` cut to at most `bytes` bytes without splitting a double-byte character.
Cp932String TaxCut(const Cp932String& text, std::size_t bytes) {
  const std::string& s = text.bytes();
  std::size_t end = 0;
  while (end < s.size()) {
    const std::size_t width = platform::IsCp932LeadByte(static_cast<unsigned char>(s[end])) ? 2 : 1;
    if (end + width > bytes) break;
    end += width;
  }
  return Cp932String(s.substr(0, end));
}

Cp932String TaxDescription(const TTaxJournalLine& line) {
  return Cp932String(line.tekiyou1.bytes() + " " + line.tekiyou2.bytes());
}

// One side of a journal line, with the names the builders read.
struct TTaxSide {
  bool debit;
  const Cp932String& code;
  TCurrency amount;
  std::optional<int> tax_class;
  std::optional<int> flg_c;
  std::optional<int> flg_f;
  const Cp932String& name;
};

std::array<TTaxSide, 2> TaxSidesOf(const TTaxJournalLine& line) {
  return {TTaxSide{true, line.Lcode, line.Lkingaku, line.LflgS, line.LC, line.LF, line.Lkamoku},
          TTaxSide{false, line.Rcode, line.Rkingaku, line.RflgS, line.RC, line.RF, line.Rkamoku}};
}

// The class columns of `kins` a side of class `number` posts to.
void TaxPostClass(std::array<TCurrency, 14>& kins, int number, TCurrency signed_amount) {
  if (number >= 0 && number < 10) kins[number] += signed_amount;
  if (number == 11 || number == 12) kins[number] += signed_amount;
}

// Where a posted side of the standard totals goes among the base items.
void TaxPostSegment(TTaxBaseItems& items, bool income, int number, TaxYen yen) {
  if (income) {
    switch (number) {
      case 0: items.Exempt += yen; break;
      case 1: case 11: items.Taxable += yen; break;
      case 2: case 12: items.IndividualIncome += yen; break;
      case 3: items.SpecifiedUse += yen; break;
      case 4: items.UnspecifiedUse += yen; break;
      default: break;
    }
  } else {
    switch (number) {
      case 1: case 11: items.Purchases += yen; break;
      case 2: case 12: items.IndividualPurchases += yen; break;
      default: break;
    }
  }
}

TaxYen TaxRowYen(TCurrency amount) { return amount / platform::kCurrencyScale; }

}  // namespace

TTaxRates SideRates(platform::TDateTime date, std::optional<int> tax_class) {
  if (tax_class && (*tax_class == 11 || *tax_class == 12)) {
    // The rate before the one in force; before the first known change the
    // earliest rate known stands for itself.
    if (date >= TenPercentDay()) return TaxRatesOn(TenPercentDay() - 1);
    if (date >= TaxCutoverDay()) return TaxRatesOn(TaxCutoverDay() - 1);
  }
  return TaxRatesOn(date);
}

TaxYen ContainedTax(TaxYen amount, double factor, int addend_tenths) {
  const std::int64_t hundredths = TaxFactorKey(factor);
  if (hundredths <= 0) return 0;
  // amount × (F − 1) ÷ F, plus or minus r, cut toward zero; all in integers
  // so that 1,080 at 1.08 gives exactly 80.
  const std::int64_t numerator = amount * (hundredths - 100) * 10 + (amount > 0 ? 1 : -1) * addend_tenths * hundredths;
  return numerator / (hundredths * 10);
}

Cp932String VoucherLineNumber(int voucher, int line) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5d-%.2d", voucher, line);
  return Cp932String(text);
}

TStandardTotals BuildStandardTotals(const std::vector<TTaxJournalLine>& lines, const TTaxChart& chart) {
  TStandardTotals totals;
  std::map<std::string, TTaxAccountRow> accounts;
  std::map<long, TTaxSegment> segments;
  int side_no = 0, entry_no = 0;
  for (const TTaxJournalLine& line : lines) {
    const std::array<TTaxSide, 2> sides = TaxSidesOf(line);
    // Account totals: every side of an account the chart counts.
    for (const TTaxSide& side : sides) {
      const int number = side.tax_class.value_or(6);  // no class counts as "6"
      const auto found = chart.find(side.code.bytes());
      if (found == chart.end() || found->second.FlgB < 1) continue;
      const TTaxChartAccount& account = found->second;
      TTaxAccountRow& row = accounts[side.code.bytes()];
      row.flgC = account.FlgC;
      row.code = side.code;
      row.kamoku = RemoveSpaces(side.name);
      if (side.debit) row.kubun = number;
      const int sign = TaxSideSign(side.debit, side.flg_c);
      if (sign == 0) continue;
      const TCurrency amount = sign * side.amount;
      row.kin += amount;
      TaxPostClass(row.kins, number, amount);
      row.flgF = account.FlgF;
      if (side.tax_class && (side.flg_c == 0 || side.flg_c == 1)) {
        const TTaxRates rates = SideRates(line.hizuke, side.tax_class);
        TTaxSegment& segment = segments[TaxFactorKey(rates.TaxFactor)];
        segment.Rates = rates;
        TaxPostSegment(segment.Items, side.flg_c == 1, number, TaxRowYen(amount));
      }
    }
    // Entry list by class: the sides with a class.
    for (const TTaxSide& side : sides) {
      if (!side.tax_class) continue;
      TTaxSideRow row;
      row.SNo = ++side_no;
      row.hizuke = line.hizuke;
      row.denpyoNo = VoucherLineNumber(line.SNo, line.Sub_No);
      row.code = side.code;
      row.kamoku = TaxCut(RemoveSpaces(side.name), 20);
      row.kubun = *side.tax_class;
      row.flgC = side.flg_c;
      const TCurrency amount = TaxSideSign(side.debit, side.flg_c) * side.amount;
      row.kin = amount;
      TaxPostClass(row.kins, *side.tax_class, amount);
      row.tekiyo = TaxDescription(line);
      if (!side.debit) row.zeikubun = SideRates(line.hizuke, side.tax_class).TaxFactor;
      totals.Sides.push_back(std::move(row));
    }
    // Taxable entries with their tax: classes 1, 2 and 11, each side at its
    // own factor.
    for (const TTaxSide& side : sides) {
      const int entered = side.tax_class.value_or(0);
      if (entered != 1 && entered != 2 && entered != 11) continue;
      const double factor = SideRates(line.hizuke, side.tax_class).TaxFactor;
      const TaxYen yen = TaxRowYen(side.amount);
      const TCurrency tax = ContainedTax(yen, factor) * platform::kCurrencyScale;
      TTaxEntryRow row;
      row.SNo = ++entry_no;
      row.hizuke = line.hizuke;
      row.code = side.code;
      row.kamoku = RemoveSpaces(side.name);
      row.tekiyo = TaxDescription(line);
      const int sign = TaxSideSign(side.debit, side.flg_c);
      TCurrency& amount_column = entered == 11 ? row.kin5 : row.kin2;
      if (entered != 2) amount_column += sign * side.amount;
      // Input tax on the spending side, output tax on the income side.
      if (side.flg_c == 0) row.kin3 += sign * tax;
      if (side.flg_c == 1) row.kin4 += sign * tax;
      totals.Entries.push_back(std::move(row));
    }
  }
  for (auto& [code, row] : accounts) totals.Accounts.push_back(std::move(row));
  for (auto& [key, segment] : segments) totals.Segments.push_back(segment);
  return totals;
}

TSimpleTotals BuildSimpleTotals(const std::vector<TTaxJournalLine>& lines) {
  TSimpleTotals totals;
  std::map<std::string, TSimpleAccountRow> accounts;
  std::map<long, std::pair<TTaxRates, std::array<TCurrency, 7>>> by_rate;
  int side_no = 0;
  for (const TTaxJournalLine& line : lines) {
    const std::array<TTaxSide, 2> sides = TaxSidesOf(line);
    for (const TTaxSide& side : sides) {
      if (!side.tax_class) continue;
      TSimpleAccountRow& row = accounts[side.code.bytes()];
      row.code = side.code;
      row.kamoku = RemoveSpaces(side.name);
      const int number = *side.tax_class;
      if (number < 0 || number > 6) continue;  // e.g. 11: the row, nothing added
      const TCurrency amount = TaxSideSign(side.debit, side.flg_c) * side.amount;
      row.kins[number] += amount;
      const TTaxRates rates = TaxRatesOn(line.hizuke);
      auto& [segment_rates, sums] = by_rate[TaxFactorKey(rates.TaxFactor)];
      segment_rates = rates;
      sums[number] += amount;
    }
    for (const TTaxSide& side : sides) {
      if (!side.flg_f) continue;
      TSimpleSideRow row;
      row.SNo = ++side_no;
      row.hizuke = line.hizuke;
      row.code = side.code;
      row.kamoku = RemoveSpaces(side.name);
      row.tekiyo = TaxCut(line.tekiyou1, 60);
      if (side.tax_class) row.FlgS = Cp932String(std::to_string(*side.tax_class));
      const bool own = side.debit ? side.flg_c == 0 : side.flg_c == 1;
      row.kin = own ? side.amount : -side.amount;
      totals.Sides.push_back(std::move(row));
    }
  }
  for (auto& [code, row] : accounts) totals.Accounts.push_back(std::move(row));
  for (const auto& [key, segment] : by_rate) {
    const auto& [rates, sums] = segment;
    for (int i = 1; i <= 6; ++i) {
      TSimpleClassSummary& c = totals.Classes[i];
      const double yen = static_cast<double>(sums[i]) / platform::kCurrencyScale;
      const double net = yen / rates.TaxFactor;
      c.Included += sums[i];
      c.Net += net;
      c.Base += net * i / 10;
      c.Tax += net * rates.TaxRate * i / 10;
    }
  }
  return totals;
}

Cp932String SimpleClassText(const Cp932String& flg_s) {
  static const char* const kTexts[] = {"仕入率90％", "仕入率80％", "仕入率70％", "仕入率60％", "仕入率50％", "仕入率40％"};
  const std::string& s = flg_s.bytes();
  if (s.size() == 1 && s[0] >= '1' && s[0] <= '6') return Cp932String::FromUtf8(kTexts[s[0] - '1']);
  return Cp932String();
}

}  // namespace app
