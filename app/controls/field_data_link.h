#pragma once
// The link through which a data-aware control follows one field of a
// dataset: it finds the field by name when the dataset opens, tells the
// control when the record or that field changed, and asks the control to
// write its value back when the record is updated.

#include <functional>
#include <string>

#include "platform/data/data_link.h"

namespace platform {
class TField;
}

namespace app {

class TFieldDataLink : public platform::TDataLink {
 public:
  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(const std::string& name);
  // The field while the dataset is open and has one of that name.
  platform::TField* Field() const { return field_; }
  // True while the control holds a value not yet written to the field.
  bool Modified() const { return modified_; }
  // The control's text changed under the user's hands.
  void SetModified() { modified_ = true; }
  // The field's value comes back into the control; the change is dropped.
  void Reset() { RecordChanged(nullptr); }
  // True when the field exists and it, its dataset and the source allow a
  // change.
  bool CanModify() const;

  std::function<void()> OnDataChange;    // show the field's value
  std::function<void()> OnUpdateData;    // write the control's value
  std::function<void()> OnEditingChange;
  std::function<void()> OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(platform::TField* field) override;
  void UpdateData() override;

 private:
  void UpdateField();

  std::string field_name_;
  platform::TField* field_ = nullptr;
  bool modified_ = false;
};

}  // namespace app
