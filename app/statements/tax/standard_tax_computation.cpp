#include "app/statements/tax/standard_tax_computation.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The taxable sales above which the 95 % rule no longer applies, a year's worth.
constexpr TaxYen kFullDeductionSalesLimit = 500000000;

double Ratio(TaxYen numerator, TaxYen denominator) {
  if (denominator <= 0) return 0;
  return TaxRound4(static_cast<double>(numerator) / static_cast<double>(denominator));
}

// T(R4(amount × N ÷ F)): the tax contained in a tax-included amount.
TaxYen NationalPart(TaxYen amount, const TTaxRates& rates) {
  return TaxTrunc(TaxRound4(static_cast<double>(amount) * rates.NationalTaxRate / rates.TaxFactor));
}

TaxYen ByRatio(TaxYen amount, double ratio) { return TaxTrunc(static_cast<double>(amount) * ratio); }

TStandardTaxLines SegmentLines(const TTaxSegment& segment, const TStandardTaxResult& whole, TDeductionMethod method) {
  const TTaxBaseItems& i = segment.Items;
  const TTaxRates& r = segment.Rates;
  TStandardTaxLines l;
  l.B = TaxTrunc(TaxRound4(static_cast<double>(i.Taxable) / r.TaxFactor) / 1000) * 1000;
  l.L1 = TaxTrunc(static_cast<double>(l.B) * r.NationalTaxRate);
  if (method == TDeductionMethod::Proportional) {
    l.L2 = ByRatio(NationalPart(i.Purchases + i.IndividualPurchases, r), whole.XApplied);
    l.L3 = ByRatio(NationalPart(i.IndividualIncome + i.SpecifiedUse, r), whole.XApplied);
  } else {
    l.L2a = ByRatio(NationalPart(i.Purchases, r), whole.XApplied);
    l.L2b = NationalPart(i.IndividualPurchases, r);
    l.L2 = l.L2a + l.L2b;
    l.L3a = ByRatio(NationalPart(i.SpecifiedUse, r), whole.XApplied);
    l.L3b = NationalPart(i.IndividualIncome, r);
    l.L3 = l.L3a + l.L3b;
  }
  // Specific income of 5 % or less takes no part in the deduction at all:
  // neither the specified-use part nor the adjustment.
  if (!whole.SpecificIncomeAdjusts) l.L3 = l.L3a = l.L3b = 0;
  l.L4 = ByRatio(l.L2 - l.L3, whole.ZApplied);
  l.L5 = l.L2 - l.L3 - l.L4;
  l.L6 = TaxTrunc(static_cast<double>(l.L1 - l.L5) / 100) * 100;
  l.L7 = TaxTrunc(static_cast<double>(l.L6) * r.LocalTaxRatio / 100) * 100;
  l.L8 = l.L6 + l.L7;
  return l;
}

void Add(TStandardTaxLines& sum, const TStandardTaxLines& l) {
  sum.B += l.B;
  sum.L1 += l.L1;
  sum.L2a += l.L2a;
  sum.L2b += l.L2b;
  sum.L2 += l.L2;
  sum.L3a += l.L3a;
  sum.L3b += l.L3b;
  sum.L3 += l.L3;
  sum.L4 += l.L4;
  sum.L5 += l.L5;
  sum.L6 += l.L6;
  sum.L7 += l.L7;
  sum.L8 += l.L8;
}

}  // namespace

// The guard against binary fractions (0.0001) goes away from zero, so that
// an exact negative amount (a refund) is not cut one unit short.
TaxYen TaxTrunc(double value) { return static_cast<TaxYen>(std::trunc(value + (value < 0 ? -0.0001 : 0.0001))); }

double TaxRound4(double value) { return std::nearbyint(value * 10000) / 10000; }

TStandardTaxResult ComputeStandard(const std::vector<TTaxSegment>& segments, TDeductionMethod method, int months) {
  TStandardTaxResult result;
  std::vector<TTaxSegment> ordered = segments;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TTaxSegment& a, const TTaxSegment& b) { return a.Rates.TaxFactor < b.Rates.TaxFactor; });
  std::vector<TaxYen> net;
  for (const TTaxSegment& s : ordered) {
    TTaxBaseItems& t = result.Items;
    t.Exempt += s.Items.Exempt;
    t.Taxable += s.Items.Taxable;
    t.IndividualIncome += s.Items.IndividualIncome;
    t.SpecifiedUse += s.Items.SpecifiedUse;
    t.UnspecifiedUse += s.Items.UnspecifiedUse;
    t.Purchases += s.Items.Purchases;
    t.IndividualPurchases += s.Items.IndividualPurchases;
    net.push_back(s.Rates.TaxFactor > 0 ? TaxTrunc(static_cast<double>(s.Items.Taxable) / s.Rates.TaxFactor) : 0);
    result.TaxableNet += net.back();
  }
  const TTaxBaseItems& t = result.Items;
  const TaxYen n1b = result.TaxableNet;
  const TaxYen specific = t.IndividualIncome + t.SpecifiedUse + t.UnspecifiedUse;
  result.X = Ratio(n1b, t.Exempt + n1b);
  result.Y = Ratio(specific, t.Exempt + n1b + specific);
  result.Z = Ratio(t.UnspecifiedUse, t.Exempt + n1b + t.UnspecifiedUse);

  // The 95 % rule compares the exact ratio, not the four-decimal one, and
  // does not apply once a year's taxable sales exceed the limit.
  const TaxYen denominator = t.Exempt + n1b;
  const int period_months = std::max(months, 1);
  const bool over_limit = static_cast<long double>(n1b) * 12 / period_months > kFullDeductionSalesLimit;
  result.FullDeduction = denominator > 0 && 100 * n1b >= 95 * denominator && !over_limit;
  result.XApplied = result.FullDeduction ? 1.0 : result.X;
  result.SpecificIncomeAdjusts = result.Y > 0.05;
  result.ZApplied = result.SpecificIncomeAdjusts ? result.Z : 0.0;

  for (std::size_t k = 0; k < ordered.size(); ++k) {
    TStandardSegmentResult segment{ordered[k].Rates, ordered[k].Items, net[k], SegmentLines(ordered[k], result, method)};
    Add(result.Lines, segment.Lines);
    result.Segments.push_back(segment);
  }
  return result;
}

}  // namespace app
