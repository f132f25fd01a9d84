/*
 * Turns print options into SQL text, and rows read from the tables into the names, amounts and
 * print flags of a statement line. The selection builders join fixed fragments: an option value
 * picks a fragment but never enters the text, and the department stays a bound parameter. The line
 * builders start from the shortened account name and the raw amounts, then override them according
 * to the row's flags. Nothing is kept between calls, so the order of calls does not matter.
 */
#include "app/masters/budget/budget_statement_rows.h"

#include <cstdlib>

#include "app/core/flag_is.h"
#include "app/core/text_helpers.h"

namespace app {

namespace {

// Row names are CP932, so the literals are converted before they are joined to a name or compared
// with it byte by byte.
Cp932String StatementUtf8(const char* text) { return Cp932String::FromUtf8(text); }

bool NextYearKind(int kind) { return kind == 2 || kind == 3 || kind == 5; }

// The zero condition, then the detail condition, as the dialogs choose them.
std::string DetailCondition(int detail) {
  switch (detail) {
    case 1: return " and (FlgE<>1) and (FlgG<>510)";
    // FlgG 999, 119 and 120 pass whatever their FlgA, so the level test cannot drop them.
    case 2: return " and ((FlgA>=2) or (FlgG=999) or (FlgG=119) or (FlgG=120)) ";
    case 3: return " and ((FlgA>=3) or (FlgG=999) or (FlgG=119) or (FlgG=120)) ";
    default: return "";
  }
}

// A whole number in the text, or nothing.
std::optional<long> StatementNumber(const Cp932String& text) {
  const std::string& bytes = text.bytes();
  if (bytes.empty()) return std::nullopt;
  char* end = nullptr;
  // strtol skips leading blanks and takes a sign, so " 5" gives 5; the end test below refuses
  // trailing characters, as in "5.5" or "5 ".
  const long value = std::strtol(bytes.c_str(), &end, 10);
  if (end == bytes.c_str() || *end != '\0') return std::nullopt;
  return value;
}

}  // namespace

std::string BudgetStatementSql(int kind, const TStatementSelection& selection, bool corrections) {
  std::string conditions = " ";
  if (selection.ZeroRows == 1) {
    conditions = NextYearKind(kind) && !corrections ? " and ( ([予算]<>0) or ([次年度予算]<>0) "
                                                    : " and ( ([予算]<>0) or ([前年度予算]<>0) ";
    // Closes the parenthesis opened above. With LargeRows 0 a row of FlgA 3 stays even when both
    // amounts are 0; with 1 it needs an amount, and only a higher FlgA is exempt.
    conditions += selection.LargeRows == 0 ? " or (FlgA>=3) ) " : " or (FlgA>3) )";
  }
  conditions += DetailCondition(selection.DetailRows);
  if (kind == 4 || kind == 5)
    return "Select * From Mkamoku2 where (FlgG>=500 and FlgG<=510)  and (FlgH<>510)  and (B_ID=:B_ID)" + conditions +
           " Order By FlgC DESC,SNo";
  if (kind == 0 || kind == 2)
    return "Select * From Mkamoku where (FlgB=2) and (B_ID=:B_ID)" + conditions + " Order By FlgC Desc,Code ";
  std::string sql = "Select * From Mkamoku2 where (FlgB=2) and (B_ID=:B_ID)" + conditions;
  // The current-year fund statement always shows the department's 112 lines.
  if (kind == 1) sql += " or ((FlgG=112) and (B_ID=:B_ID2))";
  return sql + " Order By FlgC Desc,SNo ";
}

std::string RevisedBudgetSql(int statement, const TStatementSelection& selection) {
  std::string conditions = " ";
  if (selection.ZeroRows == 1) {
    conditions = " and ( ([kin1]<>0) or ([kin2]<>0) or  ([kin3]<>0) ";
    conditions += selection.LargeRows == 0 ? " or (FlgA>=3) ) " : ")";
  }
  std::string detail = DetailCondition(selection.DetailRows);
  if (selection.DetailRows == 1) detail += " ";
  conditions += detail;
  // Outside the AND chain as well, but without a department test, since the work table holds one
  // department's rows.
  if (statement == 1) conditions += " or (FlgG=112) ";
  if (statement == 2)
    return "Select * From WKTBL where (FlgG>=500 and FlgG<=510)  and (FlgH<>510) " + conditions +
           " Order By FlgC DESC,SNo";
  return "Select * From WKTBL where (FlgB=2) " + conditions + " Order By FlgC Desc , SNo ";
}

TBudgetStatementLine BudgetStatementLine(const TBudgetStatementSource& row, int kind) {
  const bool activity = kind == 0 || kind == 2;
  const std::string prefix = activity ? StatementUtf8("消費").bytes() : std::string();
  TBudgetStatementLine line;
  line.kamokumei = ShortAccountName(row.name);
  const bool income = FlagIs(row.FlgC, 1);
  if (FlagIs(row.FlgA, 5))
    line.kamokumei = Cp932String(prefix + StatementUtf8(income ? "収入の部合計" : "支出の部合計").bytes());
  line.kin1 = row.A;
  line.kin2 = row.B;
  line.kin3 = row.D;

  const TYen a = row.A.value_or(0), b = row.B.value_or(0);
  // Both columns share one caption, so the word depends on a and b together. Two amounts of 0 or
  // more read 収入; opposite signs such as 200 and -100 read 収入（支出） and keep their signs; otherwise
  // the word is 支出 and -500 and -300 show as 500 and 300.
  const char* word = "支出";
  TYen shown_a = -a, shown_b = -b;
  if (a >= 0 && b >= 0) {
    word = "収入";
    shown_a = a, shown_b = b;
  } else if ((a < 0 && b > 0) || (a > 0 && b < 0)) {
    word = "収入（支出）";
    shown_a = a, shown_b = b;
  }
  const int flg_g = row.FlgG.value_or(0);
  const char* carried = flg_g == 118 ? "当年度消費" : flg_g == 119 ? "前年度繰越消費" : flg_g == 120 ? "翌年度繰越消費" : nullptr;
  if (carried) {
    line.kamokumei = Cp932String(StatementUtf8(carried).bytes() + StatementUtf8(word).bytes() +
                                 StatementUtf8("超過額").bytes());
    line.kin1 = shown_a;
    line.kin2 = shown_b;
  } else if (flg_g == 992) {
    line.kin1 = -a;
    line.kin2 = -b;
  }
  const std::string name = row.name.bytes();
  // These exact names win over the shortened name set at the top; two of them lose their closing
  // △.
  if (name == StatementUtf8("準備金繰入額").bytes()) line.kamokumei = row.name;
  if (name == StatementUtf8("準備金取崩額△").bytes()) line.kamokumei = StatementUtf8("準備金取崩額");
  if (name == StatementUtf8("基本金取崩額△").bytes()) line.kamokumei = StatementUtf8("基本金取崩額");
  // Such a row shows no difference: the cell is emptied even if D held a value, and crossed out.
  if (carried || flg_g == 992) {
    line.kin3.reset();
    line.struck = true;
  }
  line.side_title = Cp932String(prefix + StatementUtf8(income ? "収入の部" : "支出の部").bytes());
  const bool level5 = FlagIs(row.FlgA, 5);
  // Of the FlgA 5 totals, only the income total of an activity statement prints. The empty test
  // looks at the final name, so it must follow the overrides.
  line.printed = !(level5 && !income) && !(level5 && income && !activity) && !FlagIs(row.FlgA, 9) &&
                 !line.kamokumei.bytes().empty() && flg_g != 999;
  return line;
}

TBudgetStatementLine RevisedStatementLine(const TBudgetStatementSource& row, int statement) {
  const std::string prefix = statement == 0 ? StatementUtf8("消費").bytes() : std::string();
  TBudgetStatementLine line;
  line.kamokumei = ShortAccountName(row.name);
  const bool income = FlagIs(row.FlgC, 1);
  const bool level5 = FlagIs(row.FlgA, 5);
  if (level5 && income) line.kamokumei = Cp932String(prefix + StatementUtf8("収入の部合計").bytes());
  line.kin1 = row.A;
  line.kin2 = row.B;
  line.kin3 = row.D;
  line.side_title = Cp932String(prefix + StatementUtf8(income ? "収入の部" : "支出の部").bytes());
  // Here the empty test reads the stored name, and amounts pass through with their signs
  // unchanged.
  line.printed = !(level5 && !income) && !(level5 && income && statement == 1) && !FlagIs(row.FlgA, 9) &&
                 !row.name.bytes().empty() && row.FlgG.value_or(0) != 999;
  return line;
}

Cp932String ShownRowSpacing(const Cp932String& stored) {
  return StatementNumber(stored).value_or(10) > 10 ? Cp932String("5") : stored;
}

Cp932String ShownLeftMargin(const Cp932String& stored) {
  return StatementNumber(stored).value_or(20) < 10 ? Cp932String("20") : stored;
}

int WholeNumberOf(const Cp932String& text, const char* box) {
  const std::optional<long> value = StatementNumber(text);
  // strtol clamps a number too large for long, so that text fails the upper limit too, and the
  // cast below cannot lose digits.
  if (!value || *value < 0 || *value > 999)
    throw EBudgetPrintBox("「" + std::string(box) + "」に整数を入れてください。（" + text.ToUtf8() + "）");
  return static_cast<int>(*value);
}

TRevisionAmounts RevisionAmounts(const TBudgetRow& row, int revision) {
  TRevisionAmounts amounts;
  if (revision < 1 || revision > 4) return amounts;
  amounts.kin1 = row.amounts[kInitialBudget].value_or(0);
  // Relies on correction k lying k places after the initial budget. Revision 3 adds corrections 1
  // and 2 here and leaves correction 3 to kin2.
  for (int k = 1; k < revision; ++k) amounts.kin1 += row.amounts[kInitialBudget + k].value_or(0);
  amounts.kin2 = row.amounts[kInitialBudget + revision].value_or(0);
  amounts.kin3 = amounts.kin1 + amounts.kin2;
  return amounts;
}

Cp932String RevisedBudgetTitle(int revision, int statement) {
  static const char* const rounds[] = {"第１回", "第２回", "第３回", "第４回"};
  static const char* const words[] = {"消費収支", "資金収支", "人件費内訳表"};
  // Must come before the arrays are indexed; a value out of range gives an empty title.
  if (revision < 1 || revision > 4 || statement < 0 || statement > 2) return Cp932String();
  return Cp932String(StatementUtf8(rounds[revision - 1]).bytes() + StatementUtf8(words[statement]).bytes() +
                     StatementUtf8("補正予算書").bytes());
}

TRevisedColumns RevisedColumns(bool with_notes) {
  // Both layouts end at 17 cm: 6.0 + 3 × 2.5 + 3.5 for the notes, or 6.5 + 3 × 3.5 without them.
  if (with_notes) return {6.0, 2.5, {6.0, 8.5, 11.0}, true};
  return {6.5, 3.5, {6.5, 10.0, 13.5}, false};
}

}  // namespace app
