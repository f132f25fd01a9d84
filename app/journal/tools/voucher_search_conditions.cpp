/*
 * Turns what was typed in a search code field into the code and name to show and tells whether the
 * focus moves on. Blank text clears the field and moves on. An account code of full length is
 * looked up in the chart by query, while other text opens a picker, and leaving the picker without
 * a choice clears the field as well.
 */
#include "app/journal/tools/voucher_search_conditions.h"

#include <optional>

#include "app/core/text_helpers.h"
#include "app/masters/charts/picker_model.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"

namespace app {

namespace {

constexpr std::size_t kConditionAccountCodeLength = 5;

// No value means the chart has no such code; an empty name means the code exists but its name is
// null. AccountConditionEnter holds the focus only for the first.
std::optional<Cp932String> ConditionChartName(const Cp932String& code) {
  kura::TKuraQuery q;
  q.SetSessionName("BBB");
  q.SetDatabaseName("WWW");
  q.SetSQL(Cp932String::FromUtf8("Select 科目名 From kamoku Where code = :code").bytes());
  q.ParamByName("code").SetAsString(code);
  q.Open();
  std::optional<Cp932String> name;
  if (!q.Eof()) name = q.Fields()[0]->IsNull() ? Cp932String() : RemoveSpaces(q.Fields()[0]->AsString());
  q.Close();
  return name;
}

}  // namespace

TConditionCode AccountConditionEnter(TProgram& program, const Cp932String& typed, QWidget* owner) {
  const Cp932String text = TrimSpaces(typed);
  if (text.empty()) return {};
  if (text.bytes().size() == kConditionAccountCodeLength) {
    if (std::optional<Cp932String> name = ConditionChartName(text)) return {text, *name, true};
    return {text, Cp932String::FromUtf8("該当なし"), false};
  }
  TPicker picker(program, TPickerKind::Accounts);
  picker.Position(text);
  const std::optional<TPickedRow> row = picker.Show(owner);
  if (!row) return {};
  return {TrimSpaces(row->code), RemoveSpaces(row->name), true};
}

TConditionCode SubAccountConditionEnter(TProgram& program, const Cp932String& account, const Cp932String& typed,
                                        QWidget* owner) {
  if (TrimSpaces(typed).empty()) return {};
  TPicker picker(program, TPickerKind::SubAccounts);
  const Cp932String code = TrimSpaces(account);
  // Without an account the picker opens unpositioned.
  if (!code.empty()) picker.Position(code);
  const std::optional<TPickedRow> row = picker.Show(owner);
  if (!row) return {};
  return {TrimSpaces(row->code), RemoveSpaces(row->name), true};
}

}  // namespace app
