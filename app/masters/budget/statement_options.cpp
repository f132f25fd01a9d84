/*
 * Copies a dialog's options between the caller's variables and one row of the settings table. The
 * caller pairs each field name with a pointer, so the same two functions serve different dialogs;
 * loading writes through the pointers and storing reads through them.
 */
#include "app/masters/budget/statement_options.h"

#include "app/program/data_module.h"
#include "app/program/regist_row.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

namespace {

// Opens the store for one step and leaves it as it found it.
class StoredOptionsScope {
 public:
  explicit StoredOptionsScope(kura::TKuraTable& table) : table_(table), was_open_(table.Active()) {
    if (!was_open_) table_.Open();
  }
  ~StoredOptionsScope() {
    // Runs on an early return and on an exception as well, so a table opened here is closed on
    // every way out.
    if (!was_open_) table_.Close();
  }
  StoredOptionsScope(const StoredOptionsScope&) = delete;
  StoredOptionsScope& operator=(const StoredOptionsScope&) = delete;

 private:
  kura::TKuraTable& table_;
  bool was_open_;
};

}  // namespace

bool LoadStoredOptions(TDM& dm, int id, const std::vector<TStoredChoice>& choices,
                       const std::vector<TStoredText>& texts) {
  kura::TKuraTable& regist = *dm.RegTB;
  StoredOptionsScope scope(regist);
  // Without a row the caller's variables are left untouched and serve as defaults.
  if (!regist.FindKey({platform::TVariant(id)})) return false;
  for (const TStoredChoice& choice : choices) {
    const platform::TField& field = *regist.FieldByName(choice.Field);
    // A null choice keeps the value the caller had set.
    if (!field.IsNull()) *choice.Value = field.AsInteger();
  }
  for (const TStoredText& text : texts) *text.Value = regist.FieldByName(text.Field)->AsString();
  return true;
}

void StoreOptions(TDM& dm, int id, const std::vector<TStoredChoice>& choices, const std::vector<TStoredText>& texts) {
  // The callback only fills the fields; the row itself is WriteRegistRow's business.
  WriteRegistRow(dm, id, [&](kura::TKuraTable& regist) {
    for (const TStoredChoice& choice : choices) regist.FieldByName(choice.Field)->SetAsInteger(*choice.Value);
    for (const TStoredText& text : texts) regist.FieldByName(text.Field)->SetAsString(*text.Value);
  });
}

}  // namespace app
