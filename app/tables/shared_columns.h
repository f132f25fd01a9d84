#pragma once
// Runs of columns that several tables of the three folders share, each
// written once: the header record, a voucher line, an account's flags, its
// budget and total columns, the settings store.

#include <initializer_list>
#include <string>
#include <vector>

#include "app/tables/table_layout.h"

namespace app {

// Column makers for the layouts' declarations.
TColumn Text(const char* name, int size);     // CHARACTER(size)
TColumn VarText(const char* name, int size);  // VARCHAR(size)
TColumn Int(const char* name);
TColumn Small(const char* name);
TColumn Money(const char* name);
TColumn Real(const char* name);  // FLOAT
TColumn Day(const char* name);   // DATE
TColumn Flag(const char* name);  // BOOLEAN

// Runs of INTEGER and MONEY columns named one by one.
TColumns Integers(std::initializer_list<const char*> names);
TColumns Moneys(std::initializer_list<const char*> names);

// A table of `columns` with the primary key `key` (compression none) and
// the secondary `indexes`.
TTableLayout Table(const char* name, TColumns columns, std::vector<std::string> key,
                   std::vector<TIndexLayout> indexes = {});

// The fiscal year's header record (`Head`), with `法人名` of
// `corporation_size` characters.
TColumns HeaderColumns(int corporation_size);
// A voucher line of the journal: `SNo` to `FlgW`.
TColumns JournalLineColumns();
// An account's flags `FlgA` to `FlgL` and `FlgAN`, SMALLINT unless `type`
// says otherwise.
TColumns AccountFlagColumns(TColumnType type = TColumnType::Smallint);
// The allocation percentages `A00` to `A25`.
TColumns AllocationColumns();
// The budget, carry-forward and total columns of a chart, `当初予算` to
// `注記２`, the two notes as `note_type` texts of 40.
TColumns BudgetColumns(TColumnType note_type);
// The last year's actuals: `前年実績`, `差異２`, `実績比`.
TColumns ActualsColumns();
// A sub-account's budget, carry-forward and totals: `予算` to `比`.
TColumns SubAccountTotalColumns();
// A report line's `予算`, `前残高`, `total` and `予算差異`.
TColumns ReportLineColumns(const char* total);
// A settings store: `ID`, `texts` texts `S1`... of `text_size`, `P1` to
// `P20`, `F1` to `F10`, `D1` to `D10`.
TColumns SettingsColumns(int texts, int text_size);
// The departments: `code`, `Bumonmei`, `Path`, `F1` to `F15`, `S1` to `S5`.
TColumns DepartmentColumns();

}  // namespace app
