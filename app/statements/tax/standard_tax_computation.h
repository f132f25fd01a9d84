#pragma once
// The standard-method consumption tax (本則計算): the base items of the tax
// return summed from the account totals, the taxable-sales, specific-income
// and adjustment ratios, and the tax payable by the proportional (A) or the
// individual (B) deduction method. Pure arithmetic over whole yen.
//
// The books may span a rate change: the base items come in one segment per
// tax factor, each line counted at the rate of its own date. The ratios are
// taken over all segments together; the tax lines are computed per segment
// with that segment's rates and summed.

#include <cstdint>
#include <vector>

#include "app/program/tax_rates.h"

namespace app {

using TaxYen = std::int64_t;

// Base items (0) to (6) of one rate segment, signed yen.
struct TTaxBaseItems {
  TaxYen Exempt = 0;             // (0) 非課税売上
  TaxYen Taxable = 0;            // (1) 課税売上, tax included
  TaxYen IndividualIncome = 0;   // (2) 課税個別対応 (specific income)
  TaxYen SpecifiedUse = 0;       // (3) 使途特定収入
  TaxYen UnspecifiedUse = 0;     // (4) 使途不特定収入
  TaxYen Purchases = 0;          // (5) 課税仕入
  TaxYen IndividualPurchases = 0;  // (6) 課税個別対応 (purchases)
};

struct TTaxSegment {
  TTaxRates Rates;
  TTaxBaseItems Items;
};

enum class TDeductionMethod { Proportional = 0, Individual = 1 };  // 一括比例配分方式A, 個別対応方式B

// Tax lines B and ① to ⑧; the a/b sub-lines are 0 under method A.
struct TStandardTaxLines {
  TaxYen B = 0;
  TaxYen L1 = 0;
  TaxYen L2a = 0, L2b = 0, L2 = 0;
  TaxYen L3a = 0, L3b = 0, L3 = 0;
  TaxYen L4 = 0, L5 = 0, L6 = 0, L7 = 0, L8 = 0;
};

struct TStandardSegmentResult {
  TTaxRates Rates;
  TTaxBaseItems Items;
  TaxYen TaxableNet = 0;  // (1b)
  TStandardTaxLines Lines;
};

struct TStandardTaxResult {
  TTaxBaseItems Items;    // summed over the segments
  TaxYen TaxableNet = 0;  // (1b), summed over the segments
  double X = 0, Y = 0, Z = 0;  // four decimals
  double XApplied = 0;    // X': 1 under the 95 % rule
  double ZApplied = 0;    // Z': 0 when Y is 5 % or less
  bool FullDeduction = false;      // the 95 % rule applies
  bool SpecificIncomeAdjusts = false;  // Y above 5 %
  std::vector<TStandardSegmentResult> Segments;  // by ascending factor
  TStandardTaxLines Lines;  // the sum of the segments' lines
};

// `months` is the length of the period in months, from which the taxable
// sales are scaled to a year for the 500-million-yen limit of the 95 % rule.
TStandardTaxResult ComputeStandard(const std::vector<TTaxSegment>& segments, TDeductionMethod method, int months = 12);

// T(v): v + 0.0001 (− 0.0001 below zero) cut toward zero. R4(v): v to four decimals, ties to even.
TaxYen TaxTrunc(double value);
double TaxRound4(double value);

}  // namespace app
