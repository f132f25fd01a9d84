#pragma once
// The budget statements' print form `TyosanPForm` without its widgets: the
// statement kind (preset from the budget screen's tab), the print options
// stored under `Regist` 203, which options show for a kind, and the two
// prints: "印　刷　Ａ" (the chosen statement) and "印　刷　Ｂ" (the
// corrections of the year's activity or fund budget). A print checks its
// whole-number boxes first, then runs the selection with its calculated
// fields and hands it to the printer with what the layout is to apply.

#include <memory>
#include <string>

#include "app/masters/budget/budget_screen_model.h"
#include "app/masters/budget/budget_statement_rows.h"
#include "engine/components/kura_query.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

// The options of the form (choice indexes, first = 0) and its boxes.
struct TBudgetStatementOptions {
  int ZeroRows = 0;     // P1 "０円科目の印刷"
  int LargeRows = 0;    // P7 "大科目の印刷"
  int DetailRows = 0;   // P2 "小科目の印刷"
  int ZeroPrint = 0;    // P4 "0の印刷": 0 ０にする, 1 空白にする
  int PageBreak = 1;    // P5 "改ページ": 0 す　る, 1 しない
  int PageNumbers = 1;  // P6 "ページ数の印刷"
  int Shading = 0;      // P8 "大科目の網掛け"
  int Notes = 1;        // P10 "注記欄の印刷": 0 あり, 1 なし
  int DeptName = 0;     // P12 "部門名表示"
  Cp932String RowSpacing = Cp932String("5");   // S1, millimetres
  Cp932String FontSize = Cp932String("9");     // S2, points
  Cp932String LeftMargin = Cp932String("20");  // S3, millimetres
  Cp932String StartPage = Cp932String("1");    // "開始ページ番号", not stored
  bool UseEndDate = false;                     // "下記の年月日を至期日に指定する"
  platform::TDateTime EndDate = 0;
};

// The detail font a font dialog chose (its size also goes into the box).
struct TDetailFont {
  std::string Name;  // UTF-8
  int Size = 9;
  bool Bold = false, Italic = false;
};

// What one print applies to its layout.
struct TBudgetStatementJob {
  int Kind = 0;               // 0 to 5
  bool Corrections = false;   // "印　刷　Ｂ"
  int RowHeightMm = 5;
  int FontSize = 9;           // PrintFontSize
  int LeftMarginMm = 20;      // kinds 0 to 3 and the corrections
  int StartPage = 1;
  Cp932String Title;
  Cp932String Period;         // two lines
  bool PageBreak = false, PageNumbers = false, HideZeros = false, Shading = true, Notes = false,
       DeptName = true;
  std::optional<TDetailFont> DetailFont;
  // Personnel statements: the amount of the total row (`FlgG` 500) for the
  // closing line "計"; nothing when the department has none.
  std::optional<long long> PersonnelTotal;
};

// Shows a prepared statement (the report preview in the program, a
// recorder in tests). `rows` is the open selection with its calculated
// fields; the heading dataset is the data module's open `DispHead`.
class TBudgetStatementPrinter {
 public:
  virtual ~TBudgetStatementPrinter() = default;
  virtual void PrintStatement(platform::TDataSet& rows, const TBudgetStatementJob& job) = 0;
};

// The calculated fields the budget statements' layout reads.
inline constexpr char kStatementNameField[] = "kamokumei";
inline constexpr char kStatementStruckField[] = "Struck";     // 1: the difference crossed out
inline constexpr char kStatementSideField[] = "SideTitle";    // "…収入の部" / "…支出の部"

class BudgetStatementModel {
 public:
  BudgetStatementModel(TProgram& program, const TBudgetPrintRequest& request, TBudgetStatementPrinter& printer);

  static const char* KindCaption(int kind);
  int Kind() const { return kind_; }
  TBudgetStatementOptions Options;
  // Chosen in the font dialog until the form closes.
  std::optional<TDetailFont> DetailFont;

  // ---- What shows. ----
  bool PrintBVisible() const { return kind_ <= 1; }
  bool EndDatePanelVisible() const { return kind_ == 0 || kind_ == 1 || kind_ == 4; }
  bool DetailRowsVisible() const { return kind_ <= 3; }
  bool NotesVisible() const { return kind_ <= 3; }  // and "改ページ"
  bool LargeRowsVisible() const { return Options.ZeroRows == 1; }
  bool StartPageVisible() const { return Options.PageNumbers == 0; }

  // ---- Handlers. ----
  void FormShow();
  void FormClose();
  void RadioGroup3Click(int kind);
  // The font dialog's answer: a font, or nothing on Cancel.
  void Label4DblClick(const std::optional<TDetailFont>& chosen);
  void Button1Click();
  void Button2Click();

  // The selection of a print (closed, fields and filter set), for the tests
  // and the printer.
  void PrepareQuery(kura::TKuraQuery& query, int kind, bool corrections) const;
  // The print's title and period lines.
  Cp932String Title(int kind) const;
  Cp932String Period(int kind, bool corrections);

  QWidget* Owner = nullptr;

 private:
  void Print(bool corrections);

  TProgram& program_;
  const TBudgetPrintRequest& request_;
  TBudgetStatementPrinter& printer_;
  int kind_ = 0;
};

// The selection's source for a kind: the row's name, flags and amounts A, B
// and D (or, for the corrections statement, nothing calculated).
TBudgetStatementSource StatementSourceOf(platform::TDataSet& row, int kind);

}  // namespace app
