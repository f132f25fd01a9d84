// The renumbering plan: new numbers by date, voucher and department, and
// what per-department numbering refuses.

#include "app/journal/tools/renumbering.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Each case is accepted by the plan and compares the full list of numbers, so a wrong order fails
// as well as a wrong value.
TEST(RenumberingPlan, NumbersByDateVoucherAndDepartment) {
  // Dates are day numbers, and these two are neighbouring days; the plan only tests whether they
  // are equal.
  const double d1 = 45400, d2 = 45401;
  struct Case {
    const char* name;
    std::vector<TRenumberLine> lines;
    int pm1;
    std::vector<TNewNumber> numbers;
  } cases[] = {
      {"empty journal", {}, 1, {}},
      {"lines 1, 2, 5 close up", {{7, d1, 3}, {7, d1, 3}, {7, d1, 3}}, 1, {{30001, 1}, {30001, 2}, {30001, 3}}},
      {"a voucher on two dates splits", {{7, d1, 3}, {7, d2, 3}}, 1, {{30001, 1}, {30002, 1}}},
      {"same date keeps old order", {{5, d1, 1}, {9, d1, 1}}, 0, {{1, 1}, {2, 1}}},
      {"department 0", {{990004, d1, 0}}, 1, {{990001, 1}}},
      {"departments count apart, interleaved by date",
       {{1, d1, 1}, {2, d1, 2}, {1, d2, 1}},
       1,
       {{10001, 1}, {20001, 1}, {10002, 1}}},
      {"one sequence runs over departments", {{1, d1, 1}, {2, d1, 2}, {3, d2, 25}}, 0, {{1, 1}, {2, 1}, {3, 1}}},
  };
  for (const Case& c : cases) {
    const TRenumberPlan plan = PlanRenumbering(c.lines, c.pm1);
    EXPECT_TRUE(plan.Ok()) << c.name << plan.Error;
    EXPECT_EQ(plan.numbers, c.numbers) << c.name;
  }
}

TEST(RenumberingPlan, PerDepartmentRefusesAndNamesWhatItCannotNumber) {
  std::vector<TRenumberLine> full;
  // Every line has its own number and date, so each starts a voucher: 10,000 of them in department
  // 2, one more than its range holds.
  for (int n = 1; n <= 10000; ++n) full.push_back({n, 45400.0 + n, 2});
  std::vector<TRenumberLine> fits(full.begin(), full.end() - 1);
  struct Case {
    const char* name;
    std::vector<TRenumberLine> lines;
    int pm1;
    const char* named;  // empty: accepted
  } cases[] = {
      {"department 25", {{1, 45400, 1}, {250003, 45401, 25}}, 1, "250003"},
      {"no department", {{44, 45400, std::nullopt}}, 1, "44"},
      {"department -1", {{45, 45400, -1}}, 1, "45"},
      {"10,000 vouchers in department 2", full, 1, "部門 2"},
      {"9,999 vouchers fit", fits, 1, ""},
      {"one sequence takes any department", {{250003, 45401, 25}}, 0, ""},
  };
  for (const Case& c : cases) {
    const TRenumberPlan plan = PlanRenumbering(c.lines, c.pm1);
    // An empty `named` marks a case that must be accepted; otherwise it is the text the error has
    // to contain.
    if (*c.named) {
      EXPECT_FALSE(plan.Ok()) << c.name;
      EXPECT_NE(plan.Error.find(c.named), std::string::npos) << c.name << ": " << plan.Error;
      // A refused plan must hold no numbers, even when the refusal came after they were worked
      // out, as with the 10,000 vouchers.
      EXPECT_TRUE(plan.numbers.empty()) << c.name;
    } else {
      EXPECT_TRUE(plan.Ok()) << c.name;
      EXPECT_EQ(plan.numbers.size(), c.lines.size()) << c.name;
    }
  }
}

}  // namespace
}  // namespace app
