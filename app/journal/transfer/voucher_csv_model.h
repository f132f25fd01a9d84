#pragma once
// The voucher CSV screen (TCSV_Out, "ＣＳＶ入力・出力") without widgets: the
// export of a voucher-number range by ExportTableCsvNoPrompt and the import
// in the overwrite-sync mode (numbers kept) or the append mode (new
// numbers). An import reads and checks the whole file (values, limits, key
// clashes, the books' rules over every voucher it would leave) before it
// writes, and writes it in one transaction, so a bad
// file or a failure leaves the journal as it was; the closing message counts
// the lines written and the lines skipped. Stopped while it writes, the
// transaction is rolled back and the journal stays as it was.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/progress_steps.h"
#include "app/journal/entry/voucher_line.h"

namespace app {

class TProgram;

// The file dialogs: `save` a save dialog, else an open dialog, offering
// `default_name`; nothing when the user cancelled.
using TTransferFileChooser = std::function<std::optional<Cp932String>(bool save, const Cp932String& default_name)>;

// A taken line of a voucher CSV file: its line number, its column 1 text,
// the line's values and its texts as the file holds them (CP932), and its
// `FlgW` as the file holds it (none when blank), which the line's values
// cannot tell from 0.
struct TVoucherCsvLine {
  int Line = 0;
  std::string Group;
  VoucherLine Values;
  std::vector<std::string> Texts;
  std::optional<int> FlgW;
};

struct TVoucherCsvFile {
  std::vector<TVoucherCsvLine> lines;  // the taken lines
  int Skipped = 0;                     // lines whose department does not match
  std::string Error;                   // UTF-8, naming the line and column
  bool Ok() const { return Error.empty(); }
};

// Reads a voucher CSV text: lines whose column 14 `take` accepts are
// converted (numbers of columns 1 and 2 only when `numbers` is set), the
// others counted as skipped.
TVoucherCsvFile ParseVoucherCsv(std::string_view text, const std::function<bool(const std::string&)>& take,
                                bool numbers);

// The import modes of 選択.
inline constexpr int kOverwriteSyncMode = 0;
inline constexpr int kAppendMode = 1;

class VoucherCsvModel {
 public:
  VoucherCsvModel(TProgram& program, TTransferFileChooser chooser);

  // Handed over by the opener from the voucher screen's department.
  Cp932String ImportDeptIdText;
  int ImportDeptIndex = 0;
  Cp932String ImportDeptName;

  int ImportMode = kOverwriteSyncMode;  // RadioGroup1

  // Hears of each line the import writes and may stop it (the screen's
  // progress gauge).
  TProgressStep ImportSteps;

  // Reads the stored mode (Regist 501), or starts the row.
  void FormActivate();
  // Stores the mode.
  void FormClose();
  // Under per-department numbering the import department shows.
  bool ShowsImportDept() const;

  // CSVの出力: the lines of the number range `from` to `to` (typed text).
  void Button1Click(const Cp932String& from, const Cp932String& to);
  // ＣＳＶ入力. Returns the lines written (0 when nothing was).
  int Button5Click();

 private:
  TProgram& program_;
  TTransferFileChooser chooser_;
};

}  // namespace app
