/*
 * Formats numbers, padded texts and period dates for the tax prints. The number and padding
 * helpers work on their arguments alone, while the period text reads the first row of `head`.
 */
#include "app/statements/tax/tax_print_texts.h"

#include <cmath>
#include <cstdio>

#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {

// Rounds before grouping, so a carry gets its comma: 999.6 without decimals becomes "1,000". Text
// longer than `width` is never cut.
std::string TaxNumberText(double value, int width, int decimals) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(value));
  std::string whole(digits), fraction;
  if (const std::size_t dot = whole.find('.'); dot != std::string::npos) {
    fraction = whole.substr(dot);
    whole.resize(dot);
  }
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  // The sign is tested on the rounded digits, so -0.4 without decimals gives "0", not "-0".
  std::string text = (value < 0 && std::stod(digits) != 0 ? "-" : "") + grouped + fraction;
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

platform::Cp932String TaxPadRight(const platform::Cp932String& text, std::size_t width) {
  std::string bytes = text.bytes();
  if (bytes.size() < width) bytes.append(width - bytes.size(), ' ');
  return platform::Cp932String(bytes);
}

// An empty table, an absent field or a null date gives an empty text. `head` is closed again only
// if it was closed on entry.
platform::Cp932String TaxPeriodText(TProgram& program, int kind) {
  kura::TKuraTable& head = *program.DM().head;
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  platform::Cp932String text;
  const platform::TField* date = head.IsEmpty() ? nullptr : head.FindField(Cp932Name(kind == 1 ? "自期日" : "至期日"));
  if (date != nullptr && !date->IsNull()) program.FormatPeriodDate(kind, text, date->AsDateTime());
  if (!was_open) head.Close();
  return text;
}

}  // namespace app
