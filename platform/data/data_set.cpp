// Opening and closing, states, fields, events and data sources.
#include "platform/data/data_set.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/data/abort.h"
#include "platform/data/data_messages.h"
#include "platform/data/data_source.h"
#include "platform/data/field_names.h"
#include "platform/data/stream.h"

namespace platform {

TDataSet::TDataSet() : fields_(this), field_defs_(this) {}

TDataSet::~TDataSet() {
  // Walks a copy, because a source may take itself off data_sources_ while it is told.
  for (TDataSource* source : std::vector<TDataSource*>(data_sources_)) source->DataSetDestroyed();
}

void TDataSet::SetActive(bool active) {
  if (active == Active()) return;
  if (active) {
    DoBeforeOpen();
    // Decided before the cursor opens; fields created during the opening would otherwise count as
    // the program's own.
    default_fields_ = fields_.Count() == 0;
    // dsOpening still counts as inactive, so CheckInactive passes and CheckActive fails until the
    // first records are read.
    state_ = dsOpening;
    try {
      OpenCursor(false);
      SetBufferCount(1);
      UpdateBufferCount();
      ReadFromFirst();
    } catch (...) {
      state_ = dsInactive;
      const std::exception_ptr open_failure = std::current_exception();
      try {
        CloseCursor();
      } catch (...) {
        // The open's own failure is the one to report, not the close's.
        std::rethrow_exception(open_failure);
      }
      throw;
    }
    state_ = dsInactive;
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    DoBeforeClose();
    // The sources hear of the closing while the buffers and the cursor still exist.
    SetState(dsInactive);
    CloseCursor();
    DoAfterClose();
  }
}

// Has to run from the descendant's destructor: CloseCursor ends in InternalClose, which is pure
// virtual here and cannot be reached once the descendant's part is gone.
void TDataSet::CloseOnDestroy() {
  if (!Active()) return;
  SetState(dsInactive);
  CloseCursor();
}

// With info_query only the field definitions are read. Either way defs_internal_ is above zero
// meanwhile, so NotifyDefChanged does not call DefChanged.
void TDataSet::OpenCursor(bool info_query) {
  FillDefinitions([&] {
    if (info_query) InternalInitFieldDefs();
    else InternalOpen();
  });
}

// Frees the buffers first and calls InternalClose last, so the descendant gives them up while its
// cursor is still open.
void TDataSet::CloseCursor() {
  block_read_size_ = 0;
  FreeFieldBuffers();
  ClearBuffers();
  SetBufferCount(0);
  InternalClose();
}

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    FillDefinitions([&] { InternalInitFieldDefs(); });
    return;
  }
  OpenCursor(true);
  CloseCursor();
}

void TDataSet::InternalHandleException() { HandleApplicationException(); }

void TDataSet::SetState(TDataSetState state) {
  if (state == state_) return;
  state_ = state;
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

// Unlike SetState it raises no event and keeps modified_; the raised temp_depth_ also keeps
// DataEvent from reaching the sources. Each call needs a RestoreState with the state returned
// here, which TempState ensures even on an exception.
TDataSetState TDataSet::SetTempState(TDataSetState state) {
  TDataSetState saved = state_;
  state_ = state;
  ++temp_depth_;
  return saved;
}

void TDataSet::RestoreState(TDataSetState state) {
  state_ = state;
  --temp_depth_;
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(std::string(SDataSetClosed));
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(std::string(SDataSetOpen));
}

void TDataSet::CheckCanModify() {
  if (!GetCanModify()) DatabaseError(std::string(SDataSetReadOnly));
}

// ---- Fields ----

std::vector<TField*> TDataSet::GetFieldList(std::string_view names) const {
  std::vector<TField*> list;
  for (const std::string& name : SplitFieldNames(names)) list.push_back(FieldByName(name));
  return list;
}

TField* TDataSet::AddField(std::unique_ptr<TField> field) {
  CheckInactive();
  return fields_.Add(std::move(field));
}

void TDataSet::CreateFields() {
  for (int i = 0; i < field_defs_.Count(); ++i) {
    const TFieldDef& def = field_defs_[i];
    std::unique_ptr<TField> field = def.CreateField();
    if (!field) DatabaseError(FormatMessage(SUnsupportedFieldType, {def.Name}));
    fields_.Add(std::move(field));
  }
}

void TDataSet::BindFields(bool binding) {
  calc_fields_size_ = 0;
  for (int i = 0; i < fields_.Count(); ++i) {
    TField* field = fields_[i];
    if (!binding) {
      if (field->FieldKind() != fkData) field->SetOffset(0);
      continue;
    }
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
      // Checked here once, so CalculateLookupFields can use the lookup dataset and names without
      // asking.
      if (field->Lookup() && (!field->LookupDataSet || field->KeyFields.empty() ||
                              field->LookupKeyFields.empty() || field->LookupResultField.empty()))
        DatabaseError(FormatMessage(SLookupInfoError, {field->DisplayName()}));
      field->SetFieldNo(0);
      // Each field takes its size plus one has-value byte: sizes 4 and 8 give offsets 0 and 5 and
      // an area of 14 bytes.
      field->SetOffset(calc_fields_size_);
      calc_fields_size_ += field->DataSize() + 1;
    } else {
      const TFieldDef* def = field_defs_.Find(field->FieldName());
      if (!def) DatabaseError(FormatMessage(SFieldNotFound, {field->FieldName()}));
      field->SetFieldNo(def->FieldNo);
    }
  }
}

void TDataSet::DestroyFields() { fields_.Clear(); }

