/*
 * Decides which chart rows a voucher may take and drives the tables behind the picker screens.
 * `TPicker` sets up a table for its kind, `Position` opens and places it, and `Show` runs the
 * screen, which finds the picker through `PickerInUse`. Keys and double clicks reach
 * `PickerModel`, which moves the table's cursor and answers whether to close; the picked row is
 * simply where the cursor ends. The jump buffers and the picker in use are shared by the whole
 * program, not held per instance.
 */
#include "app/masters/charts/picker_model.h"

#include <array>
#include <cstdlib>

#include "app/program/program.h"
#include "app/program/regist_row.h"
#include "app/totals/work_tables.h"
#include "platform/data/field.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

using platform::Cp932String;
using platform::TVariant;

// One jump buffer per picker kind, shared by every instance of the kind and
// kept for the whole run, as typed digits must survive between showings.
// `Thojo_SEL` has none; its slot stays empty.
std::array<std::string, 4>& JumpBuffers() {
  // Indexed by the numeric value of `TPickerKind`, so the size must follow the enum when a kind is
  // added.
  static std::array<std::string, 4> buffers;
  return buffers;
}

TPicker* picker_in_use = nullptr;


// A flag's decimal text equals `text` (an empty flag equals nothing).
bool FlagIs(const TFlag& flag, int value) { return flag && *flag == value; }
// Reads an empty flag as 0, unlike `FlagIs`, where an empty flag does not even equal 0.
int AsNumber(const TFlag& flag) { return flag.value_or(0); }

}  // namespace

const char* PickerScreenName(TPickerKind kind) {
  switch (kind) {
    case TPickerKind::Accounts: return "Tkamoku_SEL";
    case TPickerKind::FundLines: return "Tkamoku2_SEL";
    case TPickerKind::SubAccounts: return "Thojo_SEL";
    case TPickerKind::AllSubAccounts: return "Thojo_SEL2";
  }
  return "";
}

// The tests only ever refuse, except for the last. `FlgA` must be filled in and at posting level;
// an empty `FlgG` or `FlgH` matches no blocking code.
bool AccountSelectable(const TFlagsAJ& flags, const Cp932String& product_code) {
  const TFlag& FlgA = flags[0];
  const TFlag& FlgB = flags[1];
  const TFlag& FlgG = flags[6];
  const TFlag& FlgH = flags[7];
  if (!FlagIs(FlgA, chart_level::kPosting)) return false;
  for (const int code : {flg_g::kNotBookable110, flg_g::kNotBookable112, flg_g::kReversedInBudget119,
                         flg_g::kNotBookable120})
    if (FlagIs(FlgG, code)) return false;
  if (FlagIs(FlgH, flg_h::kNotBookable130)) return false;
  // The sibling range of `FlgH` counts only when the program runs as one of these products, and
  // only for income and expenditure accounts. There 21 and 49 are refused and 50 passes; a balance
  // sheet account with 30 is not touched.
  for (const char* sibling : kSiblingProductCodes) {
    if (product_code.bytes() != sibling) continue;
    const int link = AsNumber(FlgH);
    if (FlagIs(FlgB, chart_statement::kIncomeExpenditure) && link >= flg_h::kSiblingBlockedFirst &&
        link <= flg_h::kSiblingBlockedLast)
      return false;
  }
  // Only balance sheet accounts have the blocked range of `FlgG`: 901 to 919 are refused, 900 and
  // 920 pass. An empty `FlgG` reads as 0 and passes.
  if (AsNumber(FlgB) != chart_statement::kBalanceSheet) return true;
  const int system = AsNumber(FlgG);
  return system < flg_g::kBalanceSheetBlockedFirst || system > flg_g::kBalanceSheetBlockedLast;
}

bool FundLineSelectable(TFlag FlgA, const Cp932String& code) {
  return FlagIs(FlgA, chart_level::kPosting) && code.bytes() != "#0020" && code.bytes() != "#1020";
}

PickerModel::PickerModel(TProgram& program, TPickerKind kind, kura::TKuraTable& table)
    : program_(program), kind_(kind), table_(table) {}

void PickerModel::ClearJumpBuffers() {
  for (std::string& buffer : JumpBuffers()) buffer.clear();
}

