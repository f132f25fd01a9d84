#pragma once
// The slip work table `Cyosyo` of the work folder: one row per journal line
// of the slip range, filled by the slip builders and printed by the slip
// layouts. Its fields in their order; the table is dropped and made anew
// whenever the slip settings screen becomes active.

#include <string>
#include <vector>

namespace app {

class TDM;

inline constexpr char kSlipTable[] = "Cyosyo";

// Kinds of the `kubun` field.
inline constexpr int kSlipPayment = 0;
inline constexpr int kSlipIncome = 1;
inline constexpr int kSlipTransfer = 2;

struct TSlipTableField {
  const char* Name;  // ASCII
  const char* Type;  // as the CREATE TABLE statement writes it
};

// The fields of `Cyosyo` in their order. The amounts `kin`, `Lkin` and
// `Rkin` are whole-yen MONEY fields.
const std::vector<TSlipTableField>& SlipTableFields();

// "CREATE TABLE IF NOT EXISTS Cyosyo (...)" without keys or indexes.
std::string SlipTableSql();

// Drops `Cyosyo` of the work folder when it exists and creates it empty
// through the data module's work-folder query `WQuery`. Engine errors
// propagate.
void CreateSlipTable(TDM& dm);

}  // namespace app
