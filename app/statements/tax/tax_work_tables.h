#pragma once
// The consumption-tax screens' reads of the work folder and their scratch
// tables: the journal query, the work chart, and each builder's table
// dropped, recreated and filled whole.

#include <vector>

#include "app/statements/tax/tax_totals_rows.h"

namespace app {

// The department's work-journal lines from `from` to `to`, both included.
std::vector<TTaxJournalLine> ReadTaxJournal(platform::TDateTime from, platform::TDateTime to);
TTaxChart ReadTaxChart();

// Standard method: `WTBL9a`, `WTBL9b`, `WTBL9`.
void WriteStandardTables(const TStandardTotals& totals);
// Simplified method: `WTBL9`, `WTBL9b`.
void WriteSimpleTables(const TSimpleTotals& totals);

}  // namespace app