std::string& PickerModel::Buffer() { return JumpBuffers()[static_cast<std::size_t>(kind_)]; }
const std::string& PickerModel::JumpBuffer() const {
  return JumpBuffers()[static_cast<std::size_t>(kind_)];
}

// A column the table lacks and a null value both give an empty flag, so tables with fewer flag
// columns can be read the same way.
TFlag PickerModel::Flag(const char* name) {
  const platform::TField* field = table_.FindField(name);
  if (!field || field->IsNull()) return std::nullopt;
  return field->AsInteger();
}

void PickerModel::FormActivate() {
  if (!table_.Active()) table_.Open();
  if (kind_ == TPickerKind::FundLines) {
    const platform::TField* sno = table_.FindField("SNo");
    line_number_text_ = sno && !table_.IsEmpty() ? sno->AsString() : Cp932String();
  }
  if (kind_ != TPickerKind::Accounts) return;
  kura::TKuraTable& regist = *program_.DM().RegTB;
  // `RegTB` belongs to the program's data module, so it is left open or closed as it was found.
  const bool was_open = regist.Active();
  if (!was_open) regist.Open();
  if (regist.FindKey({TVariant(kDisplaySelectionRegistId)})) {
    // Any `P1` other than 1, null included, means all accounts. With no row at all, the index
    // stays as it was.
    const platform::TField& p1 = *regist.FieldByName("P1");
    display_index_ = !p1.IsNull() && p1.AsInteger() == 1 ? 1 : 0;
  }
  if (!was_open) regist.Close();
  ApplyDisplay();
}

void PickerModel::ChooseDisplay(int index) {
  display_index_ = index == 1 ? 1 : 0;
  ApplyDisplay();
}

void PickerModel::ApplyDisplay() {
  // The code is read before the filter changes, since the filter can take the current row out of
  // view.
  const Cp932String code = table_.IsEmpty() ? Cp932String() : table_.FieldByName("code")->AsString();
  if (display_index_ == 1) {
    table_.SetFilterText(Cp932String(kSelectedAccountsFilter));
    table_.SetFiltered(true);
  } else {
    // The filter is switched off before its text is cleared, so it is never active with an empty
    // text.
    table_.SetFiltered(false);
    table_.SetFilterText(Cp932String());
  }
  // Back to the account it stood on, when that one still shows.
  if (!code.empty()) table_.FindKey({TVariant(code)});
}

void PickerModel::FormClose() {
  if (kind_ != TPickerKind::Accounts) return;
  WriteRegistRow(program_.DM(), kDisplaySelectionRegistId, [&](kura::TKuraTable& regist) {
    regist.FieldByName("P1")->SetAsInteger(display_index_);
  });
}

bool PickerModel::CurrentSelectable() {
  if (table_.IsEmpty()) return false;
  switch (kind_) {
    case TPickerKind::Accounts: return AccountSelectable(Picked().flags, program_.Settings().ProductCode);
    case TPickerKind::FundLines: return FundLineSelectable(Flag("FlgA"), table_.FieldByName("code")->AsString());
    case TPickerKind::SubAccounts:
    case TPickerKind::AllSubAccounts: return true;
  }
  return false;
}

// `FlgD` 1 is tested first: such a row is red even when it may not be chosen.
TRowColour PickerModel::CurrentColour() {
  if (kind_ != TPickerKind::Accounts && kind_ != TPickerKind::FundLines) return TRowColour::Normal;
  if (table_.IsEmpty()) return TRowColour::Normal;
  if (FlagIs(Flag("FlgD"), 1)) return TRowColour::Red;
  return CurrentSelectable() ? TRowColour::Normal : TRowColour::Blue;
}

void PickerModel::JumpTo(const std::string& text) {
  if (kind_ == TPickerKind::FundLines) {
    table_.FindNearest({TVariant(static_cast<int>(std::strtol(text.c_str(), nullptr, 10)))});
  } else {
    table_.FindNearest({TVariant(Cp932String(text))});
  }
}

