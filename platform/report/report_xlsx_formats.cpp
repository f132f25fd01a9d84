#include "platform/report/report_xlsx_formats.h"

#include <QString>

#include <vector>

namespace platform {

namespace {

// Sections split at ';' outside quotes.
std::vector<QString> ExcelFormatSections(const QString& format) {
  std::vector<QString> sections(1);
  QChar quote;
  for (QChar c : format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

// Literal text for an Excel format: quoted, a quote itself escaped.
QString ExcelLiteral(const QString& text) {
  if (text.isEmpty()) return text;
  QString quoted = text;
  quoted.replace('"', QStringLiteral("\\\""));
  return '"' + quoted + '"';
}

bool ExcelDigitPlaceholder(QChar c) { return c == '0' || c == '#'; }

// One section: the literal text before and after the number, the number's
// digits with or without thousands separators, and its decimals as written.
QString ExcelNumberSection(const QString& section) {
  QString prefix, suffix, digits;
  bool seen_digits = false, in_number = false, grouped = false;
  QChar quote;
  for (int i = 0; i < section.size(); ++i) {
    QChar c = section[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      else (seen_digits ? suffix : prefix) += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      in_number = false;
      continue;
    }
    const bool part_of_number = ExcelDigitPlaceholder(c) || (in_number && (c == ',' || c == '.'));
    if (part_of_number && (!seen_digits || in_number)) {
      seen_digits = in_number = true;
      if (c == ',') grouped = true;
      else digits += c;
      continue;
    }
    in_number = false;
    (seen_digits ? suffix : prefix) += c;
  }
  if (!seen_digits) return ExcelLiteral(prefix);
  QString whole = digits.section('.', 0, 0), decimals = digits.contains('.') ? digits.section('.', 1) : QString();
  // A whole part ending in '0' prints a zero, one of '#' only leaves it empty.
  const bool shows_zero = whole.endsWith('0');
  QString number = grouped ? (shows_zero ? QStringLiteral("#,##0") : QStringLiteral("#,###"))
                           : (shows_zero ? QStringLiteral("0") : QStringLiteral("#"));
  if (!decimals.isEmpty()) number += '.' + decimals;
  return ExcelLiteral(prefix) + number + ExcelLiteral(suffix);
}

}  // namespace

std::string ExcelNumberFormat(const std::string& format) {
  const QString text = QString::fromStdString(format);
  bool any_digit = false;
  for (QChar c : text) any_digit = any_digit || ExcelDigitPlaceholder(c);
  if (!any_digit) return std::string();
  QStringList sections;
  for (const QString& section : ExcelFormatSections(text)) sections << ExcelNumberSection(section);
  return sections.join(';').toStdString();
}

std::string ExcelDateFormat(const std::string& format) {
  const QString text = QString::fromStdString(format);
  if (text.isEmpty()) return "yyyy/mm/dd";
  QString result, literal;
  bool era = false;
  auto flush = [&] {
    result += ExcelLiteral(literal);
    literal.clear();
  };
  for (QChar c : text) {
    const QChar lower = c.toLower();
    if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'g' || lower == 'e' ||
        lower == 'h' || lower == 'n' || lower == 's') {
      flush();
      if (lower == 'g' || lower == 'e') era = true;
      // Minutes are 'n' in the layout's formats, 'm' after an hour in Excel's.
      result += lower == 'n' ? QChar('m') : lower;
    } else if (c == '/' || c == '-' || c == '.' || c == ':' || c == ' ') {
      flush();
      result += c == '/' ? QStringLiteral("/") : QString(c);
    } else {
      literal += c;
    }
  }
  flush();
  // Eras are written under the Japanese locale, so that Excel prints "令和".
  return ((era ? QStringLiteral("[$-411]") : QString()) + result).toStdString();
}

std::string ExcelSheetName(const std::string& report_name) {
  QString name;
  for (QChar c : QString::fromStdString(report_name)) {
    if (QStringLiteral("[]:*?/\\").contains(c)) continue;
    name += c;
  }
  name = name.trimmed();
  // Excel's limit counts UTF-16 units; a surrogate pair is not cut.
  if (name.size() > 31) {
    name.truncate(31);
    if (name.back().isHighSurrogate()) name.chop(1);
  }
  while (name.startsWith('\'')) name.remove(0, 1);
  while (name.endsWith('\'')) name.chop(1);
  return name.isEmpty() ? std::string("Sheet1") : name.toStdString();
}

double ExcelTextWidth(const std::string& text) {
  double width = 0;
  for (char32_t c : QString::fromStdString(text).toUcs4()) width += c >= 0x1100 && !(c >= 0xFF61 && c <= 0xFF9F) ? 2 : 1;
  return width;
}

}  // namespace platform
