#pragma once
// The tables of the program folder (database "HM"): the installation's
// settings `HeadM`, the screens' settings store `Regist`, and the register
// of fiscal-year folders `PathRec`, which is made from field definitions
// rather than by script.

#include <vector>

#include "app/tables/table_layout.h"
#include "platform/os/cp932.h"

namespace kura {
class TKuraTable;
}

namespace app {

// `HeadM` and `Regist` in script order (`Regist` as a new installation
// first makes it).
const std::vector<TTableLayout>& ProgramFolderLayouts();
// `PathRec`: `No` integer, `会計年度` text of 50, `データパス名` text of
// 100, primary index on `No`.
const TTableLayout& PathRecLayout();

// Creates `HeadM` and `Regist` when missing (`Regist` with texts of 50; the
// upgrade widens them at once). CP932.
const platform::Cp932String& MakeHeadMScript();

// Gives `table` the field and index definitions of `PathRecLayout`.
// The caller sets the table's name and database and creates it.
void DefinePathRec(kura::TKuraTable& table);

}  // namespace app
