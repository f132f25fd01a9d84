/*
 * Wraps the caller's `fill` in two nested handlers: the inner one drops the half-written row, the
 * outer one restores the table's closed state, and both rethrow.
 */
#include "app/program/regist_row.h"

#include "app/program/data_module.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

void WriteRegistRow(TDM& dm, int id, const std::function<void(kura::TKuraTable& row)>& fill) {
  kura::TKuraTable& regist = *dm.RegTB;
  const bool was_open = regist.Active();
  if (!was_open) regist.Open();
  try {
    if (regist.FindKey({platform::TVariant(id)})) {
      regist.Edit();
    } else {
      regist.Append();
      regist.FieldByName("ID")->SetAsInteger(id);
    }
    try {
      fill(regist);
      regist.Post();
    } catch (...) {
      // Cancelling comes first because a table that was already open stays open, and would
      // otherwise be left in edit or insert state.
      regist.Cancel();
      throw;
    }
  } catch (...) {
    if (!was_open) regist.Close();
    throw;
  }
  if (!was_open) regist.Close();
}

void SetTextOrClear(platform::TField& field, const platform::Cp932String& text) {
  if (text.empty())
    field.Clear();
  else
    field.SetAsString(text);
}

}  // namespace app
