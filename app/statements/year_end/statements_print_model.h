#pragma once
// The statements' print form (TkessansyoPForm) without its widgets: the
// options kept in the settings store (Regist 201), which options and
// buttons a statement shows, the work folder prepared when the form shows
// (excess lines split, reserve transfers read), and the datasets of the
// three prints with the per-row rules of statement_rows.h as calculated
// fields. The pages are made in statements_print.h.

#include <memory>
#include <optional>
#include <string>

#include "app/statements/year_end/statement_rows.h"
#include "platform/os/cp932.h"

namespace kura {
class TKuraQuery;
}

namespace app {

class TProgram;

inline constexpr int kStatementsPrintRegistId = 201;

struct TStatementsPrintOptions {
  int Statement = kStatementBalanceSheet;  // RadioGroup3, not kept
  int ZeroAccounts = 1;                    // P1 ０円の科目: 0 印刷する, 1 印刷しない
  int ZeroLargeAccounts = 1;               // P7 大科目の0円
  int Range = 1;                           // P2 表示科目の範囲
  int Shading = 0;                         // P8 大科目の網掛け: 0 する
  int DeptNameShown = 0;                   // P12 部門名表示: 0 する
  int PageBreak = 1;                       // P4 改ページ: 0 する
  int PageNumbers = 1;                     // P5 ページ数の印刷: 0 する
  int Parentheses = 0;                     // P9 集計科目の（　）: 0 付ける
  int AssetMethod = 0;                     // P6 固定資産表示の選択: 0 直接法, 1 間接法
  platform::Cp932String StartPage{std::string("1")};   // S3 開始ページ番号
  platform::Cp932String RowSpacing{std::string("5")};  // S1 行間隔, millimetres
  platform::Cp932String FontSize{std::string("9")};    // S2 フォントサイズ
  platform::Cp932String LeftMargin{std::string("20")}; // 左余白, not kept
};

// What the statement choice shows.
struct TStatementsPrintControls {
  bool PrintA = true, PrintB = false, PrintC = false, Labels = false, PageBreak = false, AssetMethod = false;
};
TStatementsPrintControls StatementsPrintControlsFor(int statement);

// The font chosen in the font dialog for the rows.
struct TStatementsFont {
  std::string Name;  // UTF-8
  int Size = 9;
  bool Bold = false, Italic = false;
};

enum class TStatementsPrint { A, B, C };

// Millimetres to report units, cut toward zero (5 mm gives 18).
int StatementRowHeight(int millimetres);
// The title of a print: print A the statement's spaced name, B and C the
// statement's item text with "（補助科目集計）" or "（摘要名集計）"; then the
// adjusting-voucher mark of `adjust_mode`. UTF-8.
std::string StatementsPrintTitle(TStatementsPrint print, int statement, int adjust_mode);

class StatementsPrintModel {
 public:
  StatementsPrintModel(TProgram& program, int statement);
  ~StatementsPrintModel();
  StatementsPrintModel(const StatementsPrintModel&) = delete;
  StatementsPrintModel& operator=(const StatementsPrintModel&) = delete;

  TProgram& Program() { return program_; }
  TStatementsPrintOptions& Options() { return options_; }
  const TStatementsPrintControls& Controls() const { return controls_; }
  // RadioGroup1B shows while zero accounts are not printed; the start page
  // while page numbers are.
  bool ZeroLargeVisible() const { return options_.ZeroAccounts != 0; }
  bool StartPageVisible() const { return options_.PageNumbers == 0; }
  const TReserveTransfers& Reserve() const { return reserve_; }
  std::optional<TStatementsFont>& FontChosen() { return font_; }

  // Options from Regist 201, the statement choice, the excess lines split.
  void FormShow();
  // Every activation: the reserve-transfer amounts.
  void FormActivate();
  void RadioGroup3Click(int statement);
  // Writes the twelve kept options to Regist 201.
  void FormClose();

  // EConvertError-like std::runtime_error for a row spacing or font size
  // that is not a whole number; the left margin falls back to 20 and the
  // start page to 1.
  int RowHeightUnits() const;
  int FontSizePoints() const;
  int LeftMarginMillimetres() const;
  int StartPageNumber() const;

  // Print A's dataset of the statement, open, with its calculated fields
  // (Tkamokumei, FlgX, kinA … or kin1 …) and filter; the balance sheet from
  // WTBL (direct method, built here) or the work chart.
  kura::TKuraQuery& OpenStatementRows();
  // The FlgG 500 row's 残高合計 of the personnel breakdown.
  std::optional<StatementYen> PersonnelTotal();
  // The row decisions of the current row of OpenStatementRows' dataset.
  TStatementLine CurrentLine();
  // Prints B and C: the accounts (Query5a or query1Ca) with the row filter.
  kura::TKuraQuery& OpenAccounts(TStatementsPrint print);
  // The detail query (Query5b or Query1Cb) on the accounts' current row.
  kura::TKuraQuery& MoveDetail(TStatementsPrint print);
  void CloseQueries();

 private:
  struct TQueries;

  TProgram& program_;
  TStatementsPrintOptions options_;
  TStatementsPrintControls controls_;
  TReserveTransfers reserve_;
  std::optional<TStatementsFont> font_;
  std::unique_ptr<TQueries> queries_;
  std::string detail_code_;
};

}  // namespace app
