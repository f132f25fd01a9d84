/*
 * Turns column definitions into field objects. TFieldDefs keeps the definitions in the order they
 * were added, and TFieldDef::CreateField builds a field from one of them, with CreateFieldOfType
 * choosing the class. A list that belongs to a dataset reports each Add to it and has the dataset
 * fill in the definitions on the first Update.
 */
#include "platform/data/field_defs.h"

#include "platform/data/binary_field.h"
#include "platform/data/blob_field.h"
#include "platform/data/boolean_field.h"
#include "platform/data/data_set.h"
#include "platform/data/date_time_field.h"
#include "platform/data/field_names.h"
#include "platform/data/numeric_field.h"
#include "platform/data/string_field.h"

namespace platform {

std::unique_ptr<TField> CreateFieldOfType(TFieldType type, int size) {
  switch (type) {
    case ftString: case ftFixedChar: return std::make_unique<TStringField>(size, type);
    case ftSmallint: case ftWord: case ftInteger: case ftAutoInc: case ftLargeint:
      return std::make_unique<TIntegerField>(type);
    case ftFloat: case ftCurrency: return std::make_unique<TFloatField>(type);
    case ftBCD: return std::make_unique<TBCDField>(size);
    case ftBoolean: return std::make_unique<TBooleanField>();
    // Date and time columns also get the common class, so a dynamic_cast of such a field to
    // TDateField or TTimeField gives null.
    case ftDate: case ftTime: case ftDateTime: return std::make_unique<TDateTimeField>(type);
    case ftBytes: case ftVarBytes: return std::make_unique<TBinaryField>(type, size);
    case ftMemo: case ftFmtMemo: case ftOraClob: return std::make_unique<TBlobField>(type);
    case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary:
    case ftOraBlob:
      return std::make_unique<TBlobField>(type);
    // A type without a field class gives null, which CreateField passes on; callers must test for
    // it.
    default: return nullptr;
  }
}

std::unique_ptr<TField> TFieldDef::CreateField() const {
  std::unique_ptr<TField> field = CreateFieldOfType(DataType, Size);
  if (!field) return nullptr;
  field->SetFieldName(Name);
  field->SetRequired(Required);
  field->SetFieldNo(FieldNo);
  if (InternalCalcField) field->SetFieldKind(fkInternalCalc);
  if (auto* bcd = dynamic_cast<TBCDField*>(field.get())) bcd->Precision = Precision;
  return field;
}

TFieldDef& TFieldDefs::Add(std::string name, TFieldType type, int size, bool required) {
  TFieldDef def;
  def.Name = std::move(name);
  def.DataType = type;
  def.Size = size;
  def.Required = required;
  // Numbers start at 1 because the count is taken before the push: the third definition gets 3.
  def.FieldNo = Count() + 1;
  defs_.push_back(std::move(def));
  if (data_set_) data_set_->NotifyDefChanged();
  // The reference points into the list, so it must not be used after Clear.
  return defs_.back();
}

TFieldDef* TFieldDefs::Find(std::string_view name) {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &defs_[i];
}

int TFieldDefs::IndexOf(std::string_view name) const {
  // With duplicate names the first definition wins.
  for (int i = 0; i < Count(); ++i)
    if (SameName(defs_[i].Name, name)) return i;
  return -1;
}

void TFieldDefs::Clear() { defs_.clear(); }

void TFieldDefs::Update() {
  // The flag is set only after the fill, so if that raises an error the next Update tries again.
  if (!updated_ && data_set_) data_set_->FillDefinitions([this] { data_set_->InitFieldDefs(); });
  updated_ = true;
}

}  // namespace platform
