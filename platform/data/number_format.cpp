#include "platform/data/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/os/cp932.h"

namespace platform {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Calls `visit(pos, length, quoted)` for each character of the format:
// double-byte characters whole, quoted runs as one piece without quotes.
template <typename Visit>
void WalkFormat(std::string_view format, Visit visit) {
  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (IsCp932LeadByte(static_cast<unsigned char>(c)) && i + 1 < format.size()) {
      visit(i, 2, false);
      i += 2;
    } else if (c == '"' || c == '\'') {
      std::size_t end = format.find(c, i + 1);
      if (end == std::string_view::npos) end = format.size();
      visit(i + 1, end - i - 1, true);
      i = end + 1;
    } else {
      visit(i, 1, false);
      ++i;
    }
  }
}

std::vector<std::string_view> Sections(std::string_view format) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  WalkFormat(format, [&](std::size_t pos, std::size_t length, bool quoted) {
    if (!quoted && length == 1 && format[pos] == ';') {
      sections.push_back(format.substr(start, pos - start));
      start = pos + 1;
    }
  });
  sections.push_back(format.substr(start));
  return sections;
}

struct SectionLayout {
  std::string prefix, suffix;
  bool empty = false;     // the section's text was empty
  int int_zeros = 0;      // "0" before the point
  int min_decimals = 0;   // "0" after the point
  int max_decimals = 0;   // "0" and "#" after the point
  bool thousands = false;
};

SectionLayout Analyse(std::string_view section) {
  SectionLayout layout;
  layout.empty = section.empty();
  bool seen_digit = false, after_point = false;
  std::string pending;  // literal text since the last placeholder
  WalkFormat(section, [&](std::size_t pos, std::size_t length, bool quoted) {
    std::string_view piece = section.substr(pos, length);
    char c = (!quoted && length == 1) ? piece[0] : '\0';
    if (c == '0' || c == '#') {
      seen_digit = true;
      pending.clear();
      if (after_point) {
        ++layout.max_decimals;
        if (c == '0') layout.min_decimals = layout.max_decimals;
      } else if (c == '0') {
        ++layout.int_zeros;
      }
    } else if (c == '.' && !after_point) {
      after_point = true;
    } else if (c == ',' && !after_point) {
      layout.thousands = true;
    } else if (!seen_digit) {
      layout.prefix.append(piece);
    } else {
      pending.append(piece);
    }
  });
  layout.suffix = pending;
  return layout;
}

// A format's sections, analysed once: a grid, a report or an export formats
// every amount of a column with the same few formats.
const std::vector<SectionLayout>& LayoutsOf(std::string_view format) {
  struct Analysed {
    std::string format;
    std::vector<SectionLayout> sections;
  };
  thread_local std::array<Analysed, 4> analysed;
  thread_local std::size_t next = 0;
  for (const Analysed& entry : analysed) {
    if (!entry.sections.empty() && entry.format == format) return entry.sections;
  }
  Analysed& entry = analysed[next];
  next = (next + 1) % analysed.size();
  entry.format.assign(format);
  entry.sections.clear();
  for (std::string_view section : Sections(entry.format)) entry.sections.push_back(Analyse(section));
  return entry.sections;
}

// The scale that takes a layout's decimals into whole units.
double DecimalScale(const SectionLayout& layout) {
  return layout.max_decimals == 0 ? 1.0 : std::pow(10.0, layout.max_decimals);
}

// Appends the digits of `magnitude` as `layout` shows them. Built in place:
// a grid, a report or an export formats every amount through here.
void AppendDigits(std::string& out, double magnitude, const SectionLayout& layout) {
  const auto decimals = static_cast<std::size_t>(layout.max_decimals);
  const double scaled = std::round(magnitude * DecimalScale(layout));
  char buffer[400];
  std::string_view all;
  if (scaled < 0x1p53) {
    // Every whole number below 2^53 is held exactly: its digits are those
    // "%.0f" gives, without the cost of printing a double.
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(scaled)).ptr;
    all = std::string_view(buffer, static_cast<std::size_t>(end - buffer));
  } else {
    std::snprintf(buffer, sizeof buffer, "%.0f", scaled);
    all = buffer;
  }
  // The whole part without its leading zeros, padded to the layout's own.
  std::string_view whole = all.size() > decimals ? all.substr(0, all.size() - decimals) : std::string_view();
  const std::size_t first = whole.find_first_not_of('0');
  whole = first == std::string_view::npos ? std::string_view() : whole.substr(first);
  const std::size_t int_size = std::max(whole.size(), static_cast<std::size_t>(layout.int_zeros));
  const std::size_t padding = int_size - whole.size();
  for (std::size_t i = 0; i < int_size; ++i) {
    if (layout.thousands && i > 0 && (int_size - i) % 3 == 0) out += ',';
    out += i < padding ? '0' : whole[i - padding];
  }
  if (decimals == 0) return;
  // The decimals: a number below 1 has zeros before its digits; trailing
  // zeros go down to the layout's least.
  std::string frac(decimals > all.size() ? decimals - all.size() : 0, '0');
  frac += all.size() > decimals ? all.substr(all.size() - decimals) : all;
  while (static_cast<int>(frac.size()) > layout.min_decimals && frac.back() == '0') frac.pop_back();
  if (frac.empty()) return;
  out += '.';
  out += frac;
}

bool RoundsToZero(double magnitude, const SectionLayout& layout) {
  return std::round(magnitude * DecimalScale(layout)) == 0;
}

}  // namespace

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  std::string text = buffer;
  if (text.find('e') != std::string::npos && std::fabs(value) < 1e15 && std::fabs(value) >= 1e-4) {
    std::snprintf(buffer, sizeof buffer, "%.15f", value);
    text = buffer;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string FormatFloat(std::string_view format, double value) {
  if (format.empty() || !std::isfinite(value)) return FloatToText(value);
  const std::vector<SectionLayout>& sections = LayoutsOf(format);
  const SectionLayout* layout = &sections[0];
  bool minus = false;
  if (value < 0 && !RoundsToZero(-value, *layout)) {
    if (sections.size() >= 2 && !sections[1].empty) {
      layout = &sections[1];
    } else {
      minus = true;
    }
  } else if (RoundsToZero(std::fabs(value), *layout) && sections.size() >= 3 && !sections[2].empty) {
    layout = &sections[2];
  }
  std::string out = layout->prefix;
  if (minus) out += '-';
  AppendDigits(out, std::fabs(value), *layout);
  out += layout->suffix;
  return out;
}

bool TryTextToInt64(std::string_view text, std::int64_t& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool TryTextToFloat(std::string_view text, double& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::general);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace platform
