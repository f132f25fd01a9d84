/*
 * Decides what one work-chart row shows on a printed statement, and builds the filter that picks
 * the rows. StatementLineFor sends the row to the rules for its statement; these copy the amounts
 * and shorten the name, then let special flags overrule what was set. The order of the assignments
 * is therefore part of the rules: where two flags disagree, the later one wins. An amount missing
 * in the row is passed on as empty, which keeps a blank apart from a 0.
 */
#include "app/statements/year_end/statement_rows.h"

#include <cstdio>
#include <cstdlib>

#include "app/controls/thousands.h"
#include "app/core/text_helpers.h"

namespace app {

using platform::Cp932String;

namespace {

// An empty flag equals no value, so !Is(flag, 9) holds for it too; rules that must catch a missing
// FlgA test it separately.
bool Is(const std::optional<int>& flag, int value) { return flag && *flag == value; }

std::optional<StatementYen> Negated(const std::optional<StatementYen>& amount) {
  if (!amount) return std::nullopt;
  return -*amount;
}

Cp932String Utf8(const char* text) { return Cp932String::FromUtf8(text); }

// The excess lines of the activity statement: no difference, no parentheses.
bool IsActivityExcessLine(const std::optional<int>& flg_g) {
  if (!flg_g) return false;
  switch (*flg_g) {
    case 118: case 1181: case 1201: case 119: case 120: case 992: return true;
    default: return false;
  }
}

Cp932String ExcessName(const char* format, const std::string& word) {
  char text[128];
  std::snprintf(text, sizeof text, format, word.c_str());
  return Utf8(text);
}

TStatementLine BalanceSheetLine(const TStatementSource& row, int parentheses_option) {
  TStatementLine line;
  line.kin[0] = row.settled;
  line.kin[1] = row.previous;
  line.kin[2] = row.difference;
  line.section = BalanceSheetSection(row);
  // The name follows the signs: settled -5 and previous -3 give 支出 and print as 5 and 3. A missing
  // amount counts as 0 for the word only; its cell stays empty because amounts are written back
  // only where the row had one.
  if (Is(row.FlgG, 109) || Is(row.FlgG, 110)) {
    const TSignWord sign = StatementSignWord(row.settled.value_or(0), row.previous.value_or(0));
    line.name = ExcessName(Is(row.FlgG, 109) ? "前年度繰越消費%s超過額" : "翌年度繰越消費%s超過額", sign.word);
    if (row.settled) line.kin[0] = sign.s;
    if (row.previous) line.kin[1] = sign.x;
  } else {
    line.name = ShortAccountName(row.name);
  }
  if (Is(row.FlgA, 5) && Is(row.FlgC, 0)) line.name = Utf8("資 産 の 部 合 計");
  if (Is(row.FlgA, 5) && Is(row.FlgC, 1)) line.name = Utf8("負債の部、基本金の部及び 消費収支差額の部合計");
  // A row without FlgA prints here, unlike on the other statements. FlgH 800 then forces printing,
  // and the 999 marks come last so that they beat it.
  line.printed = !((Is(row.FlgA, 4) && Is(row.FlgC, 0)) || Is(row.FlgA, 9));
  if (Is(row.FlgH, 800)) line.printed = true;
  if (Is(row.FlgG, 999) || Is(row.FlgH, 999)) line.printed = false;
  const bool total = Is(row.FlgA, 2) || Is(row.FlgA, 3);
  line.parentheses.fill(total && parentheses_option == 0);
  return line;
}

// The activity statement (fund = false) and the fund statement (true).
TStatementLine ActivityLine(const TStatementSource& row, int parentheses_option, const TReserveTransfers& reserve,
                            bool fund) {
  TStatementLine line;
  line.section = row.FlgC.value_or(0);
  line.kin[0] = row.budget;
  line.kin[1] = row.settled;
  line.kin[2] = row.difference;
  line.name = ShortAccountName(row.name);
  if (!fund) {
    // The sign word takes (settled, budget), while the columns run budget, settled, so x goes to
    // kin[0] and s to kin[1]. Budget -3 and settled -5 read 支出 with 3 and 5.
    if (Is(row.FlgG, 119)) {
      const TSignWord sign = StatementSignWord(row.settled.value_or(0), row.budget.value_or(0));
      line.name = ExcessName("前年度繰越消費%s超過額", sign.word);
      if (row.budget) line.kin[0] = sign.x;
      if (row.settled) line.kin[1] = sign.s;
    } else if (Is(row.FlgG, 992)) {
      line.kin[0] = Negated(row.budget);
      line.kin[1] = Negated(row.settled);
      line.kin[2] = Negated(row.difference);
    }
    if (Is(row.FlgA, 5)) line.name = Utf8(Is(row.FlgC, 0) ? "消費支出の部合計" : "消費収入の部合計");
    if (row.name == Utf8("準備金取崩額△")) line.name = Utf8("準備金取崩額");
    if (row.name == Utf8("基本金取崩額△")) line.name = Utf8("基本金取崩額");
  }
  // A FlgH 800 row shows its name only. The blanking has to follow the sign handling above, which
  // would otherwise fill the cells again.
  if (Is(row.FlgH, 800)) line.kin[0] = line.kin[1] = line.kin[2] = std::nullopt;

  line.parentheses.fill(Is(row.FlgA, 3) && parentheses_option == 0);
  if (fund) {
    line.printed = !(Is(row.FlgA, 5) || Is(row.FlgA, 9) || !row.FlgA);
  } else {
    line.printed = !((Is(row.FlgA, 5) && Is(row.FlgC, 0)) || Is(row.FlgA, 9) || !row.FlgA);
  }
  if (Is(row.FlgH, 800)) line.printed = true;
  if (Is(row.FlgG, 150) || Is(row.FlgG, 200) || Is(row.FlgG, 999)) line.printed = false;

  if (fund) {
    if (Is(row.FlgG, 998)) {
      line.kin[2] = std::nullopt;
      line.strike_difference = true;
    }
  } else if (IsActivityExcessLine(row.FlgG)) {
    line.kin[2] = std::nullopt;
    line.strike_difference = true;
    // Clears what the FlgA 3 rule set; the fund statement's 998 line keeps its parentheses.
    line.parentheses.fill(false);
  }

  if (Is(row.FlgG, 991)) {
    // The reserve row: the transfer in parentheses over the budget left.
    line.printed = true;
    line.double_height = true;
    line.kin[0] = row.budget;
    // An amount found is used even when it is 0; only a missing one falls back to initial minus
    // current budget, as in 1,000,000 - 600,000 = 400,000.
    const std::optional<double>& found = fund ? reserve.CF : reserve.PL;
    if (found) {
      line.kin[3] = static_cast<StatementYen>(*found);
    } else {
      line.kin[3] = row.initial_budget.value_or(0) - row.budget.value_or(0);
    }
    line.kin[1] = std::nullopt;
    line.strike_settled = true;
    line.parentheses = {true, false, false};
  }
  return line;
}

TStatementLine PersonnelLine(const TStatementSource& row, int parentheses_option) {
  TStatementLine line;
  line.section = row.FlgC.value_or(0);
  line.name = ShortAccountName(row.name);
  if (row.FlgA && *row.FlgA < 2) {
    // Only the first "支出", found on a character boundary.
    const Cp932String expenditure = Utf8("支出");
    // The position counts bytes from 1. In 本務教員支出 the match is at 9, so the erase starts at offset
    // 8 and takes 4 bytes, leaving 本務教員. A plain byte search could match across two characters.
    if (const int at = DbcsPos(expenditure, line.name); at > 0) {
      std::string bytes = line.name.bytes();
      bytes.erase(static_cast<std::size_t>(at - 1), expenditure.size());
      line.name = Cp932String(bytes);
    }
  }
  line.kin[0] = row.settled;
  line.parentheses[0] = Is(row.FlgA, 2) && parentheses_option == 0;
  line.printed = !(Is(row.FlgA, 5) || Is(row.FlgA, 9) || !row.FlgA);
  if (Is(row.FlgH, 800)) line.printed = true;
  if (Is(row.FlgG, 150) || Is(row.FlgG, 200)) line.printed = false;
  // The total prints in the closing "計" cell, never as a row.
  if (Is(row.FlgG, 500) || Is(row.FlgH, 510)) line.printed = false;
  return line;
}

}  // namespace

TSignWord StatementSignWord(StatementYen s, StatementYen x) {
  TSignWord sign;
  // The three tests overwrite one another in turn. For (-5, 0) the first sets 収入 and the second
  // replaces it with 支出, 5 and 0; for (-5, 3) the third replaces that too and keeps -5 and 3. Two
  // zeros stay 収入.
  if (s >= 0 || x >= 0) sign = {"収入", s, x};
  if (s < 0 || x < 0) sign = {"支出", -s, -x};
  // Opposite signs: the amounts as they are. (The product is taken as a
  // sign test so that large amounts cannot overflow.)
  if ((s < 0 && x > 0) || (s > 0 && x < 0)) sign = {"収入（支出）", s, x};
  return sign;
}

int BalanceSheetSection(const TStatementSource& row) {
  int section = 0;
  char* end = nullptr;
  const std::string& code = row.code.bytes();
  const long number = code.empty() ? -1 : std::strtol(code.c_str(), &end, 10);
  // The whole code must be a number: ABCDE stops strtol at once and stays in section 0. An empty
  // code never sets end, so the null test skips it.
  if (end != nullptr && *end == '\0') {
    if ((number >= 10000 && number <= 19999) || number == 99910) section = 1;
    else if (number >= 20000 && number <= 29999) section = 2;
    else if (number >= 30000 && number <= 31999) section = 3;
    else if ((number >= 32000 && number <= 32999) || number == 99920) section = 4;
  }
  // Comes after the ranges because it overrules them: code 39999 lies in none, and its flags alone
  // make it 5.
  if (Is(row.FlgA, 5) && Is(row.FlgC, 1)) section = 5;
  return section;
}

std::string StatementSectionHeading(int statement, int section) {
  switch (statement) {
    case kStatementBalanceSheet: {
      static const char* headings[] = {"", "資 産 の 部", "負 債 の 部", "基 本 金 の 部", "消 費 収 支 差 額 の 部", ""};
      return section >= 0 && section <= 5 ? headings[section] : "";
    }
    case kStatementActivity: return section == 0 ? "消費支出の部" : section == 1 ? "消費収入の部" : "";
    case kStatementFund: return section == 0 ? "支出の部" : section == 1 ? "収入の部" : "";
    default: return "";
  }
}

TStatementLine StatementLineFor(int statement, const TStatementSource& row, int parentheses_option,
                                const TReserveTransfers& reserve) {
  switch (statement) {
    case kStatementBalanceSheet: return BalanceSheetLine(row, parentheses_option);
    case kStatementActivity: return ActivityLine(row, parentheses_option, reserve, false);
    case kStatementFund: return ActivityLine(row, parentheses_option, reserve, true);
    default: return PersonnelLine(row, parentheses_option);
  }
}

Cp932String PersonnelTotalText(StatementYen amount) {
  const Cp932String digits(std::to_string(amount < 0 ? -amount : amount));
  // The sign is taken off before grouping and put back before padding, so it counts towards the 15
  // columns: -5000 becomes nine spaces, -5,000 and a closing space. Longer text is kept whole.
  std::string text = (amount < 0 ? "-" : "") + InsertThousands(digits).bytes();
  if (text.size() < 15) text.insert(0, 15 - text.size(), ' ');
  return Cp932String(text + " ");
}

std::string BuildRowFilter(int zero_accounts, int zero_large_accounts, int statement, int range) {
  std::string first = " (1=1) ";
  // zero_large_accounts matters only inside this branch, since (1=1) already passes every row. The
  // reserve row (991) is let through even when its amounts are all 0.
  if (zero_accounts == 1) {
    switch (statement) {
      case kStatementBalanceSheet: first = " (([前残高]<>0) or ([残高合計]<>0)) "; break;
      case kStatementActivity: first = " ([前残高]<>0) or ([残高合計]<>0) or ([予算]<>0) or (FlgG=991) "; break;
      case kStatementFund: first = " ([前残高]<>0) or ([残高合計]<>0) or ([予算]<>0) or (flgG=991) "; break;
      default: first = " ([残高合計]<>0) "; break;
    }
    if (zero_large_accounts == 0) first += " or (FlgA>=3) ";
  }
  if (statement == kStatementBalanceSheet) first += " and (FlgA>=0) ";
  static const char* ranges[] = {
      "", " and (FlgE<>1)  and (FlgG<>510)",
      " and ((FlgA>=2) or (FlgG=999) or (FlgG=119) or (FlgG=120) or (FlgG=1181) or (FlgG=1201)) ",
      " and ((FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120) or (FlgG=1181) or (FlgG=1201)) "};
  const std::string second = range >= 0 && range <= 3 ? ranges[range] : "";
  // The outer parentheses hold the or terms together; without them the range's and would bind to
  // the last term alone. A range outside 0 to 3 adds nothing.
  return "(" + first + ") " + second;
}

}  // namespace app
