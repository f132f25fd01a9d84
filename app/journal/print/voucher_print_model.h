#pragma once
// The voucher print dialog `TInput3PForm` without widgets: the department
// box, the period or voucher-number range, the layout and its options
// (stored in `Regist` row 1), and the execution that builds the print table
// `WTBL8` from the journal and hands the chosen layout to the preview.

#include <functional>
#include <optional>
#include <vector>

#include "app/journal/print/voucher_pages.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"

namespace app {

class TProgram;

inline constexpr char kVoucherPrintScreen[] = "TInput3PForm";

// The journal's lines of a period (by date) or of a number range, with
// their account names, department names and kinds: department `dept`'s work
// journal (which it must have been built), or for 0 the whole journal.
std::vector<TPrintLine> ReadPrintLines(TProgram& program, kura::TKuraQuery& query, int dept, bool by_date,
                                       platform::TDateTime start, platform::TDateTime end, int from_no, int to_no,
                                       bool kind_display);

// The whole corporation's selection: `BUMON.F1` by department and the
// apportioned vouchers' choice.
TDeptZeroSelection ReadDeptZeroSelection(TProgram& program);

// The slots of a layout's page (0: 20 without fillers).
int VoucherLayoutSlots(int layout);

// A date as the three spin boxes hold it.
struct TSpinDate {
  int Year = 0, Month = 0, Day = 0;
  friend bool operator==(const TSpinDate&, const TSpinDate&) = default;
};

// The day the spin boxes name; nothing for an impossible date.
std::optional<platform::TDateTime> SpinBoxDay(const TSpinDate& date);
// A stored date as the spin boxes show it (all 0 when empty).
TSpinDate SpinBoxDate(platform::TField& field);

// The stored options of `Regist` row 1.
struct TVoucherPrintOptions {
  int Layout = 1;        // P1, 0 to 6
  int Order = 0;         // P2: 0 by date, 1 by voucher number
  int Counterpart = 1;   // P4: 0 摘要名上段, 1 摘要名下段
  int Receipt = 1;       // P9: 0 あり, 1 なし
  int KindDisplay = 0;   // P10: 0 なし, 1 あり
  Cp932String FromNo, ToNo, FontSize;  // S1, S2, S3
  friend bool operator==(const TVoucherPrintOptions&, const TVoucherPrintOptions&) = default;
};

// What the preview is handed after the table is built.
struct TVoucherPreview {
  int Layout = 1;
  bool TotalName = false;   // 会計名 合計: the department box reads "合　計"
  std::optional<int> FontSize;
  TVoucherPrintOptions Options;
};

class VoucherPrintModel {
 public:
  explicit VoucherPrintModel(TProgram& program);
  ~VoucherPrintModel();
  VoucherPrintModel(const VoucherPrintModel&) = delete;
  VoucherPrintModel& operator=(const VoucherPrintModel&) = delete;

  // Set by the opener before showing.
  bool SingleVoucherMode = false;
  Cp932String SingleVoucherNo;

  void FormShow();
  // Stores the options, and the period when it is a real date.
  void FormClose();
  void ComboBox1Change(int index);
  void RadioGroup1Click(int layout);
  void RadioGroup2Click(int order);
  // 実　　行: false when refused (an impossible date) or failed.
  bool Button1Click();

  // ---- What the dialog holds. ----
  TVoucherPrintOptions Options;
  TSpinDate From, To;
  int AccountName = 1;  // 会計名: 0 合計, 1 部門名

  const std::vector<Cp932String>& DepartmentItems() const { return dept_items_; }
  int DepartmentIndex() const { return dept_index_; }
  bool AccountNameVisible() const { return dept_index_ == 0; }
  bool PeriodVisible() const { return Options.Order == 0; }
  bool NumberRangeVisible() const { return Options.Order == 1; }
  bool ReceiptVisible() const { return Options.Layout == 2; }
  bool CounterpartVisible() const { return Options.Layout == 6; }
  bool KindDisplayVisible() const { return Options.Layout <= 5; }

  // The rows the last execution wrote to `WTBL8`.
  const std::vector<TPrintLine>& Rows() const { return rows_; }

  std::function<void(const TVoucherPreview&)> OnPreview;

 private:
  void LoadOptions();
  void StoreOptions();
  void WriteTable();

  TProgram& program_;
  kura::TKuraQuery query_;
  kura::TKuraTable table_;
  std::vector<Cp932String> dept_items_;
  int dept_index_ = 1;
  std::vector<TPrintLine> rows_;
};

}  // namespace app