void TDataSet::FreeFieldBuffers() {
  for (int i = 0; i < fields_.Count(); ++i) fields_[i]->FreeBuffers();
}

// A null buffer asks only whether the field has a value; when it has none, the buffer is left
// untouched.
bool TDataSet::ReadCalcField(const std::uint8_t* area, const TField& field, void* buffer) {
  const std::uint8_t* slot = area + field.Offset();
  if (slot[0] == 0) return false;
  if (buffer) std::memcpy(buffer, slot + 1, field.DataSize());
  return true;
}

void TDataSet::WriteCalcField(std::uint8_t* area, const TField& field, const void* buffer) {
  std::uint8_t* slot = area + field.Offset();
  slot[0] = buffer ? 1 : 0;
  if (buffer) std::memcpy(slot + 1, buffer, field.DataSize());
  else std::memset(slot + 1, 0, field.DataSize());
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  (void)field;
  (void)mode;
  DatabaseError(std::string(SNotSupported));
}

int TDataSet::GetBlobFieldData(int field_no, TBytes& buffer) {
  TField* field = fields_.FieldByNumber(field_no);
  if (!field) DatabaseError(std::string(SFieldIndexError));
  std::unique_ptr<TStream> stream = CreateBlobStream(*field, bmRead);
  buffer = stream ? stream->ReadAll() : TBytes();
  return static_cast<int>(buffer.size());
}

TVariant TDataSet::GetStateFieldValue(TDataSetState state, TField& field) {
  TempState temp(*this, state, calc_buffer_);
  return field.Value();
}

void TDataSet::SetStateFieldValue(TDataSetState state, TField& field, const TVariant& value) {
  TempState temp(*this, state, calc_buffer_);
  field.SetValue(value);
}

int TDataSet::Translate(const char* source, char* dest, bool to_oem) {
  (void)to_oem;
  const std::size_t length = std::strlen(source);
  if (dest != source) std::memmove(dest, source, length + 1);
  return static_cast<int>(length);
}

// ---- Calculated fields ----

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (calc_fields_size_ == 0) return;
  TempState temp(*this, dsCalcFields, buffer);
  // The area may still hold another record's values, which would survive where the calculation
  // assigns nothing.
  ClearCalcFields(buffer);
  CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  (void)buffer;
  // Lookups come first, so an OnCalcFields handler can read their values.
  CalculateLookupFields();
  DoOnCalcFields();
}

// Works in field order, so a lookup whose key is another lookup field needs that one before it. A
// null key or a blank result leaves the field unassigned, and so empty after the clearing in
// GetCalcFields.
void TDataSet::CalculateLookupFields() {
  for (int i = 0; i < fields_.Count(); ++i) {
    TField* field = fields_[i];
    if (!field->Lookup()) continue;
    std::vector<TField*> keys = GetFieldList(field->KeyFields);
    TVariant::Array values;
    bool blank = false;
    for (TField* key : keys) {
      values.push_back(key->Value());
      blank = blank || values.back().IsNull();
    }
    if (blank || keys.empty()) continue;
    // One key goes as its plain value, several as an array: 7 for one field, 7 and 2 together for
    // two.
    TVariant key_values = values.size() == 1 ? values[0] : TVariant(values);
    TVariant result = field->LookupDataSet->Lookup(field->LookupKeyFields, key_values,
                                                   field->LookupResultField);
    if (!result.IsBlank()) field->SetValue(result);
  }
}

// ---- Notifications ----

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deFieldChange) {
    TField* field = reinterpret_cast<TField*>(info);
    if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) modified_ = true;
    if (state_ != dsSetKey) {
      // Only a data field starts a recalculation; a calculated field assigned during GetCalcFields
      // must not start another one from within.
      if (calc_fields_size_ != 0 && AutoCalcFields && field->FieldKind() == fkData)
        GetCalcFields(ActiveBuffer());
      field->Change();
    }
  }
  // Controls hear nothing while disabled, nor of the passing states in which
  // the dataset computes and searches.
  if (disable_count_ == 0 && temp_depth_ == 0) NotifyDataSources(event, info);
}

void TDataSet::NotifyDataSources(TDataEvent event, std::intptr_t info) {
  for (TDataSource* source : std::vector<TDataSource*>(data_sources_)) source->DataEvent(event, info);
}

void TDataSet::DisableControls() {
  // Only the outermost call records the state, the one EnableControls compares with in the end.
  if (disable_count_ == 0) disable_state_ = state_;
  ++disable_count_;
}

void TDataSet::EnableControls() {
  if (disable_count_ == 0) return;
  if (--disable_count_ > 0) return;
  // Browsing at the disable and editing now gives a state event followed by a data change. A
  // dataset closed at either end gets no data change.
  if (disable_state_ != state_) NotifyDataSources(deUpdateState, 0);
  if (disable_state_ != dsInactive && state_ != dsInactive) NotifyDataSources(deDataSetChange, 0);
}

void TDataSet::AddDataSource(TDataSource* source) {
  data_sources_.push_back(source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  data_sources_.erase(std::remove(data_sources_.begin(), data_sources_.end(), source),
                      data_sources_.end());
  // Comes after the erase, so the window is sized without the links of the source that left.
  UpdateBufferCount();
}

// Climbs from the source to its dataset and on to that dataset's own source until it meets this
// dataset or the chain ends. A null source or one without a dataset answers false.
bool TDataSet::IsLinkedTo(TDataSource* source) {
  while (source) {
    TDataSet* data_set = source->DataSet();
    if (!data_set) break;
    if (data_set == this) return true;
    source = data_set->GetDataSource();
  }
  return false;
}

}  // namespace platform
