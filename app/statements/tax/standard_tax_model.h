#pragma once
// `Tsyohizei_fm`, the standard method's result screen: the base items read
// from the account totals of the tax totals screen, the ratios, the tax by
// the chosen deduction method, the two account lists and the two entry
// lists.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/statements/tax/standard_tax_computation.h"
#include "app/statements/tax/tax_request.h"
#include "platform/os/cp932.h"

class QWidget;

namespace platform {
class TDataSource;
}

namespace app {

class TProgram;
using platform::Cp932String;

enum class TRatioTint { Silver, Yellow };

class StandardTaxModel {
 public:
  static constexpr int kOpeningTab = 2;

  StandardTaxModel(TProgram& program, const TStandardTaxRequest& request);
  ~StandardTaxModel();
  StandardTaxModel(const StandardTaxModel&) = delete;
  StandardTaxModel& operator=(const StandardTaxModel&) = delete;

  // ---- State on show. ----
  int RadioGroup1 = 0;        // 0 一括比例配分方式A, 1 個別対応方式B
  int PageControl1 = kOpeningTab;
  bool Panel2Visible = false;  // the Excel button
  bool Panel3Visible = false;  // method B's lines
  bool Panel4Visible = true;   // method A's lines
  TRatioTint E1Color = TRatioTint::Silver, E4Color = TRatioTint::Silver, E7Color = TRatioTint::Silver;
  // The display fields by name (aa0 … E23), decimal texts with separators.
  std::map<std::string, Cp932String> Fields;
  // Label11 … Label14, the formula hints of method A.
  std::map<std::string, Cp932String> Hints;
  // Per rate segment when the period spans a rate change; empty otherwise.
  std::vector<Cp932String> SegmentLines;

  const TStandardTaxResult& Result() const { return result_; }

  // Opens the lists and computes.
  void FormShow();
  void FormClose();
  void Calc();
  void RadioGroup1Click(int index);
  void PageControl1Change(int tab);
  // The grid the Excel button exports on the current tab; empty on tab 2.
  std::string ExcelGrid() const;
  // Prints the current tab through `Print`.
  void Button2Click();
  void Label17DblClick();

  // The print of a tab, with its title; set by the view.
  std::function<void(int tab, const Cp932String& title)> Print;
  static Cp932String PrintTitle(int tab);

  // The datasets behind the grids: Query1 (account lists), Sum, Sum2,
  // Query2 (entry list 1), Query3 (entry list 2).
  platform::TDataSource& Source(const std::string& name);

  // Captions of the tax lines of the method shown: ① … ⑤ with, under B,
  // the sub-lines; and ⑥ … ⑧.
  static std::vector<std::pair<std::string, Cp932String>> LineCaptions(int method);

  const TStandardTaxRequest& Request() const { return request_; }

 private:
  struct TDataSets;

  TProgram& program_;
  const TStandardTaxRequest& request_;
  std::unique_ptr<TDataSets> data_;
  TStandardTaxResult result_;
};

// The decimal text of a display field: separators, up to four decimals.
Cp932String TaxFieldText(double value);

}  // namespace app
