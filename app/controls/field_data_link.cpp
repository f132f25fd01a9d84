/*
 * Keeps a control in step with one dataset field. A new field name, a layout change or an opening
 * or closing dataset looks the field up again and ends in Reset, which refreshes the control
 * through RecordChanged. The other way, SetModified marks an edit and UpdateData passes it to
 * OnUpdateData.
 */
#include "app/controls/field_data_link.h"

#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"

namespace app {

void TFieldDataLink::SetFieldName(const std::string& name) {
  if (name == field_name_) return;
  field_name_ = name;
  UpdateField();
}

bool TFieldDataLink::CanModify() const {
  platform::TDataSet* data_set = DataSet();
  return field_ != nullptr && !field_->ReadOnly() && field_->FieldKind() == platform::fkData &&
         data_set != nullptr && data_set->CanModify() && DataSource()->AutoEdit;
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(platform::TField* field) {
  if (field != nullptr && field != field_) return;
  if (OnDataChange) OnDataChange();
  // Cleared after the callback, so a SetModified caused by refreshing the control does not count
  // as an edit.
  modified_ = false;
}

void TFieldDataLink::UpdateData() {
  if (!modified_) return;
  // If the handler throws, the mark stays set and the value still counts as unwritten.
  if (field_ != nullptr && OnUpdateData) OnUpdateData();
  modified_ = false;
}

void TFieldDataLink::UpdateField() {
  field_ = nullptr;
  platform::TDataSet* data_set = DataSet();
  if (Active() && data_set != nullptr && !field_name_.empty()) field_ = data_set->FindField(field_name_);
  EditingChanged();
  Reset();
}

}  // namespace app
