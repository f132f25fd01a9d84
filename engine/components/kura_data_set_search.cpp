// The dataset's filters, searches, key buffers, ranges and index switch.
#include <algorithm>
#include <cstring>

#include "engine/components/component_messages.h"
#include "engine/foundation/first_error.h"
#include "engine/components/kura_data_set.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/filter_literal.h"
#include "engine/foundation/engine_error.h"
#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field_names.h"

namespace kura {

using platform::TField;
using platform::TVariant;
using platform::TRecordBuffer;

namespace {

// A field name as the filter language reads it whatever it holds.
std::string QuotedFilterName(std::string_view name) {
  // A quote inside the name is doubled and the whole is wrapped in quotes, so a"b becomes "a""b"
  // and cannot end the name early in the filter text.
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// LocateRecord applies the case option, partial matching and the empty-text-as-null rule to these
// types alone.
bool IsTextFieldType(platform::TFieldType type) {
  return type == platform::ftString || type == platform::ftFixedChar ||
         type == platform::ftWideString;
}

// The key values as a list: one value, or the elements of an array.
std::vector<TVariant> KeyValueList(const TVariant& values) {
  // A single value becomes a list of one, so LocateRecord can compare the number of values with
  // the number of fields in the same way for both forms.
  if (values.IsArray()) return values.AsArray();
  return {values};
}

// Holds a temporary state, with the filter record it reads, for a scope.
class TFilterStateScope {
 public:
  // Built after the temporary state is set: the restore runs in the destructor, so it also happens
  // when a field access or a handler raises.
  TFilterStateScope(platform::TDataSetState saved, std::function<void()> restore)
      : saved_(saved), restore_(std::move(restore)) {}
  ~TFilterStateScope() { restore_(); }
  TFilterStateScope(const TFilterStateScope&) = delete;
  TFilterStateScope& operator=(const TFilterStateScope&) = delete;
  platform::TDataSetState Saved() const { return saved_; }

 private:
  platform::TDataSetState saved_;
  std::function<void()> restore_;
};

}  // namespace

// ---- Filters ----

bool TKuraDataSet::FilterRecordCallback(void* data, TDataCursor& cursor,
                                        const std::uint8_t* record, std::uint32_t record_number) {
  (void)cursor;
  (void)record_number;
  // The pointer is the dataset AddCallbackFilter registered along with this function.
  auto* self = static_cast<TKuraDataSet*>(data);
  if (!self->OnFilterRecord()) return true;
  // The previous buffer is put back rather than cleared, so a callback that runs inside another
  // filter state leaves that state's record in place.
  std::uint8_t* saved_buffer = self->filter_buffer_;
  const platform::TDataSetState saved = self->SetTempState(platform::dsFilter);
  // Fields read their values from this record while the state is dsFilter. The cast only fits the
  // member's type, which LocateRecord also uses for a buffer it writes.
  self->filter_buffer_ = const_cast<std::uint8_t*>(record);
  TFilterStateScope scope(saved, [self, saved, saved_buffer] {
    self->filter_buffer_ = saved_buffer;
    self->RestoreState(saved);
  });
  // A handler that assigns nothing keeps the record.
  bool accept = true;
  self->OnFilterRecord()(*self, accept);
  return accept;
}

// Puts the new filter in before the old one goes. Empty text leaves `added` null, so the old
// filter is dropped and none follows. The new filter is not activated here; the setters do that
// when Filtered() holds. Note the reversed sense of foNoPartialCompare: options of 0 give partial
// matching on and case insensitivity off.
void TKuraDataSet::ReplaceExpressionFilter(const platform::Cp932String& text, unsigned options) {
  TFilter* added = nullptr;
  if (!text.empty()) {
    const std::string source = text.bytes();
    // A text that does not compile raises here, leaving the old filter.
    cursor_->AddFilter({.Text = source.c_str()}, added,
                       {.PartialMatch = (options & platform::foNoPartialCompare) == 0,
                        .CaseInsensitive = (options & platform::foCaseInsensitive) != 0,
                        .CostChecks = true,
                        .EstimateCounts = true});
  }
  if (expression_filter_) cursor_->DropFilter(expression_filter_);
  expression_filter_ = added;
}

// Reads the handler from OnFilterRecord(), so a new handler must be stored before this is called.
// Without a handler the old filter is only dropped.
void TKuraDataSet::AddCallbackFilter() {
  TFilter* added = nullptr;
  if (OnFilterRecord())
    cursor_->AddFilter({.Callback = &TKuraDataSet::FilterRecordCallback, .CallbackData = this},
                       added,
                       {.PartialMatch = true,
                        .CostChecks = true,
                        .EstimateCounts = true,
                        .AfterOtherFilters = true});
  if (callback_filter_) cursor_->DropFilter(callback_filter_);
  callback_filter_ = added;
}

// Either filter may be absent and is then skipped. Switching off goes in the reverse order of
// switching on.
void TKuraDataSet::ActivateFilters(bool active) {
  if (active) {
    if (expression_filter_) cursor_->ActivateFilter(expression_filter_);
    if (callback_filter_) cursor_->ActivateFilter(callback_filter_);
  } else {
    if (callback_filter_) cursor_->DeactivateFilter(callback_filter_);
    if (expression_filter_) cursor_->DeactivateFilter(expression_filter_);
  }
}

// On a closed dataset only the text is stored. On an open one the engine filter is replaced first,
// and the base class gets the text afterwards.
void TKuraDataSet::SetFilterText(const platform::Cp932String& text) {
  if (Active()) {
    CheckBrowseMode();
    // Compared with the stored text, which is still the old one because the base setter runs last.
    if (text != Filter()) {
      ReplaceExpressionFilter(text, FilterOptions());
      if (Filtered()) {
        CursorPosChanged();
        // A lookup cursor obtained under the old filter must not serve a later search, so a
        // derived dataset is told to let it go.
        ReleaseLookupCursor();
        if (expression_filter_) cursor_->ActivateFilter(expression_filter_);
      }
    }
  }
  // Reached only when the new text compiled, so a refused text leaves both the property and the
  // engine filter as they were.
  platform::TDataSet::SetFilterText(text);
  // With filtering on, the dataset goes to the first record even when the text was unchanged.
  if (Active() && Filtered()) First();
}

void TKuraDataSet::SetFilterOptions(unsigned options) {
  if (Active()) {
    CheckBrowseMode();
    if (options != FilterOptions()) {
      // The text stays and is compiled again under the new options. They are passed in because
      // FilterOptions() still returns the old ones here.
      ReplaceExpressionFilter(Filter(), options);
      if (Filtered()) {
        CursorPosChanged();
        ReleaseLookupCursor();
        if (expression_filter_) cursor_->ActivateFilter(expression_filter_);
      }
    }
  }
  platform::TDataSet::SetFilterOptions(options);
  if (Active() && Filtered()) First();
}

void TKuraDataSet::SetOnFilterRecord(platform::TFilterRecordEvent event) {
  if (Active()) {
    CheckBrowseMode();
    // Stored before the filter is rebuilt, the other way round from the text and options setters,
    // because AddCallbackFilter and the callback read the handler from the dataset. The event is
    // not compared with the old one, so each assignment on an open dataset rebuilds the filter.
    platform::TDataSet::SetOnFilterRecord(std::move(event));
    AddCallbackFilter();
    if (Filtered()) {
      CursorPosChanged();
      ReleaseLookupCursor();
      if (callback_filter_) cursor_->ActivateFilter(callback_filter_);
      First();
    }
    // The event has been moved from by now and must not reach the assignment below.
    return;
  }
  platform::TDataSet::SetOnFilterRecord(std::move(event));
}

void TKuraDataSet::SetFiltered(bool filtered) {
  if (Active()) {
    CheckBrowseMode();
    if (filtered != Filtered()) {
      ReleaseLookupCursor();
      CursorPosChanged();
      // Runs before the flag is stored, so if activation raises, Filtered() keeps its old value.
      ActivateFilters(filtered);
      platform::TDataSet::SetFiltered(filtered);
      First();
    }
    return;
  }
  platform::TDataSet::SetFiltered(filtered);
}

// Steps to a record that passes the filters, even while Filtered() is false: the filters are then
// switched on for this one step and off again afterwards. The before-scroll event fires in any
// case, the after-scroll event only when a record is found.
bool TKuraDataSet::FindRecord(bool restart, bool go_forward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  // Puts the cursor on the current record, from which a search without `restart` goes on.
  // CursorPosChanged then tells the dataset that the cursor is about to leave that record.
  UpdateCursorPos();
  CursorPosChanged();
  const bool for_search_only = !Filtered();
  if (for_search_only) ActivateFilters(true);
  std::uint16_t code = 0;
  try {
    // The record is read into the temporary buffer, so the dataset's visible records stay as they
    // are until Resync.
    TRecordBuffer buffer = TempBuffer();
    if (go_forward) {
      if (restart) cursor_->SetToBegin();
      code = cursor_->GetNextRecord(buffer);
    } else {
      if (restart) cursor_->SetToEnd();
      code = cursor_->GetPriorRecord(buffer);
    }
  } catch (...) {
    // The search's own failure is the one to report.
    if (for_search_only) DropFailure([&] { ActivateFilters(false); });
    throw;
  }
  if (for_search_only) ActivateFilters(false);
  // A code other than 0 counts as not found and is not raised.
  if (code == 0) {
    Resync(platform::rmExact | platform::rmCenter);
    SetFound(true);
    DoAfterScroll();
  }
  return Found();
}

// ---- Locate and Lookup ----

std::string TKuraDataSet::FieldLiteral(const TField& field, const std::uint8_t* record) {
  // Turns the value a field has in `record` into filter text by way of an expression token of the
  // same engine type. LocateRecord uses it so that the literal holds the value as the engine
  // stores it.
  const auto n = static_cast<std::uint16_t>(field.FieldNo());
  const TFieldDescriptor desc = cursor_->GetFieldDescByNumber(n);
  TExpToken value;
  value.DataType = desc.FieldType;
  value.SubType = desc.SubType;
  // Room for at least 8 bytes plus one: a physical size of 4 gives 9, a size of 20 gives 21.
  value.SetValueSize(std::max<std::uint32_t>(desc.PhysicalSize, 8) + 1);
  bool is_null = true;
  cursor_->GetField(n, record, is_null, value.Value.data());
  value.IsNull = is_null ? 1 : 0;
  return FilterLiteral(value);
}

// Searches by one of three routes: the dataset's own cursor if its index fits, else a lookup
// cursor, else a temporary expression filter. When found, the record is left in TempBuffer(),
// where Lookup reads it. `sync_cursor` matters only on the lookup cursor route, since the other
// two move the dataset's own cursor.
bool TKuraDataSet::LocateRecord(std::string_view key_fields, const TVariant& key_values,
                                unsigned options, bool sync_cursor) {
  CheckBrowseMode();
  CursorPosChanged();
  const std::vector<TField*> fields = GetFieldList(key_fields);
  std::vector<TVariant> values = KeyValueList(key_values);
  if (values.size() != fields.size())
    platform::DatabaseError(std::string(platform::SFieldIndexError));
  const bool case_insensitive = (options & platform::loCaseInsensitive) != 0;
  const bool partial = (options & platform::loPartialKey) != 0;
  TRecordBuffer buffer = TempBuffer();

  // The dataset's own cursor serves when its index covers the fields.
  TDataCursor* search = nullptr;
  // The fields must be the leading key fields in the index's order: for an index on A, B, C the
  // list A;B is covered, B;A is not. The count is tested first, which keeps the loop inside the
  // key fields. Case sensitivity has to agree only where a field holds text.
  bool covered = static_cast<int>(fields.size()) <= key_field_count_;
  for (std::size_t i = 0; covered && i < fields.size(); ++i) {
    covered = fields[i]->FieldNo() == key_field_numbers_[i] &&
              (!IsTextFieldType(fields[i]->DataType()) ||
               index_case_insensitive_ == case_insensitive);
  }
  if (covered) {
    search = cursor_;
  } else {
    std::vector<std::string> names;
    for (TField* field : fields) names.push_back(field->FieldName());
    // May be nullptr, as it is from this class's own hook; the filter route then takes over.
    search = GetLookupCursor(names, case_insensitive);
  }

  // The values into the temporary buffer, in the engine's form.
  const std::uint8_t* key_record = nullptr;
  // Stays 0 unless the last field is to be matched by its first bytes.
  std::uint8_t partial_length = 0;
  {
    std::uint8_t* saved_buffer = filter_buffer_;
    const platform::TDataSetState saved = SetTempState(platform::dsFilter);
    // In dsFilter, SetValue writes through the fields into this buffer, which converts the values
    // to the stored form that FindKey and FieldLiteral read.
    filter_buffer_ = buffer;
    TFilterStateScope scope(saved, [this, saved, saved_buffer] {
      filter_buffer_ = saved_buffer;
      RestoreState(saved);
    });
    cursor_->ClearRecordBuffer(buffer);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      TVariant value = values[i];
      // The filter route adds its own wildcard, so one trailing star is taken off first: Smi*
      // becomes Smi.
      if (partial && !search && IsTextFieldType(fields[i]->DataType()) && !value.IsBlank()) {
        std::string text = value.AsString().bytes();
        if (!text.empty() && text.back() == '*') text.pop_back();
        value = TVariant(platform::Cp932String(text));
      }
      // Empty text is searched for as null.
      if (!value.IsBlank() && IsTextFieldType(fields[i]->DataType()) &&
          value.AsString().bytes().empty())
        value = TVariant::Null();
      fields[i]->SetValue(value);
      // Only the last field can be partial on an index, and only if it holds text. The length is
      // capped at 255 to fit its byte.
      if (partial && search && i + 1 == fields.size() && IsTextFieldType(fields[i]->DataType()) &&
          !value.IsBlank())
        partial_length = static_cast<std::uint8_t>(
            std::min<std::size_t>(value.AsString().bytes().size(), 255));
    }
    key_record = buffer;
  }

