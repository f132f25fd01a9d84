#pragma once
// The department totals (Tbumonbetu) without their widgets: ten read-only
// statements over the breakdown tables the period dialog filled, one amount
// column per department column plus the total, titled from `BUMON` and
// coloured by the columns' kinds; the zero-line choice; the print options
// and the survey forms opened by name. The screen writes nothing: the zero
// choice filters the rows as they are read.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/cp932.h"

class QWidget;

namespace kura {
class TKuraQuery;
}

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;

inline constexpr char kDeptTotalsScreen[] = "Tbumonbetu";
inline constexpr char kBreakdownPrintScreen[] = "TBumonPForm";
inline constexpr char kSurveyFormScreen[] = "TCyosa";

// The colours of a subtotal column (as the colour values the grids take:
// $00BBGGRR): F1 2 light green, F1 3 light yellow; any other white.
inline constexpr int kSubtotalColumnColour = 14352095;
inline constexpr int kSubtotal3ColumnColour = 11140346;
inline constexpr int kPlainColumnColour = 0xFFFFFF;

// What the print options are opened on: the department count as text (the
// column count they start from), the statement of the tab in front, and the
// titles of the department columns (entry p is column p + 1's).
struct TBreakdownPrintRequest {
  platform::Cp932String ColumnCountText;
  int Statement = 0;
  std::vector<platform::Cp932String> Titles;
};

// One tab: its query, its total field and column fields and the format of
// its amounts.
struct TDeptTotalsTab {
  const char* QueryName;
  const char* Caption;      // UTF-8
  const char* Sql;
  const char* TotalField;   // UTF-8
  const char* ColumnPrefix; // UTF-8: "部門", "予算" or "残高"
  const char* Format;
  bool NextYearTotal;       // the total is the calculated 次年度予算合計
};

class DeptTotalsModel {
 public:
  static constexpr int kTabCount = 10;
  static constexpr int kColumns = 20;

  static const TDeptTotalsTab& Tab(int tab);

  // `handover` (when given) receives the print request before the print
  // options open, so that the screen made by name can read it.
  explicit DeptTotalsModel(TProgram& program, TBreakdownPrintRequest* handover = nullptr);
  ~DeptTotalsModel();
  DeptTotalsModel(const DeptTotalsModel&) = delete;
  DeptTotalsModel& operator=(const DeptTotalsModel&) = delete;

  kura::TKuraQuery& Query(int tab);
  platform::TDataSource& Source(int tab);

  // "データパス名【" + data path + "】" (UTF-8).
  const std::string& Caption() const { return caption_; }
  // The title of field position i of every tab: 0 the total, k column k.
  const platform::Cp932String& Title(int position) const { return titles_.at(static_cast<std::size_t>(position)); }
  // The background of column field k (1 to 20) in every grid.
  int ColumnColour(int k) const { return colours_.at(static_cast<std::size_t>(k - 1)); }
  // The `BUMON` rows with `F1` 1 or more, department 0 included.
  const platform::Cp932String& DeptCountText() const { return dept_count_text_; }
  int ActivePage() const { return active_page_; }
  // 0 "する" (zero lines shown), 1 "しない".
  int ZeroLinesIndex() const { return zero_lines_index_; }

  // Every activation: caption, queries opened (an open one stays), the
  // column titles, the total title and the column colours.
  void FormActivate();
  void PageControl1Change(int tab);
  void RadioGroup1Click(int index);
  // "印　　刷": the print options on the tab in front.
  void Button2Click(QWidget* owner = nullptr);
  // "私学財団調査書作成".
  void Button4Click(QWidget* owner = nullptr);
  void FormClose();

  // Whether the zero choice "しない" keeps the current row of `tab`'s query.
  bool ZeroLineShown(int tab);

 private:
  struct TDataSets;

  void TitleColumns();
  void ColourColumns();

  TProgram& program_;
  std::unique_ptr<TDataSets> data_;
  std::array<platform::Cp932String, kColumns + 1> titles_;
  std::array<int, kColumns> colours_{};
  platform::Cp932String dept_count_text_;
  std::string caption_;
  int active_page_ = 0;
  int zero_lines_index_ = 0;
  TBreakdownPrintRequest own_request_;
  TBreakdownPrintRequest* request_;
};

}  // namespace app
