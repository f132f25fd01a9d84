#pragma once
// The consolidated journal: the work folder's `denpyou1` rebuilt so that
// every line carries in `FlgT` the consolidation column it counts in
// instead of a department number. A department's own lines are copied
// whole; a common line (`FlgT` 0) is split once over the departments, by
// the same rule as a department's work journal, into one line per
// department that has a column.

#include <optional>
#include <string_view>
#include <vector>

#include "app/core/progress_steps.h"
#include "app/program/program.h"
#include "app/totals/work_journal.h"
#include "platform/data/data_set.h"

namespace app {

class TDM;

// The first voucher number of the split lines.
inline constexpr int kFirstSplitVoucher = 990001;

// One department's part of a common line: the column it goes to and its
// amounts (both 0: no line is stored, the voucher number is used all the
// same).
struct TColumnShare {
  int column = 0;
  TLineAmounts amounts;
  friend bool operator==(const TColumnShare&, const TColumnShare&) = default;
};

// The parts of a common line over the columns of departments 1 to 20, in
// department order and then column order. `debit` and `credit` are the
// percentages of the line's accounts when they are activity accounts,
// nullptr otherwise; a line on which neither is yields no part. The line is
// split once: when both accounts are activity accounts it does not count
// twice.
std::vector<TColumnShare> ColumnSharesOfCommonLine(const TLineAmounts& line, const TDeptPercentages* debit,
                                                   const TDeptPercentages* credit, const TDeptColumns& columns);

// The voucher number the split lines start from: 990001, or above the
// largest voucher number of the own lines the consolidated journal keeps
// (those of departments with a column) when that reaches it, so that a
// split line never takes an own line's number.
int FirstSplitVoucher(int largest_own_voucher);

// How the merge copies a line into the consolidated journal: the whole
// record at once where the two journals lay their records out alike, or
// field by field (the way for journals laid out differently, and the one
// the first is checked against).
enum class TLineCopy { WholeRecords, FieldByField };

// A line the journal consolidation writes, in the values the consolidated
// journal's fields hold for it, read once from the source line.
struct TWrittenLine {
  int Column = 0;                          // FlgT
  std::optional<platform::TDateTime> Day;  // hizuke, none when empty
  int Adjusting = 0;                       // FlgU, 0 when empty
  int Unsettled = 0;                       // FlgV, 0 when empty
  std::string_view DebitCode, CreditCode;  // Lcode, Rcode as stored
  platform::TCurrency Debit = 0, Credit = 0;  // Lkingaku, Rkingaku, 0 when empty
};

// Hears of the lines the journal consolidation writes, while it writes
// them, so that a count of the consolidated journal right after it need not
// read the journal back. The lines come in the order they are written,
// which is the order the consolidated journal keeps them in its file.
class TWrittenLines {
 public:
  virtual ~TWrittenLines() = default;
  // Before the first line: `journal` is the consolidated journal, whose
  // fields hold each line while Line runs; `source_lines` lines of the
  // data folder's journal are read, each written as none, one or several.
  virtual void Begin(platform::TDataSet& journal, int source_lines) = 0;
  // One line, just before it is stored, with the journal's fields holding
  // it as `line` gives it.
  virtual void Line(const TWrittenLine& line) = 0;
  // Every line is written and stored; not heard when the merge stops or
  // fails.
  virtual void End() = 0;
};

// The holder of the journal consolidation: a plain object that runs once.
class THeigou3 {
 public:
  THeigou3(TDM& dm, const TDeptColumns& columns, TLineCopy copy = TLineCopy::WholeRecords)
      : dm_(dm), columns_(columns), copy_(copy) {}

  // Afterwards the work `denpyou1` holds, for every consolidation column k,
  // the own lines of its department with `FlgT` k and the department's
  // parts of the common lines, numbered from FirstSplitVoucher upward, with
  // `FlgT` k; lines whose two amounts are both 0 or empty are left out.
  // The data folder's journal is read, never changed. `step` hears of each
  // source line; when it stops the work, the work `denpyou1` is left empty
  // rather than half made, and false is returned. `written`, when given,
  // hears of each line written.
  bool MergeVouchers(const TProgressStep& step = {}, TWrittenLines* written = nullptr);

 private:
  TDM& dm_;
  const TDeptColumns& columns_;
  TLineCopy copy_;
};

}  // namespace app
