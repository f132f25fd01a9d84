#pragma once
// The opening balance sheet's print dialog `TkurikoshiPForm` without its
// widgets: the two options, the row height, font size and left margin, and
// "印　刷　Ａ", which fills `WTBL9` for the selected department and hands
// the layout's settings to the printer. Nothing is kept between prints.

#include "app/masters/carry_forward/opening_sheet_lines.h"
#include "platform/os/cp932.h"

class QWidget;

namespace platform {
class TDataSet;
}

namespace app {

class TProgram;
using platform::Cp932String;

// What the layout takes from the dialog.
struct TOpeningSheetJob {
  int RowHeightMm = 5;
  int FontSize = 9;
  int LeftMarginMm = 20;
};

// Shows the sheet over the open `WTBL9` (the report preview in the
// program, a recorder in the tests).
class TOpeningSheetPrinter {
 public:
  virtual ~TOpeningSheetPrinter() = default;
  virtual void PrintSheet(platform::TDataSet& lines, const TOpeningSheetJob& job) = 0;
};

class OpeningSheetModel {
 public:
  OpeningSheetModel(TProgram& program, TOpeningSheetPrinter& printer);

  TSheetOptions Options;
  Cp932String RowHeight{"5"};    // "行間隔"
  Cp932String FontSize{"9"};     // "フォントサイズ"
  Cp932String LeftMargin{"20"};  // "左余白"
  bool PrintEnabled() const { return print_enabled_; }

  // "印　刷　Ａ". A row height or font size that is not a whole number
  // stops with a message before anything is built.
  void Button1Click();

  QWidget* Owner = nullptr;

 private:
  TProgram& program_;
  TOpeningSheetPrinter& printer_;
  bool print_enabled_ = true;
};

}  // namespace app
