#pragma once
// The consumption-tax screens' totals of the work journal, as rows of their
// scratch tables, computed from journal lines already read:
// - standard method: `WTBL9a` (account totals by tax class), `WTBL9b` (one
//   row per voucher side with a class), `WTBL9` (one row per taxable side
//   with the tax it contains), and the base items of the computation in one
//   segment per tax factor;
// - simplified method: `WTBL9` (account totals by business class), `WTBL9b`
//   (the sides of accounts with a default class), and the class totals per
//   tax factor.
// Each side counts at the rate in force on its own date; the former-rate
// classes 11 and 12 at the rate before that.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/program/tax_rates.h"
#include "app/statements/tax/standard_tax_computation.h"
#include "platform/data/date_time.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;
using platform::TCurrency;

// One row of the tax screens' journal query: the line and, through the two
// joins, its debit and credit accounts.
struct TTaxJournalLine {
  int SNo = 0;
  int Sub_No = 0;
  platform::TDateTime hizuke = 0;
  Cp932String Lcode, Rcode;
  TCurrency Lkingaku = 0, Rkingaku = 0;  // scaled currency
  std::optional<int> LflgS, RflgS;       // the sides' tax classes
  std::optional<int> LC, RC;             // the accounts' FlgC
  std::optional<int> LF, RF;             // the accounts' default class FlgF
  Cp932String Lkamoku, Rkamoku;          // the accounts' names as stored
  Cp932String tekiyou1, tekiyou2;
};

// What the standard totals take of an account of the work chart.
struct TTaxChartAccount {
  int FlgB = 0;
  std::optional<int> FlgC;
  std::optional<int> FlgF;
};
using TTaxChart = std::map<std::string, TTaxChartAccount>;  // by code bytes

// `WTBL9a`: kin[0..13]; kin10 and kin13 stay unwritten (0).
struct TTaxAccountRow {
  Cp932String code;
  std::optional<int> flgC;
  Cp932String kamoku;
  std::optional<int> flgF;
  TCurrency kin = 0;
  std::array<TCurrency, 14> kins{};
  std::optional<int> kubun;
};

// `WTBL9b` of the standard method.
struct TTaxSideRow {
  int SNo = 0;
  Cp932String denpyoNo, code, kamoku;
  std::optional<int> flgC;
  Cp932String tekiyo;
  TCurrency kin = 0;
  std::array<TCurrency, 14> kins{};
  platform::TDateTime hizuke = 0;
  int kubun = 0;
  std::optional<double> zeikubun;
};

// `WTBL9` of the standard method.
struct TTaxEntryRow {
  int SNo = 0;
  Cp932String code, kamoku, tekiyo;
  TCurrency kin2 = 0, kin3 = 0, kin4 = 0, kin5 = 0;
  platform::TDateTime hizuke = 0;
};

struct TStandardTotals {
  std::vector<TTaxAccountRow> Accounts;  // in code order
  std::vector<TTaxSideRow> Sides;
  std::vector<TTaxEntryRow> Entries;
  std::vector<TTaxSegment> Segments;     // base items per tax factor
};

// The factor and rates a side of class `tax_class` counts at on `date`:
// those in force, or for the former-rate classes 11 and 12 those of the
// rate before.
TTaxRates SideRates(platform::TDateTime date, std::optional<int> tax_class);

// The contained tax of a tax-included amount (yen): Trunc(A − A ÷ F ± r),
// in exact arithmetic; `addend_tenths` is r × 10 (0, 5 or 9).
TaxYen ContainedTax(TaxYen amount, double factor, int addend_tenths = 0);

// "%.5d-%.2d" of voucher and line.
Cp932String VoucherLineNumber(int voucher, int line);

TStandardTotals BuildStandardTotals(const std::vector<TTaxJournalLine>& lines, const TTaxChart& chart);

// `WTBL9` of the simplified method: kin0 .. kin6 by business class.
struct TSimpleAccountRow {
  Cp932String code, kamoku;
  std::array<TCurrency, 7> kins{};
};

// `WTBL9b` of the simplified method.
struct TSimpleSideRow {
  int SNo = 0;
  Cp932String code, kamoku, FlgS, tekiyo;
  TCurrency kin = 0;
  platform::TDateTime hizuke = 0;
};

// The summary of one business class over all rates: 合計（税抜）,
// 課税対象額（税抜）, 消費税, each the sum over the rate segments.
struct TSimpleClassSummary {
  TCurrency Included = 0;  // the sum of the class column
  double Net = 0;
  double Base = 0;
  double Tax = 0;
};

struct TSimpleTotals {
  std::vector<TSimpleAccountRow> Accounts;  // in code order
  std::vector<TSimpleSideRow> Sides;
  std::array<TSimpleClassSummary, 7> Classes{};  // 1 .. 6 used
};

TSimpleTotals BuildSimpleTotals(const std::vector<TTaxJournalLine>& lines);

// `消費税区分` of the simplified entry list.
Cp932String SimpleClassText(const Cp932String& flg_s);

}  // namespace app
