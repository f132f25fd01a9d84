#pragma once
// The slip work table `Cyosyo` of the work folder: one row per journal line
// of the slip range, filled by the slip builders and printed by the slip
// layouts. The table is dropped and made anew whenever the slip settings
// screen becomes active.

#include <string>
#include <vector>

namespace app {

class TDM;

inline constexpr char kSlipTable[] = "Cyosyo";

// Kinds of the `kubun` field.
inline constexpr int kSlipPayment = 0;
inline constexpr int kSlipIncome = 1;
inline constexpr int kSlipTransfer = 2;

// Drops `Cyosyo` of the work folder when it exists and creates it empty
// through the data module's work-folder query `WQuery`. Engine errors
// propagate.
void CreateSlipTable(TDM& dm);

}  // namespace app
