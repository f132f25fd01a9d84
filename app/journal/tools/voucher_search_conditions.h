#pragma once
// Enter in the search tab's code fields: an account code of five
// characters is looked up in the department's work chart, any other text
// opens the account picker; a sub-account code opens the sub-account picker
// (limited to the account's sub-accounts when an account is given).

#include "platform/os/cp932.h"

class QWidget;

namespace app {

using platform::Cp932String;

class TProgram;

// What the field and its name label show afterwards, and whether the focus
// moves on to the next field.
struct TConditionCode {
  Cp932String code;
  Cp932String label;
  bool move_on = true;
};

TConditionCode AccountConditionEnter(TProgram& program, const Cp932String& typed, QWidget* owner);
TConditionCode SubAccountConditionEnter(TProgram& program, const Cp932String& account, const Cp932String& typed,
                                        QWidget* owner);

}  // namespace app
