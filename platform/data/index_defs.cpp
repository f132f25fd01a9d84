/*
 * Holds a table's index definitions and picks one by name or by key fields. Update fills the list
 * through the dataset once, until the updated flag is reset. Lookups hand out references into the
 * vector, which a later Add, Move or Clear can invalidate.
 */
#include "platform/data/index_defs.h"

#include <algorithm>

#include "platform/data/data_messages.h"
#include "platform/data/data_set.h"
#include "platform/data/database_error.h"
#include "platform/data/field_names.h"

namespace platform {

namespace {
// Whether the field lists are equal, or `fields` begins `index_fields`.
bool SameFieldList(std::string_view index_fields, std::string_view fields, bool prefix) {
  std::vector<std::string> a = SplitFieldNames(index_fields);
  std::vector<std::string> b = SplitFieldNames(fields);
  // An empty request matches nothing. As a prefix, "A" matches an index on "A;B", but "A;B" never
  // matches one on "A".
  if (b.empty() || a.size() < b.size() || (!prefix && a.size() != b.size())) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (!SameName(a[i], b[i])) return false;
  return true;
}
}  // namespace

TIndexDef& TIndexDefs::Add(std::string name, std::string fields, unsigned options) {
  // Unnamed definitions skip the check, so several may coexist.
  if (!name.empty() && IndexOf(name) >= 0)
    DatabaseError(FormatMessage(SDuplicateIndexName, {name}));
  defs_.push_back(TIndexDef{std::move(name), std::move(fields), options, {}});
  if (data_set_) data_set_->NotifyDefChanged();
  return defs_.back();
}

int TIndexDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameName(defs_[i].Name, name)) return i;
  return -1;
}

TIndexDef& TIndexDefs::Find(std::string_view name) {
  int i = IndexOf(name);
  if (i < 0) DatabaseError(FormatMessage(SIndexNotFound, {name}));
  return defs_[i];
}

TIndexDef* TIndexDefs::GetIndexForFields(std::string_view fields, bool case_insensitive) {
  // The exact pass covers all definitions first, so an index on "A" beats an earlier one on "A;B".
  for (bool prefix : {false, true}) {
    for (TIndexDef& def : defs_) {
      if ((def.Options & ixExpression) != 0) continue;
      if (((def.Options & ixCaseInsensitive) != 0) != case_insensitive) continue;
      if (SameFieldList(def.Fields, fields, prefix)) return &def;
    }
  }
  return nullptr;
}

TIndexDef& TIndexDefs::FindIndexForFields(std::string_view fields) {
  TIndexDef* def = GetIndexForFields(fields, false);
  if (!def) def = GetIndexForFields(fields, true);
  if (!def) DatabaseError(FormatMessage(SNoIndexForFields, {fields}));
  return *def;
}

void TIndexDefs::Move(int from, int to) {
  TIndexDef def = std::move(defs_[from]);
  defs_.erase(defs_.begin() + from);
  // The target counts positions after the removal: moving 0 to 2 in A, B, C gives B, C, A.
  defs_.insert(defs_.begin() + to, std::move(def));
}

void TIndexDefs::Update() {
  if (!updated_ && data_set_) data_set_->FillDefinitions([this] { data_set_->UpdateIndexDefs(); });
  // Set last, so if filling throws, the next call tries again.
  updated_ = true;
}

}  // namespace platform
