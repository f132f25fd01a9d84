#pragma once
// What the consumption-tax totals screen hands to the standard-method result
// screen it opens by name: the period and the base items per rate segment.

#include <vector>

#include "app/statements/tax/standard_tax_computation.h"
#include "platform/data/date_time.h"

namespace app {

inline constexpr char kTaxTotalsScreen[] = "Tsyohizei";
inline constexpr char kStandardTaxScreen[] = "Tsyohizei_fm";
inline constexpr char kSimplifiedTaxScreen[] = "Tsyohizei2";

struct TStandardTaxRequest {
  platform::TDateTime From = 0, To = 0;
  int Months = 12;
  std::vector<TTaxSegment> Segments;
};

}  // namespace app
