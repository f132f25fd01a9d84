/*
 * Works out the layout of a department breakdown print from numbers and row marks alone.
 * BreakdownRunCount fixes how many runs there are; ChooseBreakdownSlots is then called for each
 * run in rising order with the same skip variable, since a run's start depends on the hidden
 * columns passed before it. The row functions take one row's marks and the statement and keep
 * nothing between calls.
 */
#include "app/ledgers/departments/breakdown_rules.h"

#include <cstdlib>

#include "app/core/option_numbers.h"
#include "app/core/text_helpers.h"
#include "app/ledgers/departments/dept_columns_text.h"

namespace app {

using platform::Cp932String;

bool IsActivityStatement(int statement) {
  return statement == kBreakdownActivity || statement == kBreakdownActivityBudget ||
         statement == kBreakdownNextActivityBudget;
}
bool IsFundStatement(int statement) {
  return statement == kBreakdownFund || statement == kBreakdownFundBudget || statement == kBreakdownNextFundBudget;
}
// Relies on the personnel statements being the last, contiguous values of the enum; 9 is
// kBreakdownNextPersonnelBudget.
bool IsPersonnelStatement(int statement) { return statement >= kBreakdownPersonnel && statement <= 9; }
bool IsNextYearStatement(int statement) {
  return statement == kBreakdownNextActivityBudget || statement == kBreakdownNextFundBudget ||
         statement == kBreakdownNextPersonnelBudget;
}

// The added run leaves room for the total: 5 visible at 6 give 5 / 6 + 1 = 1 run, while 6 at 6
// fill a page and need 2.
int BreakdownRunCount(int visible, int per_page) { return visible / per_page + 1; }

std::vector<TBreakdownSlot> ChooseBreakdownSlots(int run, int per_page, int runs, int& skip,
                                                 const std::array<int, 51>& hidden,
                                                 const std::vector<Cp932String>& titles) {
  std::vector<TBreakdownSlot> slots(static_cast<std::size_t>(per_page));
  int placed = 0;
  int passed = 0;
  // With 2 a page and column 2 hidden, run 0 reads positions 0 to 2 and raises skip to 1, so run 1
  // starts at 1 × 2 + 1 = 3.
  for (int p = run * per_page + skip; placed < per_page; ++p) {
    // Slots not reached by now keep their empty caption and field.
    if (p >= kBreakdownColumnCount) break;
    if (hidden[static_cast<std::size_t>(p)] == 1) {
      ++passed;
      continue;
    }
    TBreakdownSlot& slot = slots[static_cast<std::size_t>(placed++)];
    const std::size_t title = static_cast<std::size_t>(p);
    slot.Caption = title < titles.size() ? RemoveSpaces(titles[title]) : Cp932String();
    slot.Field = DeptAmountField("部門", p + 1);
  }
  skip += passed;
  // The total replaces whatever the loop put in the last slot. With 5 visible at 6, position 5 has
  // already filled it.
  if (run == runs - 1) slots.back() = {Cp932String::FromUtf8("総　額"), Cp932String::FromUtf8("部門合計").bytes()};
  return slots;
}

// The statement matters only for sub_levels 2, where personnel statements get no filter.
std::string BreakdownLevelFilter(int statement, int sub_levels) {
  if (sub_levels == 1) return "FlgE<>1";
  if (sub_levels == 3)
    return "(FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120) or (FlgG=1181) or (FlgG=1201) ";
  if (sub_levels != 2) return "";
  if (statement == kBreakdownBalanceSheet) return "FlgE<>1";
  if (IsActivityStatement(statement)) return "FlgE<>1 and FlgG<>510 and not (FlgC=0 and code>\"60000\")";
  if (IsFundStatement(statement)) return "FlgE<>1 and FlgG<>510";
  return "";
}

bool BreakdownRowPrinted(const TBreakdownRowMarks& row, int statement, int zero_accounts, int zero_level) {
  bool printed = true;
  // A missing FlgA counts as level 0 here, but the next line drops such a row anyway.
  if (zero_accounts == 1 && row.AllZero && row.FlgA.value_or(0) < zero_level) printed = false;
  if (!row.FlgA || *row.FlgA == 5 || *row.FlgA == 9 || row.FlgG == 999) printed = false;
  if (statement == kBreakdownBalanceSheet && row.FlgH == 999) printed = false;
  // Must stay after the tests above: it brings back the level 5 income total that the zero rule
  // and the level 5 rule have just turned off.
  if (IsActivityStatement(statement) && row.FlgA == 5 && row.FlgB == 2 && row.FlgC == 1) printed = true;
  if (IsPersonnelStatement(statement) && row.FlgH == 510) printed = false;
  return printed;
}

Cp932String BreakdownRowName(const Cp932String& name, const TBreakdownRowMarks& row, int statement) {
  Cp932String text = ShortAccountName(name);
  if (IsActivityStatement(statement) && row.FlgA == 5) {
    if (row.FlgC == 0) text = Cp932String::FromUtf8("消費支出の部合計");
    if (row.FlgC == 1) text = Cp932String::FromUtf8("消費収入の部合計");
  }
  if (IsFundStatement(statement)) {
    // Set before the level 5 names, so a row with FlgH 991 and FlgA 5 ends up with the section
    // total's name.
    if (row.FlgH == 991) text = Cp932String::FromUtf8("　　　　　　　　計");
    if (row.FlgA == 5 && row.FlgC == 0) text = Cp932String::FromUtf8("支出の部合計");
    if (row.FlgA == 5 && row.FlgC == 1) text = Cp932String::FromUtf8("収入の部合計");
  }
  if (IsPersonnelStatement(statement) && row.FlgA && *row.FlgA < 2) {
    const Cp932String payment = Cp932String::FromUtf8("支出");
    // The position is used as 1-based, with 0 or less for not found. Only the first 支出 goes, so
    // 教員人件費支出支出 keeps one.
    if (const int at = DbcsPos(payment, text); at > 0) {
      std::string bytes = text.bytes();
      bytes.erase(static_cast<std::size_t>(at - 1), payment.bytes().size());
      text = Cp932String(bytes);
    }
  }
  return text;
}

Cp932String BreakdownSideCaption(const TBreakdownRowMarks& row, int statement) {
  const char* caption = "";
  if (statement == kBreakdownBalanceSheet && row.FlgB == 1) {
    if (row.FlgC == 0) caption = "資産の部";
    if (row.FlgC == 1) caption = "負債・基本金・消費収支差額の部";
  } else if (IsActivityStatement(statement)) {
    if (row.FlgC == 0) caption = "消費支出の部";
    if (row.FlgC == 1) caption = "消費収入の部";
  } else if (IsFundStatement(statement)) {
    if (row.FlgC == 0) caption = "支出の部";
    if (row.FlgC == 1) caption = "収入の部";
  }
  return Cp932String::FromUtf8(caption);
}

bool BreakdownRowShaded(int shading, std::optional<int> flg_a) {
  if (!flg_a || shading < 1 || shading > 3) return false;
  const int lowest = 4 - shading;  // 1: level 3, 2: levels 2-3, 3: levels 1-3
  return *flg_a >= lowest && *flg_a <= 3;
}

// Page 1 with start 5 gives 1 + 5 - 1 = 5, printed as "- 5 -".
Cp932String BreakdownPageNumber(int page, const Cp932String& start_text) {
  const int start = OptionWhole(start_text.bytes()).value_or(1);
  return Cp932String("- " + std::to_string(page + start - 1) + " -");
}

}  // namespace app
