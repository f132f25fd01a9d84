/*
 * Lets the opening balances of one account's sub-accounts in one department be typed and stored
 * row by row. FormActivate opens and ranges the table first; until then GridTyped and GridEnter
 * leave it alone. Each accepted amount is posted at once, so FormClose has only an edit begun
 * elsewhere on the view left to store.
 */
#include "app/masters/carry_forward/sub_account_opening_model.h"

#include <optional>

#include "app/masters/typed_amount.h"
#include "app/tables/table_access.h"
#include "platform/data/abort.h"
#include "platform/data/field.h"

namespace app {

SubAccountOpeningModel::SubAccountOpeningModel(const TCarryForwardRequest& request)
    : request_(request), source_(&view_) {
  // Sub-accounts are made on the chart screen, never here.
  view_.BeforeInsert = [](platform::TDataSet&) { platform::Abort(); };
}

SubAccountOpeningModel::~SubAccountOpeningModel() {
  try {
    FormClose();
  } catch (...) {
    // Closing on the way out: nothing left to report to.
  }
}

void SubAccountOpeningModel::FormActivate() {
  if (view_.Active()) return;
  PointTable(view_, "AAA", "Mhojokamoku");
  view_.SetIndexFieldNames("B_ID;kamoku_CD;hojo_CD");
  view_.Open();
  const std::vector<platform::TVariant> key = {platform::TVariant(request_.Dept),
                                               platform::TVariant(request_.AccountCode)};
  // The key fills two of the three index fields, so each hojo_CD of that department and account
  // stays in range.
  view_.SetRange(key, key);
  view_.First();
}

bool SubAccountOpeningModel::GridTyped(const std::string& utf8) {
  if (!view_.Active() || view_.IsEmpty()) return true;
  const std::optional<TGridAmount> amount = ReadTypedAmount(utf8);
  // Refused before Edit, so a bad text leaves no half-open edit on the row.
  if (!amount) return false;
  view_.Edit();
  WriteTypedAmount(*view_.FieldByName(Cp932Name("期首繰越")), *amount);
  view_.Post();
  return true;
}

void SubAccountOpeningModel::GridEnter() {
  if (!view_.Active() || view_.IsEmpty()) return;
  PostPendingEdit(view_);
  view_.Next();
}

void SubAccountOpeningModel::FormClose() {
  PostPendingEdit(view_);
  view_.Close();
}

}  // namespace app
