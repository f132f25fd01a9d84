#pragma once
// Field definitions: what a dataset's records hold (name, type, size, field
// number), from which default fields are made and tables are created.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/field_type.h"

namespace platform {

class TDataSet;
class TField;

class TFieldDef {
 public:
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  int Precision = 0;
  bool Required = false;
  int FieldNo = 0;
  bool InternalCalcField = false;

  // A field of the definition's type and size, not yet in a dataset; null
  // for types that have no field class.
  std::unique_ptr<TField> CreateField() const;
};

class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet* data_set) : data_set_(data_set) {}

  int Count() const { return static_cast<int>(defs_.size()); }
  TFieldDef& operator[](int index) { return defs_[index]; }
  const TFieldDef& operator[](int index) const { return defs_[index]; }
  // Adds a definition; its field number is its position + 1 unless given.
  TFieldDef& Add(std::string name, TFieldType type, int size = 0, bool required = false);
  TFieldDef* Find(std::string_view name);
  int IndexOf(std::string_view name) const;
  void Clear();
  // Asks the dataset for its definitions unless they are up to date.
  void Update();
  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }

 private:
  TDataSet* data_set_;
  std::vector<TFieldDef> defs_;
  bool updated_ = false;
};

// The field class for a type; null for types without one.
std::unique_ptr<TField> CreateFieldOfType(TFieldType type, int size);

}  // namespace platform
