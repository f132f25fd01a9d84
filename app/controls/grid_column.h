#pragma once
// One column of a data grid: the field it shows, its title and its width.

#include <string>

#include "platform/os/cp932.h"

namespace app {

struct TGridColumn {
  std::string FieldName;
  platform::Cp932String Title;  // the title caption
  int Width = 64;               // pixels; 0 hides the column
  // A column of amounts is at least as wide as the largest amount needs
  // (AmountColumnWidth), whatever its width above: it never cuts a figure.
  bool Amount = false;
  bool operator==(const TGridColumn&) const = default;
};

}  // namespace app
