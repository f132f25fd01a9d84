#pragma once
// The four pickers of accounts, fund lines and sub-accounts: `Tkamoku_SEL`
// (the selected department's work chart), `Tkamoku2_SEL` (the master fund
// chart), `Thojo_SEL` (one account's sub-accounts) and `Thojo_SEL2` (every
// sub-account). One model holds their rules: which rows may be chosen, the
// digits typed to jump to a code, the display selection of the account
// picker and the rows' colours. A caller opens a TPicker, positions its
// table, shows it and gets the row it stands on: code, name and flags.

#include <optional>
#include <string>

#include "app/masters/charts/chart_records.h"
#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

enum class TPickerKind { Accounts, FundLines, SubAccounts, AllSubAccounts };

// The screen name of each picker.
const char* PickerScreenName(TPickerKind kind);

// The row a picker stands on: code and name (`hojo_CD` and `補助科目名` for
// the sub-account pickers), and the flags FlgA to FlgJ the table carries
// (empty where it has none).
struct TPickedRow {
  platform::Cp932String code;
  platform::Cp932String name;
  TFlagsAJ flags{};
};

enum class TRowColour { Normal, Blue, Red };
enum class TPickerKey { Stay, Close };

// May a voucher line take this account (`Tkamoku_SEL`)? Flags FlgA to FlgJ
// of the row; `product_code` the program's.
bool AccountSelectable(const TFlagsAJ& flags, const platform::Cp932String& product_code);
// May this fund line be chosen (`Tkamoku2_SEL`)?
bool FundLineSelectable(TFlag FlgA, const platform::Cp932String& code);

// The display selection filter: totals always, posting accounts only when
// their display mark is 1.
inline constexpr char kSelectedAccountsFilter[] = "FlgA<>0 or FlgJ=1";
// The `Regist` row of the display selection.
inline constexpr int kDisplaySelectionRegistId = 2;

class PickerModel {
 public:
  // `table` is the picker's table (open or not).
  PickerModel(TProgram& program, TPickerKind kind, kura::TKuraTable& table);

  TPickerKind Kind() const { return kind_; }
  kura::TKuraTable& Table() { return table_; }

  // Activation: opens the table; the account picker takes the display
  // selection from `Regist` and applies it; the fund-line picker answers
  // the current line's `SNo` for its jump edit.
  void FormActivate();
  // A key typed in the grid ('\r' is Enter). Close: the caller closes the
  // picker on the row the table stands on.
  TPickerKey KeyPress(char key);
  // Close when the row may be chosen.
  TPickerKey DoubleClick();
  // The fund-line picker's "連番ジャンプ": Enter there moves to the nearest
  // line number.
  void JumpToLineNumber(const platform::Cp932String& text);

  bool CurrentSelectable();
  TRowColour CurrentColour();

  // 0 "すべて表示", 1 "選択した科目のみ" (account picker only).
  int DisplayIndex() const { return display_index_; }
  void ChooseDisplay(int index);
  // Closing: the account picker stores its display selection in `Regist`.
  void FormClose();

  TPickedRow Picked();
  // The digits typed and not yet consumed, of this picker's kind.
  const std::string& JumpBuffer() const;
  // The text the fund-line picker's jump edit shows on activation.
  const platform::Cp932String& LineNumberText() const { return line_number_text_; }

  // Empties every picker's jump buffer (tests start from none).
  static void ClearJumpBuffers();

 private:
  std::string& Buffer();
  void JumpTo(const std::string& text);
  void ApplyDisplay();
  TFlag Flag(const char* name);

  TProgram& program_;
  TPickerKind kind_;
  kura::TKuraTable& table_;
  int display_index_ = 0;
  platform::Cp932String line_number_text_;
};

// A picker as its callers use it: the table, positioned, then shown.
class TPicker {
 public:
  TPicker(TProgram& program, TPickerKind kind);
  ~TPicker();
  TPicker(const TPicker&) = delete;
  TPicker& operator=(const TPicker&) = delete;

  kura::TKuraTable& Table() { return table_; }
  PickerModel& Model() { return model_; }
  // Opens the table and stands on the first row at or after `code` (the
  // account picker), or limits it to the sub-accounts of account `code`
  // (`Thojo_SEL`).
  void Position(const platform::Cp932String& code);
  // Shows the picker modally; the row it stands on afterwards (a picker has
  // no answer of its own), none for an empty table.
  std::optional<TPickedRow> Show(QWidget* owner);

 private:
  kura::TKuraTable table_;
  PickerModel model_;
};

// The picker being shown (during TPicker::Show), for its screen; null
// otherwise.
TPicker* PickerInUse();

}  // namespace app
