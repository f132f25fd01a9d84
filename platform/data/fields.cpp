/*
 * Keeps a dataset's fields in order and finds them by linear search, the first match winning.
 * Lookups return null or -1 for a miss, except FieldByName, which raises an error.
 */
#include "platform/data/fields.h"

#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field_names.h"

namespace platform {

TFields::~TFields() { Clear(); }

int TFields::IndexOf(const TField* field) const {
  for (int i = 0; i < Count(); ++i)
    if (fields_[i].get() == field) return i;
  return -1;
}

TField* TFields::FindField(std::string_view name) const {
  for (const auto& field : fields_)
    if (SameName(field->FieldName(), name)) return field.get();
  return nullptr;
}

TField* TFields::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (!field) DatabaseError(FormatMessage(SFieldNotFound, {name}));
  return field;
}

TField* TFields::FieldByNumber(int field_no) const {
  for (const auto& field : fields_)
    if (field->FieldNo() == field_no) return field.get();
  return nullptr;
}

TField* TFields::Add(std::unique_ptr<TField> field) {
  // Checked before the list changes, so a rejected field is never appended.
  if (FindField(field->FieldName()))
    DatabaseError(FormatMessage(SDuplicateFieldName, {field->FieldName()}));
  field->data_set_ = data_set_;
  fields_.push_back(std::move(field));
  // Points at the field itself, so it stays valid while the list grows, until Clear.
  return fields_.back().get();
}

void TFields::Clear() { fields_.clear(); }

}  // namespace platform
