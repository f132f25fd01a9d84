#pragma once
// The names of the department amount columns of the breakdown tables:
// "部門１" … "部門２０", "予算１" …, "残高１" … (full-width digits), and what
// the consolidation list says of column k.

#include <string>

#include "app/program/program.h"

namespace app {

// `prefix` (UTF-8) followed by `k` in full-width digits, as CP932 bytes.
std::string DeptAmountField(const char* prefix, int k);

// `F1` of department column k (1 to 20) as its text: "1" ordinary, "2" and
// "3" subtotal columns, empty beyond the last column.
const platform::Cp932String& DeptColumnKindText(const TDeptColumns& columns, int k);

// A column's kind text as an integer: 0 when empty or not a number.
int BreakdownKind(const platform::Cp932String& text);

}  // namespace app