// Digits are collected and move nothing. With digits waiting, Enter jumps and empties the buffer,
// and other keys do nothing. With none waiting, Enter closes on a row that may be chosen; on a
// refused row it steps to the next one, as does any other key. The one-account picker collects
// nothing and closes on Enter.
TPickerKey PickerModel::KeyPress(char key) {
  if (kind_ == TPickerKind::SubAccounts) return key == '\r' ? TPickerKey::Close : TPickerKey::Stay;
  std::string& buffer = Buffer();
  if (key >= '0' && key <= '9') {
    buffer += key;
    return TPickerKey::Stay;
  }
  // Must stand before the empty-buffer step below, which would otherwise take this Enter as a move
  // to the next row.
  if (key == '\r' && buffer.empty() && CurrentSelectable()) return TPickerKey::Close;
  if (buffer.empty()) {
    table_.Next();
    return TPickerKey::Stay;
  }
  if (key == '\r') {
    const std::string text = buffer;
    buffer.clear();
    JumpTo(text);
  }
  return TPickerKey::Stay;
}

TPickerKey PickerModel::DoubleClick() {
  if (kind_ == TPickerKind::SubAccounts || kind_ == TPickerKind::AllSubAccounts) return TPickerKey::Close;
  return CurrentSelectable() ? TPickerKey::Close : TPickerKey::Stay;
}

void PickerModel::JumpToLineNumber(const Cp932String& text) {
  if (text.empty()) return;
  JumpTo(text.bytes());
}

// An empty table gives an empty row. The sub-account kinds leave the flags empty.
TPickedRow PickerModel::Picked() {
  TPickedRow row;
  if (table_.IsEmpty()) return row;
  const bool subs = kind_ == TPickerKind::SubAccounts || kind_ == TPickerKind::AllSubAccounts;
  row.code = table_.FieldByName(subs ? "hojo_CD" : "code")->AsString();
  row.name = table_.FieldByName(EngineName(subs ? "補助科目名" : "科目名"))->AsString();
  if (!subs)
    for (std::size_t i = 0; i < row.flags.size(); ++i) row.flags[i] = Flag(kFlagNamesAJ[i]);
  return row;
}

// `model_` keeps a reference to `table_`, so `table_` must stay declared before it. Nothing is
// opened here. Each index must match the values the searches pass: a code for accounts, a number
// for fund lines.
TPicker::TPicker(TProgram& program, TPickerKind kind) : model_(program, kind, table_) {
  table_.SetSessionName("BBB");
  switch (kind) {
    case TPickerKind::Accounts:
      table_.SetDatabaseName("WWW");
      table_.SetTableName("kamoku");
      table_.SetIndexFieldNames("code");
      break;
    case TPickerKind::FundLines:
      table_.SetDatabaseName("AAA");
      table_.SetTableName("kamoku2");
      table_.SetIndexFieldNames("SNo");
      break;
    case TPickerKind::SubAccounts:
    case TPickerKind::AllSubAccounts:
      table_.SetDatabaseName("WWW");
      table_.SetTableName("hojokamoku");
      // The account comes first in this index, so `Position` can limit the table to one account by
      // giving that value alone.
      table_.SetIndexFieldNames("kamoku_CD;hojo_CD");
      break;
  }
}

TPicker::~TPicker() = default;

// Fund lines and the picker of all sub-accounts are only opened; `code` is not used for them.
void TPicker::Position(const Cp932String& code) {
  if (!table_.Active()) table_.Open();
  if (model_.Kind() == TPickerKind::SubAccounts) {
    table_.SetRange({TVariant(code)}, {TVariant(code)});
    table_.First();
  } else if (model_.Kind() == TPickerKind::Accounts) {
    table_.FindNearest({TVariant(code)});
  }
}

std::optional<TPickedRow> TPicker::Show(QWidget* owner) {
  if (!table_.Active()) table_.Open();
  // The previous picker is put back on return and on an exception, so a picker shown from within
  // another does not leave the outer one's screen without its table.
  TPicker* outer = picker_in_use;
  picker_in_use = this;
  try {
    platform::ShowModalScreen(PickerScreenName(model_.Kind()), owner);
  } catch (...) {
    picker_in_use = outer;
    throw;
  }
  picker_in_use = outer;
  if (table_.IsEmpty()) return std::nullopt;
  return model_.Picked();
}

TPicker* PickerInUse() { return picker_in_use; }

}  // namespace app
