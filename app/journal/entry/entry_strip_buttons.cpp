// The buttons of the strip above the voucher screen's tabs that open other
// screens: the tools window, the two prints and the slip settings. A new
// voucher typed and not written is offered to be written first, except
// before the journal book, which prints only what is written anyway.

#include "app/journal/entry/entry_screen_model.h"
#include "app/program/program.h"
#include "platform/ui/modal_screens.h"

namespace app {

void EntryScreenModel::Button7Click() {
  if (ConfirmUnsaved()) BitBtn6Click();
  // The tools may renumber, delete or replace the journal under the
  // screen's tables: none stays open across them.
  for (kura::TKuraQuery* query : {&voucher_list_query_, &reader_, &last_query_, &taken_query_})
    query->Close();
  insert_table_.Close();
  work_table_.Close();
  platform::ShowModalScreen("TInput_Work2", nullptr);
  // Everything is read afresh, as on a first showing, on a new voucher.
  SetEntryMode(1);
  state_.EntrySetupFlag = 1;
  program_.ChooseDepartment(state_.VoucherDept, state_.VoucherDeptName);
  FormShow(screen_height_);
}

void EntryScreenModel::Button5Click() {
  if (ConfirmUnsaved()) BitBtn6Click();
  PrintVouchers();
}

void EntryScreenModel::Button8Click() { PrintJournalBook(); }

void EntryScreenModel::Button9Click() {
  if (ConfirmUnsaved()) BitBtn6Click();
  // The slip settings take the number on screen (CurrentVoucherNo) into
  // both bounds of their range.
  platform::ShowModalScreen("Tcyosyosettei", nullptr);
  Changed();
}

bool EntryScreenModel::SlipButtonVisible() const {
  const std::string& code = program_.Settings().ProductCode.bytes();
  return code == "vesM7K2" || code == "vesM7K3";
}

}  // namespace app
