#pragma once
// The account picker of the voucher entry (Tkamoku_SEL) as the frequent-
// account lists use it: its table of the work folder's accounts ("WWW"
// `kamoku`, by code), positioned on a code before the picker is shown; the
// account it stands on afterwards is the one chosen. How the picker itself
// ends (Enter, double-click, closing) is the picker's own.

#include <utility>

#include "engine/components/kura_table.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

using platform::Cp932String;

// The picker's screen name.
inline constexpr char kAccountPickerScreen[] = "Tkamoku_SEL";

struct TPickedAccount {
  Cp932String Code;
  Cp932String Name;
};

class TAccountPicker {
 public:
  // The table on the data module's session and work database.
  TAccountPicker();
  ~TAccountPicker();
  TAccountPicker(const TAccountPicker&) = delete;
  TAccountPicker& operator=(const TAccountPicker&) = delete;

  kura::TKuraTable& Table1() { return table1_; }

  // Opens the table when closed and stands on the first account whose code
  // is `code` or greater (the last one when none is).
  void Position(const Cp932String& code);
  // Shows the picker modally, owned by `owner`, and answers the code and
  // name of the account it stands on when it closes (empty for an empty
  // chart).
  TPickedAccount Show(QWidget* owner);

 private:
  kura::TKuraTable table1_;
};

// The picker whose screen is showing (during TAccountPicker::Show), for the
// screen to show its table; null at any other time.
TAccountPicker* AccountPickerInUse();

}  // namespace app
