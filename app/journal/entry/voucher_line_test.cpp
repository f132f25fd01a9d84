// The rules of a stored voucher and the numbering of a new one.

#include "app/journal/entry/voucher_line.h"

#include <gtest/gtest.h>

#include <map>

namespace app {
namespace {

// Gives the cases dates in the same form as `hizuke` and the fiscal start, which Check compares
// directly.
platform::TDateTime Day(int year, int month, int day) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(year, month, day, value);
  return value;
}

// An empty code with an empty amount makes that side absent. Sub-accounts, tax classes and marks
// stay empty and the department defaults to 3, so a case meets the rules on those fields only when
// it sets them itself.
VoucherLine Line(int sub_no, const char* left, std::optional<Yen> debit, const char* right,
                 std::optional<Yen> credit, int dept = 3) {
  VoucherLine line;
  line.SNo = 30001;
  line.Sub_No = sub_no;
  line.hizuke = Day(2024, 5, 1);
  line.Lcode = Cp932String(left);
  line.Rcode = Cp932String(right);
  line.Lkingaku = debit;
  line.Rkingaku = credit;
  line.FlgT = dept;
  return line;
}

// 10100 cash, 40100 utilities (apportionable), 20100 bank with sub-accounts,
// 10000 their total.
std::optional<TVoucherAccount> Chart(const Cp932String& code) {
  // The braces follow the field order of TVoucherAccount: sub-accounts kept, apportionable, the
  // list of sub-accounts, total. No account lists its sub-accounts, so any code under 20100 passes
  // and only its presence is tested.
  static const std::map<std::string, TVoucherAccount> chart = {{"10100", {false, false}},
                                                               {"40100", {false, true}},
                                                               {"20100", {true, false}},
                                                               {"10000", {false, false, nullptr, true}}};
  auto found = chart.find(code.bytes());
  if (found == chart.end()) return std::nullopt;
  return found->second;
}

// `faults` must stand in the order Check reports them: the voucher's own line count first, then
// line by line, then the balance.
struct RuleCase {
  const char* name;
  std::vector<VoucherLine> lines;
  std::vector<TVoucherFault> faults;
};

// Sets the credit side of the first line, where the cases put 20100. The lines are taken by value,
// so `single` stays unchanged for the cases after it.
std::vector<VoucherLine> WithSub(std::vector<VoucherLine> lines, const char* sub) {
  lines[0].RHcode = Cp932String(sub);
  return lines;
}

template <typename Change>
std::vector<VoucherLine> Changed(std::vector<VoucherLine> lines, std::size_t index, Change change) {
  change(lines[index]);
  return lines;
}

TEST(VoucherRulesTest, EachRuleRefusesWhatBreaksItAndOnlyThat) {
  using R = TVoucherRule;
  const std::vector<VoucherLine> single = {Line(1, "40100", 1000, "10100", 1000)};
  const std::vector<VoucherLine> gapped = {Line(1, "40100", 1000, "10100", 1000), Line(2, "40100", 500, "", {}),
                                           Line(5, "", {}, "10100", 500)};
  std::vector<VoucherLine> compound = {Line(1, "40100", 3000, "", {}, 0), Line(2, "", {}, "10100", 1000, 0),
                                       Line(3, "", {}, "10100", 1000, 0), Line(4, "", {}, "10100", 1000, 0)};
  // Two faults are expected of this one: the size of 21 breaks the limit for the voucher as a
  // whole, and number 21 breaks it for its line.
  std::vector<VoucherLine> twenty_one;
  for (int n = 1; n <= 21; ++n) twenty_one.push_back(Line(n, "40100", 1, "10100", 1));
  // Some cases turn on what else is or is not reported. A debit code without its amount also
  // unbalances the voucher, 0 against 10, while an amount of 10 without its code is still summed
  // and balances. A line with neither codes nor amounts breaks the line count only, as its empty
  // sides agree with each other.
  const RuleCase cases[] = {
      {"single entry", single, {}},
      {"lines 1, 2 and 5 with gaps", gapped, {}},
      {"an amount of 0 is an amount", {Line(1, "40100", 0, "10100", 0)}, {}},
      {"no lines", {}, {{R::LineCount, 0}}},
      {"21 lines", twenty_one, {{R::LineCount, 0}, {R::LineCount, 21}}},
      {"a line without amounts", {Line(1, "40100", 10, "10100", 10), Line(2, "", {}, "", {})}, {{R::LineCount, 2}}},
      {"line number twice", {Line(1, "40100", 10, "", {}), Line(1, "", {}, "10100", 10)}, {{R::LineCount, 1}}},
      {"code without amount", {Line(1, "40100", {}, "10100", 10)},
       {{R::CodeWithAmount, 1}, {R::Balance, 0}}},
      {"amount without code", {Line(1, "", 10, "10100", 10)}, {{R::CodeWithAmount, 1}}},
      {"unbalanced", {Line(1, "40100", 1000, "10100", 999)}, {{R::Balance, 0}}},
      {"sub-account required", {Line(1, "40100", 10, "20100", 10)}, {{R::SubAccount, 1}}},
      {"sub-account given", WithSub({Line(1, "40100", 10, "20100", 10)}, "001"), {}},
      {"sub-account where none is kept", WithSub(single, "001"), {{R::SubAccount, 1}}},
      {"unknown account", {Line(1, "99999", 10, "10100", 10)}, {{R::UnknownAccount, 1}}},
      {"a total account", {Line(1, "40100", 10, "10000", 10)}, {{R::TotalAccount, 1}}},
      {"a tax class the books know", Changed(single, 0, [](VoucherLine& l) { l.LflgS = 11; }), {}},
      {"a tax class that is no class", Changed(single, 0, [](VoucherLine& l) { l.RflgS = 15; }),
       {{R::TaxClass, 1}}},
      {"before the fiscal start", Changed(single, 0, [](VoucherLine& l) { l.hizuke = Day(2024, 3, 31); }),
       {{R::BeforeFiscalStart, 1}}},
      {"department 0 single apportionable", {Line(1, "40100", 10, "10100", 10, 0)}, {}},
      {"department 0 compound", compound,
       {{R::DepartmentZero, 1}, {R::DepartmentZero, 2}, {R::DepartmentZero, 3}, {R::DepartmentZero, 4}}},
      {"department 0 nothing apportionable", {Line(1, "10100", 10, "10100", 10, 0)}, {{R::DepartmentZero, 1}}},
      {"department 21", {Line(1, "40100", 10, "10100", 10, 21)}, {{R::Department, 1}}},
      {"dates differ", Changed(gapped, 1, [](VoucherLine& l) { l.hizuke = Day(2024, 5, 2); }),
       {{R::SameOnAllLines, 2}}},
      {"departments differ", Changed(gapped, 2, [](VoucherLine& l) { l.FlgT = 2; }), {{R::SameOnAllLines, 5}}},
      {"adjustment mark differs", Changed(gapped, 1, [](VoucherLine& l) { l.FlgU = 1; }),
       {{R::SameOnAllLines, 2}}},
      {"empty and 0 both ordinary", Changed(gapped, 1, [](VoucherLine& l) { l.FlgV = 0; }), {}},
  };
  // The fiscal start itself is allowed and the day before it is not. Class 11 is in the set and 15
  // is not; lines without a class pass whatever the set holds.
  const VoucherRules rules(Chart, Day(2024, 4, 1), std::set<int>{0, 1, 11});
  // Comparing the whole list makes a surplus fault fail the case just as a missing one does.
  for (const RuleCase& c : cases) EXPECT_EQ(rules.Check(c.lines), c.faults) << c.name;
}

TEST(NextVoucherNoTest, NumbersBySequenceOrDepartmentRange) {
  // With `pm1` 1, a highest of 57 becomes 58 and then 30058 in department 3, while 209998 is past
  // 9999 and simply becomes 209999. Department 1 at 9998 reaches 9999 and then 19999, the last
  // number of its range.
  struct Case {
    const char* name;
    int dept, pm1, highest;
    int number;
  } cases[] = {
      {"one sequence, empty journal", 3, 0, 0, 1},
      {"one sequence after 57", 3, 0, 57, 58},
      {"one sequence, department 0 after 57", 0, 0, 57, 58},
      {"department 3 empty", 3, 1, 0, 30001},
      {"department 3 after 30001", 3, 1, 30001, 30002},
      {"department 0 empty", 0, 1, 0, 990001},
      {"department 0 after 990001", 0, 1, 990001, 990002},
      {"department 3 numbered 1 to 57 under one sequence before", 3, 1, 57, 30058},
      {"department 20 last number", 20, 1, 209998, 209999},
      {"department 1 at 9998", 1, 1, 9998, 19999},
  };
  for (const Case& c : cases) {
    const TVoucherNumber next = NextVoucherNo(c.dept, c.pm1, c.highest);
    EXPECT_TRUE(next.Ok()) << c.name << ": " << next.Error.ToUtf8();
    EXPECT_EQ(next.Number, c.number) << c.name;
  }
}

// A department past its range, or beyond 20, gets no number and a message
// that names it, instead of a number in the next department's range.
TEST(NextVoucherNoTest, RefusesADepartmentBeyondItsRangeNamingIt) {
  // Department 3 at 39999 would get 40000, the first number past its range, and department 2 at
  // 15000 would get 15001, below its start of 20001. Department 21 is refused under one sequence
  // too, because the department is checked before the numbering mode.
  struct Case {
    const char* name;
    int dept, pm1, highest;
    const char* named;
  } cases[] = {
      {"department 3 full", 3, 1, 39999, "部門3の"},
      {"department 20 full", 20, 1, 209999, "部門20の"},
      {"department 0 full", 0, 1, 999999, "部門0の"},
      {"department 2 holding a department-1 number", 2, 1, 15000, "部門2の"},
      {"department 21", 21, 1, 0, "部門21は"},
      {"department 21 under one sequence", 21, 0, 5, "部門21は"},
      {"department -1", -1, 1, 0, "部門-1は"},
  };
  for (const Case& c : cases) {
    const TVoucherNumber next = NextVoucherNo(c.dept, c.pm1, c.highest);
    EXPECT_FALSE(next.Ok()) << c.name;
    // An accepted number is at least 1, so 0 cannot be mistaken for one.
    EXPECT_EQ(next.Number, 0) << c.name;
    // The particle after the number tells the two refusals apart: の belongs to the message about a
    // range that is used up, は to the one about a department outside 0 to 20.
    EXPECT_NE(next.Error.ToUtf8().find(c.named), std::string::npos) << c.name << ": " << next.Error.ToUtf8();
  }
}

}  // namespace
}  // namespace app