  bool found = false;
  if (search) {
    const auto count = static_cast<std::int32_t>(fields.size());
    // A partial search passes the whole fields and the partial length apart: for City;Name with
    // the name Smi, one whole field and 3 bytes.
    found = partial_length > 0
                ? search->FindKey(false, key_record, count - 1, false, partial_length, nullptr)
                : search->FindKey(false, key_record, count, false, 0, nullptr);
    if (found) {
      // Replaces the key values in the buffer with the found record, so `key_record` no longer
      // holds the key from here on.
      Check(search->GetCurRecord(buffer, false));
      if (search != cursor_ && sync_cursor) MoveToRecordOf(*search, buffer);
    }
    return found;
  }

  // No index serves: an expression filter on the dataset's own cursor, so
  // that only records inside its range and filters are found.
  std::string text;
  // Builds text such as "City" = 'Rome' AND "Name" IS NULL. The literals have to be made before
  // the search, which reads records into the same buffer the values stand in.
  for (TField* field : fields) {
    if (!text.empty()) text += " AND ";
    // For a partial search the closing quote is cut and put back behind a star: 'Smi' becomes
    // 'Smi*'.
    std::string literal = FieldLiteral(*field, key_record);
    // Compared over its own length: the filter's trailing wildcard.
    if (partial && literal != "NULL" && IsTextFieldType(field->DataType()))
      literal = literal.substr(0, literal.size() - 1) + "*'";
    text += QuotedFilterName(field->FieldName());
    // Null is asked for with IS NULL instead of being compared as a value.
    text += literal == "NULL" ? " IS NULL" : " = " + literal;
  }
  TFilter* filter = nullptr;
  cursor_->AddFilter({.Text = text.c_str()}, filter,
                     {.PartialMatch = partial,
                      .CaseInsensitive = case_insensitive,
                      .CostChecks = true,
                      .EstimateCounts = true});
  try {
    cursor_->ActivateFilter(filter);
    // Starts from the beginning, so the first match in the cursor's order is the one found,
    // wherever the dataset stood.
    cursor_->SetToBegin();
    found = cursor_->GetNextRecord(buffer) == 0;
  } catch (...) {
    // The search's own failure is the one to report.
    DropFailure([&] { cursor_->DropFilter(filter); });
    throw;
  }
  // The temporary filter goes whether or not a record was found; on success Locate resyncs from
  // the cursor's position.
  cursor_->DropFilter(filter);
  return found;
}

void TKuraDataSet::MoveToRecordOf(TDataCursor& other, const std::uint8_t* record) {
  // The engine moves a cursor to another's record only on the same index
  // or in record order; on another index the record is found by its key
  // and then among the records of equal key by its place in the file.
  if (cursor_->UsesRecordOrder() || cursor_->GetActiveIndexNumber() == other.GetActiveIndexNumber()) {
    Check(cursor_->SetToCursor(other));
    return;
  }
  // The physical record number names the same record on every index, so it tells apart records
  // whose keys are equal.
  const std::uint32_t target = other.GetPhysicalRecordNumber();
  std::vector<std::uint8_t> scratch(record_size_);
  cursor_->FindKey(false, record, key_field_count_, false, 0, nullptr);
  // If FindKey lands on record 7 and the target is 12 with the same key, the loop steps on until
  // the number is 12. Running out of records raises KURA_RECNOTFOUND instead of leaving the cursor
  // on a wrong record.
  while (cursor_->GetPhysicalRecordNumber() != target) {
    if (cursor_->GetNextRecord(scratch.data()) != 0) Check(KURA_RECNOTFOUND);
  }
}

bool TKuraDataSet::Locate(std::string_view key_fields, const TVariant& key_values,
                          unsigned options) {
  CheckBrowseMode();
  DoBeforeScroll();
  // The before-scroll event has fired by now even if nothing is found; the resync and the
  // after-scroll event follow only on success.
  const bool found = LocateRecord(key_fields, key_values, options, true);
  if (found) {
    Resync(platform::rmExact | platform::rmCenter);
    DoAfterScroll();
  }
  return found;
}

TVariant TKuraDataSet::Lookup(std::string_view key_fields, const TVariant& key_values,
                              std::string_view result_fields) {
  // Options of 0 make the search exact and case-sensitive. No resync follows, so the current
  // record on show stays, and the results come from the temporary buffer.
  if (!LocateRecord(key_fields, key_values, 0, false)) return TVariant::Null();
  return CalculatedValues(TempBuffer(), result_fields);
}

// ---- Key buffers and ranges ----

void TKuraDataSet::InitKeyBuffer(TKeyIndex kind) {
  // A key buffer is an 8-byte header and a record. Byte 0 tells whether the buffer is set, bytes 4
  // to 7 hold the number of key values. Clearing zeroes the header and has the cursor blank the
  // record; a buffer without a size yet is left alone.
  std::vector<std::uint8_t>& buffer = key_buffers_[kind];
  std::fill(buffer.begin(), buffer.end(), 0);
  if (cursor_ && !buffer.empty()) cursor_->ClearRecordBuffer(buffer.data() + kKeyHeaderSize);
}

void TKuraDataSet::EditKeyBuffer(TKeyIndex kind) {
  CheckBrowseMode();
  current_key_ = kind;
  // The copy PostKeyBuffer restores on cancel. There is one save buffer, so one key edit at a
  // time.
  key_buffers_[kiSave] = key_buffers_[kind];
  SetState(platform::dsSetKey);
  // Modified takes over the buffer's flag, so committing without a change keeps a set buffer set
  // and an unset one unset.
  SetModified(key_buffers_[kind][0] != 0);
  DataEvent(platform::deDataSetChange, 0);
}

void TKuraDataSet::PostKeyBuffer(bool commit) {
  // Sent while the state is still dsSetKey and before Modified() is read, so that a pending edit
  // handed in by a listener still goes into the key and counts.
  DataEvent(platform::deCheckBrowseMode, 0);
  if (commit) key_buffers_[current_key_][0] = Modified() ? 1 : 0;
  else key_buffers_[current_key_] = key_buffers_[kiSave];
  SetState(platform::dsBrowse);
  DataEvent(platform::deDataSetChange, 0);
}

void TKuraDataSet::FillKeyBuffer(TKeyIndex kind, const std::vector<TVariant>& values,
                                 bool modified) {
  const TKeyIndex saved_key = current_key_;
  const bool saved_modified = Modified();
  const platform::TDataSetState saved = SetTempState(platform::dsSetKey);
  // Restores the key buffer choice, the state and the modified flag, so filling a key leaves no
  // trace on an edit in progress.
  TFilterStateScope scope(saved, [this, saved, saved_key, saved_modified] {
    current_key_ = saved_key;
    RestoreState(saved);
    SetModified(saved_modified);
  });
  // Selects the buffer that field writes go to in dsSetKey, so it must be set before the values.
  current_key_ = kind;
  InitKeyBuffer(kind);
  SetModified(modified);
  // Values go to the key fields by position; one more value than there are key fields makes
  // GetIndexField raise.
  for (std::size_t i = 0; i < values.size(); ++i)
    GetIndexField(static_cast<int>(i))->SetValue(values[i]);
  std::uint8_t* header = KeyBuffer(kind);
  // The header is written last, once the field writes have had their effect on Modified(). Two
  // values give a count of 2 and a flag of 1; no values with `modified` false give 0 and 0, an
  // unset bound.
  const auto count = static_cast<std::int32_t>(values.size());
  std::memcpy(header + 4, &count, sizeof count);
  header[0] = Modified() ? 1 : 0;
}

void TKuraDataSet::SetKeyBuffer(TKeyIndex kind, const std::vector<TVariant>& values) {
  if (key_field_count_ == 0) platform::DatabaseError(std::string(SNoFieldIndexes));
  FillKeyBuffer(kind, values, false);
}

void TKuraDataSet::SetKeyFields(const std::vector<TField*>& master_fields) {
  std::vector<TVariant> values;
  for (TField* field : master_fields) values.push_back(field->Value());
  // Passing true marks the bound as set regardless of the values. With the end a copy of the
  // start, the range holds just the records whose leading key fields equal the master's values.
  FillKeyBuffer(kiRangeStart, values, true);
  key_buffers_[kiRangeEnd] = key_buffers_[kiRangeStart];
}

bool TKuraDataSet::RangeInForce() const {
  // One set bound is enough. Buffers without a size, as before they are laid out, count as no
  // range.
  return (!key_buffers_[kiCurRangeStart].empty() && key_buffers_[kiCurRangeStart][0] != 0) ||
         (!key_buffers_[kiCurRangeEnd].empty() && key_buffers_[kiCurRangeEnd][0] != 0);
}

bool TKuraDataSet::ApplyRange() {
  // The whole buffers are compared, flag and count included, so the same values with a different
  // count are a new range.
  if (key_buffers_[kiRangeStart] == key_buffers_[kiCurRangeStart] &&
      key_buffers_[kiRangeEnd] == key_buffers_[kiCurRangeEnd])
    return false;
  const std::uint8_t* start = KeyBuffer(kiRangeStart);
  const std::uint8_t* end = KeyBuffer(kiRangeEnd);
  std::int32_t start_count, end_count;
  std::memcpy(&start_count, start + 4, sizeof start_count);
  std::memcpy(&end_count, end + 4, sizeof end_count);
  // A bound whose flag is 0 goes to the engine as nullptr, which leaves that side open.
  cursor_->SetRange(false, start[0] != 0 ? start + kKeyHeaderSize : nullptr, start_count,
                    end[0] != 0 ? end + kKeyHeaderSize : nullptr, end_count);
  // Recorded only after SetRange has returned, so if it raises, these buffers still describe the
  // earlier range.
  key_buffers_[kiCurRangeStart] = key_buffers_[kiRangeStart];
  key_buffers_[kiCurRangeEnd] = key_buffers_[kiRangeEnd];
  CursorPosChanged();
  ReleaseLookupCursor();
  return true;
}

bool TKuraDataSet::CancelRange() {
  if (!RangeInForce()) return false;
  cursor_->ResetRange();
  // Only the buffers of the range in force are cleared. The requested start and end stay, so a
  // later ApplyRange sees a difference and can set the same range again.
  InitKeyBuffer(kiCurRangeStart);
  InitKeyBuffer(kiCurRangeEnd);
  CursorPosChanged();
  ReleaseLookupCursor();
  return true;
}

TField* TKuraDataSet::GetIndexField(int index) {
  if (index < 0 || index >= key_field_count_)
    platform::DatabaseError(std::string(SFieldIndexError));
  const int number = key_field_numbers_[index];
  // The dataset may lack a field object for a key field; the error then names it by its field
  // definition, or by its number if there is none.
  TField* field = Fields().FieldByNumber(number);
  if (!field) {
    std::string name = std::to_string(number);
    for (int i = 0; i < FieldDefs().Count(); ++i)
      if (FieldDefs()[i].FieldNo == number) name = FieldDefs()[i].Name;
    platform::DatabaseError(platform::FormatMessage(SIndexFieldMissing, {name}));
  }
  return field;
}

void TKuraDataSet::SwitchToIndex(const std::string& index_name) {
  try {
    // The range goes first, since its bounds are keys of the old index.
    CancelRange();
    UpdateCursorPos();
    // The cursor finds its record again by the key in the new index; it
    // leaves its old position first, whose page belongs to the old index.
    TRecordBuffer current = ActiveBuffer();
    // Only a real current record gives a key to return to; an empty dataset or a buffer not
    // flagged bfCurrent gives none.
    const bool on_record = current && !IsEmpty() &&
                           GetBookmarkFlag(current) == platform::bfCurrent;
    std::vector<std::uint8_t> record;
    // Copied because the values are needed after the cursor has left its position and changed
    // index.
    if (on_record) record.assign(current, current + record_size_);
    cursor_->ClearPosition();
    cursor_->SetIndexName(index_name);
    // Record order has no key to search by. The field count comes from the cursor because
    // key_field_count_ still describes the old index until ReadIndexInfo. A key that is not found
    // is not an error here.
    if (on_record && !cursor_->UsesRecordOrder())
      cursor_->FindKey(false, record.data(), cursor_->ActiveIndexInfo().KeyFieldCount, true, 0,
                       nullptr);
    // Bookmarks hold the index key, so their size changes with the index. The order matters: the
    // layout depends on the bookmark size, and the record buffers are rebuilt to the new layout.
    BookmarkSize = cursor_->GetKeyLength();
    ComputeLayout();
    RebuildBuffers();
    ReadIndexInfo();
    CursorPosChanged();
  } catch (...) {
    // The failure that stopped the switch is the one to report.
    DropFailure([&] { Close(); });
    throw;
  }
}

}  // namespace kura
