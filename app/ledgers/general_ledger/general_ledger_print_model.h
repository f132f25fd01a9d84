#pragma once
// The general ledger's print without its widgets: the options form
// Tmotocyou_P (the range mode, the range's start and end through the
// pickers, the page options), the rule that leaves ledgers out of a print,
// and the print job the ledger screen hands to the report. The screen's
// print handler (GeneralLedgerModel::Button7Click) builds the rows.

#include <string>

#include "app/journal/entry/heading_names.h"
#include "app/ledgers/general_ledger/general_ledger_rows.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

inline constexpr char kLedgerPrintCaption[] = "総勘定元帳の印刷";

// What the options form answers; it starts from these defaults each time.
struct TLedgerPrintRequest {
  // RadioGroup2: 0 the screen's ledger, 1 a range of accounts, 2 a range of
  // sub-accounts, 3 all accounts, 4 all sub-accounts.
  int Mode = 0;
  // Label1 / Label2 / Label5 (start) and Label3 / Label4 / Label7 (end): a
  // range's code (the sub-account code in mode 2), name and, in mode 2, the
  // account code.
  Cp932String Label1, Label2, Label5, Label3, Label4, Label7;
  int LinesOption = 0;   // RadioGroup3: 0 印刷する, 1 印刷しない (ledgers without lines)
  int PageNumbers = 0;   // RadioGroup1: 0 印刷する, 1 印刷しない
  bool Duplex = false;   // CheckBox1 両面印刷時科目改頁
  bool NoBreak = false;  // CheckBox2 科目改頁しないで印刷
};

// Whether a print of `mode` keeps a ledger: modes 1 and 3 (accounts) and 2
// and 4 (sub-accounts); mode 0 keeps everything.
bool LedgerPrintKeeps(int mode, int lines_option, const TLedgerSummary& ledger);

// What the report prints: the options, and in mode 0 the screen's title and
// code line (the other modes head each ledger from its opening row).
struct TLedgerPrintJob {
  TLedgerPrintRequest Options;
  Cp932String Title, CodeLine;
};

// "総勘定元帳　【" + the names joined by "/" + "】"; `sub_name` adds a fifth
// name (mode 0 always adds the screen's sub-account box, even empty).
Cp932String LedgerPrintTitle(const THeadingNames& names, const Cp932String* sub_name);

// The options form.
class LedgerPrintOptionsModel {
 public:
  LedgerPrintOptionsModel(TProgram& program, TLedgerPrintRequest& request);

  TLedgerPrintRequest& Request() { return request_; }
  // The form's height and which parts show for the mode.
  int Height() const { return height_; }
  bool Panel1Visible() const { return panel1_visible_; }
  bool RadioGroup3Visible() const { return radio_group3_visible_; }

  void RadioGroup2Click(int mode);
  // 印刷開始科目 / 印刷終了科目: the account picker (mode 1) or the sub-account
  // picker (mode 2) into the labels; other modes do nothing.
  void Button1Click(QWidget* owner = nullptr);
  void Button2Click(QWidget* owner = nullptr);

 private:
  void Pick(Cp932String& code, Cp932String& name, Cp932String& account, QWidget* owner);

  TProgram& program_;
  TLedgerPrintRequest& request_;
  int height_ = 215;
  bool panel1_visible_ = false;
  bool radio_group3_visible_ = false;
};

}  // namespace app
