/*
 * Presents an engine table as a dataset: it opens the cursor, chooses the index, searches, limits
 * rows to a range, follows a master dataset, and creates, changes or removes the stored table. An
 * open table works on cursor_, while work on a closed one goes through a short-lived cursor from
 * MakeCursor. Searches and ranges first put their values into key buffers, then move or limit the
 * cursor, and then bring the dataset's rows back in line with it. The index definitions are a
 * cached copy of what the engine holds; changes to the name or the structure mark them stale, and
 * UpdateIndexDefs rebuilds them on the next request. Renaming, repairing and other work on the
 * stored files needs the table closed, whereas searches and ranges need it open.
 */
#include "engine/components/kura_table.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/components/component_messages.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_session.h"
#include "engine/storage/session/data_directory.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "platform/data/data_messages.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"
#include "platform/data/field_names.h"
#include "platform/os/cp932.h"

namespace kura {

using platform::TField;
using platform::TVariant;

namespace {

// The name and ";"-separated key fields of an engine index descriptor.
platform::TIndexDef IndexDefOfDescriptor(const TIndexDescriptor& desc, bool primary,
                                         TDataCursor& cursor) {
  platform::TIndexDef def;
  def.Name = desc.Name;
  if (primary) def.Options |= platform::ixPrimary;
  if (desc.Descending != 0) def.Options |= platform::ixDescending;
  if (desc.CaseInsensitive != 0) def.Options |= platform::ixCaseInsensitive;
  if (desc.Unique != 0) def.Options |= platform::ixUnique;
  for (int i = 0; i < desc.KeyFieldCount && i < kMaxIndexKeyFields; ++i) {
    // Field numbers start at 1, so 0 names no field. Numbers 2, 0 and 5 in a table of four fields
    // yield just the name of field 2.
    if (desc.FieldNumbers[i] == 0 || desc.FieldNumbers[i] > cursor.GetCursorFieldCount())
      continue;
    if (!def.Fields.empty()) def.Fields += ";";
    def.Fields += cursor.GetFieldDescByNumber(desc.FieldNumbers[i]).Name;
  }
  return def;
}

}  // namespace

// Turns a zero-based position into the engine's field number, so the first definition becomes
// field 1. What Size means depends on the type: a length for strings and bytes, the decimals for
// ftBCD, and unused for the other types.
TFieldDescriptor FieldDescriptorOfDef(const platform::TFieldDef& def, int position) {
  using namespace platform;
  TFieldDescriptor desc;
  desc.FieldNumber = static_cast<std::uint16_t>(position + 1);
  desc.Name = Cp932Cut(def.Name, kFieldNameLength);
  desc.FieldType = EngineTypeOfFieldType(def.DataType);
  switch (def.DataType) {
    case ftCurrency: desc.SubType = 21; break;
    case ftAutoInc: desc.SubType = 29; break;
    case ftMemo: desc.SubType = 22; break;
    case ftGraphic: desc.SubType = 26; break;
    case ftFmtMemo: desc.SubType = 24; break;
    case ftTypedBinary: desc.SubType = 28; break;
    case ftFixedChar: desc.SubType = 31; break;
    case ftWideString: desc.SubType = 32; break;
    default: desc.SubType = 0; break;
  }
  switch (def.DataType) {
    case ftString: case ftFixedChar: case ftBytes: case ftVarBytes:
      // The descriptor holds the size in one byte. Clamping stores 300 as 255, where a plain cast
      // would wrap it to 44.
      desc.Size = static_cast<std::uint8_t>(std::clamp(def.Size, 0, 255));
      break;
    case ftBCD:
      desc.Decimals = static_cast<std::uint8_t>(std::clamp(def.Size, 0, 255));
      break;
    default:
      break;
  }
  desc.Required = def.Required ? 1 : 0;
  return desc;
}

// Translates key field names into field numbers through field_defs, so those definitions must be
// filled beforehand. A name that is not found raises an error; names beyond kMaxIndexKeyFields are
// left out.
TIndexDescriptor IndexDescriptorOfDef(const platform::TIndexDef& def,
                                      platform::TFieldDefs& field_defs) {
  TIndexDescriptor desc;
  desc.Name = platform::Cp932Cut(def.Name, 30);
  if ((def.Options & platform::ixDescending) != 0) {
    desc.Descending = 1;
    // The direction is stored for the index as a whole and also per key field, and the two are set
    // together.
    desc.FieldDescending.fill(1);
  }
  desc.CaseInsensitive = (def.Options & platform::ixCaseInsensitive) != 0 ? 1 : 0;
  desc.Unique = (def.Options & platform::ixUnique) != 0 ? 1 : 0;
  const std::vector<std::string> names = platform::SplitFieldNames(def.Fields);
  for (const std::string& name : names) {
    if (desc.KeyFieldCount >= kMaxIndexKeyFields) break;
    const int index = field_defs.IndexOf(name);
    if (index < 0) platform::DatabaseError(platform::FormatMessage(platform::SFieldNotFound, {name}));
    desc.FieldNumbers[desc.KeyFieldCount++] = static_cast<std::uint16_t>(field_defs[index].FieldNo);
  }
  return desc;
}

// ---- Life and properties ----

TKuraTable::TKuraTable(platform::TComponent* owner) : TKuraDBDataSet(owner) {
  master_link_.OnMasterChange = [this] { MasterChanged(); };
  master_link_.OnMasterDisable = [this] { MasterDisabled(); };
}

TKuraTable::~TKuraTable() {
  // Closing must happen in this destructor: once the base class destructor runs, virtual calls no
  // longer reach DestroyHandle here, which frees the lookup cursor and a table created at design
  // time.
  CloseOnDestroy();
  // Unlinked after closing, so that a resulting MasterDisabled call finds the table inactive and
  // returns.
  master_link_.SetDataSource(nullptr);
}

std::string TKuraTable::EngineVersion() const { return std::string(kComponentEngineVersion); }

void TKuraTable::SetExclusive(bool value) {
  CheckInactive();
  exclusive_ = value;
}

void TKuraTable::SetReadOnly(bool value) {
  CheckInactive();
  read_only_ = value;
}

// Accepts a path as well as a bare name. "C:/data/books" becomes "C:\data\books", then the
// database name is set to "C:\data\" and the table name to "books". An in-memory table keeps the
// whole text as its name.
void TKuraTable::SetTableName(const std::string& name) {
  std::string value = name;
  std::replace(value.begin(), value.end(), '/', '\\');
  if ((ComponentState() & platform::csLoading) != 0) {
    // While loading, the name is stored as it comes, without the check for a closed table and
    // without splitting off a path.
    table_name_ = value;
    return;
  }
  if (value == table_name_) return;
  CheckInactive();
  const std::size_t separator = value.find_last_of("\\:");
  if (separator != std::string::npos && !in_memory_) {
    SetDatabaseName(value.substr(0, separator + 1));
    value = value.substr(separator + 1);
  }
  table_name_ = value;
  // Both sets of definitions described the former table and must be read again before use.
  index_defs_.SetUpdated(false);
  FieldDefs().SetUpdated(false);
  DataEvent(platform::dePropertyChange, 0);
}

void TKuraTable::SetIndexName(const std::string& name) {
  // Index name and index field names share index_text_, and by_field_names_ tells how to read it,
  // so setting one replaces the other. On a closed table the choice waits until CreateHandle.
  index_text_ = name;
  by_field_names_ = false;
  if (Active()) IndexChanged();
}

void TKuraTable::SetIndexFieldNames(const std::string& names) {
  index_text_ = names;
  // An empty field list falls back to reading the text as a name, and an empty name selects the
  // primary index.
  by_field_names_ = !names.empty();
  if (Active()) IndexChanged();
}

// Gives the name to hand to the cursor. For a field list it looks for a fitting index in the
// definitions; the primary index is returned as an empty string, which is how cursors are told to
// use it.
std::string TKuraTable::ResolveIndexName() {
  if (!by_field_names_) return index_text_;
  index_defs_.Update();
  platform::TIndexDef& def = index_defs_.FindIndexForFields(index_text_);
  return (def.Options & platform::ixPrimary) != 0 ? std::string() : def.Name;
}

void TKuraTable::IndexChanged() {
  CheckBrowseMode();
  const std::string name = ResolveIndexName();
  SwitchToIndex(name);
  // The master's range is applied after the switch so that it lies on the new index; Resync then
  // reloads the rows in the new order.
  CheckMasterRange();
  Resync(platform::rmCenter);
}

void TKuraTable::DataEvent(platform::TDataEvent event, std::intptr_t info) {
  if (event == platform::dePropertyChange) index_defs_.SetUpdated(false);
  TKuraDBDataSet::DataEvent(event, info);
}

bool TKuraTable::GetCanModify() { return TKuraDBDataSet::GetCanModify() && !read_only_; }

// ---- Cursors ----

std::unique_ptr<TDataCursor> TKuraTable::MakeCursor(TCursorUse use) {
  // The caller owns the cursor returned. With Open false it is set up but not opened, as creating,
  // deleting, renaming, optimizing and repairing need it.
  if (table_name_.empty()) platform::DatabaseError(std::string(SNoTableName));
  auto cursor = std::make_unique<TDataCursor>(DirectoryHandle());
  cursor->SetTableName(platform::Cp932Cut(table_name_, 255));
  cursor->SetExclusive(use.Exclusive);
  cursor->SetReadOnly(read_only_);
  cursor->SetInMemory(in_memory_);
  TKuraSession* session = DBSession();
  // The session pointer is captured by value, so the session has to outlive the cursor. Without a
  // session the answer is false and no password is asked for.
  cursor->SetPasswordEvent([session](TDataCursor&) { return session && session->DoPassword(); });
  if (use.Open) cursor->Open();
  return cursor;
}

TDataCursor* TKuraTable::CreateHandle() {
  if (table_name_.empty()) platform::DatabaseError(std::string(SNoTableName));
  if ((ComponentState() & platform::csDesigning) != 0 && in_memory_) {
    // A form designer shows an in-memory table from its definitions.
    if (FieldDefs().Count() == 0) throw std::runtime_error(std::string(SMemoryTableDesign));
    if (!Exists()) {
      CreateTable();
      // Remembered so that DestroyHandle deletes just a table made here, not one that already
      // existed.
      created_at_design_ = true;
    }
  }
  index_defs_.SetUpdated(false);
  std::unique_ptr<TDataCursor> cursor = MakeCursor({.Open = true, .Exclusive = exclusive_});
  // The property takes over what the opened cursor reports, so GetCanModify follows the cursor and
  // not the earlier request.
  read_only_ = cursor->ReadOnly();
  if (!index_text_.empty()) {
    // The index is resolved on the cursor about to become the table's.
    TDataCursor* previous = cursor_;
    cursor_ = cursor.get();
    try {
      const std::string name = ResolveIndexName();
      cursor_ = previous;
      cursor->SetIndexName(name);
    } catch (...) {
      cursor_ = previous;
      throw;
    }
  }
  // Ownership passes to the caller; until this point an exception still frees the cursor.
  return cursor.release();
}

void TKuraTable::DestroyHandle() {
  // The lookup cursor is a clone of the main one and goes first. The table made at design time
  // goes last, because deleting it asks for exclusive use.
  ReleaseLookupCursor();
  TKuraDBDataSet::DestroyHandle();
  if (created_at_design_) {
    // Cleared before the deletion, so a failure there does not lead to a second attempt on the
    // next close.
    created_at_design_ = false;
    MakeCursor({.Open = false, .Exclusive = true})->DeleteTable();
  }
}

void TKuraTable::ReleaseLookupCursor() {
  if (lookup_cursor_) {
    lookup_cursor_->Close();
    lookup_cursor_.reset();
  }
  lookup_fields_.clear();
}

// Returns a second cursor ordered by an index that starts with the wanted fields, or null if there
// is none, so callers need another way to search. The table keeps ownership, and the pointer is
// valid until the next call with other fields or until the table closes.
TDataCursor* TKuraTable::GetLookupCursor(const std::vector<std::string>& key_fields,
                                         bool case_insensitive) {
  // The former cursor is reused when the field names, their order and the case rule are the same,
  // which saves cloning for repeated lookups.
  if (lookup_cursor_ && lookup_case_insensitive_ == case_insensitive &&
      lookup_fields_.size() == key_fields.size() &&
      std::equal(key_fields.begin(), key_fields.end(), lookup_fields_.begin(),
                 [](const std::string& a, const std::string& b) { return platform::SameName(a, b); }))
    return lookup_cursor_.get();
  ReleaseLookupCursor();
  if (RangeInForce()) return nullptr;
  index_defs_.Update();
  std::string wanted;
  // Case rules matter just for text keys; for a key made of numbers the first pass accepts an
  // index with either setting.
  bool has_text = false;
  for (const std::string& name : key_fields) {
    if (!wanted.empty()) wanted += ";";
    wanted += name;
    if (TField* field = FindField(name))
      has_text = has_text || field->DataType() == platform::ftString ||
                 field->DataType() == platform::ftFixedChar;
  }
  const platform::TIndexDef* chosen = nullptr;
  // The first pass wants an index on exactly these fields. Descending and expression indexes are
  // passed over in both passes.
  for (int i = 0; i < index_defs_.Count() && !chosen; ++i) {
    const platform::TIndexDef& def = index_defs_[i];
    if ((def.Options & (platform::ixDescending | platform::ixExpression)) != 0) continue;
    const bool ci = (def.Options & platform::ixCaseInsensitive) != 0;
    if (platform::SameName(def.Fields, wanted) && (!has_text || ci == case_insensitive))
      chosen = &def;
  }
  for (int i = 0; i < index_defs_.Count() && !chosen; ++i) {
    const platform::TIndexDef& def = index_defs_[i];
    if ((def.Options & (platform::ixDescending | platform::ixExpression)) != 0) continue;
    // The second pass takes an index that begins with the wanted fields. For "Code" the index
    // "Code;Name" fits, since the character at position 4 is ";", while "CodeB" does not. The size
    // test comes first and keeps that position inside the string.
    if (def.Fields.size() > wanted.size() &&
        platform::SameName(std::string_view(def.Fields).substr(0, wanted.size()), wanted) &&
        def.Fields[wanted.size()] == ';')
      chosen = &def;
  }
  if (!chosen) return nullptr;
  // Searching on a clone leaves the position of the table's own cursor alone.
  lookup_cursor_ = cursor_->Clone();
  lookup_cursor_->SetIndexName((chosen->Options & platform::ixPrimary) != 0 ? std::string()
                                                                              : chosen->Name);
  lookup_fields_ = key_fields;
  lookup_case_insensitive_ = case_insensitive;
  return lookup_cursor_.get();
}

void TKuraTable::InternalRefresh() {
  TKuraDBDataSet::InternalRefresh();
  // The clone is a cursor of its own and has to be refreshed separately.
  if (lookup_cursor_) lookup_cursor_->Refresh();
}

// ---- Definitions ----

void TKuraTable::InitFieldDefs() {
  // An open table is described from its own handle. A closed one is opened for a moment, which is
  // why a table name is needed below.
  if (Handle()) {
    TKuraDBDataSet::InitFieldDefs();
    return;
  }
  if (table_name_.empty()) platform::DatabaseError(std::string(SNoTableName));
  // Declared before the cursor, so it is released after the cursor has been destroyed.
  TDBFlagGuard hold(*this, 4);
  std::unique_ptr<TDataCursor> cursor = MakeCursor({.Open = true});
  FillFieldDefs(*cursor);
  cursor->Close();
}

void TKuraTable::UpdateIndexDefs() {
  if (index_defs_.Updated()) return;
  TDBFlagGuard hold(*this, 5);
  FieldDefs().Update();
  std::unique_ptr<TDataCursor> temporary;
  TDataCursor* cursor = Handle();
  if (!cursor) {
    temporary = MakeCursor({.Open = true});
    cursor = temporary.get();
  }
  index_defs_.Clear();
  // Index 0 is the primary index and is read just when the table has one. The loop below counts
  // from 1 up to and including GetIndexCount, so a count of 2 reads indexes 1 and 2.
  if (!cursor->HasNoPrimaryIndex()) {
    platform::TIndexDef def = IndexDefOfDescriptor(cursor->GetIndexDesc(0), true, *cursor);
    index_defs_.Add(def.Name, def.Fields, def.Options);
  }
  for (int n = 1; n <= cursor->GetIndexCount(); ++n) {
    platform::TIndexDef def =
        IndexDefOfDescriptor(cursor->GetIndexDesc(static_cast<std::uint8_t>(n)), false, *cursor);
    index_defs_.Add(def.Name, def.Fields, def.Options);
  }
  if (temporary) temporary->Close();
  // Set as the last step, so an error on the way leaves the definitions stale and the next call
  // builds them anew.
  index_defs_.SetUpdated(true);
}

// ---- Searches and ranges ----

bool TKuraTable::FindKey(const std::vector<TVariant>& values) {
  CheckBrowseMode();
  SetKeyBuffer(kiLookup, values);
  return GotoKey();
}

void TKuraTable::FindNearest(const std::vector<TVariant>& values) {
  CheckBrowseMode();
  SetKeyBuffer(kiLookup, values);
  GotoNearest();
}

bool TKuraTable::GotoKey() {
  CheckBrowseMode();
  DoBeforeScroll();
  CursorPosChanged();
  std::int32_t count;
  // The key buffer holds a 32-bit count four bytes from its start. Copying it with memcpy makes no
  // demand on the alignment of the buffer.
  std::memcpy(&count, KeyBuffer(kiLookup) + 4, sizeof count);
  const bool found = cursor_->FindKey(false, KeyRecord(kiLookup), count, false, 0, nullptr);
  // A miss skips Resync and DoAfterScroll, so the rows already loaded stay as they are.
  if (found) {
    Resync(platform::rmExact | platform::rmCenter);
    DoAfterScroll();
  }
  return found;
}

void TKuraTable::GotoNearest() {
  CheckBrowseMode();
  CursorPosChanged();
  std::int32_t count;
  std::memcpy(&count, KeyBuffer(kiLookup) + 4, sizeof count);
  // The result is not needed: with the nearest flag set, the cursor is placed near the key even
  // without a match. For the same reason Resync is called without rmExact.
  cursor_->FindKey(false, KeyRecord(kiLookup), count, true, 0, nullptr);
  Resync(platform::rmCenter);
  DoAfterScroll();
}

void TKuraTable::SetRange(const std::vector<TVariant>& start, const std::vector<TVariant>& end) {
  CheckBrowseMode();
  // Both ends are filled before the range is applied, so the base call works with the new pair.
  // First runs only if it reports true.
  SetKeyBuffer(kiRangeStart, start);
  SetKeyBuffer(kiRangeEnd, end);
  if (TKuraDBDataSet::ApplyRange()) First();
}

void TKuraTable::ApplyRange() {
  CheckBrowseMode();
  if (TKuraDBDataSet::ApplyRange()) First();
}

void TKuraTable::CancelRange() {
  CheckBrowseMode();
  // The cursor is first put on the dataset's current row, so Resync can reload around that row
  // once the limits are gone.
  UpdateCursorPos();
  if (TKuraDBDataSet::CancelRange()) Resync(0);
}

void TKuraTable::GotoCurrent(TKuraTable& other) {
  if (!platform::SameName(DatabaseName(), other.DatabaseName()) ||
      !platform::SameName(table_name_, other.table_name_))
    platform::DatabaseError(std::string(SIncompatibleTables));
  CheckBrowseMode();
  other.CheckBrowseMode();
  // The other table's cursor may stand away from its current row because rows are buffered. It is
  // aligned first, as SetToCursor copies the cursor's place.
  other.UpdateCursorPos();
  CursorPosChanged();
  Check(cursor_->SetToCursor(*other.Handle()));
  DoBeforeScroll();
  Resync(platform::rmExact | platform::rmCenter);
  DoAfterScroll();
}

// ---- Master and detail ----

void TKuraTable::SetMasterSource(platform::TDataSource* source) {
  // Tested before linking, so a refused source leaves the former link untouched. A null source
  // ends the link.
  if (source && IsLinkedTo(source)) platform::DatabaseError(std::string(SCircularDataLink));
  master_link_.SetDataSource(source);
}

void TKuraTable::SetMasterFields(const std::string& names) { master_link_.SetFieldNames(names); }

void TKuraTable::CheckMasterRange() {
  // Unlike MasterChanged this does not call First, because it runs during opening or an index
  // change, and IndexChanged resyncs by itself afterwards.
  if (!master_link_.Active() || master_link_.Fields().empty()) return;
  SetKeyFields(master_link_.Fields());
  TKuraDBDataSet::ApplyRange();
}

void TKuraTable::AfterOpenHook() { CheckMasterRange(); }

void TKuraTable::MasterChanged() {
  // The master may move while this table is closed; AfterOpenHook applies the range later.
  if (!Active()) return;
  CheckBrowseMode();
  if (master_link_.Fields().empty()) return;
  SetKeyFields(master_link_.Fields());
  if (TKuraDBDataSet::ApplyRange()) First();
}

void TKuraTable::MasterDisabled() {
  if (!Active()) return;
  // Without a master the detail rows are no longer limited.
  CancelRange();
}

void TKuraTable::DoOnNewRecord() {
  if (master_link_.Active()) {
    const std::vector<TField*>& masters = master_link_.Fields();
    // Master values go into the leading fields of the current index, pair by pair, so a new row
    // falls inside the range shown. The shorter side ends the loop: two master fields with an
    // index of one field copy one value. The base call comes afterwards and finds the key already
    // filled.
    for (std::size_t i = 0; i < masters.size() && static_cast<int>(i) < IndexFieldCount(); ++i)
      GetIndexField(static_cast<int>(i))->SetValue(masters[i]->Value());
  }
  TKuraDBDataSet::DoOnNewRecord();
}

void TKuraTable::GetDetailLinkFields(std::vector<TField*>& master, std::vector<TField*>& detail) {
  master.clear();
  detail.clear();
  if (!master_link_.Active() || !MasterSource() || !MasterSource()->DataSet()) return;
  master = MasterSource()->DataSet()->GetFieldList(master_link_.FieldNames());
  // Pairs are formed by position: the first index field belongs to the first master field. The
  // detail list may end up shorter if the index has fewer fields.
  for (int i = 0; i < IndexFieldCount() && detail.size() < master.size(); ++i)
    detail.push_back(GetIndexField(i));
}

// ---- Table work ----

bool TKuraTable::Exists() {
  // An open table answers without going to the directory.
  if (Active()) return true;
  if (table_name_.empty()) return false;
  TDBFlagGuard hold(*this, 3);
  return DirectoryHandle()->TableExists(table_name_, in_memory_);
}

void TKuraTable::CreateTable() {
  CheckInactive();
  // Without definitions the field components describe the table. Fields of another kind than
  // fkData are left out, as they have no stored column.
  if (FieldDefs().Count() == 0) {
    for (int i = 0; i < Fields().Count(); ++i) {
      TField* field = Fields()[i];
      if (field->FieldKind() == platform::fkData)
        FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
    }
  }
  TDBFlagGuard hold(*this, 3);
  std::unique_ptr<TDataCursor> cursor = MakeCursor({.Open = false, .Exclusive = true});
  TDataCursor::TTableDefinition definition;
  const int field_count = std::min(FieldDefs().Count(), 1024);
  for (int i = 0; i < field_count; ++i)
    definition.Fields.push_back(FieldDescriptorOfDef(FieldDefs()[i], i));
  // The primary index has to be first, since the numbering below expects it at position 0.
  for (int i = 1; i < index_defs_.Count(); ++i) {
    if ((index_defs_[i].Options & platform::ixPrimary) != 0) {
      index_defs_.Move(i, 0);
      break;
    }
  }
  const int count = index_defs_.Count();
  const bool primary = count > 0 && (index_defs_[0].Options & platform::ixPrimary) != 0;
  for (int i = 0; i < count && i <= 32; ++i) {
    // Slot 0 belongs to the primary index. Three definitions including a primary one fill slots 0
    // to 2, with two counted as secondary; three without one fill slots 1 to 3 and leave slot 0
    // empty.
    const int slot = primary ? i : i + 1;
    if (slot >= kRecordIdIndexSlot) break;
    definition.Indexes[slot] = IndexDescriptorOfDef(index_defs_[i], FieldDefs());
    // The primary index is stored without a name, in line with the empty name that selects it.
    if (slot == 0) definition.Indexes[slot].Name.clear();
  }
  definition.SecondaryIndexCount = static_cast<std::uint8_t>(primary ? count - 1 : count);
  definition.PrimaryMayBeEmpty = !primary;
  definition.Indexes[kTextIndexSlot].Name = kTextIndexName;
  definition.BlobBlockSize = 512;
  cursor->CreateTable(definition);
  // The next request reads back what the engine stored instead of trusting the definitions given.
  index_defs_.SetUpdated(false);
}

void TKuraTable::DeleteTable() {
  CheckInactive();
  TDBFlagGuard hold(*this, 3);
  MakeCursor({.Open = false, .Exclusive = true})->DeleteTable();
}

void TKuraTable::EmptyTable() {
  TDBFlagGuard hold(*this, 3);
  if (Active()) {
    CheckBrowseMode();
    cursor_->EmptyTable();
    // The buffered rows no longer exist in the table, so they are dropped before linked controls
    // are told to read again.
    ClearBuffers();
    TKuraDBDataSet::DataEvent(platform::deDataSetChange, 0);
    return;
  }
  std::unique_ptr<TDataCursor> cursor = MakeCursor({.Open = true, .Exclusive = true});
  cursor->EmptyTable();
  cursor->Close();
}

bool TKuraTable::BeginBulkFill() {
  CheckBrowseMode();
  return cursor_->BeginBulkFill();
}

void TKuraTable::EndBulkFill() {
  CheckBrowseMode();
  cursor_->EndBulkFill();
  // Moves to the first row so that the dataset shows the filled table.
  First();
}

void TKuraTable::CancelBulkFill() {
  // Asks just for an open table, not for browse mode as the two calls above do, because a row may
  // still be in the middle of being typed.
  CheckActive();
  // The fill goes first: the row being typed goes with the rest, and the
  // dataset's cancel then reads the emptied table (a read would end the
  // fill instead).
  cursor_->CancelBulkFill();
  Cancel();
  ClearBuffers();
  TKuraDBDataSet::DataEvent(platform::deDataSetChange, 0);
}

void TKuraTable::RenameTable(const std::string& new_name) {
  CheckInactive();
  TDBFlagGuard hold(*this, 3);
  std::unique_ptr<TDataCursor> cursor = MakeCursor({.Open = false, .Exclusive = true});
  const std::string name = platform::Cp932Cut(new_name, 255);
  cursor->RenameTable(name);
  // The engine's cursor keeps the old name; the table takes the new one.
  cursor->SetTableName(name);
  // Assigned directly and not through SetTableName, so the name is not split into a path and a
  // table.
  table_name_ = cursor->TableName();
}

void TKuraTable::OptimizeTable(const std::string& index_name, bool no_backup) {
  CheckInactive();
  TDBFlagGuard hold(*this, 3);
  std::unique_ptr<TDataCursor> cursor = MakeCursor({.Open = false, .Exclusive = true});
  // Capturing this is sound because the cursor ends with this method. The handler is tested again
  // on each report, while ProgressWanted is decided once at the start.
  cursor->SetOptimizeProgressEvent([this](TDataCursor&, std::uint16_t percent) {
    if (OnOptimizeProgress) OnOptimizeProgress(*this, percent);
  });
  cursor->OptimizeTable(
      index_name, {.NoBackup = no_backup, .ProgressWanted = static_cast<bool>(OnOptimizeProgress)});
}

bool TKuraTable::RepairTable(bool force_index_rebuild) {
  CheckInactive();
  TDBFlagGuard hold(*this, 3);
  std::unique_ptr<TDataCursor> cursor = MakeCursor({.Open = false, .Exclusive = true});
  cursor->SetRepairProgressEvent([this](TDataCursor&, std::string_view step, std::uint16_t percent) {
    if (OnRepairProgress) OnRepairProgress(*this, step, percent);
  });
  cursor->SetRepairLogEvent([this](TDataCursor&, std::string_view line) {
    if (OnRepairLog) OnRepairLog(*this, line);
  });
  // Progress and log are requested just when a handler is present. The engine's verdict is passed
  // on as the result.
  return cursor->RepairTable({.ForceIndexRebuild = force_index_rebuild,
                              .Progress = static_cast<bool>(OnRepairProgress),
                              .Log = static_cast<bool>(OnRepairLog)});
}

// Runs an index change on the open table's cursor, or on a temporary exclusive one if the table is
// closed, and then marks the index definitions stale.
template <class Work>
void TKuraTable::WithIndexCursor(Work work) {
  TDBFlagGuard hold(*this, 5);
  std::unique_ptr<TDataCursor> temporary;
  TDataCursor* cursor = cursor_;
  if (Active()) {
    CheckBrowseMode();
    // The work may move the table's own cursor, so the dataset must not rely on its former place.
    CursorPosChanged();
  } else {
    temporary = MakeCursor({.Open = true, .Exclusive = true});
    cursor = temporary.get();
  }
  work(*cursor);
  if (temporary) temporary->Close();
  index_defs_.SetUpdated(false);
}

void TKuraTable::AddIndex(const std::string& name, const std::string& fields, unsigned options) {
  FieldDefs().Update();
  platform::TIndexDef def;
  def.Name = name;
  def.Fields = fields;
  def.Options = options;
  // Built before a cursor is handed out, so an unknown field name raises an error before the index
  // work starts.
  TIndexDescriptor desc = IndexDescriptorOfDef(def, FieldDefs());
  WithIndexCursor([&](TDataCursor& cursor) {
    cursor.SetIndexProgressEvent([this](TDataCursor&, std::uint16_t percent) {
      if (OnIndexProgress) OnIndexProgress(*this, percent);
    });
    if ((options & platform::ixPrimary) != 0) {
      desc.Name.clear();
      cursor.AddPrimaryIndex(desc, static_cast<bool>(OnIndexProgress));
    } else {
      cursor.AddSecondaryIndex(desc, static_cast<bool>(OnIndexProgress));
    }
    // On an open table this cursor lives on after the call, so the handler is taken off again.
    cursor.SetIndexProgressEvent(nullptr);
  });
}

void TKuraTable::DeleteIndex(const std::string& name) {
  // The definitions become stale once the index is gone, so a later search by field names no
  // longer finds it there.
  WithIndexCursor([&](TDataCursor& cursor) { cursor.DeleteIndex(name, true); });
}

}  // namespace kura
