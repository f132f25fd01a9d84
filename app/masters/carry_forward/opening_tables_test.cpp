// The carry-forward computations on the per-department charts of a data
// folder.

#include "app/masters/carry_forward/opening_tables.h"

#include <gtest/gtest.h>

#include "app/masters/carry_forward/testing/opening_fixture.h"
#include "engine/components/kura_table.h"

namespace app {
namespace {

class OpeningTablesTest : public testing::OpeningFolderTest {
 protected:
  OpeningTablesTest() { WriteOpeningBook(); }

  kura::TKuraTable view_;
};

// Land 1000 and buildings 500 give 1500 on the debit side, replacing the stale 7 in 10000. The
// loan's 1200 fills the credit totals 20000, 29000 and 29900, while the 300 on 20200 stays on its
// own row and enters none of them.
TEST_F(OpeningTablesTest, RecalculationStoresTheTotalsOfOneDepartment) {
  SetOpening(1, "10100", 1000);
  SetOpening(1, "10200", 500);
  SetOpening(1, "10000", 7);  // a stale total
  SetOpening(1, "20100", 1200);
  SetOpening(1, "20200", 300);
  SetOpening(1, "40100", 9);  // an activity row is not the carry-forward's
  PointOpeningView(view_, 1);
  EXPECT_EQ(CalcOpeningView(view_, OpeningVariantOf("vesQ7K3")), (TOpeningSideSums{1500, 1200}));
  struct Expected {
    const char* code;
    testing::OpeningCell value;
  };
  const Expected expected[] = {{"10000", 1500}, {"19000", 1500}, {"20000", 1200}, {"29000", 1200},
                               {"29900", 1200}, {"20200", 300},  {"40100", 9}};
  for (const Expected& e : expected) EXPECT_EQ(Opening(1, e.code), e.value) << e.code;
  EXPECT_EQ(Opening(2, "10000"), std::nullopt) << "other departments stay as they were";
  // The view was closed when CalcOpeningView got it and is closed again now, so this reads the
  // stored rows afresh and shows that the totals were really posted.
  EXPECT_EQ(SumOpeningView(view_), (TOpeningSideSums{1500, 1200}));
}

TEST_F(OpeningTablesTest, DepartmentZeroSumsTheOrdinaryDepartmentsOnceEach) {
  testing::RunSql("AAA", "UPDATE BUMON SET F1 = 2 WHERE code = 3");
  // Kinds left at 0, here departments 4 to 20, are passed over just like the subtotal department
  // 3.
  std::array<int, 21> kinds{};
  kinds[1] = kinds[2] = 1;
  kinds[3] = 2;
  struct Given {
    int dept;
    testing::OpeningCell land, loan, sub1, sub2;
  };
  // Each wrong way of adding gives a different land figure: counting department 3 would make 1750,
  // and keeping the old balance of department 0 would make 2499, where 1500 is right.
  const Given given[] = {
      {0, 999, 999, 999, 5},  // replaced by the consolidation
      {1, 1000, 70, 100, {}},
      {2, 500, {}, 10, {}},
      {3, 250, 30, 1, {}},
  };
  for (const Given& g : given) {
    SetOpening(g.dept, "10100", g.land);
    SetOpening(g.dept, "20100", g.loan);
    SetSubOpening(g.dept, "10200", "001", g.sub1);
    SetSubOpening(g.dept, "10200", "002", g.sub2);
  }
  ConsolidateOpening(view_, kinds);
  EXPECT_EQ(Opening(0, "10100"), 1500) << "departments 1 and 2; department 3 is a subtotal";
  EXPECT_EQ(Opening(0, "20100"), 70) << "an empty department leaves the sum as the others made it";
  EXPECT_EQ(Opening(0, "10200"), std::nullopt);
  EXPECT_EQ(SubOpening(0, "10200", "001"), 110) << "departments 1 and 2, as the account; department 3 is a subtotal";
  // The old 5 has to disappear although no department gives a new amount, which checks that the
  // sums start out empty and not from the stored balance.
  EXPECT_EQ(SubOpening(0, "10200", "002"), std::nullopt) << "emptied first, nobody gave one";
  EXPECT_EQ(gauge_.maximum(), 20);
  EXPECT_FALSE(gauge_.visible());
}

TEST_F(OpeningTablesTest, SubAccountSumOnTheComponentThatLastSummedTheBalanceSheet) {
  SetSubOpening(1, "10200", "001", 100);
  SetSubOpening(1, "10200", "003", 250);
  SetSubOpening(2, "10200", "001", 7);  // another department's
  // Leaves the component with the balance-sheet filter set and closed again, the state in which
  // SumSubAccountOpenings has to repoint it and drop the filter.
  PointOpeningView(view_, 1);
  SumOpeningView(view_);
  // 100 + 250 gives 350; the 7 of department 2 has the same account code and is kept out by the
  // department in the range.
  EXPECT_EQ(SumSubAccountOpenings(view_, 1, "10200"), 350);
  EXPECT_EQ(SumSubAccountOpenings(view_, 3, "10200"), 0) << "no balances";
}

}  // namespace
}  // namespace app
