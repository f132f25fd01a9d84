#pragma once
// The new year's journal numbering and the checks that come before any
// change: the lines after the closing date keep their order (date, voucher,
// line) and get new voucher and line numbers, in one sequence for the
// whole corporation or per department (department d numbers d × 10000 + n,
// the common lines 990000 + n, so a department holds at most 9,999
// vouchers). TCalc1::CalcB1 and CalcB2 (calc1.h) are built on this.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/totals/text_index.h"
#include "platform/data/date_time.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace kura {
class TKuraDatabase;
}

namespace app {

class TCalc1;
class TDM;

// The carry-over could not complete; what() says why (UTF-8).
class ECarryOver : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a journal cannot be numbered per department.
struct TRenumberingRefusal {
  enum class Kind { TooManyVouchers, DepartmentOutOfRange };
  Kind kind = Kind::TooManyVouchers;
  // The department (TooManyVouchers) or the line's `FlgT` (nullopt: empty).
  std::optional<int> dept;
  // The message shown to the user, naming the department.
  platform::Cp932String Message() const;
};

struct TRenumbered {
  int SNo = 0;
  int Sub_No = 0;
};

// Numbers the lines of the new journal, fed in (hizuke, SNo, Sub_No) order.
// A new voucher begins where the voucher number or the date changes from
// the previous line (of the same department when numbering per
// department), so one number used on two dates becomes two vouchers.
class TVoucherRenumbering {
 public:
  // `head_pm1` 1 numbers per department; any other value counts as 0.
  explicit TVoucherRenumbering(int head_pm1);

  bool PerDepartment() const { return per_department_; }
  // The new numbers of the next line, or the refusal when the line cannot
  // be numbered (per department only: its `FlgT` is empty or outside 0 to
  // 20, or its department's 10,000th voucher).
  struct TResult {
    TRenumbered numbers;
    std::optional<TRenumberingRefusal> refusal;
  };
  TResult Next(std::optional<double> day, int sno, std::optional<int> flgt);

 private:
  struct TSequence {
    bool started = false;
    std::optional<double> day;
    int sno = 0;
    int vouchers = 0;
    int lines = 0;
  };
  bool per_department_;
  std::array<TSequence, 21> sequences_{};
};

// Reads the data folder's journal (through the data module's database
// "AAA", without changing it) and tells whether its lines after `closing`
// can be numbered as `head_pm1` asks; the first refusal found, or nothing.
std::optional<TRenumberingRefusal> CheckVoucherRenumbering(platform::TDateTime closing, int head_pm1);

// How the new year's journal is written: `InBulk` (the program's way) fills
// the new table in bulk, taking each line whole when the two journals lay
// their records out alike; `LineByLine` posts every line through its fields
// in batches of transactions, as a table that cannot be filled in bulk is.
// Both leave the same journal.
enum class TNewJournalWrite { InBulk, LineByLine };

// TCalc1::CalcB2: the data folder's journal (database "AAA", whose
// component is `database`) cut to the lines after `closing`, numbered afresh
// as `head_pm1` asks, written `how`.
void WriteNewJournal(kura::TKuraDatabase& database, platform::TDateTime closing, int head_pm1,
                     TNewJournalWrite how);

// Gives the work chart's rows back the special-line flags (`FlgE`, `FlgG`)
// of department `dept`'s chart rows: the totals move them into their work
// form, which the department's chart is not to keep when the carried work
// chart is saved over it.
void KeepDeptChartFlags(TDM& dm, int dept);

// What every department's totals take from the journal for the carry-over,
// gathered in one pass over the data folder's journal: for each department
// (0 the whole corporation, with every line; 1 to 20 their own lines and
// their shares of the common lines), the sum of each account and
// sub-account's debits and credits over the lines dated from the fiscal
// start to the closing date. An account side no counted line touched has
// no sum, as the totals leave it empty.
class TCarryJournalSums {
 public:
  // Reads the journal (the data module's `den1TB`) and the activity
  // accounts' percentages; changes nothing.
  TCarryJournalSums(TDM& dm, platform::TDateTime fiscal_start, platform::TDateTime closing);

  platform::TDateTime FiscalStart() const { return fiscal_start_; }
  platform::TDateTime Closing() const { return closing_; }

  // Refills the work journal with department `dept`'s sums, one line per
  // account side dated on the closing date: the totals of the carry-over
  // add up to the same figures over these lines as over the department's
  // own work journal, in a fraction of the lines.
  void FillWorkJournal(TDM& dm, int dept) const;

 private:
  struct TSideSums {
    int side = 0;      // 0 the debit (`Lcode`, `LHcode`), 1 the credit
    std::string code;  // CP932
    std::string sub;   // CP932
    std::array<std::optional<platform::TCurrency>, 21> by_dept{};
  };
  // The position of the side's sums in `sums_`, added when new.
  std::size_t SumsOf(int side, std::string_view code, std::string_view sub);

  platform::TDateTime fiscal_start_;
  platform::TDateTime closing_;
  std::vector<TSideSums> sums_;
  TTextIndex by_key_;  // positions in `sums_`
  std::string key_;  // SumsOf's key, kept to spare a buffer per line
};

// Carries department `dept` over: its chart loaded into the work charts,
// totalled to the closing date over `sums`, turned into the new year's
// chart (TCalc1::CalcB1) and saved back into the department's rows.
void CarryDepartment(TDM& dm, TCalc1& calc, const TCarryJournalSums& sums, int dept);

}  // namespace app
