#pragma once
// The CSV files of the display matrix and the allocation ratios: the code,
// the name and a run of numbered columns (`B00`…`B20` or `A00`…`A20`) of the
// master chart `kamoku`. The import binds its columns by the header's field
// names, changes only accounts that exist (the name in the file is only for
// the reader), checks every value before the chart changes and reports the
// codes it skipped.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/cp932.h"

namespace kura {
class TKuraDatabase;
}

namespace app {

using platform::Cp932String;

enum class TAccountColumns { DisplayMarks, AllocationRatios };

inline constexpr char kAccountColumnsCsvName[] = "科目選択設定.CSV";

// Asks for a CSV file to write (`save`) or read, offering `default_name`;
// nothing when the user cancels.
using TCsvFileChooser = std::function<std::optional<Cp932String>(bool save, const Cp932String& default_name)>;

// The column names of a kind: "B00" … "B20" or "A00" … "A20".
std::vector<std::string> AccountColumnNames(TAccountColumns kind);

// Writes `code`, `科目名` and the kind's columns of every account (the
// allocation ratios: only the income-and-expenditure accounts, `FlgB` 2) in
// code order. An existing file is replaced only after Yes. Engine errors
// propagate.
void ExportAccountColumnsCsv(TAccountColumns kind, const Cp932String& file_name);

struct TAccountColumnsImport {
  std::vector<std::string> UnknownCodes;  // CP932, in file order
  // The allocation ratios: accounts whose `A01`…`A20` now sum to neither 0
  // nor 100.
  std::vector<std::string> UnbalancedCodes;
};

// Reads `file_name` into the chart in one transaction of the data folder
// (`data_folder`, the database "AAA").
// A display mark is empty, 0 (no mark) or 1; a ratio is empty or a whole
// number from 0 to 100. The allocation ratios change only accounts with
// `FlgB` 2 and set `A00` to the sum of `A01`…`A20`. A file that cannot be
// read, has no `code` column, repeats a code or holds a bad value raises
// ECsvError naming the line, with the chart as it was.
TAccountColumnsImport ImportAccountColumnsCsv(kura::TKuraDatabase& data_folder, TAccountColumns kind,
                                              const Cp932String& file_name);

// The message that reports what an import skipped and which ratios do not
// balance; empty when there is nothing to report.
Cp932String AccountColumnsImportReport(const TAccountColumnsImport& result);

// The CSV buttons of a grid over the chart: the file comes from `choose`; the
// grid's table is closed (`close`) while the file is written or read and
// reopened (`reopen`) whatever happens. The import shows what stopped it or
// what it skipped; the export's failures propagate.
void ExportAccountColumnsFromGrid(TAccountColumns kind, const TCsvFileChooser& choose,
                                  const std::function<void()>& close, const std::function<void()>& reopen);
void ImportAccountColumnsIntoGrid(kura::TKuraDatabase& data_folder, TAccountColumns kind,
                                  const TCsvFileChooser& choose, const std::function<void()>& close,
                                  const std::function<void()>& reopen);

}  // namespace app
