#pragma once
// The fields of a dataset, in order; the list owns them.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/data/field.h"

namespace platform {

class TFields {
 public:
  explicit TFields(TDataSet* data_set) : data_set_(data_set) {}
  ~TFields();
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  int Count() const { return static_cast<int>(fields_.size()); }
  TField* operator[](int index) const { return fields_[index].get(); }
  int IndexOf(const TField* field) const;
  TField* FindField(std::string_view name) const;
  // "項目 '%s' が見つかりません" when no field has the name.
  TField* FieldByName(std::string_view name) const;
  TField* FieldByNumber(int field_no) const;
  // Appends the field; a name another field has fails.
  TField* Add(std::unique_ptr<TField> field);
  void Clear();

 private:
  TDataSet* data_set_;
  std::vector<std::unique_ptr<TField>> fields_;
};

}  // namespace platform
