#pragma once
// Consumption-tax figures by date and the names of the tax classes by tax
// method. The tax computation takes its rates from these figures, not from
// the `syohizei` table.

#include <array>

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// The first day of the 8 % rate; before it the rate was 5 %.
platform::TDateTime TaxCutoverDay();
// The first day of the 10 % rate.
platform::TDateTime TenPercentDay();

struct TTaxRates {
  double TaxFactor = 0;        // 1 + the rate
  double TaxRate = 0;
  double NationalTaxRate = 0;  // the national share of the rate
  double LocalTaxRatio = 0;    // the local tax as a share of the national tax
  // Entries 3 and 5 carry the factor, the others 0.
  std::array<double, 6> TaxFactorTable{};
};

// The figures in force on `date`: 5 % before 2014-04-01, 8 % from then,
// 10 % from 2019-10-01.
TTaxRates TaxRatesOn(platform::TDateTime date);

// Tax-class names by class number.
using TTaxClassNames = std::array<platform::Cp932String, 51>;

// Sets the names the tax method `method` shows (0 standard: entries 0 to 7,
// 10, 11 and 12; any other: entries 0 to 7). Entries the method does not
// name keep their values, so that a switch from the standard method keeps
// "課　税5%" in entry 11.
void ApplyTaxClassNames(int method, TTaxClassNames& names);

}  // namespace app
