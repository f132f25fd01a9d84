/*
 * Ties a text host to one dataset field through a data link, whose two callbacks carry the field's
 * text to the host and the host's text back. The focus flag decides which form of the field
 * DataChange shows.
 */
#include "app/controls/db_edit_behaviour.h"

#include "platform/data/field.h"
#include "platform/os/beep.h"

namespace app {

DBEditBehaviour::DBEditBehaviour(TextHost& host) : host_(host) {
  link_.OnDataChange = [this] { DataChange(); };
  link_.OnUpdateData = [this] { UpdateData(); };
}

int DBEditBehaviour::MaxBytes() const {
  const platform::TField* field = link_.Field();
  return field != nullptr && field->DataType() == platform::ftString ? field->Size() : 0;
}

bool DBEditBehaviour::BeginEdit() {
  if (ReadOnly) return false;
  // An edit without a field passes this check, so it can be typed into freely.
  if (link_.Field() != nullptr && !link_.CanModify()) {
    platform::MessageBeep();
    return false;
  }
  link_.Edit();
  return true;
}

void DBEditBehaviour::FocusIn() {
  // The focus coming back after a failed update keeps the user's text.
  if (focused_) return;
  focused_ = true;
  link_.Reset();
}

void DBEditBehaviour::FocusOut() {
  if (!focused_) return;
  // Runs while focused_ is still set: if it throws, the flag stays and FocusIn returns early.
  link_.UpdateRecord();
  focused_ = false;
  link_.Reset();
}

void DBEditBehaviour::DataChange() {
  const platform::TField* field = link_.Field();
  if (field == nullptr) {
    // Unbound, or the dataset closed: no stale value stays on show.
    if (link_.DataSource() != nullptr) host_.SetHostText({});
    return;
  }
  host_.SetHostText(focused_ && link_.CanModify() ? field->Text() : field->DisplayText());
}

void DBEditBehaviour::UpdateData() {
  if (platform::TField* field = link_.Field()) field->SetText(host_.HostText());
}

}  // namespace app
