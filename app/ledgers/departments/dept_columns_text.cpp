/*
 * Builds department column names and reads a column's kind, first as text and then as a number.
 */
#include "app/ledgers/departments/dept_columns_text.h"

#include "app/core/option_numbers.h"
#include "app/ledgers/departments/breakdown_rules.h"

namespace app {

// k must not be negative, since each character indexes the digit table; 12 becomes １２.
std::string DeptAmountField(const char* prefix, int k) {
  static const char* const kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  std::string name = prefix;
  const std::string number = std::to_string(k);
  for (char digit : number) name += kDigits[digit - '0'];
  return platform::Cp932String::FromUtf8(name).bytes();
}

// Returns a reference, so out-of-range k yields a static empty text that outlives the call.
const platform::Cp932String& DeptColumnKindText(const TDeptColumns& columns, int k) {
  static const platform::Cp932String kNone;
  if (k < 1 || k >= kDeptCount) return kNone;
  return columns.DeptColumns[static_cast<std::size_t>(k)][2];
}

int BreakdownKind(const platform::Cp932String& text) { return OptionWhole(text.bytes()).value_or(0); }

}  // namespace app
