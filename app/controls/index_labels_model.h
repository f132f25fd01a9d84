#pragma once
// TIndex: index-tab labels with account names on A4 sheets of 42 labels,
// for the chart of accounts (ChartChoice 0, from the general ledger) or the
// fund-statement chart (ChartChoice 1, from the fund ledger). The ticked
// boxes choose the account levels and classes; the statement is made only
// of the boxes' fixed fragments.

#include <optional>
#include <string>

#include "engine/components/kura_query.h"
#include "platform/data/data_set.h"
#include "platform/os/cp932.h"
#include "platform/ui/modal_result.h"

class QWidget;

namespace app {

using platform::Cp932String;

inline constexpr char kIndexScreen[] = "TIndex";

// The label sheets ("用紙規格").
enum class TIndexSheet { KpcT691bR, LbpT691bR };

// Prints the label rows (`科目名` of each) on a sheet; the program's print
// previews them.
class TIndexLabelPrinter {
 public:
  virtual ~TIndexLabelPrinter() = default;
  virtual void PrintLabels(platform::TDataSet& rows, TIndexSheet sheet) = 0;
};

class TIndexModel {
 public:
  TIndexModel();
  ~TIndexModel();
  TIndexModel(const TIndexModel&) = delete;
  TIndexModel& operator=(const TIndexModel&) = delete;

  // 0 the chart of accounts, 1 the fund-statement chart.
  int ChartChoice = 0;

  // Account levels.
  bool LargeAccounts = false;    // 大科目(FlgA=3)
  bool MiddleAccounts = false;   // 中科目(FlgA=2)
  bool SubtotalAccounts = false; // 小科目の計科目(FlgA=1)
  bool InputAccounts = true;     // 入力科目(FlgA=0)
  // Account classes; the fund ledger hides and unticks the first two.
  bool AssetAccounts = true;      // 資産科目
  bool LiabilityAccounts = true;  // 負債科目
  bool ReceiptAccounts = true;    // 収入科目
  bool PaymentAccounts = true;    // 支出科目
  // "使用科目のみ" (true) or "全ての科目".
  bool UsedAccountsOnly = true;
  // "フォント数": must hold an integer; nothing else reads it.
  Cp932String FontCount = Cp932String("8");
  TIndexSheet Sheet = TIndexSheet::KpcT691bR;

  // The statement for the boxes as they stand; none when no level or no
  // class is ticked.
  std::optional<std::string> Statement() const;

  // 実行: checks the font box and the boxes (refusing with a message before
  // any statement runs), runs the statement, takes the blanks out of the
  // names and prints the rows. True when the labels were printed.
  bool Button2Click(TIndexLabelPrinter& printer);

  // The query on the work folder ("WWW") the labels are read through.
  kura::TKuraQuery& Query1() { return query1_; }

 private:
  kura::TKuraQuery query1_;
};

// Opens TIndex by name for the chart `chart_choice` (the fund ledger's 1
// also hides and unticks the asset and liability boxes) and answers the
// screen's modal result.
platform::TModalResult ShowIndexLabels(int chart_choice, QWidget* owner);
// The chart the screen showing now was opened for (0 when opened otherwise).
int IndexChartRequested();

// The messages of the refusals.
Cp932String NoLevelChosenMessage();
Cp932String NoClassChosenMessage();

}  // namespace app
