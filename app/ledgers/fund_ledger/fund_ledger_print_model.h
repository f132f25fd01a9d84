#pragma once
// The fund ledger's print without its widgets: the options form
// Tmotocyou2_P (the shown line, a range of lines or all lines, the range's
// start and end through the fund-line picker, the page options), the rule
// that leaves lines out of a range or all print, and the print job the
// screen hands to the report. FundLedgerModel::Button7Click builds the rows.

#include <optional>

#include "app/journal/entry/heading_names.h"
#include "app/ledgers/fund_ledger/fund_ledger_rows.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

inline constexpr char kFundLedgerPrintCaption[] = "資金収支元帳の印刷";

// What the options form answers; it starts from these defaults each time.
struct TFundLedgerPrintRequest {
  // RadioGroup2: 0 the line shown, 1 a range of lines, 2 all lines.
  int Mode = 0;
  // Label1 / Label2 (start) and Label3 / Label4 (end): line number and name.
  Cp932String Label1, Label2, Label3, Label4;
  int LinesOption = 0;   // RadioGroup3: 0 印刷する, 1 印刷しない (lines without movements)
  int PageNumbers = 0;   // RadioGroup1: 0 印刷する, 1 印刷しない
  bool Duplex = false;   // CheckBox1 両面印刷時科目改頁
  bool NoBreak = false;  // CheckBox2 科目改頁しないで印刷
};

// Whether a range or all print keeps a line's ledger: never a heading or
// total line (`FlgA` not 0); a line without movements (fewer than 4 rows)
// only with 印刷する and a closing balance other than 0.
bool FundLedgerPrintKeeps(int lines_option, const TFundLedgerSummary& line);

// What the report prints: the options, and for the shown line its title
// and code line (range and all prints head each line from its opening row).
struct TFundLedgerPrintJob {
  TFundLedgerPrintRequest Options;
  Cp932String Title, CodeLine;
  // The amounts that found no fund line, printed after the ledger (empty:
  // none).
  Cp932String Unrouted;
};

// "資金収支元帳　【" + the four names joined by "/" + "】".
Cp932String FundLedgerPrintTitle(const THeadingNames& names);
// "科目コード　" + the line number.
Cp932String FundLedgerPrintCodeLine(const Cp932String& line_no);

// The options form.
class FundLedgerPrintOptionsModel {
 public:
  FundLedgerPrintOptionsModel(TProgram& program, TFundLedgerPrintRequest& request);

  TFundLedgerPrintRequest& Request() { return request_; }
  bool Panel1Visible() const { return request_.Mode == 1; }
  bool RadioGroup3Visible() const { return request_.Mode != 0; }

  void RadioGroup2Click(int mode);
  // 印刷開始科目 / 印刷終了科目: the fund-line picker into the labels, only
  // while a range is chosen.
  void Button1Click(QWidget* owner = nullptr);
  void Button2Click(QWidget* owner = nullptr);

 private:
  void Pick(Cp932String& line_no, Cp932String& name, QWidget* owner);

  TProgram& program_;
  TFundLedgerPrintRequest& request_;
};

}  // namespace app
