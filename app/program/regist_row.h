#pragma once
// One row of the program folder's settings store `Regist` (key `ID`), as
// the screens keep their options there: the row is made when missing, the
// caller sets its fields, and it is posted (or cancelled when a field
// refuses its value). The store is left open or closed as it was found.

#include <functional>

#include "platform/os/cp932.h"

namespace kura {
class TKuraTable;
}
namespace platform {
class TField;
}

namespace app {

class TDM;

void WriteRegistRow(TDM& dm, int id, const std::function<void(kura::TKuraTable& row)>& fill);

// A text field of such a row: `text`, or no value when it is empty.
void SetTextOrClear(platform::TField& field, const platform::Cp932String& text);

}  // namespace app
