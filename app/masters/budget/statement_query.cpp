/*
 * Sets up a query with calculated fields and a row filter, and reads single values out of its
 * rows. The callbacks given here run later, row by row, so whatever they refer to must live as
 * long as the query uses them.
 */
#include "app/masters/budget/statement_query.h"

#include <cmath>

#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/os/cp932.h"

namespace app {

void PrepareStatementQuery(kura::TKuraQuery& query, const std::vector<TCalculatedField>& calculated,
                           std::function<void(platform::TDataSet&)> calc,
                           std::function<bool(platform::TDataSet&)> printed) {
  // A query that already has fields keeps them, so a repeated call does not add them twice and
  // only replaces the callbacks.
  if (query.FieldCount() == 0) {
    query.InitFieldDefs();
    for (int i = 0; i < query.FieldDefs().Count(); ++i) query.AddField(query.FieldDefs()[i].CreateField());
    for (const TCalculatedField& definition : calculated) {
      auto field = platform::CreateFieldOfType(definition.Type, definition.Size);
      field->SetFieldName(platform::Cp932String::FromUtf8(definition.Name).bytes());
      field->SetFieldKind(platform::fkCalculated);
      query.AddField(std::move(field));
    }
  }
  query.OnCalcFields = std::move(calc);
  query.SetOnFilterRecord([printed = std::move(printed)](platform::TDataSet& row, bool& accept) {
    accept = printed(row);
  });
  query.SetFiltered(true);
}

std::optional<long long> StatementAmountOf(platform::TDataSet& row, const char* utf8_name) {
  const platform::TField* field = row.FindField(platform::Cp932String::FromUtf8(utf8_name).bytes());
  if (field == nullptr || field->IsNull()) return std::nullopt;
  // Halves round away from zero: 1234.5 gives 1235 and -1234.5 gives -1235.
  return std::llround(field->AsFloat());
}

// The name is looked up without conversion, which suits plain ASCII names; Japanese names need the
// conversion done for amounts.
std::optional<int> StatementFlagOf(platform::TDataSet& row, const char* name) {
  const platform::TField* field = row.FindField(name);
  if (field == nullptr || field->IsNull()) return std::nullopt;
  return field->AsInteger();
}

}  // namespace app
