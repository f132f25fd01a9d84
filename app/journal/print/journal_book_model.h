#pragma once
// The journal book dialog `Tinput3PForm2` without widgets: department,
// period and page break; the execution copies the period's lines into the
// print table `WTBL8` (the journal book's own layout) with a total per day
// and a grand total, and hands the layout to the preview.

#include <functional>
#include <vector>

#include "app/journal/print/voucher_print_model.h"

namespace app {

inline constexpr char kJournalBookScreen[] = "Tinput3PForm2";

// One day's totals of the journal book.
struct TJournalDay {
  platform::TDateTime Date = 0;
  Yen Debit = 0, Credit = 0;
  friend bool operator==(const TJournalDay&, const TJournalDay&) = default;
};

class JournalBookModel {
 public:
  explicit JournalBookModel(TProgram& program);
  ~JournalBookModel();
  JournalBookModel(const JournalBookModel&) = delete;
  JournalBookModel& operator=(const JournalBookModel&) = delete;

  void FormShow();
  // Stores the page break (P3); the period is stored by each execution.
  void FormClose();
  void ComboBox1Change(int index);
  // A day box changed: false (with the message) when either date is impossible.
  bool check_Date();
  // 実　　行: false when refused or failed.
  bool Button1Click();

  TSpinDate From, To;
  int PageBreak = 1;  // 0 日次改ページ, 1 連続印刷

  const std::vector<Cp932String>& DepartmentItems() const { return dept_items_; }
  int DepartmentIndex() const { return dept_index_; }
  const std::vector<TPrintLine>& Rows() const { return rows_; }
  // The days of the last execution in order, and the grand totals.
  std::vector<TJournalDay> Days() const;
  TJournalDay Total() const;

  std::function<void()> OnPreview;

 private:
  void WriteTable();

  TProgram& program_;
  kura::TKuraQuery query_;
  kura::TKuraTable table_;
  std::vector<Cp932String> dept_items_;
  int dept_index_ = 1;
  std::vector<TPrintLine> rows_;
};

}  // namespace app
