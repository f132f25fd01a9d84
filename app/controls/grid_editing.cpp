#include "app/controls/grid_editing.h"

#include <string_view>

namespace app {

TGridCell NextGridCell(TGridCell at, int rows, int columns, const std::function<bool(int column)>& shown,
                       bool backward) {
  const int step = backward ? -1 : 1;
  TGridCell next = at;
  while (true) {
    next.column += step;
    if (next.column < 0 || next.column >= columns) {
      next.row += step;
      if (next.row < 0 || next.row >= rows) return at;
      next.column = backward ? columns - 1 : 0;
    }
    if (!shown || shown(next.column)) return next;
    if (next == at) return at;
  }
}

namespace {

// The full-width forms an input method gives: "０"…"９" are U+FF10…U+FF19.
bool TakeFullWidthDigit(std::string_view& rest, char& digit) {
  if (rest.size() >= 3 && static_cast<unsigned char>(rest[0]) == 0xEF && static_cast<unsigned char>(rest[1]) == 0xBC &&
      static_cast<unsigned char>(rest[2]) >= 0x90 && static_cast<unsigned char>(rest[2]) <= 0x99) {
    digit = static_cast<char>('0' + (static_cast<unsigned char>(rest[2]) - 0x90));
    rest.remove_prefix(3);
    return true;
  }
  return false;
}

bool TakeAny(std::string_view& rest, std::initializer_list<std::string_view> forms) {
  for (std::string_view form : forms)
    if (rest.substr(0, form.size()) == form) {
      rest.remove_prefix(form.size());
      return true;
    }
  return false;
}

void TrimBlanks(std::string_view& text) {
  while (TakeAny(text, {" ", "\t", "\xE3\x80\x80"})) {
  }
  while (!text.empty()) {
    if (text.back() == ' ' || text.back() == '\t') {
      text.remove_suffix(1);
    } else if (text.size() >= 3 && text.substr(text.size() - 3) == "\xE3\x80\x80") {
      text.remove_suffix(3);
    } else {
      break;
    }
  }
}

}  // namespace

TGridAmount ParseGridAmount(const std::string& utf8) {
  constexpr int kMaxDigits = 15;
  std::string_view rest = utf8;
  TrimBlanks(rest);
  if (rest.empty()) return {true, std::nullopt};
  // "-", "－" (full-width), "−" (minus sign), "△" and "▲" (the books' minus).
  const bool negative = TakeAny(rest, {"-", "\xEF\xBC\x8D", "\xE2\x88\x92", "\xE2\x96\xB3", "\xE2\x96\xB2"});
  std::string digits;
  while (!rest.empty()) {
    char digit = 0;
    if (rest[0] >= '0' && rest[0] <= '9') {
      digits += rest[0];
      rest.remove_prefix(1);
    } else if (TakeFullWidthDigit(rest, digit)) {
      digits += digit;
    } else if (!digits.empty() && TakeAny(rest, {",", "\xEF\xBC\x8C"})) {
      // a separator between digits
    } else {
      return {};
    }
  }
  if (digits.empty() || static_cast<int>(digits.size()) > kMaxDigits) return {};
  long long value = 0;
  for (char d : digits) value = value * 10 + (d - '0');
  return {true, negative ? -value : value};
}

}  // namespace app
