#pragma once
// The keys of the voucher screen's line grid without widgets: Enter walks a
// line (debit code, sub-account, amount, tax class, credit code, sub-account,
// amount, tax class, the two descriptions) looking accounts up, opening the
// pickers, the frequent-account lists and the learning box, proposing tax
// classes, copying the debit amount to the credit side and learning the
// accounts used; the arrows move between fields and lines; the tax-class
// names and the footer totals follow. The lines are the 20 of the screen's
// buffer; each handler answers where the focus goes.
//
// Every lookup, list and learning of a line works on the line's own codes,
// never on an account chosen on another line that the cursor left.

#include <optional>
#include <string>

#include "app/core/text_helpers.h"
#include "app/journal/entry/entry_screen_state.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

// The input fields of a line.
enum class TLineField { L1, L3, L5, L6, R1, R3, R5, R6, Teki1, Teki2 };
enum class TLineKey { Enter, Up, Down, Left, Right };

// Where the focus goes: a field of a line, or the day field above the grid.
struct TLineFocus {
  int Line = 0;
  TLineField Field = TLineField::L1;
  bool Day = false;
  friend bool operator==(const TLineFocus&, const TLineFocus&) = default;
};

// The screen names the grid opens.
inline constexpr char kLearningBoxScreen[] = "Ttekiyou";
inline constexpr char kBudgetPopupScreen[] = "TInput_Work3";

// A whole-yen total as the footer shows it ("%17.0n": thousands separators,
// right-aligned in 17 characters).
std::string FormatTotal(Yen total);

// An amount's text after a key typed in an amount field: "/" appends "000",
// a decimal point is dropped; nothing for any other key.
std::optional<Cp932String> AmountAfterKey(const Cp932String& text, char key);

class LineKeys {
 public:
  // `owner` owns the pickers and lists the grid opens.
  LineKeys(TProgram& program, TEntryScreenState& state, QWidget* owner = nullptr);
  ~LineKeys();
  LineKeys(const LineKeys&) = delete;
  LineKeys& operator=(const LineKeys&) = delete;

  TDenpyou3& Line(int index) { return state_.VoucherBuffer[index]; }

  // A new voucher or a load puts the grid's table at its beginning.
  void Reset() { at_beginning_ = true; }

  // ---- Handlers under the grid's names; each answers the focus (none:
  // the key stays with the field). ----
  std::optional<TLineFocus> L1KeyDown(int line, TLineKey key);
  std::optional<TLineFocus> L3KeyDown(int line, TLineKey key);
  std::optional<TLineFocus> L5KeyDown(int line, TLineKey key);
  std::optional<TLineFocus> L6KeyDown(int line, TLineKey key);
  std::optional<TLineFocus> R1KeyDown(int line, TLineKey key);
  std::optional<TLineFocus> R3KeyDown(int line, TLineKey key);
  std::optional<TLineFocus> R5KeyDown(int line, TLineKey key);
  std::optional<TLineFocus> R6KeyDown(int line, TLineKey key);
  // `ctrl_alone`: Ctrl and no other modifier is held.
  std::optional<TLineFocus> teki1KeyDown(int line, TLineKey key, bool ctrl_alone = false);
  std::optional<TLineFocus> teki2KeyDown(int line, TLineKey key, bool ctrl_alone = false);
  // Any field's key in one call.
  std::optional<TLineFocus> KeyDown(int line, TLineField field, TLineKey key, bool ctrl_alone = false);
  // A character typed in the debit code: "*" copies the line above (none
  // for any other character, which the field takes).
  std::optional<TLineFocus> L1KeyPress(int line, char key);
  // A character typed in an amount: true when the key was used up here.
  bool L5KeyPress(int line, char key);
  bool R5KeyPress(int line, char key);
  void L1Enter(int line);
  void R1Enter(int line);
  void L1Exit(int line);
  void R1Exit(int line);
  void L2DblClick(int line);
  void R2DblClick(int line);
  // The grid itself swallows Enter.
  static bool DBCtrlGrid1KeyDown(TLineKey key) { return key == TLineKey::Enter; }

  // ---- TInput3.ShowTaxClassNames / ShowTotals. ----
  void ShowTaxClassNames(int line);
  void ShowTotals();
  const std::string& DebitTotalText() const { return debit_total_; }   // Lkei
  const std::string& CreditTotalText() const { return credit_total_; }  // Rkei
  // The name beside a class field while its line is the current one (L7, R7).
  Cp932String TaxClassNameOf(const Cp932String& class_text) const;

  const Cp932String& EnteredCode() const { return entered_code_; }
  const Cp932String& PickedCode() const { return picked_code_; }

 private:
  struct TFoundAccount {
    Cp932String FlgA, FlgB, FlgD, FlgF, FlgH, Name;
    // A heading or total line (FlgA other than 0; empty reads as 0).
    bool Total() const { return WholeNumberText(TrimSpaces(FlgA)).value_or(0) != 0; }
  };
  std::optional<TFoundAccount> FindAccount(const Cp932String& code);
  // Whether `code` is an account of the chart that takes voucher lines.
  bool PostingAccount(const Cp932String& code);
  Cp932String SubAccountName(const Cp932String& code, const Cp932String& sub);
  bool TaxClassStored(const Cp932String& class_text);
  // Enter in a code field; `credit` the credit side.
  TLineFocus CodeEnter(int line, bool credit);
  Cp932String ChooseAccount(const Cp932String& typed, bool credit, const Cp932String& debit_code);
  TLineFocus SubEnter(int line, bool credit);
  std::optional<TLineFocus> AmountEnter(int line, bool credit);
  void OpenBudgetPopup(int line, bool credit);
  void LearnDebit(const Cp932String& code);
  void LearnPair(const Cp932String& debit, const Cp932String& credit);
  std::optional<TLineFocus> Arrow(int line, TLineField field, TLineKey key, bool ctrl_alone);
  TLineFocus Below(int line, TLineField field);
  TLineFocus Above(int line, TLineField field);

  TProgram& program_;
  TEntryScreenState& state_;
  QWidget* owner_;
  kura::TKuraQuery accounts_;      // the work folder's kamoku
  kura::TKuraQuery sub_accounts_;  // the work folder's hojokamoku
  kura::TKuraQuery tax_classes_;   // the data folder's syohizei
  kura::TKuraQuery lists_;         // WKTBL0 / WKTBL1
  Cp932String entered_code_;
  Cp932String picked_code_;
  bool at_beginning_ = true;
  std::string debit_total_, credit_total_;
};

}  // namespace app
